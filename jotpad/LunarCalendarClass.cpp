/*
 * Converts a Gregorian date from 1901 to 2099 into its lunar zodiac, month, day, solar term and
 * festival names. getLunarDayInfo finds the date's day of the year and compares it with the lunar
 * new year packed in the year's code. It then walks that year's months forward, or the previous
 * year's months backward, to reach the lunar month and day. getSolarTermDay reads the month's two
 * term days from a per-year row. The name tables are built once and shared.
 */
#include "jotpad/LunarCalendarClass.h"

#include "jotpad/LunarTables.h"

#include <QMap>
#include <QStringList>
#include <QVector>

namespace jotpad {

struct LunarCalendarClass::Tables
{
    QMap<QString, QString> lunarFestivals;
    QStringList termNames;
    QStringList dayNames;
    QStringList monthNames;
    QStringList zodiacNames;
    QVector<int> monthOffsets;

    Tables()
    {
        lunarFestivals.insert(QStringLiteral("正月初一"), QStringLiteral("春节"));
        lunarFestivals.insert(QStringLiteral("正月十五"), QStringLiteral("元宵节"));
        lunarFestivals.insert(QStringLiteral("三月初三"), QStringLiteral("上巳节"));
        lunarFestivals.insert(QStringLiteral("五月初五"), QStringLiteral("端午节"));
        lunarFestivals.insert(QStringLiteral("七月初七"), QStringLiteral("七夕节"));
        lunarFestivals.insert(QStringLiteral("七月十五"), QStringLiteral("中元节"));
        lunarFestivals.insert(QStringLiteral("八月十五"), QStringLiteral("中秋节"));
        lunarFestivals.insert(QStringLiteral("九月初九"), QStringLiteral("重阳节"));
        lunarFestivals.insert(QStringLiteral("十月初一"), QStringLiteral("寒衣节"));
        lunarFestivals.insert(QStringLiteral("十月十五"), QStringLiteral("下元节"));
        lunarFestivals.insert(QStringLiteral("腊月初八"), QStringLiteral("腊八节"));
        lunarFestivals.insert(QStringLiteral("腊月廿三"), QStringLiteral("祭灶节"));

        termNames = QStringList{"小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
                                "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑",
                                "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};
        dayNames = QStringList{"*",    "初一", "初二", "初三", "初四", "初五", "初六", "初七",
                               "初八", "初九", "初十", "十一", "十二", "十三", "十四", "十五",
                               "十六", "十七", "十八", "十九", "二十", "廿一", "廿二", "廿三",
                               "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};
        monthNames = QStringList{"*", "正", "二", "三", "四", "五", "六",
                                 "七", "八", "九", "十", "十一", "腊"};
        zodiacNames = QStringList{"鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪"};
        // Days before each month in a common year.
        monthOffsets = QVector<int>{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    }
};

namespace {

const LunarCalendarClass::Tables &sharedTables()
{
    static const LunarCalendarClass::Tables tables;
    return tables;
}

struct LunarMonth
{
    int number = 0;
    bool leap = false;
    int length = 0;
};

// The months of a lunar year in calendar order, the leap month after its ordinary month.
QVector<LunarMonth> monthSequence(int code)
{
    // Bits 20-23 give the leap month (0 for none), and each month's length takes one bit from bit
    // 19 down, 1 meaning 30 days. With leap month 4 the sequence has 13 months, and the leap month
    // reads the bit after month 4's.
    const int leapMonth = (code >> 20) & 0xf;
    QVector<LunarMonth> months;
    int bit = 19;
    for (int m = 1; m <= 12; ++m) {
        months.append({m, false, (code >> bit--) & 1 ? 30 : 29});
        if (m == leapMonth)
            months.append({m, true, (code >> bit--) & 1 ? 30 : 29});
    }
    return months;
}

int yearCode(int lunarYear)
{
    // The year before the table's first year has its own code, needed for dates in the first year
    // that fall before its lunar new year.
    if (lunarYear == LunarTables::kFirstYear - 1)
        return LunarTables::kYear1900Code;
    return LunarTables::kYearCodes[lunarYear - LunarTables::kFirstYear];
}

// Days from 1 January of the Gregorian year of the code to its lunar new year.
int newYearOffset(int code)
{
    const int day = code & 0x1f;
    // Bits 5-6 equal to 1 put the new year on day bits 0-4 of January; otherwise the day is
    // counted after January's 31 days, so day 5 gives offset 35.
    return ((code >> 5) & 3) == 1 ? day - 1 : day + 30;
}

bool inRange(const QDate &date)
{
    return date.isValid() && date >= LunarCalendarClass::firstDate() && date <= LunarCalendarClass::lastDate();
}

}

LunarCalendarClass::LunarCalendarClass(QObject *parent)
    : QObject(parent), m_tables(sharedTables())
{
}

QDate LunarCalendarClass::firstDate()
{
    return QDate(1901, 1, 1);
}

QDate LunarCalendarClass::lastDate()
{
    return QDate(2099, 12, 31);
}

bool LunarCalendarClass::getSolarTermDay(const QDate &date, int *firstTerm, int *secondTerm) const
{
    if (!inRange(date))
        return false;
    const QString row = QString::fromLatin1(LunarTables::kSolarTerms[date.year() - LunarTables::kFirstTermYear]);
    bool ok = false;
    // Each row holds five hex digits for each pair of months, starting at (month - 1) / 2 * 5;
    // March and April read characters 5-9.
    const int group = row.mid((date.month() - 1) / 2 * 5, 5).toInt(&ok, 16);
    if (!ok)
        return false;
    const QString digits = QString::number(group);
    if (digits.size() != 6)
        return false;
    // The group's decimal form must have six digits: the odd month takes the first three, the even
    // month the last three.
    const QString part = date.month() % 2 == 1 ? digits.left(3) : digits.mid(3, 3);
    if (firstTerm)
        *firstTerm = part.left(1).toInt();
    // The first digit is the first term's day and the next two the second's, so digits 6 2 1 give
    // days 6 and 21.
    if (secondTerm)
        *secondTerm = part.mid(1, 2).toInt();
    return true;
}

bool LunarCalendarClass::getLunarDayInfo(const QDate &date, LunarDayInfo *info) const
{
    if (!info)
        return false;
    *info = LunarDayInfo();
    // The info is reset before the range check, so an out-of-range date leaves it empty and
    // returns false.
    if (!inRange(date))
        return false;
    LunarDayInfo *result = info;

    const int y = date.year();
    const int m = date.month();
    const int d = date.day();
    int solarOffset = m_tables.monthOffsets.at(m - 1) + d - 1;
    if (y % 4 == 0 && m > 2)
        solarOffset += 1;  // exact for 1901-2099

    int lunarYear = y;
    LunarMonth month;
    int lunarDay = 0;
    const int newYear = newYearOffset(yearCode(y));
    if (solarOffset >= newYear) {
        const QVector<LunarMonth> months = monthSequence(yearCode(y));
        int rest = solarOffset - newYear;
        int k = 0;
        // The last month takes whatever remains. With the new year at 35 and a 30-day first month,
        // offset 68 leaves rest 33, then 3 in month two, so day 4.
        while (k < months.size() - 1 && rest >= months.at(k).length)
            rest -= months.at(k++).length;
        month = months.at(k);
        lunarDay = rest + 1;
    } else {
        lunarYear = y - 1;
        const QVector<LunarMonth> months = monthSequence(yearCode(lunarYear));
        // gap 1 is the last day of the previous year's last month; a gap past a month's length
        // moves back one month.
        int gap = newYear - solarOffset;
        int k = months.size() - 1;
        while (k > 0 && gap > months.at(k).length)
            gap -= months.at(k--).length;
        month = months.at(k);
        lunarDay = month.length - gap + 1;
    }

    // The +12 keeps the remainder non-negative before it indexes the zodiac names.
    result->zodiac = m_tables.zodiacNames.at(((lunarYear - 4) % 12 + 12) % 12);
    result->lunarMonth = (month.leap ? QStringLiteral("闰") : QString())
                         + m_tables.monthNames.at(month.number) + QStringLiteral("月");
    result->lunarDay = m_tables.dayNames.at(lunarDay);

    int t1 = 0;
    int t2 = 0;
    if (getSolarTermDay(date, &t1, &t2)) {
        // The first term of month m is name 2m-2 and the second 2m-1, so January gives 小寒 and 大寒.
        if (d == t1)
            result->solarTerm += m_tables.termNames.at(2 * m - 2);
        if (d == t2)
            result->solarTerm += m_tables.termNames.at(2 * m - 1);
    }

    const QString key = result->lunarMonth + result->lunarDay;
    // 腊月's last day is 除夕 whether it has 29 or 30 days; a leap 腊月's key starts with 闰 and does not
    // match.
    if ((month.length == 29 && key == QStringLiteral("腊月廿九"))
        || (month.length == 30 && key == QStringLiteral("腊月三十")))
        result->festival += QStringLiteral("除夕");
    // When no term day was read, t1 stays 0 and this never matches.
    if (m == 4 && d == t1 - 1)
        result->festival += QStringLiteral("寒食节");
    // A leap month's key starts with 闰 and so never matches a festival; a day with no match adds
    // an empty string.
    result->festival += m_tables.lunarFestivals.value(key);
    return true;
}

} // namespace jotpad
