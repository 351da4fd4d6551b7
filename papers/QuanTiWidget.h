#pragma once
// Stand-in of the circled-paper page (圈题) until the paper-set modules are built; it keeps the interface
// the main window uses.

#include <QString>
#include <QWidget>

class QuanTiWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QuanTiWidget(QWidget *parent = nullptr);

    void initTabButtons(QString colour);
    void setSkinColor(QString colour);

private:
    QString m_colour;
};
