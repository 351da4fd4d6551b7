#pragma once
// Stand-in of the predicted-paper page (押题) until the paper-set modules are built; it keeps the interface
// the main window uses.

#include <QString>
#include <QWidget>

class YaTiWidget : public QWidget
{
    Q_OBJECT
public:
    explicit YaTiWidget(QWidget *parent = nullptr);

    void initTabButtons(QString colour);
    void setSkinColor(QString colour);

private:
    QString m_colour;
};
