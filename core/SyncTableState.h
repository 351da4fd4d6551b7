#pragma once
#include <QDateTime>
#include <QString>
#include <QVector>

// One answer-journal row as the synchronisation sends and receives it: a row of tQueLog with
// its question's note and favourite. The values stay the texts the bank stores and the service
// sends (the serial and the question id too), so nothing is reformatted on the way.
struct SyncRow
{
    QString lsh;        // the journal serial
    QString queId;
    QString type;       // "001" answer, "004" note, "005" favourite (journalCode)
    QString userStatus;
    QString userAnswer;
    QString userNote;
    QString userFav;
    QDateTime time;     // userTime
};
Q_DECLARE_TYPEINFO(SyncRow, Q_MOVABLE_TYPE);

// State of one synchronised table: journal rows with an lsh above the serial are not yet sent.
class SyncTableState
{
public:
    SyncTableState() = default;

    QString tableName;
    int serial = 0;   // lsh of the last journal row uploaded
    int rowCount = 0; // rows collected by the last journal read
    QString sysTime;  // the service's time stamp of the last accepted upload
    QVector<SyncRow> rows;
};

// The name the synchronisation uses for a table state.
using SyncTableData = SyncTableState;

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
