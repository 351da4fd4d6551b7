#pragma once
#include <QList>
#include <QString>

class SqliteData;

// State of one synchronised table: journal rows with an lsh above the serial are not yet sent.
// The synchronisation code owns the entries and deletes the row records with them.
class SyncTableState
{
public:
    SyncTableState() = default;

    QString tableName;
    int serial = 0;
    int rowCount = 0;
    QString serialText;
    QList<SqliteData *> rows;
};
