#pragma once
// The background picker of the practice settings: eight colour swatches in a pop-up below its
// button. A pick sends the swatch's picture name and colour and hides the picker; leaving it
// with the pointer, Esc or a click elsewhere hides it too.

#include <QString>
#include <QWidget>

namespace Ui {
class CellBk;
}

class CellBk : public QWidget
{
    Q_OBJECT
public:
    explicit CellBk(QWidget *parent = nullptr);
    ~CellBk() override;

    // Picture name and colour of a swatch button by object name ("bg6.png" and white for any
    // other name).
    static void swatchOf(const QString &buttonName, QString *picture, QString *colour);

signals:
    void sendBkData(QString picture, QString colour);

public slots:
    // A swatch button was clicked (by object name): its picture and colour are sent.
    void receiveBkButtonSLot(const QString &buttonName);

protected:
    void leaveEvent(QEvent *event) override;

private:
    Ui::CellBk *ui;
};
