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

    static void registerMetaTypes();

signals:
    // Once per run. ret 0 with the cells; ret -1 with an empty list and the reason for a refused task.
    // The receiver owns the cells.
    void sendThreadOver(int ret, QString debug, QList<CellData *> datalist);

protected:
    void run() override;

private:
    std::mutex m_taskLock; // the task is set on the owner's thread and read by the run
    int m_task = 0;
    QVariant m_date;
    QMap<QString, QString> m_solarFestivals;
};

} // namespace jotpad
