#pragma once
#include "jotpad/NoteRecord.h"

#include <QList>
#include <QVector>
#include <mutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QSqlQuery;

namespace jotpad {


// Jotpad's note store over NoteBook.db (one table, ConfigTable). Every value is bound.
//
// The thread that opens the store uses the default connection. Any other thread gets a connection of
// its own: for the life of a ThreadConnection it creates on that thread, or else for one operation.
class SqliteClass : public QObject
{
    Q_OBJECT
public:
    static SqliteClass *instance();

    int openStore(const QString &path);
    int createTable();
    int updateTable();
    int runStatement(const QString &sql);
    int storeNote(NoteRecord *note);
    int deleteNote(const QString &key);
    int countNotes(const QString &day);
    // Both append the notes found to notes (nothing on failure).
    int queryDayNotes(const QString &day, QVector<NoteRecord> *notes, const QString &kind);
    int queryNotes(const QString &search, QVector<NoteRecord> *notes, int category, int level, int completion);
    // Writes the order number of a stored note (drag and drop in the note list).
    int setNoteOrder(const QString &key, const QString &order);
    QString getLastError() const;
    QString databasePath() const;
    // Empty when the last openStore made the store usable; else why it could not. A store
    // that opens but cannot be read or set up is closed again, so that nothing is ever
    // written into a damaged file.
    QString openError() const;
    // Connect options added to the store's own (tests open the store read-only).
    static void setExtraConnectOptionsForTesting(const QString &options);

    // Keeps a connection of the current (non-store) thread open while it lives.
    class ThreadConnection
    {
    public:
        ThreadConnection();
        ~ThreadConnection();
        ThreadConnection(const ThreadConnection &) = delete;
        ThreadConnection &operator=(const ThreadConnection &) = delete;

    private:
        QString m_name;
    };

private:
    SqliteClass();
    class Use;
    int fail(const QString &statement, const QString &driverText);
    int succeed(int result);
    // Prepares the statement, binds the values and runs it; -1 with the last error on failure.
    int run(QSqlQuery &query, const QString &statement, const QVariantList &values = {});
    static QString threadConnectionName();
    static QString connectOptions();

    mutable std::mutex m_mutex; // guards the fields below
    QString m_path;
    QString m_lastError;
    QString m_openError;
    int m_result = 0;
    bool m_open = false;
};

} // namespace jotpad
