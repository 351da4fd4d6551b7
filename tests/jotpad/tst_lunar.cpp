/*
 * Tests the lunar calendar engine, which turns a Gregorian date from 1901-01-01 to 2099-12-31 into
 * a lunar month, day, zodiac, solar term and festival through getLunarDayInfo, and gives the days
 * of a month's two solar terms through getSolarTermDay. Hand-picked dates check the new-year and
 * year-end boundaries, leap months and festivals. Dates outside the range, invalid dates and null
 * dates must be refused. Chosen rows of the shared LunarTables are pinned, every day of the range
 * is compared with a reference file, and engines on several threads must agree.
 */
#include "jotpad/LunarCalendarClass.h"
#include "jotpad/LunarTables.h"

#include <QFile>
#include <QTest>
#include <QTextStream>

#include <atomic>
#include <thread>
#include <vector>

using namespace jotpad;

// Each slot builds its own engine and record, so the slots share only the static tables and can
// run in any order.
class TestLunar : public QObject
{
    Q_OBJECT
private slots:
    void edgeCases_data();
    void edgeCases();
    void outOfRange_data();
    void outOfRange();
    void solarTermDay_data();
    void solarTermDay();
    void fixedTableRows();
    void matchesReferenceEveryYear();
    void recordPassedInIsReplaced();
    void sharedTablesAcrossThreads();
};

// The rows sit on boundaries: the first supported lunar new year, eves on a thirtieth and on a
// twenty-ninth day, leap second and eleventh months, festivals tied to a solar term, and the last
// supported day. The zodiac changes at the lunar new year, not on 1 January, so 1901-02-18 is
// still 鼠.
void TestLunar::edgeCases_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("zodiac");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("festival");
    QTest::newRow("1901-02-19 new year") << QDate(1901, 2, 19) << "正月" << "初一" << "牛" << "雨水" << "春节";
    QTest::newRow("1901-02-18 eve") << QDate(1901, 2, 18) << "腊月" << "三十" << "鼠" << "" << "除夕";
    QTest::newRow("1901-01-20") << QDate(1901, 1, 20) << "腊月" << "初一" << "鼠" << "" << "";
    QTest::newRow("1901-01-01") << QDate(1901, 1, 1) << "十一月" << "十一" << "鼠" << "" << "";
    QTest::newRow("1901-01-19") << QDate(1901, 1, 19) << "十一月" << "廿九" << "鼠" << "" << "";
    QTest::newRow("2024-02-09 eve of 30") << QDate(2024, 2, 9) << "腊月" << "三十" << "兔" << "" << "除夕";
    QTest::newRow("2024-02-10 new year") << QDate(2024, 2, 10) << "正月" << "初一" << "龙" << "" << "春节";
    // The eve is the last day of the twelfth month, whatever its length, so this 29-day month
    // gives 除夕 on 廿九.
    QTest::newRow("2025-01-28 eve of 29") << QDate(2025, 1, 28) << "腊月" << "廿九" << "龙" << "" << "除夕";
    QTest::newRow("2023-03-22 leap 2") << QDate(2023, 3, 22) << "闰二月" << "初一" << "兔" << "" << "";
    QTest::newRow("2033-12-22 leap 11") << QDate(2033, 12, 22) << "闰十一月" << "初一" << "牛" << "" << "";
    // The cold-food festival falls on the day before the qingming term, which the next row puts on
    // 2024-04-04.
    QTest::newRow("2024-04-03 cold food") << QDate(2024, 4, 3) << "二月" << "廿五" << "龙" << "" << "寒食节";
    QTest::newRow("2024-04-04 qingming") << QDate(2024, 4, 4) << "二月" << "廿六" << "龙" << "清明" << "";
    QTest::newRow("2024-06-10 duanwu") << QDate(2024, 6, 10) << "五月" << "初五" << "龙" << "" << "端午节";
    QTest::newRow("2099-12-31 last") << QDate(2099, 12, 31) << "十一月" << "二十" << "羊" << "" << "";
    QTest::newRow("2024-09-17 mid-autumn") << QDate(2024, 9, 17) << "八月" << "十五" << "龙" << "" << "中秋节";
    QTest::newRow("2024-12-21 solstice") << QDate(2024, 12, 21) << "十一月" << "廿一" << "龙" << "冬至" << "";
}

// All five fields are compared, so a row with an empty term or festival also checks that nothing
// is set there.
void TestLunar::edgeCases()
{
    QFETCH(QDate, date);
    QFETCH(QString, month);
    QFETCH(QString, day);
    QFETCH(QString, zodiac);
    QFETCH(QString, term);
    QFETCH(QString, festival);
    LunarCalendarClass engine;
    LunarDayInfo info;
    QVERIFY(engine.getLunarDayInfo(date, &info));
    QCOMPARE(info.lunarMonth, month);
    QCOMPARE(info.lunarDay, day);
    QCOMPARE(info.zodiac, zodiac);
    QCOMPARE(info.solarTerm, term);
    QCOMPARE(info.festival, festival);
}

// The rows are the first day after the range, the last day before it, an invalid date (30
// February) and a default-constructed null date.
void TestLunar::outOfRange_data()
{
    QTest::addColumn<QDate>("date");
    QTest::newRow("2100-01-01") << QDate(2100, 1, 1);
    QTest::newRow("1900-12-31") << QDate(1900, 12, 31);
    QTest::newRow("invalid") << QDate(2024, 2, 30);
    QTest::newRow("null") << QDate();
}

void TestLunar::outOfRange()
{
    QFETCH(QDate, date);
    LunarCalendarClass engine;
    // A record that held another day comes back empty.
    LunarDayInfo info{"龙", "初二", "正月", "雨水", "春节"};
    QVERIFY(!engine.getLunarDayInfo(date, &info));
    QVERIFY(info.zodiac.isEmpty() && info.lunarDay.isEmpty() && info.lunarMonth.isEmpty());
    QVERIFY(info.solarTerm.isEmpty() && info.festival.isEmpty());
    // A null record pointer must still give false rather than being dereferenced.
    QVERIFY(!engine.getLunarDayInfo(date, nullptr));
    // The -7 sentinels show that getSolarTermDay leaves its outputs untouched on failure, while
    // getLunarDayInfo clears its record.
    int a = -7, b = -7;
    QVERIFY(!engine.getSolarTermDay(date, &a, &b));
    QCOMPARE(a, -7);
    QCOMPARE(b, -7);
}

// Only the Gregorian month counts, not the day within it: 2024-02-01 still gives the month's terms
// on the 4th and the 19th.
void TestLunar::solarTermDay_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("2024-01") << QDate(2024, 1, 15) << 6 << 20;
    QTest::newRow("2024-04") << QDate(2024, 4, 10) << 4 << 19;
    QTest::newRow("2024-02") << QDate(2024, 2, 1) << 4 << 19;
    QTest::newRow("1901-12") << QDate(1901, 12, 31) << 8 << 22;
}

void TestLunar::solarTermDay()
{
    QFETCH(QDate, date);
    QFETCH(int, first);
    QFETCH(int, second);
    LunarCalendarClass engine;
    int a = 0, b = 0;
    QVERIFY(engine.getSolarTermDay(date, &a, &b));
    QCOMPARE(a, first);
    QCOMPARE(b, second);
}

// Pins chosen rows of the tables, so an edit to the table data fails here. kYearCodes is indexed
// by the year minus 1901, and each kSolarTerms row must be exactly 30 characters.
void TestLunar::fixedTableRows()
{
    using namespace LunarTables;
    QCOMPARE(QString(kSolarTerms[0]), QString("9778397bd097c36b0b6fc9274c91aa"));
    QCOMPARE(QString(kSolarTerms[1]), QString("97b6b97bd19801ec9210c965cc920e"));
    QCOMPARE(QString(kSolarTerms[124]), QString("977837f0e37f14998082b0787b06bd"));
    QCOMPARE(QString(kSolarTerms[200]), QString("7f0e27f1487f531b0b0bb0b6fb0722"));
    QCOMPARE(kYearCodes[0], 0x4ae53);
    QCOMPARE(kYearCodes[2], 0x5526bd);
    QCOMPARE(kYearCodes[2033 - 1901], 0xb4aebf);
    QCOMPARE(kYearCodes[198], 0x2d92b5);
    for (int i = 0; i < kSolarTermCount; ++i)
        QCOMPARE(int(qstrlen(kSolarTerms[i])), 30);
}

// Every day of 1901-01-01 to 2099-12-31 against the reference file (lunar months, leap months, month
// lengths, new years, zodiac, and the 24 solar-term days of every year).
void TestLunar::matchesReferenceEveryYear()
{
    // The reference file is found through the SD_SOURCE_DIR environment variable. If it cannot be
    // opened, the test fails and prints the path it tried.
    QFile file(qEnvironmentVariable("SD_SOURCE_DIR") + "/tests/jotpad/data/lunar-reference.txt");
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
    QTextStream in(&file);
    in.setCodec("UTF-8");

    // month runs from 1 to 12, with leap marking the leap copy. monthLength is kept so that the
    // last day of the twelfth month can be recognised as the eve.
    struct Expected { int month; bool leap; int day; int lunarYear; int monthLength; };
    QHash<QDate, Expected> expected;
    QHash<int, QVector<int>> terms;
    int lunarYears = 0;
    // Three row types are read: P (days before the first lunar new year of the range), L (one
    // lunar year with its month lengths) and T (a Gregorian year's 24 solar-term days). Blank
    // lines and lines starting with # are skipped.
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        // A P row gives a month number, a start date and a length. Its days come before the 1901
        // new year, so they are filed under lunar year 1900.
        if (f[0] == "P") {
            const QDate start = QDate::fromString(f[2], "yyyy-MM-dd");
            const int length = f[3].toInt();
            for (int d = 0; d < length; ++d)
                expected.insert(start.addDays(d), {f[1].toInt(), false, d + 1, 1900, length});
        } else if (f[0] == "L") {
            ++lunarYears;
            const int year = f[1].toInt();
            QDate start = QDate::fromString(f[2], "yyyy-MM-dd");
            const int leap = f[3].toInt();
            int month = 0;
            bool isLeap = false;
            for (int i = 4; i < f.size(); ++i) {
                // Each length opens the next month, except the one right after the regular month
                // whose number equals the leap field, which becomes that month's leap copy. For
                // example, with leap 2 the lengths cover months 1, 2, leap 2 and then 3 to 12,
                // which is 13 entries. A leap field of 0 means every entry advances.
                if (isLeap || month != leap || leap == 0 || month == 0) {
                    ++month;
                    isLeap = false;
                } else {
                    isLeap = true;
                }
                const int length = f[i].toInt();
                for (int d = 0; d < length; ++d)
                    expected.insert(start.addDays(d), {month, isLeap, d + 1, year, length});
                start = start.addDays(length);
            }
            // Every year must end on the twelfth month, which catches an L row with too many or
            // too few lengths.
            QCOMPARE(month, 12);
        } else if (f[0] == "T") {
            QVector<int> days;
            for (int i = 2; i < f.size(); ++i)
                days << f[i].toInt();
            QCOMPARE(days.size(), 24);
            terms.insert(f[1].toInt(), days);
        }
    }
    // 199 years cover 1901 to 2099.
    QCOMPARE(lunarYears, 199);
    QCOMPARE(terms.size(), 199);

    // Index 0 is a placeholder, so the month and day numbers index the names directly.
    const QStringList monthNames{"*", "正", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "腊"};
    const QStringList dayNames{"*", "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
                               "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
                               "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};
    // The zodiac index is (lunarYear - 4) % 12. Lunar year 1900 gives 1896 % 12 = 0 (鼠), and 1901
    // gives 1 (牛), which matches the edge-case rows.
    const QStringList zodiac{"鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪"};
    const QStringList termNames{"小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
                                "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑",
                                "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};

    LunarCalendarClass engine;
    LunarDayInfo info;
    int failures = 0;
    for (QDate date(1901, 1, 1); date <= QDate(2099, 12, 31); date = date.addDays(1)) {
        const auto it = expected.constFind(date);
        // Every day in the range must be covered by a P or L row. Otherwise the lookup below would
        // have nothing to compare.
        QVERIFY2(it != expected.constEnd(), qPrintable(date.toString(Qt::ISODate)));
        QVERIFY(engine.getLunarDayInfo(date, &info));
        const Expected &e = *it;
        const QString month = (e.leap ? QString("闰") : QString()) + monthNames[e.month] + "月";
        const QVector<int> &t = terms[date.year()];
        QString term;
        // The T row lists the terms in calendar order, two per Gregorian month, at indices 2m-2
        // and 2m-1. For March (m = 3) these are indices 4 and 5, with names taken from the same
        // positions.
        if (date.day() == t[2 * date.month() - 2])
            term = termNames[2 * date.month() - 2];
        if (date.day() == t[2 * date.month() - 1])
            term = termNames[2 * date.month() - 1];
        // Only the prefix 除夕 is compared, so the engine may add more festival text on that day.
        const bool eve = e.month == 12 && !e.leap && e.day == e.monthLength;
        const bool ok = info.lunarMonth == month && info.lunarDay == dayNames[e.day]
                        && info.zodiac == zodiac[(e.lunarYear - 4) % 12] && info.solarTerm == term
                        && info.festival.startsWith("除夕") == eve;
        // Failures are counted rather than stopping the loop, so the final count covers the whole
        // range, and only the first ten are printed.
        if (!ok && ++failures <= 10)
            qWarning() << date << "engine" << info.lunarMonth << info.lunarDay << info.zodiac << info.solarTerm
                       << info.festival << "reference" << month << dayNames[e.day] << term;
        int a = 0, b = 0;
        QVERIFY(engine.getSolarTermDay(date, &a, &b));
        if ((a != t[2 * date.month() - 2] || b != t[2 * date.month() - 1]) && ++failures <= 10)
            qWarning() << date << "term days" << a << b;
    }
    QCOMPARE(failures, 0);
}

// 2024-02-11 is the second day of the first month (the new year was the 10th), with no term or
// festival. The stale values must therefore be cleared, not left in place.
void TestLunar::recordPassedInIsReplaced()
{
    LunarCalendarClass engine;
    LunarDayInfo info;
    info.festival = "stale";
    info.solarTerm = "stale";
    QVERIFY(engine.getLunarDayInfo(QDate(2024, 2, 11), &info));
    QVERIFY(info.festival.isEmpty());
    QVERIFY(info.solarTerm.isEmpty());
    QCOMPARE(info.lunarDay, QString("初二"));
}

// Four threads each convert 400 dates one week apart, starting at offsets 0 to 3 days from
// 2000-01-01. Each date is converted by two separate engines, and any disagreement or empty day is
// counted in the atomic counter.
void TestLunar::sharedTablesAcrossThreads()
{
    std::atomic<int> mismatches{0};
    auto work = [&mismatches](int offset) {
        for (int i = 0; i < 400; ++i) {
            LunarCalendarClass engine;
            LunarDayInfo info;
            const QDate date = QDate(2000, 1, 1).addDays(offset + i * 7);
            engine.getLunarDayInfo(date, &info);
            LunarDayInfo again;
            LunarCalendarClass().getLunarDayInfo(date, &again);
            if (info.lunarDay != again.lunarDay || info.lunarMonth != again.lunarMonth || info.lunarDay.isEmpty())
                ++mismatches;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t);
    for (auto &t : threads)
        t.join();
    QCOMPARE(mismatches.load(), 0);
}

QTEST_GUILESS_MAIN(TestLunar)
#include "tst_lunar.moc"
