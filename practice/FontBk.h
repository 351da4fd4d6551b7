#pragma once
// The font-size picker of the practice settings: "大" 14, "中" 12 and "小" 10 points in a
// pop-up below its button. A pick hides the picker and sends the size; leaving it, Esc or a
// click elsewhere hides it.

#include <QString>
#include <QWidget>

namespace Ui {
class FontBk;
}

class FontBk : public QWidget
{
    Q_OBJECT
public:
    explicit FontBk(QWidget *parent = nullptr);
    ~FontBk() override;

    // The size sent for a button by object name ("12" for any other name).
    static QString sizeOf(const QString &buttonName);

signals:
    void sendFontData(QString size);

public slots:
    // A size button was clicked (by object name): its size is sent.
    void receiveButtonSLot(const QString &buttonName);

protected:
    void leaveEvent(QEvent *event) override;

private:
    Ui::FontBk *ui;
};
