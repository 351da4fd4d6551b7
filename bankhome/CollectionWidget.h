#pragma once
// Stand-in of the favourites list (我的收藏) until the record lists are built; it keeps the
// interface the question-bank module uses.

#include <QString>
#include <QWidget>

class CollectionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionWidget(QWidget *parent = nullptr);

    void initData();
    void clearData();
    void setSkinColor(QString colour);

private:
    QString m_colour;
};
