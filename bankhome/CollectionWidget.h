#pragma once
// The list of favourites (我的收藏): the questions marked as favourite, reworked one by one in the one-question viewer
// (see RecordListPage).

#include "bankhome/RecordListPage.h"

class CollectionWidget : public RecordListPage
{
    Q_OBJECT
public:
    explicit CollectionWidget(QWidget *parent = nullptr);
};
