#include "bankhome/CollectionWidget.h"

CollectionWidget::CollectionWidget(QWidget *parent)
    : RecordListPage(4, QStringLiteral("您还没收藏，无收藏记录！"), parent)
{
}
