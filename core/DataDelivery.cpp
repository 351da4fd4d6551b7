/*
 * Frees every record handed to it, a whole list or one record per call, at once; the page, index
 * and count arguments are ignored.
 */
#include "core/DataDelivery.h"

#include "core/Records.h"

void FreeingDelivery::deliverComputerExamQuestions(int, const QList<MainQuestion *> &questions)
{
    qDeleteAll(questions);
}

void FreeingDelivery::deliverQuickQuestion(MainQuestion *group)
{
    delete group;
}

void FreeingDelivery::deliverCategoryPage(const QList<MainQuestion *> &questions, int, int)
{
    qDeleteAll(questions);
}

void FreeingDelivery::deliverListQuestion(ListKind, int, MainQuestion *question)
{
    delete question;
}
