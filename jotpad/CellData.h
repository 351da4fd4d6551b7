#pragma once
#include "jotpad/LunarCalendarClass.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace jotpad {

// One day cell of the month grid, a value: the month's cells travel as a QVector<CellData>, and
// each item of the calendar's table holds a copy of its cell (Qt::UserRole).
struct CellData
{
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
    std::optional<LunarDayInfo> lunarInfo;  // always set once the cell is built (empty out of range)
};

} // namespace jotpad

Q_DECLARE_METATYPE(jotpad::CellData)
