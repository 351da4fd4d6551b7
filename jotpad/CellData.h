#pragma once
#include "jotpad/LunarCalendarClass.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

namespace jotpad {

// One day cell of the month grid. Owns its lunar record.
struct CellData
{
    CellData() = default;
    ~CellData() { delete lunarInfo; }
    CellData(const CellData &) = delete;
    CellData &operator=(const CellData &) = delete;

    int dayType = 0;      // -2 previous month, -1 before the task day, 0 the task day, 1 after it, 2 next month
    int noteCount = 0;    // notes of the day, -1 when the store failed
    QString dayText;      // day of month, 1 to 31
    QString solarFestival;  // set when the lower text came from the solar festival map
    QString otherText;    // the lower text
    QDate date;
    QColor backColor;
    QColor dayColor;
    QColor textColor;
    QColor badgeColor;
    QColor badgeHoverColor;
    QColor badgeBorderHoverColor;
    QColor badgeBorderColor;
    LunarDayInfo *lunarInfo = nullptr;  // never null once the cell is built
};

} // namespace jotpad
