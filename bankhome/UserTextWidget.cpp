#include "bankhome/UserTextWidget.h"

#include "core/DataToUiThreadClass.h"
#include "core/Kinds.h"

UserTextWidget::UserTextWidget(QWidget *parent)
    : RecordListPage(WorkerMode::NotedList, QStringLiteral("您还没添加学习笔记，无记录！"), parent)
{
    connect(worker(), QOverload<int>::of(&DataToUiThreadClass::sendNoteQuestion), this, &UserTextWidget::receiveThreadNoteQuestion);
    connect(worker(), QOverload<int, MainQuestion *>::of(&DataToUiThreadClass::sendNoteQuestion), this, &UserTextWidget::receiveNoteQuestion);
}

void UserTextWidget::receiveNoteQuestion(int queindex, MainQuestion *mainquestion)
{
    takeQuestion(queindex, mainquestion);
}

void UserTextWidget::receiveThreadNoteQuestion(int ret)
{
    finishLoad(ret);
}
