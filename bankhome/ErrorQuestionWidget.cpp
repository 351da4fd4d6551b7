#include "bankhome/ErrorQuestionWidget.h"
#include "core/Kinds.h"

ErrorQuestionWidget::ErrorQuestionWidget(QWidget *parent)
    : RecordListPage(ListKind::Wrong, QStringLiteral("您还没做题目，无做题记录！"), parent)
{
    // Questions were answered, none of them wrong.
    setAnsweredMessage(QStringLiteral("您做过的题目没有答错的，没有需要重做的错题。"));
}
