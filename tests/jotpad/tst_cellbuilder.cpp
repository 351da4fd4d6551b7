/*
 * Tests MonthCellBuilder, which fills a 42-cell, Monday-first month grid for a given date with day
 * text, day type, colours, lunar and festival text, and per-day note counts. The note counts come
 * from the note store opened once in a temporary folder. Most tests build synchronously through
 * build(), which calls buildMonthCells. The threaded tests follow the builder's order: setTask,
 * then start, then wait for the sendThreadOver signal, then wait(), then takeCells, which hands
 * over the cells only once.
 */
#include "jotpad/MonthCellBuilder.h"
#include "NoteFixture.h"
#include "jotpad/NoteStore.h"

#include <QTemporaryDir>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include "SignalLog.h"
#include "EventWait.h"

using namespace jotpad;

class TestCellBuilder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void grid_data();
    void grid();
    void dayTypesAndColours();
    void lowerText_data();
    void lowerText();
    void outsideLunarRange();
    void noteCounts();
    void otherTaskGivesEmptyList();
    void invalidDateRefused();
    void cellsTakenOnce();
    void untakenCellsGoWithTheBuilder();
    void endTold_data();
    void endTold();

private:
    // Temporary folder holding the note database for the whole run, so notes stored by one test
    // are still there for later ones.
    QTemporaryDir m_dir;
    QVector<CellData> build(const QDate &date);
};

void TestCellBuilder::initTestCase()
{
    // The store is opened once, before any test runs, so every later build sees the notes that
    // noteCounts stores in it.
    QVERIFY(NoteFixture::open(m_dir.filePath("NoteBook.db")));
}

void TestCellBuilder::cleanupTestCase()
{
}

QVector<CellData> TestCellBuilder::build(const QDate &date)
{
    MonthCellBuilder builder;
    QVector<CellData> cells;
    // Any nonzero return, such as -1 for an invalid date, gives an empty list, so a caller's size
    // check fails instead of indexing a partial grid.
    if (builder.buildMonthCells(date, &cells) != 0)
        return {};
    return cells;
}

// leading is the number of cells before the 1st of the month, and last is first plus 41 days. For
// example, 1 March 2024 is a Friday, so there are four leading cells from 26 February, and 26
// February plus 41 days is 7 April.
void TestCellBuilder::grid_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("leading");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("Jan 2024 starts Monday") << QDate(2024, 1, 10) << 0 << QDate(2024, 1, 1) << QDate(2024, 2, 11);
    QTest::newRow("Oct 2023 starts Sunday") << QDate(2023, 10, 1) << 6 << QDate(2023, 9, 25) << QDate(2023, 11, 5);
    QTest::newRow("Feb 2021 28 days") << QDate(2021, 2, 1) << 0 << QDate(2021, 2, 1) << QDate(2021, 3, 14);
    QTest::newRow("Mar 2024") << QDate(2024, 3, 30) << 4 << QDate(2024, 2, 26) << QDate(2024, 4, 7);
    QTest::newRow("Dec 2024") << QDate(2024, 12, 15) << 6 << QDate(2024, 11, 25) << QDate(2025, 1, 5);
    QTest::newRow("Jan 2025 leads December") << QDate(2025, 1, 1) << 2 << QDate(2024, 12, 30) << QDate(2025, 2, 9);
}

void TestCellBuilder::grid()
{
    QFETCH(QDate, date);
    QFETCH(int, leading);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    const QVector<CellData> cells = build(date);
    QCOMPARE(cells.size(), 42);
    for (int i = 0; i < 42; ++i) {
        const CellData &c = cells[i];
        QCOMPARE(c.date, first.addDays(i));
        QCOMPARE(c.date.dayOfWeek(), i % 7 + 1);  // Monday first
        QCOMPARE(c.dayText, QString::number(c.date.day()));
        // Leading cells are checked first, so in the January 2025 row the cells for 30 and 31
        // December are -2 even though their month differs. Any other cell outside the month must
        // be trailing (2). Days in the month before, at or after the given day are -1, 0 or 1.
        const int expectedType = i < leading ? -2
                                 : c.date.month() != date.month() ? 2
                                 : c.date.day() < date.day()      ? -1
                                 : c.date.day() == date.day()     ? 0
                                                                  : 1;
        QCOMPARE(c.dayType, expectedType);
        // Every cell carries lunar info, even outside the lunar range, where it is present but
        // empty.
        QVERIFY(c.lunarInfo);
    }
    QCOMPARE(cells.last().date, last);
}

void TestCellBuilder::dayTypesAndColours()
{
    // With four leading cells, index 3 is 29 February (2024 is a leap year), index 4 is 1 March,
    // and index 4 + 29 = 33 is 30 March.
    const QVector<CellData> cells = build(QDate(2024, 3, 30));
    QCOMPARE(cells[3].dayText, QString("29"));
    QCOMPARE(cells[3].dayType, -2);
    QCOMPARE(cells[4].dayType, -1);    // 1 March
    QCOMPARE(cells[33].dayType, 0);    // 30 March
    QCOMPARE(cells[34].dayType, 1);    // 31 March
    QCOMPARE(cells[35].dayType, 2);    // 1 April
    // Only the back and badge colours follow the day type. Leading and trailing cells share the
    // grey back, while the chosen day and the days after it get their own badge colours.
    struct Expect { int index; QColor back, badge; };
    const Expect expects[] = {{3, QColor(240, 240, 240), QColor(138, 138, 138)},
                              {4, QColor(255, 255, 255), QColor(138, 138, 138)},
                              {33, QColor(242, 188, 0), QColor(255, 0, 0)},
                              {34, QColor(255, 255, 255), QColor(0, 159, 168)},
                              {35, QColor(240, 240, 240), QColor(138, 138, 138)}};
    for (const Expect &e : expects) {
        const CellData &c = cells[e.index];
        QCOMPARE(c.backColor, e.back);
        QCOMPARE(c.badgeColor, e.badge);
        QCOMPARE(c.dayColor, QColor(91, 91, 91));
        QCOMPARE(c.textColor, QColor(91, 91, 91));
        QCOMPARE(c.badgeHoverColor, QColor(42, 42, 42));
        QCOMPARE(c.badgeBorderHoverColor, QColor(255, 255, 255));
        QCOMPARE(c.badgeBorderColor, QColor(255, 255, 255));
    }
}

// otherText is the cell's one lower line. solarFestival is filled only where the row has a solar
// festival and stays empty for terms, lunar festivals and lunar days.
void TestCellBuilder::lowerText_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("solarFestival");
    QTest::newRow("spring festival") << QDate(2024, 2, 10) << "春节" << "";
    QTest::newRow("term before solar festival") << QDate(2024, 4, 4) << "清明" << "";
    QTest::newRow("qingming festival") << QDate(2024, 4, 5) << "清明节" << "清明节";
    QTest::newRow("national day") << QDate(2024, 10, 1) << "国庆节" << "国庆节";
    QTest::newRow("teachers") << QDate(2024, 10, 5) << "教师节" << "教师节";
    QTest::newRow("valentine") << QDate(2024, 2, 14) << "情人节" << "情人节";
    QTest::newRow("new year's day") << QDate(2024, 1, 1) << "元旦" << "元旦";
    QTest::newRow("christmas") << QDate(2024, 12, 25) << "圣诞节" << "圣诞节";
    QTest::newRow("lunar day") << QDate(2024, 12, 26) << "廿六" << "";
    QTest::newRow("cold food before term") << QDate(2024, 4, 3) << "寒食节" << "";
    QTest::newRow("new year's eve") << QDate(2023, 1, 21) << "除夕" << "";
}

void TestCellBuilder::lowerText()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QFETCH(QString, solarFestival);
    const QVector<CellData> cells = build(date);
    // A date occurs at most once in 42 consecutive days, so the match found is the only one.
    std::optional<CellData> cell;
    for (const CellData &c : cells)
        if (c.date == date)
            cell = c;
    QVERIFY(cell);
    QCOMPARE(cell->otherText, text);
    QCOMPARE(cell->solarFestival, solarFestival);
}

void TestCellBuilder::outsideLunarRange()
{
    // 1 December 2099 is a Tuesday, so a single leading cell (30 November) puts 31 December at
    // index 31. The grid then ends on 10 January 2100, beyond the lunar range.
    const QVector<CellData> cells = build(QDate(2099, 12, 31));
    const CellData &c = cells.last();
    QCOMPARE(c.date, QDate(2100, 1, 10));
    std::optional<CellData> first;
    for (const CellData &cell : cells)
        if (cell.date == QDate(2100, 1, 1))
            first = cell;
    QVERIFY(first);
    QCOMPARE(first->dayText, QString("1"));
    QVERIFY(first->otherText.isEmpty());
    QVERIFY(first->solarFestival.isEmpty());  // no 元旦 outside the lunar range
    QVERIFY(first->lunarInfo && first->lunarInfo->lunarDay.isEmpty());
    QCOMPARE(first->noteCount, 0);
    QCOMPARE(cells[31].date, QDate(2099, 12, 31));
    QCOMPARE(cells[31].otherText, QString("二十"));
}

void TestCellBuilder::noteCounts()
{
    // Keys are yyyyMMdd followed by nine digits: arg(i, 9, 10, '0') turns "20240520%1" into
    // "20240520000000000" through "20240520000000011". A QVERIFY inside this lambda returns only
    // from the lambda, but its failure is still recorded for the test.
    auto store = [](const QString &key, const QString &kind) {
        NoteRecord n;
        n.key = key;
        n.v2 = kind;
        n.v3 = "x";
        n.v4 = "0";
        n.v6 = n.v7 = "1";
        n.v8 = "0";
        QVERIFY(NoteFixture::store(n));
    };
    for (int i = 0; i < 12; ++i)
        store(QString("20240520%1").arg(i, 9, 10, QChar('0')), "006");
    store("20240521000000001", "006");
    store("20240521000000002", "20240521");  // not a note
    store("20240601000000001", "006");        // trailing day
    // 1 May 2024 is a Wednesday, so 31 May sits at index 32 and 1 June is a trailing cell at index
    // 33, which is still counted.
    const QVector<CellData> cells = build(QDate(2024, 5, 1));
    QHash<QDate, int> counts;
    for (const CellData &c : cells)
        counts.insert(c.date, c.noteCount);
    QCOMPARE(counts[QDate(2024, 5, 20)], 12);
    QCOMPARE(counts[QDate(2024, 5, 21)], 1);
    QCOMPARE(counts[QDate(2024, 6, 1)], 1);
    QCOMPARE(counts[QDate(2024, 5, 22)], 0);
}

void TestCellBuilder::otherTaskGivesEmptyList()
{
    MonthCellBuilder builder;
    SignalLog spy(&builder, &MonthCellBuilder::sendThreadOver);
    // Task 2 builds no month: the run still ends with 0 and an empty string, and leaves no cells
    // to take.
    builder.setTask(2, QDate(2024, 1, 1));
    builder.start();
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, TestSupport::kWaitGuardMs);
    QCOMPARE(spy.first()[0].toInt(), 0);
    QVERIFY(spy.first()[1].toString().isEmpty());
    QVERIFY(builder.takeCells().isEmpty());
}

void TestCellBuilder::invalidDateRefused()
{
    MonthCellBuilder builder;
    SignalLog spy(&builder, &MonthCellBuilder::sendThreadOver);
    // There is no 31 April, so this QDate is invalid and the run reports -1.
    builder.setTask(1, QDate(2024, 4, 31));
    builder.start();
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, TestSupport::kWaitGuardMs);
    QCOMPARE(spy.first()[0].toInt(), -1);
    QVERIFY(builder.takeCells().isEmpty());
    QVector<CellData> cells;
    QCOMPARE(builder.buildMonthCells(QDate(), &cells), -1);
    QVERIFY(cells.isEmpty());
}

// A run's cells are handed over once, to whoever takes them after its signal.
void TestCellBuilder::cellsTakenOnce()
{
    MonthCellBuilder builder;
    SignalLog spy(&builder, &MonthCellBuilder::sendThreadOver);
    builder.setTask(1, QDate(2024, 2, 10));
    builder.start();
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, TestSupport::kWaitGuardMs);
    QCOMPARE(spy.first()[0].toInt(), 0);
    // Waiting after the signal makes sure the thread has fully finished before its cells are
    // taken.
    builder.wait();
    const QVector<CellData> cells = builder.takeCells();
    QCOMPARE(cells.size(), 42);
    QCOMPARE(cells.at(3).date, QDate(2024, 2, 1)); // Thursday, after Monday to Wednesday of January
    QVERIFY(builder.takeCells().isEmpty());
}

// Cells nobody took are freed with the builder, and a new run replaces untaken ones (the leak
// checker of the sanitizer build sees a cell that stays).
void TestCellBuilder::untakenCellsGoWithTheBuilder()
{
    MonthCellBuilder builder;
    SignalLog spy(&builder, &MonthCellBuilder::sendThreadOver);
    // The second run starts while the first run's cells are untaken. The spy keeps both signals,
    // so the expected count is the run number.
    for (int run = 1; run <= 2; ++run) {
        builder.setTask(1, QDate(2024, run, 10));
        builder.start();
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), run, TestSupport::kWaitGuardMs);
        builder.wait();
    }
}

void TestCellBuilder::endTold_data()
{
    QTest::addColumn<bool>("builderGoes");
    QTest::newRow("to the calendar on its thread") << false;
    QTest::newRow("not once the builder went") << true;
}

// A run's end is told on the thread of the calendar that asked, after the run; a builder that
// went before its run's end was told tells nothing (the calendar would ask it for its cells).
void TestCellBuilder::endTold()
{
    QFETCH(bool, builderGoes);
    // The builder is on the heap so it can be deleted mid-test. QPointer becomes null on deletion,
    // so the guard then deletes null, which does nothing, instead of deleting twice.
    auto *builder = new MonthCellBuilder;
    QPointer<MonthCellBuilder> alive(builder);
    const auto cleanup = qScopeGuard([&alive] { delete alive.data(); });
    QObject calendar;
    QList<int> told;
    bool offThread = false;
    // calendar lives on the test thread and is the connection's context, so the slot is queued
    // there. offThread records any call that arrives on another thread.
    connect(builder, &MonthCellBuilder::sendThreadOver, &calendar, [&](int ret) {
        told << ret;
        offThread = offThread || QThread::currentThread() != thread();
    });
    builder->setTask(1, QDate(2024, 2, 10));
    QVERIFY(builder->start());
    builder->wait(); // the run has ended; its end waits for this thread
    // The builder is deleted after its run ended but before the event loop turned, so its pending
    // end notice is expected never to reach calendar.
    if (builderGoes)
        delete builder;
    else
        QVERIFY(TestSupport::waitUntil([&told] { return !told.isEmpty(); }));
    // Extra event-loop turns give any pending call the chance to arrive before told is checked.
    QVERIFY(TestSupport::nextTurns());
    QCOMPARE(told, builderGoes ? QList<int>() : QList<int>{0});
    QVERIFY(!offThread);
    // Telling the end does not take the cells, so all 42 are still there to take afterwards.
    if (!builderGoes)
        QCOMPARE(builder->takeCells().size(), 42);
}

QTEST_GUILESS_MAIN(TestCellBuilder)
#include "tst_cellbuilder.moc"
