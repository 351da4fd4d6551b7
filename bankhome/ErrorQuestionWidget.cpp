#include "bankhome/ErrorQuestionWidget.h"

#include "core/DataToUiThreadClass.h"
#include "core/Kinds.h"

ErrorQuestionWidget::ErrorQuestionWidget(QWidget *parent)
    : RecordListPage(WorkerMode::WrongList, QStringLiteral("您还没做题目，无做题记录！"), parent)
{
    connect(worker(), QOverload<int>::of(&DataToUiThreadClass::sendErrorQuestion), this, &ErrorQuestionWidget::receiveThreadErrorQuestion);
    connect(worker(), QOverload<int, MainQuestion *>::of(&DataToUiThreadClass::sendErrorQuestion), this, &ErrorQuestionWidget::receiveErrorQuestion);
}

void ErrorQuestionWidget::receiveErrorQuestion(int queindex, MainQuestion *mainquestion)
{
    takeQuestion(queindex, mainquestion);
}

void ErrorQuestionWidget::receiveThreadErrorQuestion(int ret)
{
    finishLoad(ret);
}
