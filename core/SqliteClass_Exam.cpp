// What the exam window reads beyond the paper drawing.

#include "core/SqliteClass.h"

int SqliteClass::getSecretPaperQuestionTypes(QList<ExamSectionData *> &list, int paperId)
{
    return sectionsOfTypes(list,
                           QStringLiteral("select DISTINCT (queTypeId) from mjCateList where cateId =? ORDER BY queTypeId"),
                           paperId);
}
