#pragma once
// Stand-in of the test-site page (考点阅读) until the paper-set modules are built; it keeps the interface
// the main window uses.

#include <QString>
#include <QWidget>

class ReadTestSitesUi : public QWidget
{
    Q_OBJECT
public:
    explicit ReadTestSitesUi(QWidget *parent = nullptr);

    void setSkinColor(QString colour);

private:
    QString m_colour;
};
