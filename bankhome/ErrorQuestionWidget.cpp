#include "bankhome/ErrorQuestionWidget.h"
#include "core/Kinds.h"

ErrorQuestionWidget::ErrorQuestionWidget(QWidget *parent)
    : RecordListPage(ListKind::Wrong, QStringLiteral("您还没做题目，无做题记录！"), parent)
{
}
