#pragma once
// The clear pane the report window lays over its text area once a report is shown: it takes
// the presses, clicks and wheel turns aimed at the text, so none of them reaches the text area,
// and leaves them to the report window (which scrolls the text on a wheel turn). The strip it
// leaves free keeps the scroll bars usable.

#include <QWidget>

namespace Ui {
class ReportTextCover;
}

class ReportTextCover : public QWidget
{
    Q_OBJECT
public:
    explicit ReportTextCover(QWidget *parent = nullptr);
    ~ReportTextCover() override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    Ui::ReportTextCover *ui;
};
