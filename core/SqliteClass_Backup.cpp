// Bank files as files: proving that a file is a bank that opens with the key, and copying a
// bank so that the file copied to is never half written (backup, restore, package installs).

#include "core/SqliteClass.h"
#include "core/DurableFile.h"
#include "core/Logging.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QThread>

#include <functional>
#include <memory>

#include <sqlcipher/sqlite3.h>

namespace {
QAtomicInt g_lockWaitMs(SqliteClass::BankLockWaitMs);
// How long the program's connection waits for a lock: the driver's default, which SqliteClass
// keeps.
const int kConnectionBusyMs = 5000;
// Whether this thread's last failed copy ran out of disk space.
thread_local bool t_diskFull = false;

void setText(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Notes whether the file step that just failed did so for want of space.
void noteFailure()
{
    t_diskFull = DurableFile::isDiskFull(DurableFile::lastErrorNumber());
}

// Hands out the source's bytes in order: false on a read error (error set), an empty chunk at
// the end.
using ReadChunk = std::function<bool(QByteArray &chunk, QString *error)>;

// Writes what read hands out into out (open and empty) and syncs it to the disk.
bool writeStream(const ReadChunk &read, DurableFile::ScratchFile &out, QString *error)
{
    QByteArray chunk;
    for (;;) {
        if (!read(chunk, error))
            return false;
        if (chunk.isEmpty())
            break;
        QString why;
        if (!DurableFile::write(out.file(), chunk, &why)) {
            noteFailure();
            setText(error, QStringLiteral("写入[%1]失败:%2").arg(out.path(), why));
            return false;
        }
    }
    if (!out.sync(error)) {
        noteFailure();
        return false;
    }
    return true;
}

// Copies from into out (open and empty) and syncs it to the disk.
bool writeCopy(const QString &from, DurableFile::ScratchFile &out, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        setText(error, QStringLiteral("打开[%1]失败:%2").arg(from, in.errorString()));
        return false;
    }
    return writeStream(
        [&in, &from](QByteArray &chunk, QString *error) {
            chunk = in.read(1 << 20);
            if (chunk.isEmpty() && (in.error() != QFileDevice::NoError || !in.atEnd())) {
                setText(error, QStringLiteral("读取[%1]失败:%2").arg(from, in.errorString()));
                return false;
            }
            return true;
        },
        out, error);
}

// Takes the scratch file of a copy: Done, InUse (another copy to the same target holds it past
// the wait) or Failed.
int openScratch(DurableFile::ScratchFile &scratch, QString *error)
{
    switch (scratch.open(SqliteClass::bankLockWaitMs(), error)) {
    case DurableFile::ScratchFile::Done:
        return SqliteClass::BankFileDone;
    case DurableFile::ScratchFile::Busy:
        return SqliteClass::BankFileInUse;
    case DurableFile::ScratchFile::Failed:
        break;
    }
    noteFailure();
    return SqliteClass::BankFileFailed;
}

// Renames the scratch file over its target in one step (the old target stays until then).
bool commitScratch(DurableFile::ScratchFile &scratch, QString *error)
{
    if (scratch.commit(error))
        return true;
    noteFailure();
    return false;
}

bool isBusyCode(int code)
{
    code &= 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Holds a bank file's SQLite locks, as every other connection to the file (of this program or
// another) honours them, on a connection of its own or on one it borrows. The file is read
// through that connection's own descriptor: closing any other descriptor of the file in this
// process would drop the process's locks on it.
class BankFileLock
{
public:
    explicit BankFileLock(const QString &path)
        : m_path(path)
        , m_owned(true)
    {
        // No CREATE: a missing bank is an error, never an empty new file.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        findFile();
    }
    // On an open connection (already keyed), which stays open.
    BankFileLock(sqlite3 *borrowed, const QString &path)
        : m_path(path)
        , m_db(borrowed)
        , m_owned(false)
    {
        findFile();
    }
    ~BankFileLock()
    {
        // Nothing was written: the read transaction ends without a change.
        if (m_reading)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (m_file && m_fileLock != SQLITE_LOCK_NONE)
            m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
        if (m_owned)
            sqlite3_close(m_db);
        else
            sqlite3_busy_timeout(m_db, kConnectionBusyMs);
    }
    BankFileLock(const BankFileLock &) = delete;
    BankFileLock &operator=(const BankFileLock &) = delete;

    // A read lock taken as SQLite takes one (a journal left by a writer that died is rolled
    // back first), so no other connection commits until the lock ends. Done, Busy or Failed.
    int lockForReading(const QString &key, int waitMs, QString *error)
    {
        if (!opened(error))
            return SqliteClass::BankFileFailed;
        useKey(key);
        // A borrowed connection waits as long for this read, then as long as it did before.
        sqlite3_busy_timeout(m_db, waitMs);
        int code = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
            m_reading = true;
            sqlite3_stmt *statement = nullptr;
            code = sqlite3_prepare_v2(m_db, "select count(*) from sqlite_master", -1, &statement, nullptr);
            if (code == SQLITE_OK)
                code = sqlite3_step(statement) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(m_db);
            sqlite3_finalize(statement);
        }
        if (code == SQLITE_OK)
            return SqliteClass::BankFileDone;
        setText(error, QStringLiteral("读取[%1]失败:%2").arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db))));
        return isBusyCode(code) ? SqliteClass::BankFileBusy : SqliteClass::BankFileFailed;
    }

    // Puts the bank in the rollback journal (SqliteClass::rollbackJournal), so that what the
    // file holds is every commit and no other connection commits in WAL mode while a lock
    // below is held. Done, Busy, Damaged or Failed.
    int useRollbackJournal(const QString &key, int waitMs, QString *error)
    {
        if (!opened(error))
            return SqliteClass::BankFileFailed;
        useKey(key);
        sqlite3_busy_timeout(m_db, waitMs);
        return SqliteClass::rollbackJournal(m_db, "main", m_path, waitMs, error);
    }

    // The write lock, taken on the file itself (its content is never read, so a damaged bank
    // is locked too) and waited for as SQLite waits for it. Done, Busy or Failed.
    int lockForWriting(int waitMs, QString *error)
    {
        return lockFile({SQLITE_LOCK_SHARED, SQLITE_LOCK_RESERVED, SQLITE_LOCK_EXCLUSIVE}, waitMs, error);
    }
    // A read lock on the file itself, without the key: no commit lands while it is held.
    int lockForLooking(int waitMs, QString *error) { return lockFile({SQLITE_LOCK_SHARED}, waitMs, error); }

    // The file's state as stored (under one of the locks above).
    bool state(SqliteClass::BankState *state, QString *error)
    {
        sqlite3_int64 size = 0;
        if (m_file->pMethods->xFileSize(m_file, &size) != SQLITE_OK) {
            setText(error, QStringLiteral("读取[%1]失败").arg(m_path));
            return false;
        }
        // The first page and then some: SQLCipher's pages are 1024 bytes, SQLite's up to 64 KiB
        // (its change counter lies at byte 24).
        QByteArray head(int(qMin<sqlite3_int64>(size, 4096)), '\0');
        if (!head.isEmpty() && m_file->pMethods->xRead(m_file, head.data(), head.size(), 0) != SQLITE_OK) {
            setText(error, QStringLiteral("读取[%1]失败").arg(m_path));
            return false;
        }
        state->size = size;
        state->head = head;
        return true;
    }

    // Reads the file from the start, a chunk per call (empty at the end).
    ReadChunk reader()
    {
        return [this](QByteArray &chunk, QString *error) {
            sqlite3_int64 size = 0;
            if (m_file->pMethods->xFileSize(m_file, &size) != SQLITE_OK) {
                setText(error, QStringLiteral("读取[%1]失败").arg(m_path));
                return false;
            }
            const qint64 left = qMax<qint64>(0, qint64(size) - m_offset);
            chunk.resize(int(qMin<qint64>(left, 1 << 20)));
            if (chunk.isEmpty())
                return true;
            if (m_file->pMethods->xRead(m_file, chunk.data(), chunk.size(), m_offset) != SQLITE_OK) {
                setText(error, QStringLiteral("读取[%1]失败").arg(m_path));
                return false;
            }
            m_offset += chunk.size();
            return true;
        };
    }

    // Whether a -wal with frames lies beside the bank: its commits are not in the file (under
    // the write lock no connection has it open, so they were left by one in WAL mode).
    bool hasWalFrames() const { return QFileInfo(m_path + QStringLiteral("-wal")).size() > 0; }

private:
    void useKey(const QString &key)
    {
        if (!m_owned || m_keyed)
            return;
        m_keyed = true;
        const QByteArray secret = key.toUtf8();
        if (!secret.isEmpty())
            sqlite3_key(m_db, secret.constData(), secret.size());
    }
    void findFile()
    {
        if (!m_db || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file
            || !m_file->pMethods)
            m_file = nullptr;
    }
    bool opened(QString *error)
    {
        if (!m_file)
            setText(error, QStringLiteral("打开[%1]数据库失败.").arg(m_path));
        return m_file != nullptr;
    }
    // Takes the levels in turn, each waited for as SQLite waits for a lock.
    int lockFile(std::initializer_list<int> levels, int waitMs, QString *error)
    {
        if (!opened(error))
            return SqliteClass::BankFileFailed;
        QElapsedTimer waited;
        waited.start();
        for (const int level : levels) {
            for (;;) {
                const int code = m_file->pMethods->xLock(m_file, level);
                if (code == SQLITE_OK) {
                    m_fileLock = level;
                    break;
                }
                if (!isBusyCode(code) || waited.elapsed() >= waitMs) {
                    setText(error, QStringLiteral("锁定[%1]失败:%2").arg(m_path).arg(code));
                    m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
                    m_fileLock = SQLITE_LOCK_NONE;
                    return isBusyCode(code) ? SqliteClass::BankFileBusy : SqliteClass::BankFileFailed;
                }
                QThread::msleep(20);
            }
        }
        return SqliteClass::BankFileDone;
    }

    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_owned;
    bool m_keyed = false;
    sqlite3_file *m_file = nullptr;
    int m_fileLock = SQLITE_LOCK_NONE;
    bool m_reading = false;
    qint64 m_offset = 0;
};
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

bool SqliteClass::checkBankFile(const QString &path, const QString &key, QString *error)
{
    // One connection (deriving the key costs as much as reading a small bank).
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0) {
        setText(error, QStringLiteral("缺少[%1]数据库文件.").arg(path));
        return false;
    }
    sqlite3 *access = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &access, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    const QByteArray secret = key.toUtf8();
    if (ok && !secret.isEmpty())
        sqlite3_key(access, secret.constData(), secret.size());
    // A bank: it opens with the key and holds a table.
    sqlite3_stmt *statement = nullptr;
    ok = ok
        && sqlite3_prepare_v2(access, "select 1 from sqlite_master where type = 'table' limit 1", -1, &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    statement = nullptr;
    if (!ok) {
        sqlite3_close(access);
        setText(error, QStringLiteral("错误的数据库密码或损坏的数据库:%1").arg(path));
        return false;
    }
    QString verdict;
    ok = sqlite3_prepare_v2(access, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW;
    if (ok) {
        verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        ok = verdict == QLatin1String("ok");
    } else {
        verdict = QString::fromUtf8(sqlite3_errmsg(access));
    }
    sqlite3_finalize(statement);
    sqlite3_close(access);
    if (!ok)
        setText(error, QStringLiteral("数据库[%1]已损坏:%2").arg(path, verdict));
    return ok;
}

int SqliteClass::copyFileReplacing(const QString &from, const QString &target, QString *error)
{
    t_diskFull = false;
    DurableFile::ScratchFile temp(target, QStringLiteral(".part"));
    const int opened = openScratch(temp, error);
    if (opened == BankFileInUse)
        setText(error, QStringLiteral("替换[%1]失败:另一个复制正在进行").arg(target));
    if (opened != BankFileDone || !writeCopy(from, temp, error) || !commitScratch(temp, error))
        return -1;
    return 0;
}

bool SqliteClass::lastDiskFull()
{
    return t_diskFull;
}

int SqliteClass::bankLockWaitMs()
{
    return g_lockWaitMs.loadAcquire();
}

void SqliteClass::setBankLockWaitForTesting(int ms)
{
    g_lockWaitMs.storeRelease(ms < 0 ? BankLockWaitMs : ms);
}

int SqliteClass::copyBankReplacing(const QString &from, const QString &target, QString *error)
{
    t_diskFull = false;
    BankFileLock source(from);
    int result = source.useRollbackJournal(bankKey(), bankLockWaitMs(), error);
    if (result == BankFileDone)
        result = source.lockForReading(bankKey(), bankLockWaitMs(), error);
    DurableFile::ScratchFile temp(target, QStringLiteral(".part"));
    if (result == BankFileDone) {
        result = openScratch(temp, error);
        if (result == BankFileInUse)
            setText(error, QStringLiteral("替换[%1]失败:另一个复制正在进行").arg(target));
    }
    if (result == BankFileDone && (!writeStream(source.reader(), temp, error) || !commitScratch(temp, error)))
        result = BankFileFailed;
    return result;
}

namespace {
// A copy that failed because one of its files, or the folder, went away meanwhile (a missing
// file is no damage and no failed write): Missing, with what is gone told in error.
int tellMissing(int result, const QString &scratch, bool scratchOpened, QString *error)
{
    if (result != SqliteClass::BankFileFailed && result != SqliteClass::BankFileDamaged)
        return result;
    if (!QFileInfo(QFileInfo(scratch).absolutePath()).isDir() || (scratchOpened && !QFileInfo::exists(scratch))) {
        setText(error, SqliteClass::missingText(scratch));
        return SqliteClass::BankFileMissing;
    }
    return result;
}
} // namespace

int SqliteClass::backupBank(const QString &target, BankState *copied)
{
    t_diskFull = false;
    DurableFile::ScratchFile temp(target, QStringLiteral(".part"));
    QString error;
    int result = openScratch(temp, &error);
    const bool scratchOpened = result == BankFileDone;
    if (result == BankFileDone) {
        // No statement of this program runs, and no other program commits, while the bytes
        // are read: the copy is one state of the bank, never half of a commit. The bank is in
        // the rollback journal first, so the file holds every commit.
        SqlLock lock(this);
        const QString live = m_dataDir + QStringLiteral("/DarezedAD.db");
        // The program's connection, when it is on the bank, spares deriving the key again.
        const QVariant handle = m_db.isOpen() && m_db.databaseName() == live ? m_db.driver()->handle() : QVariant();
        sqlite3 *open = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
        std::unique_ptr<BankFileLock> held(open && sqlite3_get_autocommit(open) ? new BankFileLock(open, live)
                                                                                 : new BankFileLock(live));
        BankFileLock &bank = *held;
        result = bank.useRollbackJournal(bankKey(), bankLockWaitMs(), &error);
        if (result == BankFileDone)
            result = bank.lockForReading(bankKey(), bankLockWaitMs(), &error);
        BankState state;
        if (result == BankFileDone && !bank.state(&state, &error))
            result = BankFileFailed;
        if (result == BankFileDone && !writeStream(bank.reader(), temp, &error))
            result = BankFileFailed;
        if (result == BankFileDone && copied)
            *copied = state;
    }
    // Proven outside the lock; only a whole bank replaces the backup there was.
    if (result == BankFileDone && !checkBankFile(temp.path(), bankKey(), &error))
        result = BankFileDamaged;
    if (result == BankFileDone && !commitScratch(temp, &error))
        result = BankFileFailed;
    if (result != BankFileDone) {
        if (!t_diskFull)
            result = tellMissing(result, temp.path(), scratchOpened, &error);
        setLastErrorText(QStringLiteral("backupBank:%1").arg(error));
        qCWarning(lcCore).noquote() << lastErrorText();
        if (result == BankFileFailed && t_diskFull) {
            setLastErrorText(DurableFile::diskFullMessage(QFileInfo(target).absolutePath()));
            return BankFileDiskFull;
        }
        if (result == BankFileMissing)
            setLastErrorText(error);
    }
    return result;
}

int SqliteClass::restoreBank(const QString &backup, const BankState *expected)
{
    t_diskFull = false;
    const QString folder = getDataDir();
    const QString live = folder + QStringLiteral("/DarezedAD.db");
    QString error;
    int result = BankFileDone;
    // Without the caller's state, the restore stands for the bank as it is now: a commit that
    // lands before the replacement refuses it. The bank is in the rollback journal first (on
    // the program's connection when it is on the bank: in WAL mode it would hold the bank's
    // read lock for as long as it is open).
    BankState before;
    if (expected) {
        before = *expected;
    } else {
        {
            SqlLock lock(this);
            const QVariant handle = m_db.isOpen() && m_db.databaseName() == live ? m_db.driver()->handle() : QVariant();
            sqlite3 *open = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
            std::unique_ptr<BankFileLock> held(open && sqlite3_get_autocommit(open) ? new BankFileLock(open, live)
                                                                                     : new BankFileLock(live));
            result = held->useRollbackJournal(bankKey(), bankLockWaitMs(), &error);
            // A live bank that does not read is still replaced: it is what a restore is for.
            if (result == BankFileDamaged)
                result = BankFileDone;
        }
        if (result == BankFileDone) {
            BankFileLock bank(live);
            result = bank.lockForLooking(bankLockWaitMs(), &error);
            if (result == BankFileDone && !bank.state(&before, &error))
                result = BankFileFailed;
        }
    }
    DurableFile::ScratchFile staged(live, QStringLiteral(".restore"));
    if (result == BankFileDone)
        result = openScratch(staged, &error);
    const bool stagedOpened = result == BankFileDone;
    // The copy is made (through SQLite: the backup in the rollback journal, read under its
    // read lock) and proven while the live bank stays as it is.
    if (result == BankFileDone) {
        BankFileLock source(backup);
        result = source.useRollbackJournal(bankKey(), bankLockWaitMs(), &error);
        if (result == BankFileDone)
            result = source.lockForReading(bankKey(), bankLockWaitMs(), &error);
        if (result == BankFileDone && !writeStream(source.reader(), staged, &error))
            result = BankFileFailed;
        if (result == BankFileFailed && !t_diskFull && !QFileInfo::exists(backup)) {
            setText(&error, missingText(backup));
            result = BankFileMissing;
        }
    }
    if (result == BankFileDone && !checkBankFile(staged.path(), bankKey(), &error))
        result = BankFileDamaged;
    if (result == BankFileDone) {
        SqlLock lock(this);
        // A cached statement's read lock would keep the write lock away. The connection itself
        // stays open (and usable) unless the bank is replaced.
        clearStatementCache();
        bool closed = false;
        {
            BankFileLock bank(live);
            result = bank.lockForWriting(bankLockWaitMs(), &error);
            BankState now;
            if (result == BankFileDone && !bank.state(&now, &error))
                result = BankFileFailed;
            // Commits in a -wal are not in the file: they cannot be compared, and the -wal
            // would be played back into the restored bank.
            if (result == BankFileDone && (now != before || bank.hasWalFrames())) {
                setText(&error, QStringLiteral("[%1]在复制之后被修改过").arg(live));
                result = BankFileChanged;
            }
            if (result == BankFileDone) {
                // A journal beside the bank belongs to the file being replaced: left there,
                // it would be played back into the restored one.
                const QString journal = live + QStringLiteral("-journal");
                if (QFileInfo::exists(journal) && !QFile::remove(journal)) {
                    setText(&error, QStringLiteral("删除[%1]失败").arg(journal));
                    result = BankFileFailed;
                }
            }
            if (result == BankFileDone) {
                closeDatabase();
                closed = true;
                if (!commitScratch(staged, &error))
                    result = BankFileFailed;
            }
        }
        if (closed)
            openDatabase(folder, bankKey(), BankAt::Folder);
    }
    if (result != BankFileDone) {
        if (!t_diskFull)
            result = tellMissing(result, staged.path(), stagedOpened, &error);
        setLastErrorText(QStringLiteral("restoreBank:%1").arg(error));
        qCWarning(lcCore).noquote() << lastErrorText();
        if (result == BankFileFailed && t_diskFull) {
            setLastErrorText(DurableFile::diskFullMessage(folder));
            return BankFileDiskFull;
        }
        if (result == BankFileMissing)
            setLastErrorText(error);
        return result;
    }
    emit bankReplaced();
    return BankFileDone;
}

int SqliteClass::copyBankAsIs(const QString &path, const QString &target, BankState *copied)
{
    t_diskFull = false;
    DurableFile::ScratchFile temp(target, QStringLiteral(".part"));
    QString error;
    int result = openScratch(temp, &error);
    if (result == BankFileDone) {
        // A read lock as SQLite takes one where the schema can be read (a journal left by a
        // writer that died is rolled back first); a read lock on the file alone where it cannot.
        std::unique_ptr<BankFileLock> held(new BankFileLock(path));
        result = held->lockForReading(bankKey(), bankLockWaitMs(), &error);
        if (result == BankFileFailed) {
            held.reset(new BankFileLock(path));
            result = held->lockForLooking(bankLockWaitMs(), &error);
        }
        BankState state;
        if (result == BankFileDone && !held->state(&state, &error))
            result = BankFileFailed;
        if (result == BankFileDone && !writeStream(held->reader(), temp, &error))
            result = BankFileFailed;
        if (result == BankFileDone && copied)
            *copied = state;
    }
    if (result == BankFileDone && !commitScratch(temp, &error))
        result = BankFileFailed;
    if (result != BankFileDone) {
        setText(&error, error.isEmpty() ? QStringLiteral("复制[%1]失败").arg(path) : error);
        getSqliteClass()->setLastErrorText(QStringLiteral("copyBankAsIs:%1").arg(error));
        qCWarning(lcCore).noquote() << QStringLiteral("copyBankAsIs:") << error;
        if (result == BankFileFailed && t_diskFull) {
            getSqliteClass()->setLastErrorText(DurableFile::diskFullMessage(QFileInfo(target).absolutePath()));
            return BankFileDiskFull;
        }
    }
    return result;
}
