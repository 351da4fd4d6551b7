#pragma once
// MyCalendarWidget: A month calendar frame: a row with two buttons and two drop-down lists above an empty table.
// It is a bare frame that nothing fills or shows.

#include <QWidget>

namespace Ui {
class MyCalendarWidget;
}

class MyCalendarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MyCalendarWidget(QWidget *parent = nullptr);
    ~MyCalendarWidget() override;

private:
    Ui::MyCalendarWidget *ui;
};
