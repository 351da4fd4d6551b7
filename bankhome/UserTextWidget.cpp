#include "bankhome/UserTextWidget.h"

UserTextWidget::UserTextWidget(QWidget *parent)
    : RecordListPage(5, QStringLiteral("您还没添加学习笔记，无记录！"), parent)
{
}
