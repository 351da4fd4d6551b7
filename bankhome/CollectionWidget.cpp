#include "bankhome/CollectionWidget.h"

#include "core/DataToUiThreadClass.h"
#include "core/Kinds.h"

CollectionWidget::CollectionWidget(QWidget *parent)
    : RecordListPage(WorkerMode::FavouriteList, QStringLiteral("您还没收藏，无收藏记录！"), parent)
{
    connect(worker(), &DataToUiThreadClass::sendMarkQuestion, this, &CollectionWidget::receiveThreadMarkQuestion);
    connect(worker(), &DataToUiThreadClass::sendCollectoQuestion, this, &CollectionWidget::receiveMarkQuestion);
}

void CollectionWidget::receiveMarkQuestion(int queindex, MainQuestion *mainquestion)
{
    takeQuestion(queindex, mainquestion);
}

void CollectionWidget::receiveThreadMarkQuestion(int ret)
{
    finishLoad(ret);
}
