#pragma once
// CalendarCell: One day of a month calendar: a single label.
// It is a bare frame that nothing fills or shows.

#include <QWidget>

namespace Ui {
class CalendarCell;
}

class CalendarCell : public QWidget
{
    Q_OBJECT
public:
    explicit CalendarCell(QWidget *parent = nullptr);
    ~CalendarCell() override;

private:
    Ui::CalendarCell *ui;
};
