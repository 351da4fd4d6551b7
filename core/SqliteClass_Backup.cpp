// Bank files as files: proving that a file is a bank that opens with the key, and copying a
// bank so that the file copied to is never half written (backup, restore, package installs).

#include "core/SqliteClass.h"
#include "core/DurableFile.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

namespace {
QAtomicInteger<qint64> g_copyFailure(-1);
// Whether this thread's last failed copy ran out of disk space.
thread_local bool t_diskFull = false;

void setText(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Copies from into temp (created or truncated) and syncs it to the disk.
bool writeCopy(const QString &from, const QString &temp, QString *error)
{
    t_diskFull = false;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        setText(error, QStringLiteral("打开[%1]失败:%2").arg(from, in.errorString()));
        return false;
    }
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setText(error, QStringLiteral("创建[%1]失败:%2").arg(temp, out.errorString()));
        return false;
    }
    const qint64 failAfter = g_copyFailure.loadAcquire();
    qint64 copied = 0;
    QByteArray chunk;
    for (;;) {
        chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError || !in.atEnd()) {
                setText(error, QStringLiteral("读取[%1]失败:%2").arg(from, in.errorString()));
                return false;
            }
            break;
        }
        if (failAfter >= 0 && copied + chunk.size() > failAfter) {
            out.write(chunk.left(int(failAfter - copied)));
            t_diskFull = true;
            setText(error, QStringLiteral("写入[%1]失败:磁盘已满").arg(temp));
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            t_diskFull = DurableFile::isDiskFull(out);
            setText(error, QStringLiteral("写入[%1]失败:%2").arg(temp, out.errorString()));
            return false;
        }
        copied += chunk.size();
    }
    QString why;
    if (!DurableFile::syncFile(out, &why)) {
        t_diskFull = DurableFile::isDiskFull(DurableFile::lastErrorNumber());
        setText(error, QStringLiteral("写入[%1]失败:%2").arg(temp, why));
        return false;
    }
    return true;
}

// Renames temp over target in one step (the old target stays until then).
bool replaceWith(const QString &temp, const QString &target, QString *error)
{
    QString why;
    if (!DurableFile::replace(temp, target, &why)) {
        t_diskFull = DurableFile::isDiskFull(DurableFile::lastErrorNumber());
        setText(error, QStringLiteral("替换[%1]失败:%2").arg(target, why));
        return false;
    }
    return true;
}
} // namespace

bool SqliteClass::probeBankFile(const QString &path, const QString &key, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0) {
        setText(error, QStringLiteral("缺少[%1]数据库文件.").arg(path));
        return false;
    }
    sqlite3 *access = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &access, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(access);
        setText(error, QStringLiteral("打开[%1]数据库失败.").arg(path));
        return false;
    }
    const QByteArray secret = key.toUtf8();
    if (!secret.isEmpty())
        sqlite3_key(access, secret.constData(), secret.size());
    sqlite3_stmt *statement = nullptr;
    bool ok = sqlite3_prepare_v2(access, "select count(*) from sqlite_master", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    // A file that holds no table at all is no bank either.
    if (ok) {
        ok = sqlite3_prepare_v2(access, "select 1 from sqlite_master where type = 'table' limit 1", -1, &statement,
                                nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
    }
    sqlite3_close(access);
    if (!ok)
        setText(error, QStringLiteral("错误的数据库密码或损坏的数据库:%1").arg(path));
    return ok;
}

int SqliteClass::copyFileReplacing(const QString &from, const QString &target, QString *error)
{
    const QString temp = target + QStringLiteral(".part");
    if (!writeCopy(from, temp, error) || !replaceWith(temp, target, error)) {
        QFile::remove(temp);
        return -1;
    }
    return 0;
}

void SqliteClass::setCopyFailureForTesting(qint64 afterBytes)
{
    g_copyFailure.storeRelease(afterBytes);
}

int SqliteClass::backupBank(const QString &target)
{
    // Under the lock no statement of any thread writes while the file is read.
    SqlLock lock(this);
    const QString live = m_dataDir + QStringLiteral("/DarezedAD.db");
    QString error;
    if (copyFileReplacing(live, target, &error) != 0) {
        setLastErrorText(QStringLiteral("backupBank:%1").arg(error));
        qDebug().noquote() << lastErrorText();
        if (t_diskFull) {
            setLastErrorText(DurableFile::diskFullMessage(QFileInfo(target).absolutePath()));
            return -2;
        }
        return -1;
    }
    return 0;
}

int SqliteClass::restoreBank(const QString &backup)
{
    const QString folder = getDataDir();
    const QString live = folder + QStringLiteral("/DarezedAD.db");
    const QString staged = live + QStringLiteral(".restore");
    QString error;
    // The copy is made and proven while the live bank stays as it is.
    bool ok = writeCopy(backup, staged, &error) && probeBankFile(staged, bankKey(), &error);
    if (ok) {
        SqlLock lock(this);
        closeDatabase();
        ok = replaceWith(staged, live, &error);
        openDatabase(folder, bankKey(), 0);
    }
    if (!ok) {
        QFile::remove(staged);
        setLastErrorText(QStringLiteral("restoreBank:%1").arg(error));
        qDebug().noquote() << lastErrorText();
        if (t_diskFull) {
            setLastErrorText(DurableFile::diskFullMessage(folder));
            return -2;
        }
        return -1;
    }
    return 0;
}
