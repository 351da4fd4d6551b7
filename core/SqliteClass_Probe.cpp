// Reading one setting of a bank file that is not the program's bank.

#include "core/SqliteClass.h"

#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

// Opens the file read-only with its own handle, apart from the program's connection, applies key
// only when it is non-empty, and looks up one sysConfig row; true means the row exists, even if
// its value is null, and value may be a null pointer.
bool SqliteClass::bankSettingOf(const QString &path, const QString &key, const QString &setting, QString *value)
{
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3 *access = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &access, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, and sqlite3_close accepts
        // null, so closing here is needed either way.
        sqlite3_close(access);
        return false;
    }
    const QByteArray secret = key.toUtf8();
    if (!secret.isEmpty())
        sqlite3_key(access, secret.constData(), secret.size());
    sqlite3_stmt *statement = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(access, "select value from sysConfig where key = ? limit 1", -1, &statement, nullptr)
        == SQLITE_OK) {
        const QByteArray name = setting.toUtf8();
        sqlite3_bind_text(statement, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            found = true;
            if (value) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
                *value = text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, 0)) : QString();
            }
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(access);
    return found;
}
