#pragma once
#include <QList>
#include <QString>

#include "core/Records.h"

// State of one synchronised table: journal rows with an lsh above the serial are not yet sent.
// The synchronisation code owns the entries and deletes the row records with them.
class SyncTableState
{
public:
    SyncTableState() = default;

    QString tableName;
    int serial = 0;   // lsh of the last journal row uploaded
    int rowCount = 0; // rows collected by the last journal read
    QString sysTime;  // the service's time stamp of the last accepted upload
    QList<SqliteData *> rows;
};

// The names the synchronisation uses: a table state, and one synchronised journal row, a
// SqliteData whose texts sit in the slots below (time: userTime).
using SyncTableData = SyncTableState;
using SyncRowData = SqliteData;
namespace SyncRow {
enum Slot { Lsh = 0, QueId = 1, Type = 2, UserStatus = 3, UserAnswer = 4, UserNote = 5, UserFav = 6 };
}

// Times of synchronised rows are wall-clock values as the bank and the peers write them
// ("yyyy-MM-dd hh:mm:ss:zzz"); they are read, written and compared without any time-zone
// conversion (which would also cost a system call per row on large imports).
namespace SyncTime {
// "yyyy-MM-dd hh:mm:ss:zzz" exactly; anything else gives an invalid date-time.
QDateTime parse(const QString &text);
// The same format; empty for an invalid date-time.
QString format(const QDateTime &time);
// Milliseconds since a fixed day, for comparisons; 0 for none. The text form also takes
// "yyyy-MM-dd hh:mm:ss" without milliseconds (and "." before them).
qint64 stamp(const QDateTime &time);
qint64 stamp(const QString &text);
} // namespace SyncTime
