#include "core/SqliteClass.h"

#include <QDebug>
#include <QFileInfo>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>
#include <QThread>

#include <mutex>

#include <sqlcipher/sqlite3.h>

#include "core/BankFolder.h"
#include "core/BankKey.h"
#include "core/KSQLiteCipherDriver.h"
#include "core/Logging.h"
#include "core/PublicIniData.h"
#include "core/QuestionTypes.h"
#include "core/StudyConstants.h"

SqliteClass *SqliteClass::s_instance = nullptr;

namespace {
// The last failure of the calling thread.
thread_local QString t_lastError;
// The database result code of that failure (-1 when it gave none).
thread_local int t_lastErrorCode = -1;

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
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!s_instance)
        s_instance = new SqliteClass;
    return s_instance;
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
    int result = -1;
    QString error;
    std::mutex resultLock; // result and error pass from the opening thread under it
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
    FairLocker lock(&m_mutex); // an accessor: the last error stays
    return m_db.isOpen();
}

int SqliteClass::openFile(const QString &path, const QString &key)
{
    clearStatementCache();
    const QFileInfo before(path);
    const bool existed = before.exists();
    const bool present = existed && before.size() > 0;

    m_db.setDatabaseName(path);
    // A bank there is opened with its key derived here (a third of the cipher's time for it);
    // where that key does not read it, with the passphrase as before.
    const QString rawKey = present ? BankKey::rawKeyFor(path, key) : QString();
    m_db.setPassword(rawKey.isEmpty() ? key : rawKey);
    if (!m_db.open())
        return present ? -2 : -1;
    if (!rawKey.isEmpty() && !checkKey()) {
        m_db.close();
        m_db.setPassword(key);
        if (!m_db.open())
            return -2;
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
        return 1;
    }
    if (checkKey()) {
        // A bank some tool switched to WAL mode is put back in the rollback journal, or not
        // used at all: commits must land in the file that backups and restores copy.
        if (rollbackJournal(m_driver->connection(), "main", path, bankLockWaitMs(), &m_journalError) != BankFileDone) {
            m_db.close();
            return -3;
        }
        sizePageCache(path);
        return 2;
    }
    m_db.close();
    return 0;
}

bool SqliteClass::checkKey()
{
    QSqlQuery q(m_db);
    const bool ok = q.exec(QStringLiteral("select name,sql from sqlite_master where type = 'table'"));
    m_keyCheckCode = ok ? 0 : (q.lastError().nativeErrorCode().toInt() & 0xff);
    return ok;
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

bool SqliteClass::mayBeDamagedBank(const QString &path)
{
    // SQLite's smallest page is 512 bytes; every bank is a whole number of its pages.
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0 && info.size() % 512 == 0;
}

void SqliteClass::makeCommitsDurable()
{
    // In rollback-journal mode a commit is the deletion of the journal. With synchronous=FULL
    // that deletion is not synced, so a power cut right after an answer was saved can bring
    // the journal back and roll the answer back. EXTRA syncs the folder after the deletion.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA synchronous = EXTRA")))
        qCWarning(lcCore) << "synchronous=EXTRA not set:" << q.lastError().text();
}

void SqliteClass::prepareOpen(const QString &folder, const QString &key)
{
    takePreparedOpen(QString(), QString(), BankAt::File); // an earlier one goes (never taken by a file)
    auto prepared = std::make_unique<PreparedOpen>();
    prepared->folder = folder;
    prepared->key = key;
    PreparedOpen *open = prepared.get();
    prepared->thread.reset(QThread::create([this, open] {
        const int result = openNow(open->folder, open->key, BankAt::Folder);
        std::lock_guard<std::mutex> lock(open->resultLock);
        open->result = result;
        open->error = t_lastError;
    }));
    m_prepared = std::move(prepared);
    open->thread->start();
}

int SqliteClass::takePreparedOpen(const QString &folderOrPath, const QString &key, BankAt at)
{
    if (!m_prepared)
        return -100;
    const std::unique_ptr<PreparedOpen> prepared = std::move(m_prepared);
    prepared->thread->wait();
    // A thread that has already ended is waited for under Qt's own lock, which ThreadSanitizer
    // does not see; this one it sees.
    std::lock_guard<std::mutex> lock(prepared->resultLock);
    if (at != BankAt::Folder || prepared->folder != folderOrPath || prepared->key != key)
        return -100;
    setLastErrorText(prepared->error);
    return prepared->result;
}

int SqliteClass::openDatabase(const QString &folderOrPath, const QString &key, BankAt at)
{
    // A prepared open of this bank has done the work (or is finishing it); waited for before
    // the lock, which its thread holds while it opens.
    const int prepared = takePreparedOpen(folderOrPath, key, at);
    if (prepared != -100)
        return prepared;
    return openNow(folderOrPath, key, at);
}

int SqliteClass::openNow(const QString &folderOrPath, const QString &key, BankAt at)
{
    SqlLock lock(this);
    int result;
    if (at == BankAt::File) {
        result = openFile(folderOrPath, key);
    } else {
        result = openFile(folderOrPath + QStringLiteral("/DarezedAD.db"), key);
        std::lock_guard<std::mutex> dataDir(m_dataDirLock);
        m_dataDir = folderOrPath;
        BankFolder::setDataDir(folderOrPath);
    }

    switch (result) {
    case 2:
        // The user's own bank gets the indexes its statements need (once; read-write only).
        // The page cache is sized again to the file they have grown.
        if (at == BankAt::Folder) {
            ensureIndexes();
            sizePageCache(folderOrPath + QStringLiteral("/DarezedAD.db"));
        }
        break;
    case 1:
        qCWarning(lcCore) << "create sql sucess";
        setLastErrorText(QStringLiteral("缺少[%1]数据库文件.").arg(folderOrPath));
        break;
    case 0: {
        // The key itself is never shown or logged. A first page that cannot be read looks the
        // same as a wrong key: where the key is the configured one and the file has the size of
        // a bank, the user is shown the way to the repair too.
        QString text = keyCheckMessage(m_keyCheckCode);
        const QString path = at == BankAt::File ? folderOrPath : folderOrPath + QStringLiteral("/DarezedAD.db");
        if (m_keyCheckCode != 11 && m_keyCheckCode != 5 && m_keyCheckCode != 6 && key == bankKey()
            && mayBeDamagedBank(path))
            text += QStringLiteral("，若题库文件已损坏，请使用“数据修复”修复题库.");
        setLastErrorText(text);
        break;
    }
    case -3:
        setLastErrorText(m_journalError);
        break;
    default:
        setLastErrorText(QStringLiteral("打开[%1]数据库失败.").arg(folderOrPath));
        break;
    }
    return result;
}

void SqliteClass::openOtherDatabase(const QString &path)
{
    getSqliteClass()->openDatabase(path, bankKey(), BankAt::File);
}

void SqliteClass::closeDatabase()
{
    takePreparedOpen(QString(), QString(), BankAt::File); // waited for and dropped
    FairLocker lock(&m_mutex); // an accessor: the last error stays
    clearStatementCache();
    if (m_db.isOpen())
        m_db.close();
}

bool SqliteClass::runQuery(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    SqlLock lock(this);
    bool ok;
    if (values.isEmpty()) {
        ok = query.exec(statement);
    } else {
        ok = query.prepare(statement);
        if (ok) {
            for (const QVariant &value : values)
                query.addBindValue(value);
            ok = query.exec();
        }
    }
    if (!ok)
        setQueryError(statement, query);
    return ok;
}

void SqliteClass::setQueryError(const QString &statement, const QSqlQuery &query)
{
    setLastError(QStringLiteral("%1:%2").arg(statement, query.lastError().text()), query.lastError());
}

void SqliteClass::setLastErrorText(const QString &text)
{
    t_lastError = text;
    t_lastErrorCode = -1;
}

void SqliteClass::setLastError(const QString &text, const QSqlError &error)
{
    t_lastError = text;
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    t_lastErrorCode = isNumber ? code : -1;
}

BankResult SqliteClass::resultOf(int status) const
{
    return status >= 0 ? BankResult::success() : BankResult::failure(t_lastError, t_lastErrorCode);
}

BankResult SqliteClass::runWrite(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    return resultOf(runQuery(query, statement, values) ? 0 : -1);
}

void SqliteClass::clearLastErrorText()
{
    t_lastError.clear();
    t_lastErrorCode = -1;
}

int SqliteClass::execSql(const QString &statement)
{
    return execSql(statement, {});
}

int SqliteClass::execSql(const QString &statement, const QVariantList &values)
{
    SqlLock lock(this);
    QSqlQuery q(m_db);
    return runQuery(q, statement, values) ? 0 : -1;
}

QString SqliteClass::lastErrorText() const
{
    return QStringLiteral("[Error:]") + t_lastError;
}

QString SqliteClass::lastError() const
{
    return t_lastError;
}

QString SqliteClass::getDataDir() const
{
    // Not the bank's lock: a page asks for the folder without waiting behind a long read.
    std::lock_guard<std::mutex> lock(m_dataDirLock);
    return m_dataDir;
}

bool SqliteClass::beginTransaction()
{
    m_mutex.lock();
    // Inside a transaction of this thread (the lock is held) a savepoint stands in for it, so
    // an operation that runs in a transaction of its own can run inside a larger one.
    if (m_transactionDepth > 0) {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("SAVEPOINT sd_%1").arg(m_transactionDepth))) {
            ++m_transactionDepth;
            return true;
        }
        setLastErrorText(QStringLiteral("SAVEPOINT:%1").arg(q.lastError().text()));
        m_mutex.unlock();
        return false;
    }
    if (m_db.transaction()) {
        m_transactionDepth = 1;
        return true;
    }
    setLastErrorText(QStringLiteral("BEGIN:%1").arg(m_db.lastError().text()));
    m_mutex.unlock();
    return false;
}

bool SqliteClass::commitTransaction()
{
    bool ok;
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        QSqlQuery q(m_db);
        ok = q.exec(QStringLiteral("RELEASE sd_%1").arg(m_transactionDepth));
        if (!ok) {
            setLastError(QStringLiteral("RELEASE:%1").arg(q.lastError().text()), q.lastError());
            q.exec(QStringLiteral("ROLLBACK TO sd_%1").arg(m_transactionDepth));
            q.exec(QStringLiteral("RELEASE sd_%1").arg(m_transactionDepth));
        }
    } else {
        m_transactionDepth = 0;
        ok = m_db.commit();
        if (!ok) {
            setLastError(QStringLiteral("COMMIT:%1").arg(m_db.lastError().text()), m_db.lastError());
            m_db.rollback();
        }
    }
    m_mutex.unlock();
    return ok;
}

void SqliteClass::rollbackTransaction()
{
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK TO sd_%1").arg(m_transactionDepth));
        q.exec(QStringLiteral("RELEASE sd_%1").arg(m_transactionDepth));
    } else {
        m_transactionDepth = 0;
        m_db.rollback();
    }
    m_mutex.unlock();
}

int SqliteClass::loadQuestionTypes()
{
    SqlLock lock(this);
    QSqlQuery q(m_db);
    const QString sql = QStringLiteral("select * from tQueType");
    if (!runQuery(q, sql))
        return -1;

    // Records that pages still point at stay valid: an entry is updated in place when its
    // id is still there and only entries gone from the table are freed.
    QMap<int, QuestionTypeInfo *> fresh;
    while (q.next()) {
        const int id = q.value(0).toInt();
        QuestionTypeInfo *info = fresh.value(id);
        if (!info)
            info = m_questionTypes.take(id);
        if (!info)
            info = new QuestionTypeInfo;
        info->queTypeId = id;
        info->queTypeName = q.value(1).toString();
        info->memo = q.value(2).toString();
        info->score = q.value(3).toInt();
        info->order = q.value(4).toInt();
        info->examCount = q.value(5).toInt();
        fresh.insert(id, info);
    }
    qDeleteAll(m_questionTypes);
    m_questionTypes = fresh;
    return 0;
}

int SqliteClass::getQuestionType(QuestionTypeInfo *&info, int typeId)
{
    SqlLock lock(this);
    info = m_questionTypes.value(typeId, nullptr);
    return 0;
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

int SqliteClass::cancelled()
{
    setLastErrorText(QStringLiteral("cancelled:the request was abandoned"));
    return -1;
}

QSqlQuery *SqliteClass::runCached(const QString &statement, const QVariantList &values)
{
    SqlLock lock(this);
    QSqlQuery *query = m_statements.value(statement, nullptr);
    if (!query) {
        query = new QSqlQuery(m_db);
        query->setForwardOnly(true);
        if (!query->prepare(statement)) {
            setQueryError(statement, *query);
            delete query;
            return nullptr;
        }
        m_statements.insert(statement, query);
    }
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (!query->exec()) {
        setQueryError(statement, *query);
        query->finish();
        return nullptr;
    }
    return query;
}

sqlite3_stmt *SqliteClass::rawCached(const QByteArray &statement)
{
    SqlLock lock(this);
    sqlite3_stmt *kept = m_rawStatements.value(statement, nullptr);
    if (!kept) {
        kept = rawPrepared(statement);
        if (kept)
            m_rawStatements.insert(statement, kept);
    }
    return kept;
}

sqlite3_stmt *SqliteClass::rawPrepared(const QByteArray &statement)
{
    SqlLock lock(this);
    sqlite3 *connection = m_db.isOpen() ? m_driver->connection() : nullptr;
    if (!connection) {
        setLastErrorText(QStringLiteral("%1:%2").arg(QString::fromUtf8(statement), QStringLiteral("Driver not loaded")));
        return nullptr;
    }
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(connection, statement.constData(), statement.size(), &prepared, nullptr) != SQLITE_OK) {
        setRawError(statement);
        sqlite3_finalize(prepared);
        return nullptr;
    }
    return prepared;
}

void SqliteClass::setRawError(const QByteArray &statement)
{
    sqlite3 *connection = m_db.isOpen() ? m_driver->connection() : nullptr;
    setLastErrorText(QStringLiteral("%1:%2").arg(QString::fromUtf8(statement),
                                                  connection ? QString::fromUtf8(sqlite3_errmsg(connection)) : QString()));
}

void SqliteClass::clearStatementCache()
{
    FairLocker lock(&m_mutex); // an accessor: the last error stays
    qDeleteAll(m_statements);
    m_statements.clear();
    for (sqlite3_stmt *statement : qAsConst(m_rawStatements))
        sqlite3_finalize(statement);
    m_rawStatements.clear();
    m_rowIdKeys = -1;
}
