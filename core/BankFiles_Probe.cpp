// Reading one setting of a bank file that is not the program's bank.

#include "core/BankFiles.h"

#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

BankResult<QString> BankFiles::bankSettingOf(const QString &path, const QString &key, const QString &setting)
{
    // A missing path, or a path that names a folder, fails here with its own text before SQLite is
    // asked anything.
    if (!QFileInfo(path).isFile())
        return BankResult<QString>::failure(QStringLiteral("缺少[%1]数据库文件.").arg(path));
    sqlite3 *access = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed on both
    // paths; closing a null handle does nothing.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &access, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(access);
        return BankResult<QString>::failure(QStringLiteral("打开[%1]数据库失败.").arg(path));
    }
    const QByteArray secret = key.toUtf8();
    // An empty key opens the file as plain SQLite; a wrong key only shows when the prepare below
    // first reads the file.
    if (!secret.isEmpty())
        sqlite3_key(access, secret.constData(), secret.size());
    const char *const select = "select value from sysConfig where key = ? limit 1";
    sqlite3_stmt *statement = nullptr;
    // Stays SQLITE_ERROR when prepare fails, so why then takes SQLite's own message.
    int step = SQLITE_ERROR;
    QString value;
    if (sqlite3_prepare_v2(access, select, -1, &statement, nullptr) == SQLITE_OK) {
        const QByteArray name = setting.toUtf8();
        sqlite3_bind_text(statement, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        step = sqlite3_step(statement);
        if (step == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            // A NULL value still counts as a found row and gives a null QString.
            value = text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, 0)) : QString();
        }
    }
    // What failed: the statement, and SQLite's words (or that the setting has no row).
    const QString why = step == SQLITE_DONE ? QStringLiteral("no row of %1").arg(setting)
                                            : QString::fromUtf8(sqlite3_errmsg(access));
    // why is built before this, as sqlite3_errmsg needs the open handle.
    sqlite3_finalize(statement);
    sqlite3_close(access);
    if (step != SQLITE_ROW)
        return BankResult<QString>::failure(QStringLiteral("%1:%2").arg(QLatin1String(select), why));
    return value;
}
