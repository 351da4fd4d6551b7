// Banks in the rollback journal: a bank that a tool switched to WAL mode (SQLite keeps the mode
// in the file) is switched back as it is opened, so its commits always land in the file itself.

#include "core/BankFiles.h"
#include "core/SqliteClass.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <sqlcipher/sqlite3.h>

namespace {
using Result = BankFileResult;

// Runs a statement that returns one text row (a pragma): the text, lower case; code set to the
// result (SQLITE_OK when a row came).
QString firstText(sqlite3 *db, const QByteArray &statement, int *code)
{
    sqlite3_stmt *s = nullptr;
    QString text;
    *code = sqlite3_prepare_v2(db, statement.constData(), statement.size(), &s, nullptr);
    if (*code == SQLITE_OK) {
        const int step = sqlite3_step(s);
        if (step == SQLITE_ROW) {
            text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))).toLower();
        } else if (step != SQLITE_DONE) {
            *code = sqlite3_reset(s);
            if (*code == SQLITE_OK)
                *code = step;
        }
    }
    sqlite3_finalize(s);
    return text;
}

bool isBusy(int code)
{
    code &= 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}
} // namespace

QString BankFiles::asideName(const QString &bank, const QString &label)
{
    const QString folder = QFileInfo(bank).absolutePath();
    const QString stem = folder + QStringLiteral("/DarezedAD-%1-").arg(label)
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = stem + QStringLiteral(".db");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral(".part")); ++n)
        name = stem + QStringLiteral("-%1.db").arg(n);
    return name;
}

QString BankFiles::missingText(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("文件夹[%1]不存在（被删除或移走）").arg(QDir::toNativeSeparators(folder));
    return QStringLiteral("文件[%1]不存在（被删除或移走）").arg(QDir::toNativeSeparators(file.absoluteFilePath()));
}

BankFileOutcome BankFiles::rollbackJournal(sqlite3 *connection, const char *schema, const QString &path, int waitMs)
{
    if (!connection)
        return BankFileOutcome::failed(Result::Failed, QStringLiteral("打开[%1]数据库失败.").arg(path));
    const QByteArray name(schema);
    auto why = [&](int code) {
        return QStringLiteral("%1(%2)").arg(QString::fromUtf8(sqlite3_errmsg(connection))).arg(code);
    };
    // The mode shows once the file has been read (a -wal beside it puts the connection in WAL
    // mode whatever the file says).
    int code = SQLITE_OK;
    firstText(connection, "select count(*) from " + name + ".sqlite_master", &code);
    if (code != SQLITE_OK) {
        const int primary = code & 0xff;
        if (isBusy(primary))
            return BankFileOutcome::failed(Result::Busy, SqliteClass::keyCheckMessage(SQLITE_BUSY));
        return BankFileOutcome::failed(primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Result::Damaged
                                                                                              : Result::Failed,
                                       QStringLiteral("读取[%1]失败:%2").arg(path, why(code)));
    }
    QString mode = firstText(connection, "PRAGMA " + name + ".journal_mode", &code);
    if (code != SQLITE_OK)
        return BankFileOutcome::failed(Result::Failed, QStringLiteral("读取[%1]的日志模式失败:%2").arg(path, why(code)));
    if (mode != QLatin1String("wal"))
        return BankFileOutcome::done();

    // Everything in the -wal goes into the file, then the file leaves WAL mode (the switch
    // checkpoints again under its exclusive lock and removes the -wal). The switch does not
    // wait for a lock as statements do: it is tried again until the wait is over.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        firstText(connection, "PRAGMA " + name + ".wal_checkpoint(TRUNCATE)", &code);
        mode = firstText(connection, "PRAGMA " + name + ".journal_mode=DELETE", &code);
        if (code == SQLITE_OK && mode == QLatin1String("delete"))
            return BankFileOutcome::done();
        const bool busy = isBusy(code) || (code == SQLITE_OK && mode == QLatin1String("wal"));
        if (!busy || waited.elapsed() >= waitMs) {
            if (busy)
                return BankFileOutcome::failed(Result::Busy, SqliteClass::keyCheckMessage(SQLITE_BUSY));
            return BankFileOutcome::failed(Result::Failed,
                                           QStringLiteral("题库[%1]处于WAL模式，无法切换回回滚日志:%2").arg(path, why(code)));
        }
        QThread::msleep(20);
    }
}
