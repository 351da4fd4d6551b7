#pragma once
#include "jotpad/CellData.h"

#include <QMap>
#include <QObject>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <mutex>

class QThreadPool;
class WakeQueue;

namespace jotpad {

class NoteStore;

// Builds the 42 day cells (six weeks, Monday first) of a month on a thread of its own (one
// thread of a pool the builder owns; the builder stops and waits for it when it goes). The
// notes of the days are counted by the note store in its turn (made first, on the GUI thread).
class MonthCellBuilder : public QObject
{
    Q_OBJECT
public:
    explicit MonthCellBuilder(QObject *parent = nullptr);
    // Asks a running build to stop and waits for it.
    ~MonthCellBuilder() override;

    // What the next run does: task 1 builds the cells of the date's month; any other task builds
    // nothing.
    void setTask(int task, const QVariant &date);
    // Starts a run of the task set; false (nothing started) while a run has not ended.
    bool start();
    // True from start() until the run has ended (its signal may still be on its way).
    bool isRunning() const { return m_running; }
    // Waits until the run has ended.
    void wait();

    // Appends the 42 cells of the date's month to cells; -1 (nothing appended) for an invalid date, or
    // when the builder is asked to stop.
    int buildMonthCells(const QDate &date, QVector<CellData> *cells);

    // The cells of the last run that ended, for its receiver (empty for a refused or other task,
    // and once taken).
    QVector<CellData> takeCells();

signals:
    // Once per run that was not stopped, on the builder's thread after the run has ended (when
    // that thread's event loop delivers it; not once the builder has gone): ret 0 when its cells
    // are ready (takeCells()); ret -1 with the reason for a refused task. The cells do not
    // travel in the signal: they are handed over under a lock, which the race checker sees.
    void sendThreadOver(int ret, QString debug);

private:
    void run();

    // The task, set on the owner's thread and read by the run; the built cells. Held as well
    // while a run is handed to the pool and first thing in the run: the pool hands it over
    // under Qt's own lock, which the race checker does not see.
    std::mutex m_lock;
    QThreadPool *m_pool;
    WakeQueue *m_told; // the runs' ends on their way to the builder's thread
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    int m_task = 0;
    QVariant m_date;
    QVector<CellData> m_built;
    QMap<QString, QString> m_solarFestivals;
    NoteStore *const m_store;
};

} // namespace jotpad
