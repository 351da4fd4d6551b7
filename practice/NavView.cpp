/*
 * Sets the chapter list view's background colour and draws a thin line on its right edge.
 */
#include "practice/NavView.h"

NavView::NavView(QWidget *parent)
    : QListView(parent)
{
}

void NavView::setBackColor(const QString &colour)
{
    setStyleSheet(QStringLiteral("QListView{background-color:%1;border:0px;border-right:1px solid rgba(214, 216, 224,255);}")
                      .arg(QStringLiteral("rgba(%1)").arg(colour)));
}
