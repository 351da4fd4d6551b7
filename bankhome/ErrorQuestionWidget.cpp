#include "bankhome/ErrorQuestionWidget.h"

ErrorQuestionWidget::ErrorQuestionWidget(QWidget *parent)
    : RecordListPage(3, QStringLiteral("您还没做题目，无做题记录！"), parent)
{
}
