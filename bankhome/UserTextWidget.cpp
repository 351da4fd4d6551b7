/*
 * Notes page: a RecordListPage of the Noted kind with its empty-list message.
 */
#include "bankhome/UserTextWidget.h"
#include "core/Kinds.h"

UserTextWidget::UserTextWidget(QWidget *parent)
    : RecordListPage(ListKind::Noted, QStringLiteral("您还没添加学习笔记，无记录！"), parent)
{
}
