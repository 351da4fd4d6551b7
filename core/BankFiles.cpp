// Bank files as files: proving that a file is a bank that opens with the key, and copying a
// bank so that the file copied to is never half written (backup, restore, package installs).

#include "core/BankFiles.h"
#include "platform/DurableFile.h"
#include "core/FailureCause.h"
#include "core/SqliteClass.h"
#include "core/Logging.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

#include <sqlcipher/sqlite3.h>

namespace {
using Result = BankFileResult;

QAtomicInt g_lockWaitMs(BankFiles::BankLockWaitMs);
// How long the program's connection waits for a lock: the driver's default, which SqliteClass
// keeps.
const int kConnectionBusyMs = 5000;

void setText(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Why the steps of one copy failed, whether for want of disk space or of the right to write, and
// the cause as the user can act on it (where a step found one).
struct Failure {
    QString error;
    bool diskFull = false;
    int notWritable = 0; // the error number when a file could not be written for want of the right
    FileFailure why;
    // Notes whether the file step that just failed on path (a file, or the folder a file was to
    // be made in) did so for want of space or of the right, and its cause.
    void noteFile(const QString &path)
    {
        const int number = DurableFile::lastErrorNumber();
        diskFull = DurableFile::isDiskFull(number);
        notWritable = DurableFile::isNotWritable(number) ? number : 0;
        if (!why.isKnown())
            why = FailureCauses::ofErrorNumber(number, path);
    }
    // Notes the cause of a failure, unless one was found before.
    void noteCause(const FileFailure &cause)
    {
        if (!why.isKnown())
            why = cause;
    }
    // The outcome of a file step that failed for want of space or of the right to write in
    // folder; nothing (Done) for any other failure.
    BankFileOutcome toldByFolder(const QString &folder) const
    {
        if (diskFull)
            return BankFileOutcome::failed(BankFileResult::DiskFull, DurableFile::diskFullMessage(folder),
                                           {FailureCause::DiskFull, folder});
        if (notWritable) {
            FileFailure cause = why;
            if (!cause.isKnown() || cause.cause == FailureCause::Missing)
                cause = FailureCauses::ofErrorNumber(notWritable, folder);
            return BankFileOutcome::failed(BankFileResult::NotWritable, DurableFile::notWritableMessage(folder, notWritable),
                                           cause);
        }
        return BankFileOutcome::done();
    }
};

// Hands out the source's bytes in order: false on a read error (error set), an empty chunk at
// the end.
using ReadChunk = std::function<bool(QByteArray &chunk, QString *error)>;

// Writes what read hands out into out (open and empty) and syncs it to the disk.
bool writeStream(const ReadChunk &read, DurableFile::ScratchFile &out, Failure &failure)
{
    QByteArray chunk;
    for (;;) {
        if (!read(chunk, &failure.error))
            return false;
        if (chunk.isEmpty())
            break;
        QString why;
        if (!DurableFile::write(out.file(), chunk, &why)) {
            failure.noteFile(QFileInfo(out.path()).absolutePath());
            failure.error = QStringLiteral("写入[%1]失败:%2").arg(out.path(), why);
            return false;
        }
    }
    if (!out.sync(&failure.error)) {
        failure.noteFile(QFileInfo(out.path()).absolutePath());
        return false;
    }
    return true;
}

// Copies from into out (open and empty) and syncs it to the disk.
bool writeCopy(const QString &from, DurableFile::ScratchFile &out, Failure &failure)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        failure.error = QStringLiteral("打开[%1]失败:%2").arg(from, in.errorString()); // for the log
        failure.noteCause(FailureCauses::ofRead(from));
        return false;
    }
    return writeStream(
        [&in, &from](QByteArray &chunk, QString *error) {
            chunk = in.read(1 << 20);
            if (chunk.isEmpty() && (in.error() != QFileDevice::NoError || !in.atEnd())) {
                setText(error, QStringLiteral("读取[%1]失败:%2").arg(from, in.errorString())); // for the log
                return false;
            }
            return true;
        },
        out, failure);
}

// Takes the scratch file of a copy: Done, InUse (another copy to the same target holds it past
// the wait) or Failed.
Result openScratch(DurableFile::ScratchFile &scratch, Failure &failure)
{
    switch (scratch.open(BankFiles::bankLockWaitMs(), &failure.error)) {
    case DurableFile::ScratchFile::Done:
        return Result::Done;
    case DurableFile::ScratchFile::Busy:
        failure.noteCause({FailureCause::InUse, scratch.path()});
        return Result::InUse;
    case DurableFile::ScratchFile::Failed:
        break;
    }
    failure.noteFile(QFileInfo(scratch.path()).absolutePath());
    return Result::Failed;
}

// Renames the scratch file over its target in one step (the old target stays until then).
bool commitScratch(DurableFile::ScratchFile &scratch, Failure &failure)
{
    if (scratch.commit(&failure.error))
        return true;
    failure.noteFile(QFileInfo(scratch.path()).absolutePath());
    return false;
}

bool isBusyCode(int code)
{
    code &= 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Holds a bank file's SQLite locks, as every other connection to the file (of this program or
// another) honours them, on a connection of its own or on the program's connection, which it
// borrows. On its own connection it runs what it needs itself; on the program's it runs its
// statements through the connection's own way (BankConnection: the transaction, the statement
// run and its lock). The file is read through that connection's own descriptor: closing any
// other descriptor of the file in this process would drop the process's locks on it.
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
    // On the program's connection, open (and keyed) on path, which stays open.
    BankFileLock(const BankConnection &borrowed, sqlite3 *handle, const QString &path)
        : m_path(path)
        , m_db(handle)
        , m_owned(false)
        , m_connection(borrowed)
    {
        findFile();
    }
    ~BankFileLock()
    {
        // Nothing was written: the read transaction ends without a change.
        if (m_reading) {
            if (m_connection)
                (void)m_connection->commitTransaction();
            else
                sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        }
        if (m_file && m_fileLock != SQLITE_LOCK_NONE)
            m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
        if (m_owned)
            sqlite3_close(m_db);
        else
            sqlite3_busy_timeout(m_db, kConnectionBusyMs);
    }
    BankFileLock(const BankFileLock &) = delete;
    BankFileLock &operator=(const BankFileLock &) = delete;

    // Why the last step that failed did, as the user can act on it.
    const FileFailure &why() const { return m_why; }

    // A read lock taken as SQLite takes one (a journal left by a writer that died is rolled
    // back first), so no other connection commits until the lock ends. Done, Busy or Failed.
    Result lockForReading(const QString &key, int waitMs, QString *error)
    {
        if (!opened(error))
            return Result::Failed;
        useKey(key);
        // A borrowed connection waits as long for this read, then as long as it did before.
        sqlite3_busy_timeout(m_db, waitMs);
        int code = SQLITE_OK;
        QString words;
        if (m_connection) {
            const BankResult<> begun = m_connection->beginTransaction();
            if (begun) {
                m_reading = true;
                // Its first step takes the read lock; the statement goes at once (its rows are
                // not wanted), the lock stays with the transaction.
                const BankResult<BankStatement> read = m_connection->run(QStringLiteral("select count(*) from sqlite_master"), {},
                                                                        BankConnection::Prepared::ForOneUse);
                if (!read) {
                    code = read.code() < 0 ? SQLITE_ERROR : read.code();
                    words = read.error();
                }
            } else {
                code = begun.code() < 0 ? SQLITE_ERROR : begun.code();
                words = begun.error();
            }
        } else {
            code = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
            if (code == SQLITE_OK) {
                m_reading = true;
                sqlite3_stmt *statement = nullptr;
                code = sqlite3_prepare_v2(m_db, "select count(*) from sqlite_master", -1, &statement, nullptr);
                if (code == SQLITE_OK)
                    code = sqlite3_step(statement) == SQLITE_ROW ? SQLITE_OK : sqlite3_extended_errcode(m_db);
                sqlite3_finalize(statement);
            }
            words = QString::fromUtf8(sqlite3_errmsg(m_db));
        }
        if (code == SQLITE_OK)
            return Result::Done;
        setText(error, QStringLiteral("读取[%1]失败:%2").arg(m_path, words));
        if (isBusyCode(code)) {
            m_why = {FailureCause::Held, m_path};
            return Result::Busy;
        }
        m_why = FailureCauses::ofRead(m_path);
        if (!m_why.isKnown() && ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT))
            m_why = {FailureCause::Damaged, m_path};
        return Result::Failed;
    }

    // Puts the bank in the rollback journal (BankFiles::rollbackJournal), so that what the
    // file holds is every commit and no other connection commits in WAL mode while a lock
    // below is held. Done, Busy, Damaged or Failed.
    Result useRollbackJournal(const QString &key, int waitMs, QString *error)
    {
        if (!opened(error))
            return Result::Failed;
        useKey(key);
        sqlite3_busy_timeout(m_db, waitMs);
        const BankFileOutcome outcome = BankFiles::rollbackJournal(m_db, "main", m_path, waitMs);
        if (!outcome) {
            setText(error, outcome.error);
            if (outcome.result == Result::Busy)
                m_why = {FailureCause::Held, m_path};
            else if (outcome.result == Result::Damaged)
                m_why = FailureCauses::ofRead(m_path).isKnown() ? FailureCauses::ofRead(m_path)
                                                                : FileFailure{FailureCause::Damaged, m_path};
            else
                m_why = FailureCauses::ofRead(m_path);
        }
        return outcome.result;
    }

    // The write lock, taken on the file itself (its content is never read, so a damaged bank
    // is locked too) and waited for as SQLite waits for it. Done, Busy or Failed.
    Result lockForWriting(int waitMs, QString *error)
    {
        const Result locked = lockFile({SQLITE_LOCK_SHARED, SQLITE_LOCK_RESERVED, SQLITE_LOCK_EXCLUSIVE}, waitMs, error);
        // A file opened only for reading (read-only, or another user's) takes no write lock.
        if (locked == Result::Failed && m_why.cause == FailureCause::Unknown)
            m_why = FailureCauses::ofWrite(m_path);
        return locked;
    }
    // A read lock on the file itself, without the key: no commit lands while it is held.
    Result lockForLooking(int waitMs, QString *error) { return lockFile({SQLITE_LOCK_SHARED}, waitMs, error); }

    // The file's state as stored (under one of the locks above).
    bool state(BankState *state, QString *error)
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
        if (!m_file) {
            setText(error, QStringLiteral("打开[%1]数据库失败.").arg(m_path));
            m_why = FailureCauses::ofRead(m_path);
        }
        return m_file != nullptr;
    }
    // Takes the levels in turn, each waited for as SQLite waits for a lock.
    Result lockFile(std::initializer_list<int> levels, int waitMs, QString *error)
    {
        if (!opened(error))
            return Result::Failed;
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
                    if (isBusyCode(code)) {
                        m_why = {FailureCause::Held, m_path};
                        return Result::Busy;
                    }
                    return Result::Failed;
                }
                QThread::msleep(20);
            }
        }
        return Result::Done;
    }

    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_owned;
    std::optional<BankConnection> m_connection; // the program's connection, when borrowed
    bool m_keyed = false;
    sqlite3_file *m_file = nullptr;
    int m_fileLock = SQLITE_LOCK_NONE;
    bool m_reading = false;
    qint64 m_offset = 0;
    FileFailure m_why;
};
} // namespace

BankFiles SqliteClass::files()
{
    return BankFiles(BankConnection(*this));
}

BankResult<> BankFiles::probeBankFile(const QString &path, const QString &key)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return BankResult<>::failure(QStringLiteral("缺少[%1]数据库文件.").arg(path));
    sqlite3 *access = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &access, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(access);
        return BankResult<>::failure(QStringLiteral("打开[%1]数据库失败.").arg(path));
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
        return BankResult<>::failure(QStringLiteral("错误的数据库密码或损坏的数据库:%1").arg(path));
    return BankResult<>::success();
}

bool BankFiles::mayBeDamagedBank(const QString &path)
{
    // Every bank is a whole number of its pages; one cut short in the middle of a page (a copy
    // or a disk that stopped) is damaged all the same.
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

BankResult<> BankFiles::checkBankFile(const QString &path, const QString &key)
{
    // One connection (deriving the key costs as much as reading a small bank).
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return BankResult<>::failure(QStringLiteral("缺少[%1]数据库文件.").arg(path));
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
        return BankResult<>::failure(QStringLiteral("错误的数据库密码或损坏的数据库:%1").arg(path));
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
        return BankResult<>::failure(QStringLiteral("数据库[%1]已损坏:%2").arg(path, verdict));
    return BankResult<>::success();
}

namespace {
// A copy that failed: DiskFull or NotWritable (the folder of target named) when the disk was
// full or the folder may not be written, else the result with the error.
BankFileOutcome copyFailed(Result result, const Failure &failure, const QString &target)
{
    const BankFileOutcome told = failure.toldByFolder(QFileInfo(target).absolutePath());
    if (!told.ok())
        return told;
    return BankFileOutcome::failed(result, failure.error, failure.why);
}
} // namespace

BankFileOutcome BankFiles::copyFileReplacing(const QString &from, const QString &target)
{
    Failure failure;
    DurableFile::ScratchFile temp(target, QStringLiteral(".part"));
    const Result opened = openScratch(temp, failure);
    if (opened == Result::InUse)
        failure.error = QStringLiteral("替换[%1]失败:另一个复制正在进行").arg(target);
    if (opened != Result::Done || !writeCopy(from, temp, failure) || !commitScratch(temp, failure))
        return copyFailed(Result::Failed, failure, target);
    return BankFileOutcome::done();
}

int BankFiles::bankLockWaitMs()
{
    return g_lockWaitMs.loadAcquire();
}

void BankFiles::setBankLockWaitForTesting(int ms)
{
    g_lockWaitMs.storeRelease(ms < 0 ? BankLockWaitMs : ms);
}

BankFileOutcome BankFiles::copyBankReplacing(const QString &from, const QString &target)
{
    Failure failure;
    BankFileLock source(from);
    Result result = source.useRollbackJournal(SqliteClass::bankKey(), bankLockWaitMs(), &failure.error);
    if (result == Result::Done)
        result = source.lockForReading(SqliteClass::bankKey(), bankLockWaitMs(), &failure.error);
    if (result != Result::Done)
        failure.noteCause(source.why());
    DurableFile::ScratchFile temp(target, QStringLiteral(".part"));
    if (result == Result::Done) {
        result = openScratch(temp, failure);
        if (result == Result::InUse)
            failure.error = QStringLiteral("替换[%1]失败:另一个复制正在进行").arg(target);
    }
    if (result == Result::Done && (!writeStream(source.reader(), temp, failure) || !commitScratch(temp, failure)))
        result = Result::Failed;
    if (result != Result::Done)
        return copyFailed(result, failure, target);
    return BankFileOutcome::done();
}

namespace {
// A copy that failed because one of its files, or the folder, went away meanwhile (a missing
// file is no damage and no failed write): Missing, with what is gone told in error.
Result tellMissing(Result result, const QString &scratch, bool scratchOpened, QString *error)
{
    if (result != Result::Failed && result != Result::Damaged)
        return result;
    if (!QFileInfo(QFileInfo(scratch).absolutePath()).isDir() || (scratchOpened && !QFileInfo::exists(scratch))) {
        setText(error, BankFiles::missingText(scratch));
        return Result::Missing;
    }
    return result;
}

// How a failed backup or restore is told: logged as "<step>:<error>"; a full disk names the
// folder, a missing file what is gone, anything else "<step>:<error>".
BankFileOutcome fileStepFailed(const char *step, Result result, Failure &failure, const QString &scratch,
                               bool scratchOpened, const QString &folder)
{
    if (!failure.diskFull && !failure.notWritable) {
        const Result found = tellMissing(result, scratch, scratchOpened, &failure.error);
        if (found == Result::Missing && result != Result::Missing) {
            const QString folderOfScratch = QFileInfo(scratch).absolutePath();
            failure.why = QFileInfo(folderOfScratch).isDir() ? FileFailure{FailureCause::Missing, scratch}
                                                             : FileFailure{FailureCause::FolderMissing, folderOfScratch};
        }
        result = found;
    }
    const QString text = QStringLiteral("%1:%2").arg(QLatin1String(step), failure.error);
    qCWarning(lcCore).noquote() << text;
    if (result == Result::Failed) {
        const BankFileOutcome told = failure.toldByFolder(folder);
        if (!told.ok())
            return told;
    }
    if (result == Result::Missing)
        return BankFileOutcome::failed(result, failure.error,
                                       failure.why.cause == FailureCause::FolderMissing ? failure.why
                                                                                        : FileFailure{FailureCause::Missing, failure.why.place});
    return BankFileOutcome::failed(result, text, failure.why);
}

} // namespace

BankFileOutcome BankFiles::backupBank(const QString &target)
{
    Failure failure;
    const QString live = m_bank.bank().getDataDir() + QStringLiteral("/DarezedAD.db");
    DurableFile::ScratchFile temp(target, QStringLiteral(".part"));
    Result result = openScratch(temp, failure);
    const bool scratchOpened = result == Result::Done;
    BankState state;
    if (result == Result::Done) {
        // No statement of this program runs, and no other program commits, while the bytes
        // are read: the copy is one state of the bank, never half of a commit. The bank is in
        // the rollback journal first, so the file holds every commit.
        SqlLock lock(&m_bank);
        // The program's connection when it is open on the bank (it spares deriving the key again).
        sqlite3 *open = m_bank.handleOn(live);
        std::unique_ptr<BankFileLock> held(open && sqlite3_get_autocommit(open) ? new BankFileLock(m_bank, open, live)
                                                                                 : new BankFileLock(live));
        BankFileLock &bank = *held;
        result = bank.useRollbackJournal(SqliteClass::bankKey(), bankLockWaitMs(), &failure.error);
        if (result == Result::Done)
            result = bank.lockForReading(SqliteClass::bankKey(), bankLockWaitMs(), &failure.error);
        if (result != Result::Done)
            failure.noteCause(bank.why());
        if (result == Result::Done && !bank.state(&state, &failure.error))
            result = Result::Failed;
        if (result == Result::Done && !writeStream(bank.reader(), temp, failure))
            result = Result::Failed;
    }
    // Proven outside the lock; only a whole bank replaces the backup there was: a copy that
    // does not pass is a bank that is damaged.
    if (result == Result::Done) {
        const BankResult<> proven = checkBankFile(temp.path(), SqliteClass::bankKey());
        if (!proven) {
            failure.error = proven.error();
            failure.noteCause({FailureCause::Damaged, live});
            result = Result::Damaged;
        }
    }
    if (result == Result::Done && !commitScratch(temp, failure))
        result = Result::Failed;
    if (result != Result::Done)
        return fileStepFailed("backupBank", result, failure, temp.path(), scratchOpened,
                              QFileInfo(target).absolutePath());
    return BankFileOutcome::done(state);
}

// The live bank, once locked (locked: how the lock went), is still the one the copy was made
// against. Commits in a -wal are not in the file: they cannot be compared, and the -wal would be
// played back into the restored bank.
namespace {

Result lockedAsBefore(BankFileLock &bank, Result locked, const QString &live, const BankState &before, Failure &failure)
{
    if (locked != Result::Done) {
        failure.noteCause(bank.why());
        return locked;
    }
    BankState now;
    if (!bank.state(&now, &failure.error))
        return Result::Failed;
    if (now != before || bank.hasWalFrames()) {
        failure.error = QStringLiteral("[%1]在复制之后被修改过").arg(live);
        failure.noteCause({FailureCause::Changed, live});
        return Result::Changed;
    }
    return Result::Done;
}

} // namespace

BankFileOutcome BankFiles::restoreBank(const QString &backup, const BankState *expected, const QString &keepReplacedAt)
{
    Failure failure;
    const QString folder = m_bank.bank().getDataDir();
    const QString live = folder + QStringLiteral("/DarezedAD.db");
    Result result = Result::Done;
    // Without the caller's state, the restore stands for the bank as it is now: a commit that
    // lands before the replacement refuses it. The bank is in the rollback journal first (on
    // the program's connection when it is on the bank: in WAL mode it would hold the bank's
    // read lock for as long as it is open).
    BankState before;
    if (expected) {
        before = *expected;
    } else {
        {
            SqlLock lock(&m_bank);
            sqlite3 *open = m_bank.handleOn(live);
            std::unique_ptr<BankFileLock> held(open && sqlite3_get_autocommit(open) ? new BankFileLock(m_bank, open, live)
                                                                                     : new BankFileLock(live));
            result = held->useRollbackJournal(SqliteClass::bankKey(), bankLockWaitMs(), &failure.error);
            // A live bank that does not read is still replaced: it is what a restore is for.
            if (result == Result::Damaged)
                result = Result::Done;
            if (result != Result::Done)
                failure.noteCause(held->why());
        }
        if (result == Result::Done) {
            BankFileLock bank(live);
            result = bank.lockForLooking(bankLockWaitMs(), &failure.error);
            if (result != Result::Done)
                failure.noteCause(bank.why());
            if (result == Result::Done && !bank.state(&before, &failure.error))
                result = Result::Failed;
        }
    }
    DurableFile::ScratchFile staged(live, QStringLiteral(".restore"));
    if (result == Result::Done)
        result = openScratch(staged, failure);
    const bool stagedOpened = result == Result::Done;
    // The copy is made (through SQLite: the backup in the rollback journal, read under its
    // read lock) and proven while the live bank stays as it is.
    if (result == Result::Done) {
        BankFileLock source(backup);
        result = source.useRollbackJournal(SqliteClass::bankKey(), bankLockWaitMs(), &failure.error);
        if (result == Result::Done)
            result = source.lockForReading(SqliteClass::bankKey(), bankLockWaitMs(), &failure.error);
        if (result != Result::Done)
            failure.noteCause(source.why());
        if (result == Result::Done && !writeStream(source.reader(), staged, failure))
            result = Result::Failed;
        if (result == Result::Failed && !failure.diskFull && !QFileInfo::exists(backup)) {
            failure.error = missingText(backup);
            failure.why = {FailureCause::Missing, backup};
            result = Result::Missing;
        }
    }
    // The copy that does not pass is a backup that is damaged.
    if (result == Result::Done) {
        const BankResult<> proven = checkBankFile(staged.path(), SqliteClass::bankKey());
        if (!proven) {
            failure.error = proven.error();
            failure.noteCause({FailureCause::Damaged, backup});
            result = Result::Damaged;
        }
    }
    // The bank the restore replaces is kept aside first, byte for byte (a damaged one too: what
    // was recorded since the backup stays with it), in the state the replacement stands for.
    bool keptAside = false;
    if (result == Result::Done && !keepReplacedAt.isEmpty() && !expected) {
        DurableFile::ScratchFile aside(keepReplacedAt, QStringLiteral(".part"));
        result = openScratch(aside, failure);
        if (result == Result::Done) {
            BankFileLock bank(live);
            result = lockedAsBefore(bank, bank.lockForLooking(bankLockWaitMs(), &failure.error), live, before, failure);
            if (result == Result::Done && !writeStream(bank.reader(), aside, failure))
                result = Result::Failed;
        }
        if (result == Result::Done && !commitScratch(aside, failure))
            result = Result::Failed;
        keptAside = result == Result::Done;
    }
    if (result == Result::Done) {
        SqlLock lock(&m_bank);
        // A cached statement's read lock would keep the write lock away. The connection itself
        // stays open (and usable) unless the bank is replaced.
        m_bank.dropKeptStatements();
        bool closed = false;
        {
            BankFileLock bank(live);
            result = lockedAsBefore(bank, bank.lockForWriting(bankLockWaitMs(), &failure.error), live, before, failure);
            if (result == Result::Done) {
                // A journal beside the bank belongs to the file being replaced: left there,
                // it would be played back into the restored one.
                const QString journal = live + QStringLiteral("-journal");
                if (QFileInfo::exists(journal) && !QFile::remove(journal)) {
                    failure.error = QStringLiteral("删除[%1]失败").arg(journal);
                    failure.noteCause(FailureCauses::ofFolderWrite(folder));
                    result = Result::Failed;
                }
            }
            if (result == Result::Done) {
                m_bank.bank().closeDatabase();
                closed = true;
                if (!commitScratch(staged, failure))
                    result = Result::Failed;
            }
        }
        if (closed) {
            const SqliteClass::OpenResult reopened = m_bank.bank().openDatabase(folder, SqliteClass::bankKey(),
                                                                         SqliteClass::BankAt::Folder);
            if (!reopened)
                qCWarning(lcCore).noquote() << "restoreBank: the bank was not reopened:" << reopened.error;
        }
    }
    if (result != Result::Done) {
        // Nothing was replaced: the copy kept aside is the live bank itself.
        if (keptAside)
            QFile::remove(keepReplacedAt);
        return fileStepFailed("restoreBank", result, failure, staged.path(), stagedOpened, folder);
    }
    emit m_bank.bank().bankReplaced();
    BankFileOutcome done = BankFileOutcome::done();
    if (keptAside)
        done.keptAside = keepReplacedAt;
    return done;
}

BankFileOutcome BankFiles::copyBankAsIs(const QString &path, const QString &target)
{
    Failure failure;
    DurableFile::ScratchFile temp(target, QStringLiteral(".part"));
    Result result = openScratch(temp, failure);
    BankState state;
    if (result == Result::Done) {
        // A read lock as SQLite takes one where the schema can be read (a journal left by a
        // writer that died is rolled back first); a read lock on the file alone where it cannot.
        std::unique_ptr<BankFileLock> held(new BankFileLock(path));
        result = held->lockForReading(SqliteClass::bankKey(), bankLockWaitMs(), &failure.error);
        if (result == Result::Failed) {
            held.reset(new BankFileLock(path));
            result = held->lockForLooking(bankLockWaitMs(), &failure.error);
        }
        if (result != Result::Done)
            failure.noteCause(held->why());
        if (result == Result::Done && !held->state(&state, &failure.error))
            result = Result::Failed;
        if (result == Result::Done && !writeStream(held->reader(), temp, failure))
            result = Result::Failed;
    }
    if (result == Result::Done && !commitScratch(temp, failure))
        result = Result::Failed;
    if (result != Result::Done) {
        if (failure.error.isEmpty())
            failure.error = QStringLiteral("复制[%1]失败").arg(path);
        qCWarning(lcCore).noquote() << QStringLiteral("copyBankAsIs:") << failure.error;
        if (result == Result::Failed) {
            const BankFileOutcome told = failure.toldByFolder(QFileInfo(target).absolutePath());
            if (!told.ok())
                return told;
        }
        return BankFileOutcome::failed(result, QStringLiteral("copyBankAsIs:%1").arg(failure.error), failure.why);
    }
    return BankFileOutcome::done(state);
}
