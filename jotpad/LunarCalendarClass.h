#pragma once
#include <QDate>
#include <QObject>
#include <QString>

namespace jotpad {

// The lunar texts of one date.
struct LunarDayInfo
{
    QString zodiac;      // animal of the lunar year, e.g. 龙
    QString lunarDay;    // 初一 ... 三十
    QString lunarMonth;  // 正月 ... 腊月, "闰" in front for a leap month
    QString solarTerm;   // the solar term that falls on the date, else empty
    QString festival;    // festivals of the date joined without separator, else empty
};

// Converts Gregorian dates of 1901-01-01 to 2099-12-31 into the Chinese lunar calendar. The tables are
// built once per process and shared read-only by every instance and thread.
class LunarCalendarClass : public QObject
{
    Q_OBJECT
public:
    explicit LunarCalendarClass(QObject *parent = nullptr);

    static QDate firstDate();  // 1901-01-01
    static QDate lastDate();   // 2099-12-31

    // Days of month of the two solar terms of the date's month; false (outputs untouched) for an
    // invalid date or one outside the supported range.
    bool getSolarTermDay(const QDate &date, int *firstTerm, int *secondTerm) const;

    // Empties *info and fills it; false with an empty record for an invalid date or one outside the
    // supported range (and for a null info).
    bool getLunarDayInfo(const QDate &date, LunarDayInfo *info) const;

    struct Tables;

private:
    const Tables &m_tables;
};

} // namespace jotpad
