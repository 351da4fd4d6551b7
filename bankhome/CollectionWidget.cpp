/*
 * Sets up the favourites list page with its list kind and empty-list message.
 */
#include "bankhome/CollectionWidget.h"
#include "core/Kinds.h"

CollectionWidget::CollectionWidget(QWidget *parent)
    : RecordListPage(ListKind::Favourite, QStringLiteral("您还没收藏，无收藏记录！"), parent)
{
}
