#pragma once
// The list view of the chapter tree (placed by the designer forms); it only adds a colour setter.

#include <QListView>
#include <QString>

class NavView : public QListView
{
    Q_OBJECT
public:
    explicit NavView(QWidget *parent = nullptr);

    // colour: "r,g,b,a"; the view's background with a thin line on its right edge.
    void setBackColor(const QString &colour);
};
