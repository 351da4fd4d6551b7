#include "core/SqliteClass.h"

#include <QDebug>
#include <QFileInfo>
#include <QFile>
#include <QSqlError>
#include <QTextCodec>
#include <QThread>

#include <limits>
#include <mutex>

#include <sqlcipher/sqlite3.h>

#include "core/BankFiles.h"
#include "core/BankFolder.h"
#include "core/BankKey.h"
#include "core/KSQLiteCipherDriver.h"
#include "core/Logging.h"
#include "core/PublicIniData.h"
#include "core/QuestionTypes.h"
#include "core/SqliteClass_p.h"
#include "core/StudyConstants.h"

namespace {
QString configText(const QString &key, const QString &fallback)
{
    ConfigIni ini;
    const QString value = ini.value(key).toString();
    return value.isEmpty() ? fallback : value;
}
} // namespace

QString StudyConstants::scramblerKey()
{
    return configText(ScramblerKeySetting, DefaultScramblerKey);
}

SqliteClass *SqliteClass::getSqliteClass()
{
    // Made once, on first use; every later call only reads the guard the compiler keeps. No
    // lock of ours is taken here: every reader and writer job asks for the bank, and a lock
    // taken by all of them would order all of their work for the race checker
    // (tools/run-tsan.sh) and hide the races in it.
    static SqliteClass *const instance = new SqliteClass;
    return instance;
}

QString SqliteClass::bankKey()
{
    return configText(StudyConstants::BankKeySetting, StudyConstants::DefaultBankKey);
}

SqliteClass::SqliteClass()
    : QObject(nullptr)
{
    registerRecordMetaTypes();
    m_driver = new KSQLiteCipherDriver(nullptr);
    m_db = QSqlDatabase::addDatabase(m_driver);
    m_userTables << QStringLiteral("ConfigTable") << QStringLiteral("tQueLog")
                 << QStringLiteral("sysConfig") << QStringLiteral("sysRegInfo");
    m_questionTables << QStringLiteral("tQue") << QStringLiteral("ytQue");
}

struct SqliteClass::PreparedOpen {
    QString folder;
    QString key;
    OpenResult result;
    std::mutex resultLock; // the result passes from the opening thread under it
    std::unique_ptr<QThread> thread;
};

SqliteClass::~SqliteClass()
{
    if (m_prepared && m_prepared->thread)
        m_prepared->thread->wait();
    // The object lives for the whole run; this only runs if somebody deletes it on purpose.
    clearStatementCache();
    qDeleteAll(m_questionTypes);
}

bool SqliteClass::isOpen() const
{
    FairLocker lock(&m_mutex);
    return m_db.isOpen();
}

SqliteClass::OpenState SqliteClass::openFile(const QString &path, const QString &key)
{
    clearStatementCache();
    m_userBank = false;
    const QFileInfo before(path);
    const bool existed = before.exists();
    const bool present = existed && before.size() > 0;

    m_db.setDatabaseName(path);
    // A bank there is opened with its key derived here (a third of the cipher's time for it);
    // where that key does not read it, with the passphrase as before.
    const QString rawKey = present ? BankKey::rawKeyFor(path, key) : QString();
    m_db.setPassword(rawKey.isEmpty() ? key : rawKey);
    if (!m_db.open())
        return present ? OpenState::FileFailed : OpenState::NoFile;
    if (!rawKey.isEmpty() && !checkKey()) {
        m_db.close();
        m_db.setPassword(key);
        if (!m_db.open())
            return OpenState::FileFailed;
    }
    makeCommitsDurable();

    if (!present) {
        // No bank there: the connection stays on a new, empty database. A file that the
        // open itself created is removed again so no 0-byte bank is left behind.
        if (!existed) {
            const QFileInfo after(path);
            if (after.exists() && after.size() == 0)
                QFile::remove(path);
        }
        return OpenState::Created;
    }
    if (checkKey()) {
        // A bank some tool switched to WAL mode is put back in the rollback journal, or not
        // used at all: commits must land in the file that backups and restores copy.
        const BankFileOutcome journal = BankFiles::rollbackJournal(m_driver->connection(), "main", path,
                                                                   BankFiles::bankLockWaitMs());
        if (!journal) {
            m_journalError = journal.error;
            m_db.close();
            return OpenState::StuckInWal;
        }
        sizePageCache(path);
        return OpenState::Opened;
    }
    m_db.close();
    return OpenState::WrongKey;
}

bool SqliteClass::checkKey()
{
    // Prepared for this one use: the connection may be closed again right after.
    const BankResult<BankStatement> read =
        runStatement(QStringLiteral("select name,sql from sqlite_master where type = 'table'"), {}, false);
    m_keyCheckCode = read ? 0 : (read.code() & 0xff);
    return read.ok();
}

QString SqliteClass::keyCheckMessage(int code)
{
    switch (code) {
    case 11: // SQLITE_CORRUPT: the key opened the bank, its pages are damaged
        return QStringLiteral("题库文件已损坏，请使用“数据修复”修复题库.");
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return QStringLiteral("题库正被其他程序使用，请关闭该程序后再试.");
    default: // SQLITE_NOTADB and the rest: a wrong key or not a bank at all
        return QStringLiteral("错误的数据库密码");
    }
}

void SqliteClass::makeCommitsDurable()
{
    // In rollback-journal mode a commit is the deletion of the journal. With synchronous=FULL
    // that deletion is not synced, so a power cut right after an answer was saved can bring
    // the journal back and roll the answer back. EXTRA syncs the folder after the deletion.
    const BankResult<BankStatement> set = runStatement(QStringLiteral("PRAGMA synchronous = EXTRA"), {}, false);
    if (!set)
        qCWarning(lcCore) << "synchronous=EXTRA not set:" << set.error();
}

void SqliteClass::prepareOpen(const QString &folder, const QString &key)
{
    takePreparedOpen(QString(), QString(), BankAt::File); // an earlier one goes (never taken by a file)
    auto prepared = std::make_unique<PreparedOpen>();
    prepared->folder = folder;
    prepared->key = key;
    PreparedOpen *open = prepared.get();
    prepared->thread.reset(QThread::create([this, open] {
        const OpenResult result = openNow(open->folder, open->key, BankAt::Folder);
        std::lock_guard<std::mutex> lock(open->resultLock);
        open->result = result;
    }));
    m_prepared = std::move(prepared);
    open->thread->start();
}

std::optional<SqliteClass::OpenResult> SqliteClass::takePreparedOpen(const QString &folderOrPath, const QString &key,
                                                                    BankAt at)
{
    if (!m_prepared)
        return std::nullopt;
    const std::unique_ptr<PreparedOpen> prepared = std::move(m_prepared);
    prepared->thread->wait();
    // A thread that has already ended is waited for under Qt's own lock, which ThreadSanitizer
    // does not see; this one it sees.
    std::lock_guard<std::mutex> lock(prepared->resultLock);
    if (at != BankAt::Folder || prepared->folder != folderOrPath || prepared->key != key)
        return std::nullopt;
    return prepared->result;
}

SqliteClass::OpenResult SqliteClass::openDatabase(const QString &folderOrPath, const QString &key, BankAt at)
{
    // A prepared open of this bank has done the work (or is finishing it); waited for before
    // the lock, which its thread holds while it opens.
    if (std::optional<OpenResult> prepared = takePreparedOpen(folderOrPath, key, at))
        return *prepared;
    return openNow(folderOrPath, key, at);
}

SqliteClass::OpenResult SqliteClass::openNow(const QString &folderOrPath, const QString &key, BankAt at)
{
    SqlLock lock(this);
    OpenResult result;
    if (at == BankAt::File) {
        result.state = openFile(folderOrPath, key);
    } else {
        result.state = openFile(folderOrPath + QStringLiteral("/DarezedAD.db"), key);
        std::lock_guard<std::mutex> dataDir(m_dataDirLock);
        m_dataDir = folderOrPath;
        BankFolder::setDataDir(folderOrPath);
    }

    switch (result.state) {
    case OpenState::Opened:
        // The user's own bank gets the indexes its statements need, but not here: they are
        // built after the open, one at a time (buildIndex).
        m_userBank = at == BankAt::Folder;
        break;
    case OpenState::Created:
        qCWarning(lcCore) << "create sql sucess";
        result.error = QStringLiteral("缺少[%1]数据库文件.").arg(folderOrPath);
        break;
    case OpenState::WrongKey: {
        // The key itself is never shown or logged. A first page that cannot be read looks the
        // same as a wrong key: where the key is the configured one and the file has the size of
        // a bank, the user is shown the way to the repair too.
        result.code = m_keyCheckCode;
        QString text = keyCheckMessage(m_keyCheckCode);
        const QString path = at == BankAt::File ? folderOrPath : folderOrPath + QStringLiteral("/DarezedAD.db");
        if (m_keyCheckCode != 11 && m_keyCheckCode != 5 && m_keyCheckCode != 6 && key == bankKey()
            && BankFiles::mayBeDamagedBank(path))
            text += QStringLiteral("，若题库文件已损坏，请使用“数据修复”修复题库.");
        result.error = text;
        break;
    }
    case OpenState::StuckInWal:
        result.error = m_journalError;
        break;
    case OpenState::NoFile:
    case OpenState::FileFailed:
        result.error = QStringLiteral("打开[%1]数据库失败.").arg(folderOrPath);
        break;
    }
    return result;
}

void SqliteClass::openOtherDatabase(const QString &path)
{
    const OpenResult opened = getSqliteClass()->openDatabase(path, bankKey(), BankAt::File);
    if (!opened)
        qCWarning(lcCore).noquote() << "openOtherDatabase:" << opened.error;
}

void SqliteClass::closeDatabase()
{
    takePreparedOpen(QString(), QString(), BankAt::File); // waited for and dropped
    FairLocker lock(&m_mutex);
    clearStatementCache();
    m_userBank = false;
    if (m_db.isOpen())
        m_db.close();
}

BankResult<BankStatement> SqliteClass::run(const QString &statement, const QVariantList &values)
{
    return runStatement(statement, values, true);
}

BankResult<> SqliteClass::execSql(const QString &statement, const QVariantList &values)
{
    const BankResult<BankStatement> ran = runStatement(statement, values, true);
    if (!ran)
        return ran.bankError();
    return BankResult<>::success();
}

namespace {
bool isPragma(const QString &statement)
{
    int at = 0;
    while (at < statement.size() && statement.at(at).isSpace())
        ++at;
    return statement.midRef(at, 6).compare(QLatin1String("PRAGMA"), Qt::CaseInsensitive) == 0;
}
} // namespace

BankResult<BankStatement> SqliteClass::runStatement(const QString &text, const QVariantList &values, bool keep)
{
    SqlLock lock(this);
    sqlite3 *connection = m_db.isOpen() ? m_driver->connection() : nullptr;
    if (!connection)
        return BankError{QStringLiteral("%1:%2").arg(text, QStringLiteral("Driver not loaded")), -1};
    // A kept statement that is running already (a read inside the loop of the same statement)
    // leaves this run one of its own. A PRAGMA is never kept: SQLite works its answer out when
    // it prepares it (the page cache's size, a table's columns), so a kept one would answer
    // what was true then.
    if (keep && isPragma(text))
        keep = false;
    BankStatement::Kept *kept = keep ? m_keptStatements.value(text, nullptr) : nullptr;
    sqlite3_stmt *statement = kept && !kept->inUse ? kept->statement : nullptr;
    if (!statement) {
        const void *tail = nullptr;
        const int prepared = sqlite3_prepare16_v2(connection, text.utf16(), int((text.size() + 1) * sizeof(QChar)),
                                                  &statement, &tail);
        if (prepared != SQLITE_OK) {
            sqlite3_finalize(statement);
            return connectionError(text, prepared);
        }
        if (!statement)
            return BankError{QStringLiteral("%1:%2").arg(text, QStringLiteral("No query")), -1};
        if (tail && !QString::fromUtf16(static_cast<const ushort *>(tail)).trimmed().isEmpty()) {
            sqlite3_finalize(statement);
            return BankError{QStringLiteral("%1:%2").arg(text, QStringLiteral("Unable to execute multiple statements at a time")),
                             -1};
        }
        if (keep && !kept) {
            kept = new BankStatement::Kept;
            kept->statement = statement;
            m_keptStatements.insert(text, kept);
        } else {
            kept = nullptr;
        }
    }
    BankStatement running(&m_mutex, statement, kept, text);
    if (const BankResult<> started = running.start(values); !started)
        return started.bankError();
    return BankResult<BankStatement>(std::move(running));
}

BankError SqliteClass::connectionError(const QString &statement, int code) const
{
    sqlite3 *connection = m_db.isOpen() ? m_driver->connection() : nullptr;
    return BankError{QStringLiteral("%1:%2").arg(statement,
                                                 connection ? QString::fromUtf8(sqlite3_errmsg(connection)) : QString()),
                     code};
}

QString SqliteClass::getDataDir() const
{
    // Not the bank's lock: a page asks for the folder without waiting behind a long read.
    std::lock_guard<std::mutex> lock(m_dataDirLock);
    return m_dataDir;
}

BankResult<> SqliteClass::beginTransaction()
{
    m_mutex.lock();
    // Inside a transaction of this thread (the lock is held) a savepoint stands in for it, so
    // an operation that runs in a transaction of its own can run inside a larger one.
    if (m_transactionDepth > 0) {
        const BankResult<> saved = execSql(QStringLiteral("SAVEPOINT sd_%1").arg(m_transactionDepth));
        if (saved) {
            ++m_transactionDepth;
            return saved;
        }
        m_mutex.unlock();
        return saved;
    }
    if (m_db.transaction()) {
        m_transactionDepth = 1;
        return BankResult<>::success();
    }
    bool isNumber = false;
    const int code = m_db.lastError().nativeErrorCode().toInt(&isNumber);
    const BankError error{QStringLiteral("BEGIN:%1").arg(m_db.lastError().text()), isNumber ? code : -1}; // for the log
    m_mutex.unlock();
    return error;
}

BankResult<> SqliteClass::commitTransaction()
{
    bool ok;
    BankError error;
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        const BankResult<> released = execSql(QStringLiteral("RELEASE sd_%1").arg(m_transactionDepth));
        ok = released.ok();
        if (!ok) {
            error = released.bankError();
            (void)execSql(QStringLiteral("ROLLBACK TO sd_%1").arg(m_transactionDepth));
            (void)execSql(QStringLiteral("RELEASE sd_%1").arg(m_transactionDepth));
        }
    } else {
        m_transactionDepth = 0;
        ok = m_db.commit();
        if (!ok) {
            const QSqlError failed = m_db.lastError(); // for the log
            bool isNumber = false;
            const int code = failed.nativeErrorCode().toInt(&isNumber);
            error = BankError{QStringLiteral("COMMIT:%1").arg(failed.text()), isNumber ? code : -1};
            m_db.rollback();
        }
    }
    m_mutex.unlock();
    if (ok)
        return BankResult<>::success();
    return error;
}

void SqliteClass::rollbackTransaction()
{
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        (void)execSql(QStringLiteral("ROLLBACK TO sd_%1").arg(m_transactionDepth));
        (void)execSql(QStringLiteral("RELEASE sd_%1").arg(m_transactionDepth));
    } else {
        m_transactionDepth = 0;
        m_db.rollback();
    }
    m_mutex.unlock();
}

BankResult<> SqliteClass::loadQuestionTypes()
{
    SqlLock lock(this);
    BankResult<BankStatement> q = run(QStringLiteral("select * from tQueType"));
    if (!q)
        return q.bankError();

    // Records that pages still point at stay valid: an entry is updated in place when its
    // id is still there and only entries gone from the table are freed.
    QMap<int, QuestionTypeInfo *> fresh;
    while (q->next()) {
        const int id = q->value(0).toInt();
        QuestionTypeInfo *info = fresh.value(id);
        if (!info)
            info = m_questionTypes.take(id);
        if (!info)
            info = new QuestionTypeInfo;
        info->queTypeId = id;
        info->queTypeName = q->value(1).toString();
        info->memo = q->value(2).toString();
        info->score = q->value(3).toInt();
        info->order = q->value(4).toInt();
        info->examCount = q->value(5).toInt();
        fresh.insert(id, info);
    }
    if (const BankResult<> read = q->end(); !read) {
        // A read that broke off keeps the types it had, and those read now.
        for (auto it = fresh.constBegin(); it != fresh.constEnd(); ++it)
            m_questionTypes.insert(it.key(), it.value());
        return read;
    }
    qDeleteAll(m_questionTypes);
    m_questionTypes = fresh;
    return BankResult<>::success();
}

QuestionTypeInfo *SqliteClass::questionType(int typeId)
{
    SqlLock lock(this);
    return m_questionTypes.value(typeId, nullptr);
}

QuestionTypeInfo *SqliteClass::typeInfoLocked(int queTypeId) const
{
    return m_questionTypes.value(queTypeId, nullptr);
}

bool SqliteClass::isGroupType(int typeId)
{
    return QuestionTypes::isGroup(typeId);
}

QString SqliteClass::scrambleText(const QString &text) const
{
    if (text.isEmpty())
        return text;
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const QByteArray encoded = gbk ? gbk->fromUnicode(text) : text.toLocal8Bit();
    const QByteArray key = StudyConstants::scramblerKey().toLocal8Bit();
    if (key.isEmpty())
        return QString::fromLatin1(encoded.toBase64());
    QByteArray out;
    out.reserve(encoded.size());
    for (int i = 0; i < encoded.size(); ++i)
        out.append(char(encoded.at(i) ^ key.at(i % key.size())));
    return QString::fromLatin1(out.toBase64());
}

BankResult<> SqliteClass::readInSlices(const QString &statement, int rowIdColumn, int slice,
                                       const std::function<bool()> &stop,
                                       const std::function<void(sqlite3_stmt *)> &take)
{
    for (qint64 after = std::numeric_limits<qint64>::min();;) {
        if (stop && stop())
            return cancelledError();
        BankResult<BankStatement> q = run(statement, {after, slice});
        if (!q)
            return q.bankError();
        int rows = 0;
        while (q->next()) {
            after = sqlite3_column_int64(q->handle(), rowIdColumn);
            take(q->handle());
            ++rows;
        }
        if (const BankResult<> read = q->end(); !read)
            return read;
        if (rows < slice)
            return BankResult<>::success();
    }
}

BankError SqliteClass::cancelledError()
{
    return BankError{QStringLiteral("cancelled:the request was abandoned"), -1};
}

void SqliteClass::clearStatementCache()
{
    FairLocker lock(&m_mutex);
    for (BankStatement::Kept *kept : qAsConst(m_keptStatements)) {
        if (kept->inUse) {
            kept->dropped = true; // finalized by the statement running it, when it ends
        } else {
            sqlite3_finalize(kept->statement);
            delete kept;
        }
    }
    m_keptStatements.clear();
    m_rowIdKeys.reset();
}
