#pragma once
// The synchronisation state as JSON (the sysConfig value "sysDataSynchronization"): an array of
// {"id": serial, "sysTime": server time stamp, "tableName": journal table}, and the JSON reply
// of the upload service {"status": "Y", "msg": ..., "sysTime": ...}.

#include <QString>
#include <QVector>

#include "core/SyncTableState.h"

class SyncStateJson
{
public:
    SyncStateJson() = delete;

    // The state text of the list (indented JSON array; an empty list gives "[]").
    static QString writeJson(const QVector<SyncTableData> &tables);
    // Replaces the records of out (with their rows) by those of text; an empty text
    // is an error. The parser's error text, or empty (also for a top-level object, read as no
    // records). "id" may be a number or a text of digits.
    static QString readJson(const QString &text, QVector<SyncTableData> &out);
    // Reads an upload reply: empty when the upload was accepted ("status" "Y"), with the new
    // time stamp in sysTime; otherwise the text to show the user (the service's "msg", or ours
    // when the reply has none or is no JSON object).
    static QString readReplyJson(const QString &text, QString *sysTime);
};
