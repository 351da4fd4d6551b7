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
