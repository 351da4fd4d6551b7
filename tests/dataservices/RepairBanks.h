#pragma once
// Banks of the backup, restore and repair tests: a small bank the repair can merge, and another
// program's connection to a bank (here a second connection of this process: SQLite honours its
// locks, and its journal mode, in the same way).

#include <QFile>
#include <QString>

#include <sqlcipher/sqlite3.h>

#include "BankBuilder.h"
#include "core/SqliteClass.h"

namespace RepairBanks {

// A bank of n questions; with answered, the user's one answers question 1.
inline bool makeBank(const QString &folder, int questions, bool answered)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    bool ok = b.create() && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0;
    const int chapter = b.addChapter(QStringLiteral("t"), 0, QStringLiteral("第一章"));
    const int group = b.addGroup(QStringLiteral("t"), chapter, 1);
    for (int i = 1; ok && i <= questions; ++i)
        ok = b.addQuestion(QStringLiteral("t"), group, QStringLiteral("题%1").arg(i), QStringLiteral("A"), QString()) == i;
    ok = ok && b.addConfig(QStringLiteral("sysTypeGoods"), QStringLiteral("ZY"))
        && b.addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[ZY_S]"));
    if (answered)
        ok = ok && b.exec(QStringLiteral("update tQue set userAnswer = 'B''s', userStatus = '2' where queId = 1"));
    return ok && b.finish();
}

class OtherConnection
{
public:
    // waitMs: how long a statement waits for the bank's lock (none by default, as in SQLite).
    explicit OtherConnection(const QString &path, int waitMs = 0)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
        sqlite3_exec(m_db, keying, nullptr, nullptr, nullptr);
        sqlite3_free(keying);
        if (waitMs > 0)
            waitForLocks(waitMs);
    }
    ~OtherConnection() { close(); }
    OtherConnection(const OtherConnection &) = delete;
    OtherConnection &operator=(const OtherConnection &) = delete;

    void close()
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    void waitForLocks(int ms) { sqlite3_busy_timeout(m_db, ms); }
    int exec(const QString &statement) { return sqlite3_exec(m_db, statement.toUtf8().constData(), nullptr, nullptr, nullptr); }
    // The first column of the first row, "<none>" where there is none.
    QString text(const QString &statement)
    {
        sqlite3_stmt *s = nullptr;
        QString value = QStringLiteral("<none>");
        if (sqlite3_prepare_v2(m_db, statement.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return value;
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace RepairBanks
