#pragma once
// The one database object of studydesk: it owns the only connection to the question bank
// DarezedAD.db and runs every SQL statement of the program.
//
// Threads: the bank reader's threads, the bank writer's thread and the jobs that replace or
// merge the bank share the connection (the GUI thread asks them and never runs a statement
// itself). Every statement runs on the stored connection object under one recursive lock that
// serves waiters in arrival order (see SqlLock), held per statement or short batch, so a long
// read never holds a short one back for long. Every value is bound; identifiers come only
// from the code.
//
// The bank is this connection and its parts, small stores by concern (answers, settings,
// chapters, catalogues, questions, papers, maintenance, sync, bank files, merge), each reached
// through its accessor below. The stores reach the connection through BankConnection
// (core/BankConnection.h), which states the one way a statement runs. Error convention: every
// statement method, here and in the stores, returns a BankResult (core/BankResult.h) with its
// value or what failed: the text "%1:%2" (the statement and the database's words) and the
// database's result code. Nothing is kept to be read afterwards.

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/BankConnection.h"
#include "core/BankResult.h"
#include "core/BankStatement.h"
#include "core/FairRecursiveMutex.h"
#include "core/Kinds.h"
#include "core/Records.h"

class AnswerStore;
class BankFiles;
class CatalogueStore;
class ChapterStore;
class DataDelivery;
class MaintenanceStore;
class MergeStore;
class PaperStore;
class QuestionStore;
class SettingStore;
class SyncStore;
class ExamSectionData;
class KSQLiteCipherDriver;
class SyncTableState;
struct SyncRow;
struct sqlite3;
struct sqlite3_stmt;

class SqliteClass : public QObject
{
    Q_OBJECT
public:
    static SqliteClass *getSqliteClass();

    // The bank's parts: small stores by concern over this one connection, each a typed
    // interface in a header of its own (core/<Name>.h), made when asked (they hold nothing
    // but the connection). Every statement method returns a BankResult with its value or
    // what failed.
    AnswerStore answers();           // answers, notes, favourites, clearing, the user's record
    SyncStore sync();                // synchronisation: records imported, journal to upload
    SettingStore settings();         // sysConfig, learning records, the exam date
    ChapterStore chapters();         // chapter tree and its counts, exam outline, knowledge tags
    CatalogueStore catalogue();      // paper, knowledge-tree and lesson catalogues
    MaintenanceStore maintenance();  // the bank's answer counts, the one-time maintenance
    QuestionStore questions();       // practice pages, record lists, options, search
    PaperStore papers();             // exam papers drawn from the question tables
    BankFiles files();               // probe, copies, backup and restore of bank files
    MergeStore merge();              // the repair's merge of two banks

    // The key of the question bank: Config.ini "Data/BankKey", with the built-in default.
    static QString bankKey();

    // What the first argument of openDatabase names.
    enum class BankAt {
        Folder, // the folder holding DarezedAD.db, which becomes the data folder (the user's bank,
                // which gets the indexes its statements need)
        File,   // the database file itself (a backup, a package, a bank being merged)
    };
    // What an open came to.
    enum class OpenState {
        Opened,       // opened and the key proven
        Created,      // no (or an empty) file: a new empty database is open
        WrongKey,     // the key check failed (wrong key, damaged first page, or held): closed
        NoFile,       // the open failed without a file
        FileFailed,   // the open failed on a file
        StuckInWal,   // a bank in WAL mode that could not be put back in the rollback journal:
                      // closed
    };
    Q_ENUM(OpenState)
    // What an open came to and, unless Opened, what the user is told of it.
    struct [[nodiscard]] OpenResult {
        OpenState state = OpenState::FileFailed;
        QString error;
        // The database's result code of a failed key check (WrongKey), -1 otherwise: what the
        // failure is (BankError::Kind) is decided by it, not by the words of error.
        int code = -1;
        // The failure as a bank failure: its words and its code.
        BankError failure() const { return BankError{error, code}; }
        bool ok() const { return state == OpenState::Opened; }
        explicit operator bool() const { return ok(); }
    };
    // Opens the bank and proves the key. Every bank opened here is kept in the rollback
    // journal (see BankFiles::rollbackJournal).
    OpenResult openDatabase(const QString &folderOrPath, const QString &key, BankAt at);
    // Starts opening the user's bank of a folder (as openDatabase(folder, key, BankAt::Folder))
    // on a thread of its own, so that the key derivation of its first page read (tens of ms)
    // runs while the caller builds its window; nothing may use the bank meanwhile. The next
    // openDatabase of that folder and key as a folder takes that open's result instead of
    // opening again; any other open, and a close, first waits for it.
    void prepareOpen(const QString &folder, const QString &key);
    static void openOtherDatabase(const QString &path);
    void closeDatabase();
    bool isOpen() const;

    QString getDataDir() const;

    // Reads the question types (tQueType); a failed read leaves those read before.
    BankResult<> loadQuestionTypes();
    // The question type read by loadQuestionTypes, null when there is none of typeId.
    QuestionTypeInfo *questionType(int typeId);
    // A group type (shared stem, drawn as groups): asks the question-type table.
    static bool isGroupType(int typeId);

    QString scrambleText(const QString &text) const;

    // What a loader whose request was dropped ends with.
    static BankError cancelledError();
    // What the user is told when an open's key check fails: wrong key or not a bank, a damaged
    // bank, or a bank another program holds (by the SQLite result code of the check).
    static QString keyCheckMessage(int code);

    // The data layer's indexes (SqliteClass_Indexes.cpp). The open of the user's bank makes
    // none: on a large bank they take seconds. Those the user's bank (opened as a folder,
    // read-write) lacks, by name, in the order they are built; none for another bank.
    BankResult<QStringList> missingIndexes();
    // Makes one of them (a name missingIndexes gave) in a transaction of its own: true when it
    // was made, false when there was nothing to make (no longer missing, its table absent, or
    // the user's bank no longer open read-write). The page cache is sized again to the file.
    BankResult<bool> buildIndex(const QString &name);
    // Every missing one, one after the other on the calling thread (tools, tests, benchmarks;
    // the program builds them on the bank writer, core/IndexBuild.h).
    BankResult<> buildMissingIndexes();

    QStringList userTables() const { return m_userTables; }
    QStringList questionTables() const { return m_questionTables; }

    // --- for tests and tools (the program's statements are its stores') -----------------------
    // Runs one statement with its values bound, the way every statement runs
    // (core/BankConnection.h): the running statement (its rows), or what failed ("%1:%2").
    BankResult<BankStatement> run(const QString &statement, const QVariantList &values = {});
    // The same for a statement whose rows are not read: ok, or what failed.
    BankResult<> execSql(const QString &statement, const QVariantList &values = {});
    // The lock every statement holds; recursive, so a method may call another; waiters are
    // served in arrival order.
    FairRecursiveMutex *mutex() const { return &m_mutex; }
    // The stored connection, for a test that looks at the bank as another tool would (never
    // looked up by name; valid on any thread under the lock).
    QSqlDatabase database() const { return m_db; }
    // Begins a transaction on the connection; the caller holds the lock until commit/rollback.
    // Inside a transaction of the same thread it opens a savepoint, which commit releases and
    // rollback undoes.
    BankResult<> beginTransaction();
    BankResult<> commitTransaction();
    void rollbackTransaction();

signals:
    // restoreBank put another bank in place of the open one (emitted on the thread that ran
    // it): whatever a page shows of the bank is to be read again.
    void bankReplaced();

public:
    // The page cache of the bank connection (SqliteClass_Cache.cpp). At each open it is sized to
    // the bank file plus a quarter for growth, never below SQLite's default of 2,000 KiB and never
    // above the setting "Data/PageCacheLimitMB" (default 128; 0 keeps SQLite's default). Pages
    // are decrypted once and then read from memory.
    static int pageCacheLimitKiB();
    static int pageCacheKiBFor(qint64 bankBytes, int limitKiB);
    // The cache the connection uses now, in KiB; -1 when no bank is open.
    int pageCacheKiB();

private:
    // The stores' way in (core/BankConnection.h), and the only one.
    friend class BankConnection;

    // Runs a statement (BankConnection::run): kept prepared by its text, or prepared for one use.
    BankResult<BankStatement> runStatement(const QString &statement, const QVariantList &values, bool keep);
    // What the connection says of its last failure, for statement.
    BankError connectionError(const QString &statement, int code) const;
    BankResult<> readInSlices(const QString &statement, int rowIdColumn, int slice,
                              const std::function<bool()> &stop, const std::function<void(sqlite3_stmt *)> &take);
    // Whether the open bank takes the data layer's indexes: the user's bank, read-write.
    bool takesIndexes();
    BankResult<bool> tableExists(const QString &table);
    // Whether an index of table begins with column.
    BankResult<bool> hasIndexOn(const QString &table, const QString &column);
    // Lets go of the kept statements (one still running is finalized when it ends).
    void clearStatementCache();
    // Whether the open bank's tQue.queId and tCate.cateId are their tables' row ids
    // (ChapterStore::rowIdKeys): none until looked at since the statements were last cleared.
    std::optional<bool> m_rowIdKeys;
    QHash<QString, BankStatement::Kept *> m_keptStatements; // guarded by the lock
    QuestionTypeInfo *typeInfoLocked(int queTypeId) const;

    SqliteClass();
    ~SqliteClass() override;

    OpenState openFile(const QString &path, const QString &key);
    OpenResult openNow(const QString &folderOrPath, const QString &key, BankAt at);
    // Waits for a prepared open and takes it: its result when it opened this folder with this
    // key as a folder, else none (then it is dropped).
    std::optional<OpenResult> takePreparedOpen(const QString &folderOrPath, const QString &key, BankAt at);
    struct PreparedOpen;
    std::unique_ptr<PreparedOpen> m_prepared; // set and taken on one thread (start-up)
    bool checkKey();
    int m_keyCheckCode = 0;
    QString m_journalError; // why the last open's bank could not be put in the rollback journal
    // Sizes the connection's page cache to the bank just opened (SqliteClass_Cache.cpp).
    void sizePageCache(const QString &path);
    // Every acknowledged commit survives a power cut (the journal's removal is synced too).
    void makeCommitsDurable();

    QSqlDatabase m_db;
    KSQLiteCipherDriver *m_driver = nullptr;
    bool m_userBank = false; // the open bank is the user's (opened as a folder); under the lock
    QMap<int, QuestionTypeInfo *> m_questionTypes;
    int m_transactionDepth = 0; // open transaction plus savepoints; guarded by the lock
    QString m_dataDir; // written under the bank's lock and m_dataDirLock, read under either
    mutable std::mutex m_dataDirLock;
    QStringList m_userTables;
    QStringList m_questionTables;
    mutable FairRecursiveMutex m_mutex;
};

// Holds the data layer's lock for a scope: SqlLock lock(db) with the connection, SqlLock
// lock(&m_bank) in a store.
class SqlLock : public FairLocker
{
public:
    template <class Bank>
    explicit SqlLock(const Bank *bank) : FairLocker(bank->mutex()) {}
};
