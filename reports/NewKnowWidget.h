#pragma once
// Stand-in of review by period (温故知新) until the reports are built; it keeps the interface
// the question-bank module uses.

#include <QString>
#include <QWidget>

class NewKnowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NewKnowWidget(QWidget *parent = nullptr);

    void initData();
    void clearData();
    void setSkinColor(QString colour);

private:
    QString m_colour;
};
