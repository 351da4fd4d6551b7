/*
 * Builds the six-week grid of day cells for one month on a single pool thread and hands the result
 * to the owner through a buffer guarded by m_lock. setTask stores the task and date under the
 * lock, and start submits run() to the pool. run copies the task, builds the cells into m_built,
 * and posts sendThreadOver through the WakeQueue. The receiver then collects the cells with
 * takeCells. Note counts come from the note store in one call, and the lunar texts from
 * LunarCalendarClass.
 */
#include "jotpad/MonthCellBuilder.h"

#include "jotpad/Logging.h"
#include "jotpad/NoteStore.h"
#include "platform/WakeQueue.h"

#include <QDebug>
#include <QThreadPool>

namespace jotpad {

namespace {

// Cells of the neighbouring months (-2, 2) share one background, earlier days of the month (-1)
// another, the chosen day (0) its own, and later days (1 or any other value) the default.
void setColors(CellData &cell)
{
    const QColor text(91, 91, 91);
    cell.dayColor = text;
    cell.textColor = text;
    cell.badgeHoverColor = QColor(42, 42, 42);
    cell.badgeBorderHoverColor = QColor(255, 255, 255);
    cell.badgeBorderColor = QColor(255, 255, 255);
    switch (cell.dayType) {
    case -2:
    case 2:
        cell.backColor = QColor(240, 240, 240);
        cell.badgeColor = QColor(138, 138, 138);
        break;
    case -1:
        cell.backColor = QColor(255, 255, 255);
        cell.badgeColor = QColor(138, 138, 138);
        break;
    case 0:
        cell.backColor = QColor(242, 188, 0);
        cell.badgeColor = QColor(255, 0, 0);
        break;
    default:
        cell.backColor = QColor(255, 255, 255);
        cell.badgeColor = QColor(0, 159, 168);
        break;
    }
}

}

MonthCellBuilder::MonthCellBuilder(QObject *parent)
    : QObject(parent)
    , m_pool(new QThreadPool(this))
    , m_told(new WakeQueue(this))
    , m_store(&NoteStore::instance())
{
    // A single thread makes runs follow one another, and start() refuses overlap anyway through
    // m_running.
    m_pool->setMaxThreadCount(1);
    // Keys are the month and day numbers written without padding, so "11" is 1 January and "1225"
    // is 25 December; buildMonthCells forms its lookup key the same way.
    m_solarFestivals.insert(QStringLiteral("11"), QStringLiteral("元旦"));
    m_solarFestivals.insert(QStringLiteral("214"), QStringLiteral("情人节"));
    m_solarFestivals.insert(QStringLiteral("38"), QStringLiteral("妇女节"));
    m_solarFestivals.insert(QStringLiteral("41"), QStringLiteral("愚人节"));
    m_solarFestivals.insert(QStringLiteral("45"), QStringLiteral("清明节"));
    m_solarFestivals.insert(QStringLiteral("51"), QStringLiteral("劳动节"));
    m_solarFestivals.insert(QStringLiteral("61"), QStringLiteral("儿童节"));
    m_solarFestivals.insert(QStringLiteral("71"), QStringLiteral("建党节"));
    m_solarFestivals.insert(QStringLiteral("81"), QStringLiteral("建军节"));
    m_solarFestivals.insert(QStringLiteral("101"), QStringLiteral("国庆节"));
    m_solarFestivals.insert(QStringLiteral("105"), QStringLiteral("教师节"));
    m_solarFestivals.insert(QStringLiteral("1031"), QStringLiteral("万圣节"));
    m_solarFestivals.insert(QStringLiteral("1225"), QStringLiteral("圣诞节"));
}

MonthCellBuilder::~MonthCellBuilder()
{
    // run reads m_stop once per cell, so a running build ends early and posts no signal.
    m_stop = true;
    wait();
    // The cells nobody took are dropped under the lock: the race checker sees no order in the
    // pool's wait.
    takeCells();
}

bool MonthCellBuilder::start()
{
    // exchange returns the old flag, so a second start() before the run's lambda clears it returns
    // false.
    if (m_running.exchange(true))
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_pool->start([this] {
        { std::lock_guard<std::mutex> taken(m_lock); }
        run();
        // This is also cleared after a stopped run, which posts nothing.
        m_running = false;
    });
    return true;
}

void MonthCellBuilder::wait()
{
    m_pool->waitForDone();
}

QVector<CellData> MonthCellBuilder::takeCells()
{
    std::lock_guard<std::mutex> lock(m_lock);
    QVector<CellData> cells;
    // Swapping leaves m_built empty, so a second take returns no cells.
    cells.swap(m_built);
    return cells;
}

void MonthCellBuilder::setTask(int task, const QVariant &date)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_task = task;
    m_date = date;
}

void MonthCellBuilder::run()
{
    int task;
    QDate date;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        task = m_task;
        date = m_date.toDate();
    }
    int ret = 0;
    QString reason;
    QVector<CellData> cells; // each build belongs to its receiver
    // Only task 1 builds anything; any other task ends with ret 0 and no cells.
    if (task == 1 && !date.isValid()) {
        ret = -1;
        reason = QStringLiteral("invalid date");
    } else if (task == 1) {
        // The date is valid and cells is non-null here, so -1 can only mean a stop.
        if (buildMonthCells(date, &cells) < 0)
            return; // asked to stop: nobody waits for the cells
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_built = std::move(cells); // replaces cells of an earlier run nobody took
    }
    // Told on the builder's thread, through its queue (which the race checker follows, as it
    // does not Qt's); the builder waits for this run before it goes, so its queue is here.
    m_told->post([this, ret, reason] { emit sendThreadOver(ret, reason); });
}

int MonthCellBuilder::buildMonthCells(const QDate &date, QVector<CellData> *cells)
{
    if (!date.isValid() || !cells)
        return -1;
    const QDate first(date.year(), date.month(), 1);
    const QDate previous = first.addMonths(-1);
    const QDate next = first.addMonths(1);
    // dayOfWeek runs from 1 (Monday) to 7. If the 1st is a Wednesday, lead is 2; after a 30-day
    // month, cells 0 and 1 get 29 and 30.
    const int lead = first.dayOfWeek() - 1;  // Monday first
    const int length = first.daysInMonth();
    const int day = date.day();

    QVector<CellData> built;
    // Six weeks cover even the largest case: a lead of 6 plus 31 days makes 37 cells.
    built.reserve(42);
    QStringList days;
    for (int i = 0; i < 42; ++i) {
        CellData cell;
        int n = 0;
        if (i < lead) {
            n = previous.daysInMonth() - lead + i + 1;
            cell.date = QDate(previous.year(), previous.month(), n);
            cell.dayType = -2;
        } else if (i < lead + length) {
            n = i - lead + 1;
            cell.date = QDate(first.year(), first.month(), n);
            cell.dayType = n < day ? -1 : (n == day ? 0 : 1);
        } else {
            // Trailing days restart at 1 from index lead + length.
            n = i - (lead + length) + 1;
            cell.date = QDate(next.year(), next.month(), n);
            cell.dayType = 2;
        }
        cell.dayText = QString::number(n);
        setColors(cell);
        days << cell.date.toString(QStringLiteral("yyyyMMdd"));
        built.append(std::move(cell));
    }
    // The 42 counts in one operation of the store, in its turn after the writes asked before.
    const NoteResult<QVector<int>> counts = m_store->countDays(days);
    if (!counts)
        qCWarning(lcJotpad).noquote() << "month cells: notes not counted:" << counts.failure().text;
    const LunarCalendarClass lunar;
    for (int i = 0; i < built.size(); ++i) {
        if (m_stop)
            return -1;
        CellData &cell = built[i];
        // value(i) yields 0 when the store returned fewer counts than cells.
        cell.noteCount = counts ? counts->value(i) : -1;
        LunarDayInfo info;
        const bool inRange = lunar.getLunarDayInfo(cell.date, &info);
        if (inRange) {
            const QString solar = m_solarFestivals.value(
                QString::number(cell.date.month()) + QString::number(cell.date.day()));
            // The priority is lunar festival, then solar term, then solar festival, then lunar
            // day. Cells outside the lunar range keep an empty otherText.
            if (!info.festival.isEmpty()) {
                cell.otherText = info.festival;
            } else if (!info.solarTerm.isEmpty()) {
                cell.otherText = info.solarTerm;
            } else if (!solar.isEmpty()) {
                cell.otherText = solar;
                cell.solarFestival = solar;
            } else {
                cell.otherText = info.lunarDay;
            }
        }
        cell.lunarInfo = std::move(info);
    }
    // Appends, so the caller's earlier contents stay in front.
    cells->append(built);
    return 0;
}

} // namespace jotpad
