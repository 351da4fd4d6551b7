#pragma once
#include "jotpad/CellData.h"

#include <QDate>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QMenu;
class QTableView;

namespace jotpad {

namespace Ui {
class CustomizeCalendarWidget;
}
class MonthCellBuilder;
class CalendarTableViewItem;

// The month view: zodiac, year, month and lunar labels above six weeks of days, Monday first.
class CustomizeCalendarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CustomizeCalendarWidget(QWidget *parent = nullptr);
    ~CustomizeCalendarWidget() override;

    void initMonthMenu();
    void initCalendar();
    void updateCurrentCellNoteCount();

    // The date the calendar starts from (today by default); call before initCalendar.
    void setStartDate(const QDate &date);

    int shownYear() const;
    int shownMonth() const;
    bool isLoading() const { return m_loading; }
    const QVector<CellData> &cells() const { return m_cells; }
    // The cell an item of the table holds (a copy), none for an index without one.
    static std::optional<CellData> cellAt(const QModelIndex &index);
    QTableView *tableView() const;

signals:
    void sendCheckedTableView(const jotpad::CellData &cell);
    // A month's cells are on screen.
    void sendMonthShown(int year, int month);

public slots:
    // A month of the month menu was chosen (0 for January).
    void receiveTrigered(int monthIndex);
    void receiveThreadOver(int ret, QString debug);

private slots:
    void on_pushButton_month_clicked();
    void on_pushButton_previousMonth_clicked();
    void on_pushButton_nextMonth_clicked();
    void on_spinBox_valueChanged(int year);
    void on_tableView_clicked(const QModelIndex &index);
    void on_tableView_entered(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadMonth(int task, const QDate &date);
    void requestMonth(int year, int month);
    void fillTableView(QTableView *view, const QVector<CellData> &cells, int columns);
    void showCellInfo(const CellData &cell);
    void showControls(int year, int month);
    void updateNavigation();

    Ui::CustomizeCalendarWidget *ui;
    QMenu *m_monthMenu = nullptr;
    QStringList m_monthNames;
    int m_month = 1;           // the month asked for last (shown when no build is running)
    int m_keptDay = 1;
    QDate m_startDate;
    QPersistentModelIndex m_lastClicked;
    QPoint m_keyCell; // the day the keys act on (column, row)
    QVector<CellData> m_cells; // item (row, column) of the table holds a copy of m_cells[row * 7 + column]
    MonthCellBuilder *m_builder = nullptr;
    CalendarTableViewItem *m_delegate = nullptr;
    QDate m_pending;           // latest month asked for while a build runs
    bool m_loading = false;
    bool m_started = false;
    bool m_settingControls = false;
    bool m_closing = false;
};

} // namespace jotpad
