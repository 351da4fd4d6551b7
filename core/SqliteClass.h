#pragma once
// The one database object of studydesk: it owns the only connection to the question bank
// DarezedAD.db and runs every SQL statement of the program.
//
// Threads: the GUI thread and the background workers share the connection. Every statement
// runs on the stored connection object under one recursive mutex (see SqlLock), held per
// statement or short batch, so a long load never blocks the GUI's single reads for long.
// Every value is bound; identifiers come only from the code. The last error is kept per thread.
//
// Error convention: the writes the pages make (answers, notes, favourites, learning records,
// the user's phone, settings, the exam date, exam counts and chapter choices: saveAnswer,
// saveNote, saveFavourite, InsertExamTable, updateUserPhone, updateSysConfig, setSysConfig,
// saveExamDate, deleteConfigRecord, setExamCount, setCategoryChosen) return a BankResult<>
// (core/BankResult.h) that says what failed: the text "%1:%2" (statement, the query's error
// text) and the database's result code. The other statement methods (reads, counts, execSql, and
// the bank's maintenance, clearing, backup and synchronisation) return -1 on failure (else 0 or
// a count). Either way the failure's text stays the calling thread's last error (lastErrorText),
// for the callers that read it there.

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

#include "core/BankResult.h"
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
class QSqlError;
class QSqlQuery;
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

    // Runs one statement with its values bound: ok, or what failed ("%1:%2").
    BankResult<> execSql(const QString &statement, const QVariantList &values = {});
    QString lastErrorText() const;
    QString lastError() const; // without the "[Error:]" prefix
    QString getDataDir() const;

    // Reads the question types (tQueType); a failed read leaves those read before.
    BankResult<> loadQuestionTypes();
    // The question type read by loadQuestionTypes, null when there is none of typeId.
    QuestionTypeInfo *questionType(int typeId);
    // A group type (shared stem, drawn as groups): asks the question-type table.
    static bool isGroupType(int typeId);

    QString scrambleText(const QString &text) const;

    // --- answers, notes, favourites, journal, user record (SqliteClass_Answers.cpp) ---------
    // The journal row and the question's update are written in one transaction. Answers are
    // stored as ' -> ", < -> ＜, > -> ＞; every other text exactly as given.
    // The state is stored as its code (core/Kinds.h).
    BankResult<> saveAnswer(int queId, const QString &answer, AnswerState state, const QString &type);
    // As above, and the caller's answer text is replaced by its stored form.
    BankResult<> saveAnswer(int queId, QString &answer, AnswerState state, const QString &type);
    BankResult<> saveNote(int queId, const QString &note);
    int getNote(int queId, QString &note);
    BankResult<> saveFavourite(int queId, bool favourite);
    // Applies one downloaded journal row to the question table named.
    int applySyncRecord(const QString &table, const SyncRow &row);
    // Appends the journal rows above each entry's serial (in serial order) to its rows; the
    // serial becomes the largest lsh read and the count the number of rows held.
    int getJournalSince(QList<SyncTableState *> &entries);
    // Clears what is asked (answers, favourites, notes; nothing asked fails) of the groups filed under the chapter;
    // progress to the delivery (when one is given) after each group.
    int clearCategoryRecords(const RecordsToClear &what, int cateId, DataDelivery *delivery = nullptr);
    // Marks right every stored answer that equals the right answer once blanks are dropped,
    // in one transaction; removes the journal rows already uploaded. -1 when any write failed.
    // When the stored synchronisation state had to follow (its serial lowered), *syncState
    // gets the state before and after (the caller's thread brings the shared copy along).
    struct SyncStateChange {
        QString before;
        QString after; // null: the stored state was not changed
    };
    int regradeAnswers(SyncStateChange *syncState = nullptr);
    // Appends the registered user's rows (the last one is the user; its phone and id card also
    // go to PublicData).
    int loadUserData(QVector<UserRecord> &list);
    int loadUserData(QVector<UserRecord> *list);
    BankResult<> updateUserPhone(const QString &phone, const QString &key);

    // --- synchronisation import (SqliteClass_Sync.cpp) ---------------------------------------
    // Applies downloaded journal rows (SyncRow) to the question table in one
    // transaction. A row is applied only when its time is later than the question's newest
    // local time (its answer time or its newest journal row; a question without either takes
    // any row), so an older record never undoes a newer local change. progress(done, total) is
    // called at most about a hundred times; when it returns false the import is rolled back.
    // 0 with the number applied, or -1 (nothing applied, last error set).
    int importSyncRecords(const QString &table, const QVector<SyncRow> &rows,
                          const std::function<bool(int, int)> &progress = {}, int *applied = nullptr);

    // --- settings and learning records (SqliteClass_Settings.cpp) ----------------------------
    int getSysConfig(const QString &key, QString &value, QString &memo);
    int getSysConfig(const QString &key, QString *value, QString *memo);
    BankResult<> updateSysConfig(const QString &key, const QString &value);
    // Updates the key's row, or inserts one when the key is absent.
    BankResult<> setSysConfig(const QString &key, const QString &value);
    // The exam date the user set ("yyyy-MM-dd", V1 of the ConfigTable row "ExamTime"; the last
    // such row wins); empty when none is set.
    int getExamDate(std::optional<QString> &date);
    // Stores the exam date: the row "ExamTime" is updated (V2..V4 emptied, V5 "0") or, when
    // absent, inserted (V5 empty).
    BankResult<> saveExamDate(const QString &date);
    // A learning record's report (V3) and counts (V4), by its key.
    int getConfigRecordV3V4(const QString &key, QString &report, QString &counts);
    BankResult<> deleteConfigRecord(const QString &key);
    // Saves a learning record (its kind, stored as its module code, its report's HTML and its
    // counts "total/right/not done") under a new key (the time) and the next serial.
    BankResult<> InsertExamTable(const LearningRecord &record);
    // The learning records of an exam kind, newest first: key, savedAt and kind.
    int getConfigRecordsOfKind(QVector<LearningRecord> &list, ExamKind kind);

    // --- chapter tree and statistics (SqliteClass_Chapters.cpp) -------------------------------
    // Chapter rows (ChapterRow): the counts are of the chapter's own groups, questions not
    // deleted; right and answered count each question id once.
    int getCategoryName(QString &name, int cateId);
    int getQuestionText(QString &text, int queId);
    int getLastSiblingCateId(int cateId);
    // The section after cateId (the same one when it is last): id, name, counts, lastAnswer.
    int getSiblingCategories(int cateId, ChapterRow &row);
    // Children in ord order: id, name, choose, the counts and lastAnswer.
    int getChildCategoriesWithCounts(QVector<ChapterRow> &list, int faId);
    // Children in ord order: id, name, choose and children.
    int getChildCategoriesWithChoice(QVector<ChapterRow> &list, int faId);
    int getChildCategoryList(int faId, QVector<ChapterEntry> &list);
    int countAllQuestions();
    int countDoneQuestions();
    int countRightQuestions();
    int countWrongQuestions();
    int countUnjudgedQuestions();
    int countChildCategories(const QString &faId);
    int countCategoryQuestions(int cateId);
    int countCategoryQuestionsOfType(int cateId, int queTypeId);
    int countCategoryDoneQuestions(int cateId);
    int countCategoryRightQuestions(int cateId);
    // As countCategoryRightQuestions, for the answers judged wrong (status "2").
    int countCategoryWrongQuestions(int cateId);
    int countExamOutline();
    int getCategoryLastTime(QDateTime &time, int cateId);
    // The chapter's id, name, counts and lastAnswer; empty when there is no such chapter.
    int getCategoryStatistics(std::optional<ChapterRow> &row, int cateId);
    // The (at most eleven) chapters answered last, newest first: the chapter's id, name and
    // lastAnswer (the time of its last answer), parentId and lastQuestionId.
    int getRecentCategories(QVector<RecentChapter> &list);
    // Types that have groups, ascending, with the first 3 or 4 moved to the end.
    int getQuestionTypeIds(QList<int> &ids);
    int countQuestionsPerType(QList<int> &counts, int cateId);
    bool hasQuestionType(int queTypeId); // true also when the statement fails
    int getQuestionTypeMemo(QString &memo, int queTypeId);
    BankResult<> setExamCount(int queTypeId, int count);
    BankResult<> setCategoryChosen(int cateId, ChapterChoice::State state);
    int cleanUpCategoryTree();
    // The rows the one-time maintenance removes when what they belong to is gone.
    enum class OrphanRows {
        Groups,    // groups (tCateList) of no chapter
        Options,   // options of the questions of no group
        Questions, // questions of no group
    };
    int deleteOrphanRows(OrphanRows rows);
    int getExamOutlineEntries(QList<ExamOutlineData *> &list, const QString &idPattern);
    int getExamOutlineContent(QString &content, const QString &id);
    int getKnowledgeTags(int treeId, QStringList &names, QList<int> &ids);

    // --- practice and list loaders (SqliteClass_Loaders.cpp) --------------------------------
    // Loaders that stream records hand them to a DataDelivery (see DataDelivery.h), which
    // owns them from then on.
    //
    // One page of a chapter: one MainQuestion per question (group fields repeated), in type,
    // group and ord order, with options; deliverCategoryPage(list, first, count).
    int loadCategoryPage(int cateId, int first, int count, DataDelivery &delivery);
    // The chapter's groups in ord order, each with its live questions (stored answers kept)
    // and their options: one deliverQuickQuestion per group.
    int loadQuickQuestions(int cateId, DataDelivery &delivery);
    // Appends the live questions of a group (blankAnswers 1: empty userAnswer) with options.
    int loadGroupQuestionsOfList(QList<QuestionData *> *list, int cateListId, int blankAnswers);
    // Record lists, oldest answer time first, one record (one question, no options) per
    // deliverListQuestion with its kind and a running index.
    int loadWrongQuestions(DataDelivery &delivery);
    int loadDoneQuestions(DataDelivery &delivery);
    int loadFavouriteQuestions(DataDelivery &delivery);
    int loadNotedQuestions(DataDelivery &delivery);
    // The group's type (null when the group or its type is unknown).
    int getGroupInfo(QuestionTypeInfo **typeInfo, int cateListId);
    int loadOptions(QList<OptionData *> *list, int queId);
    int loadOptions(QList<OptionData *> &list, int queId);
    // A new record with the question's stored state and options (only the id when the
    // question is absent or deleted).
    int getAnswerState(QuestionData *&question, int queId);
    int getAnswerState(QuestionData **question, int queId);
    // Questions whose text holds the keyword literally, in question id order.
    int searchQuestions(const QString &keyword, QVector<SearchHit> *hits, DataDelivery *delivery = nullptr);
    int searchQuestions(const QString &keyword, QVector<SearchHit> &hits);

    // --- record lists and search (SqliteClass_Lists.cpp) -------------------------------------
    // The search of searchQuestions, handing each batch of hits (question id order) to
    // takeBatch as soon as it is read, outside the lock; the first batches are small, so the
    // first hits come at once; takeBatch may move them out. Stops (-1) when the delivery is
    // cancelled.
    int searchQuestionsInBatches(const QString &keyword, DataDelivery *delivery,
                                 const std::function<void(QVector<SearchHit> &)> &takeBatch);
    // Replaces the question's options by those read afresh from tQueOpt (none when the read
    // fails: -1, the error kept).
    int reloadOptions(QuestionData *question);

    // --- exam papers (SqliteClass_Papers.cpp) -----------------------------------------------
    // The sets of question tables papers are drawn from, each <prefix>Cate, <prefix>CateList,
    // <prefix>Que and <prefix>QueOpt: the bank's chapters (t), the video lessons' questions
    // (vt), the predicted and circled papers (yt), the secret papers (mj). A table name is
    // only ever made from one of these fixed prefixes.
    enum class QuestionTables { Main, Video, Predicted, Secret };

    // Each hands its records to the delivery in deliverComputerExamQuestions(queTypeId, list): one
    // record per question, unanswered. -1 when a statement or a group failed (the other
    // groups are still drawn).
    // Random groups or questions of the type from the bank's or the video lessons' tables.
    int selectRandomGroups(QuestionTables tables, int count, int queTypeId, DataDelivery &delivery);
    int selectRandomQuestions(QuestionTables tables, int count, int queTypeId, DataDelivery &delivery);
    // From the chapters chosen for the simulated exam: one list for the whole type.
    int selectRandomChosen(int count, int queTypeId, DataDelivery &delivery);
    int selectRandomChosenGroups(QList<MainQuestion *> &list, int count, int queTypeId, DataDelivery &delivery);
    int selectRandomChosenQuestions(QList<MainQuestion *> &list, int count, int queTypeId);
    // Every group of the type in a predicted/circled (Predicted) or secret (Secret) paper, one
    // list per group.
    int selectPaperQuestions(QuestionTables tables, int paperId, int queTypeId, DataDelivery &delivery);
    // The questions linked to a knowledge tag: single types in one list, groups one by one.
    int selectTagQuestions(int tagId, int queTypeId, DataDelivery &delivery);

    // --- paper, knowledge-tree and lesson catalogues (SqliteClass_Catalogue.cpp) ------------
    // hType 0 lists the top level of the bank's table without filters.
    int getPaperCategories(QVector<PaperEntry> &list, int faId, int hType, PaperBank bank);
    int getKnowledgeNodes(QVector<KnowledgeNode> &list, int faId);
    // The test-site page's tree in bulk: every kTree row and every kTags row, each in stored order.
    int getKnowledgeTree(QVector<KnowledgeNode> &list);
    int getAllKnowledgeTags(QVector<KnowledgeTag> &list);
    int getPaperQuestionTypes(QList<ExamSectionData *> &list, int paperId);
    int getTagQuestionTypes(QList<ExamSectionData *> &list, int tagId);

    // --- exam window (SqliteClass_Exam.cpp) ---------------------------------------------------
    // The sections of a secret paper: one per question type of its own groups (mjCateList).
    int getSecretPaperQuestionTypes(QList<ExamSectionData *> &list, int paperId);
    // Live questions per question type over a set of chapters (their own groups), in one pass:
    // counts[queTypeId] = number of questions. -1 when a statement fails.
    int countQuestionsPerTypeOfChapters(const QList<int> &cateIds, QMap<int, int> &counts);
    int getVideoCategories(QVector<LessonCategory> &list);
    int getVideoLessons(int cateId, QVector<LessonEntry> &list);
    int setVideoChosen(int cateListId, LessonState choose);
    int saveVideoProgress(int cateListId, const QString &videoSize, const QString &playbackProgress,
                          const QString &localVideoPath);

    // --- bank home page: answer counts, one-time maintenance (SqliteClass_BankHome.cpp) -----
    // What one run did: each part 0, or -1 when it failed or was refused (then nothing of that
    // part stays in the bank); error: "[Error:]..." of the failure, empty when both succeeded.
    struct MaintenanceResult {
        int cleanUp = -1;
        int regrade = -1;
        QString error;
        // The synchronisation state stored by the run (after null: unchanged); the shared copy
        // (PublicData) is brought along by the receiver of the result, on its thread.
        SyncStateChange syncState;
    };
    // The five answer counts of the whole bank (questions not deleted) in one statement:
    // all, answered (status not "0"), right ("3"), wrong ("2"), answered but not judged ("1").
    struct QuestionStateCounts {
        int all = 0;
        int done = 0;
        int right = 0;
        int wrong = 0;
        int unjudged = 0;
    };
    int countQuestionStates(QuestionStateCounts &counts);
    // True when the open bank records (sysConfig "RemoveType") that it has been maintained.
    bool isMaintained();
    // One transaction: the clean-up (chapter tree, then groups, options and questions left
    // without a chapter; refused, and its counts logged, when it would delete more than half
    // of tQue), then the regrade; a successful regrade records in the bank that it is
    // maintained. progress(25, 40, 70, 100) after each clean-up step, on the calling thread
    // with the lock held. A run that is killed leaves the bank as it was.
    MaintenanceResult runMaintenance(const std::function<void(int)> &progress = {});
    QStringList userTables() const { return m_userTables; }
    QStringList questionTables() const { return m_questionTables; }

    // --- for the statement methods of the data layer --------------------------------------
    // The lock every statement holds; recursive, so a method may call another; waiters are
    // served in arrival order.
    FairRecursiveMutex *mutex() const { return &m_mutex; }
    // The stored connection (never looked up by name; valid on any thread under the lock).
    QSqlDatabase database() const { return m_db; }
    // Prepares, binds and executes: ok, or what failed ("%1:%2", the statement and the driver's
    // error, with the database's result code).
    BankResult<> runQuery(QSqlQuery &query, const QString &statement, const QVariantList &values = {});
    // runQuery for a write whose caller is told what failed.
    BankResult<> runWrite(QSqlQuery &query, const QString &statement, const QVariantList &values);
    // What a failed query says: "%1:%2" (the statement and the driver's error) and the
    // database's result code.
    static BankError queryError(const QString &statement, const QSqlQuery &query);
    // Records "%1:%2" for a failed query.
    void setQueryError(const QString &statement, const QSqlQuery &query);
    // Records a failure without a database result code (the code becomes -1).
    void setLastErrorText(const QString &text);
    // Records a failure with the database's result code of the error.
    void setLastError(const QString &text, const QSqlError &error);
    // Success for a status of 0 or more, else this thread's last error as a failure.
    BankResult<> resultOf(int status) const;
    // Clears this thread's last error (done at the start of every operation).
    static void clearLastErrorText();

    // Prepared statements kept for the hot paths (page, options, journal writes). The
    // caller holds the lock for as long as it uses the query and finishes it afterwards.
    BankResult<QSqlQuery *> runCached(const QString &statement, const QVariantList &values);
    // The hottest page reads (a chapter page and its options) step a kept statement through
    // the C API on the same connection, without a QVariant per value. The caller holds the
    // lock while it uses the statement and resets it afterwards (SqlText::RawReset), so no
    // read lock stays behind.
    BankResult<sqlite3_stmt *> rawCached(const QByteArray &statement);
    // The same, prepared for one use: the caller finalizes it.
    BankResult<sqlite3_stmt *> rawPrepared(const QByteArray &statement);
    // What the connection says of the last failed step of a raw statement.
    BankError rawError(const QByteArray &statement) const;
    void setRawError(const QByteArray &statement);
    // What a loader whose request was dropped ends with.
    static BankError cancelledError();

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
    // above the setting "Data/PageCacheLimitMB" (default 64; 0 keeps SQLite's default). Pages
    // are decrypted once and then read from memory.
    static int pageCacheLimitKiB();
    static int pageCacheKiBFor(qint64 bankBytes, int limitKiB);
    // The cache the connection uses now, in KiB; -1 when no bank is open.
    int pageCacheKiB();

private:
    friend class AnswerStore;
    friend class BankFiles;
    friend class CatalogueStore;
    friend class ChapterStore;
    friend class MaintenanceStore;
    friend class MergeStore;
    friend class PaperStore;
    friend class QuestionStore;
    friend class SettingStore;
    friend class SyncStore;

    int writeWithJournal(const QString &update, const QVariantList &updateValues, const QString &journal,
                         const QVariantList &journalValues);
    int readSyncSerial(const QString &table, bool *found = nullptr);
    int lowerSyncSerial(const QString &table, int serial, SyncStateChange *change);
    // Ends a dropped request's loader: sets the last error and returns -1.
    int cancelled();
    int scalarInt(const QString &statement, const QVariantList &values, int noRow);
    int parentOf(int cateId, int *parent);
    // Creates the indexes the statements rely on, where absent, in a bank open read-write.
    void ensureIndexes();
    void clearStatementCache();
    // Whether the open bank's tQue.queId and tCate.cateId are their tables' row ids (looked at
    // once after the statements were last cleared, i.e. per open); the caller holds the lock.
    bool rowIdKeys();
    int m_rowIdKeys = -1;
    QHash<QString, QSqlQuery *> m_statements;
    QHash<QByteArray, sqlite3_stmt *> m_rawStatements;
    QuestionTypeInfo *typeInfoLocked(int queTypeId) const;
    int loadOptions(QList<OptionData *> *list, int queId, const QString &bank);
    int loadOptionsOf(const QList<QuestionData *> &questions, const QString &bank);
    int loadRecordList(ListKind kind, DataDelivery &delivery);
    struct GroupHeaderRow {
        int cateId;
        int queTypeId;
        QString stem;
        int cateListId;
    };
    static QString tablePrefix(QuestionTables tables);
    int loadExamGroup(QuestionTables tables, QList<MainQuestion *> &list, const MainQuestion *header, int groupId);
    int readGroupHeaders(const QString &statement, const QVariantList &values, QList<GroupHeaderRow> &rows);
    int drawGroups(QuestionTables tables, const QList<GroupHeaderRow> &rows, DataDelivery &delivery,
                   QList<MainQuestion *> *into);
    int drawSingleQuestions(const QString &statement, const QVariantList &values, QuestionTables tables, int queTypeId,
                            bool withGroup, QList<MainQuestion *> &records);
    int sectionsOfTypes(QList<ExamSectionData *> &list, const QString &statement, int id);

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
    // What the user is told when the key check fails: wrong key or not a bank, a damaged
    // bank, or a bank another program holds (by the SQLite result code of the check).
    static QString keyCheckMessage(int code);
    int m_keyCheckCode = 0;
    QString m_journalError; // why the last open's bank could not be put in the rollback journal
    // Sizes the connection's page cache to the bank just opened (SqliteClass_Cache.cpp).
    void sizePageCache(const QString &path);
    // Every acknowledged commit survives a power cut (the journal's removal is synced too).
    void makeCommitsDurable();

    QSqlDatabase m_db;
    KSQLiteCipherDriver *m_driver = nullptr;
    QMap<int, QuestionTypeInfo *> m_questionTypes;
    int m_transactionDepth = 0; // open transaction plus savepoints; guarded by the lock
    QString m_dataDir; // written under the bank's lock and m_dataDirLock, read under either
    mutable std::mutex m_dataDirLock;
    QStringList m_userTables;
    QStringList m_questionTables;
    mutable FairRecursiveMutex m_mutex;

    static SqliteClass *s_instance;
};

// Holds the data layer's lock for a scope. The outermost hold of a thread starts an operation:
// the thread's last error is cleared then, so a success never shows an earlier failure.
class SqlLock : public FairLocker
{
public:
    explicit SqlLock(const SqliteClass *db) : FairLocker(db->mutex())
    {
        if (isOuter())
            SqliteClass::clearLastErrorText();
    }
};
