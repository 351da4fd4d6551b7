#pragma once
#include "jotpad/CellData.h"

#include <QMap>
#include <QThread>
#include <QVariant>

#include <mutex>

namespace jotpad {

// Builds the 42 day cells (six weeks, Monday first) of a month on its own thread.
class CustomizeCalendarThread : public QThread
{
    Q_OBJECT
public:
    explicit CustomizeCalendarThread(QObject *parent = nullptr);
    ~CustomizeCalendarThread() override;

    void setTask(int task, const QVariant &date);

    // Appends the 42 cells of the date's month to cells; -1 (nothing appended) for an invalid date, or
    // when the thread is asked to stop (the cells built so far are deleted).
    int buildMonthCells(const QDate &date, QList<CellData *> *cells);

    // The cells of the last run that ended, for its receiver, who owns them (empty for a refused
    // or other task, and once taken). Cells nobody takes go with this object.
    QList<CellData *> takeCells();

signals:
    // Once per run that was not stopped: ret 0 when its cells are ready (takeCells()); ret -1
    // with the reason for a refused task. The cells do not travel in the signal: they are handed
    // over under a lock, which the race checker sees (Qt's event queue it does not).
    void sendThreadOver(int ret, QString debug);

protected:
    void run() override;

private:
    std::mutex m_lock; // the task, set on the owner's thread and read by the run; the built cells
    int m_task = 0;
    QVariant m_date;
    QList<CellData *> m_built;
    QMap<QString, QString> m_solarFestivals;
};

} // namespace jotpad
