#pragma once
// The one way pages write the bank: a typed call per write, run in the order asked on the
// writer's one thread, its result delivered to the page that asked through the request's token
// (core/BankRequest.h), as a read of the reader is (core/BankReader.h).
//
//   m_save = BankWriter::instance().saveAnswer(queId, answer, AnswerState::Wrong);
//   m_save.then(this, [this](const SavedAnswer &saved) { showSaved(saved); })
//       .orElse(this, [this](const BankError &error) { tellNotSaved(error); });
//
// Who may call: the GUI thread, with the bank open; receivers live on the GUI thread.
// Order: writes run one after the other in the order they were asked, whoever asked, on one
//   thread off the GUI thread; a write asked after another sees what that one stored. A read
//   of the reader (core/BankReader.h) asked after a write sees it: the read waits for the
//   writes asked before it.
// Where the result arrives: on the GUI thread, through the handlers of the token, only while
//   the token and the receiver stand (BankRequest.h). A page shows a change as saved when its
//   result has arrived, not before.
// When the page goes (or drops the token, or puts another request in its place): the write is
//   still made, whole, in its turn; only its delivery goes. A write is never dropped. A page
//   that keeps every write's result holds them in WriteTokens; one whose failure must be told
//   even after it has gone hands the token to keepUntilEnded.
// How a failure is told: orElse gets the data layer's text ("[Error:]statement:error") and the
//   database's result code (BankError::code, -1 when there is none); the page logs the text
//   and tells the user in its own words (cells/CellCommon.h, widgets/UserNotice.h).
// Exit and bank changes: finish() waits until every write asked so far is in the bank. The
//   program calls it when its event loop has ended (shell/main.cpp), and the writer (a child of
//   the application object) finishes once more when it goes, after the windows' last writes.
//   Whatever closes, replaces or reopens the bank (backup's restore, repair, synchronisation
//   import) calls finish() first, so that no queued write lands in the other bank or fails on a
//   closed one.

#include <QDate>
#include <QObject>
#include <QString>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/BackgroundJob.h"
#include "core/BankFiles.h"
#include "core/BankReader.h"
#include "core/BankRequest.h"
#include "core/Kinds.h"
#include "core/MaintenanceStore.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "core/SyncTableState.h"

// A write that brings nothing back but its success.
struct Written
{
};

// What an answer's save stored: the answer in its stored form (SqlText::storedAnswer).
struct SavedAnswer
{
    int queId = 0;
    QString answer;
    AnswerState state = AnswerState::NotAnswered;
};

struct SavedFavourite
{
    int queId = 0;
    bool favourite = false;
};

struct SavedNote
{
    int queId = 0;
    QString note;
};

// The number of questions of one type the simulated exam draws (its stored exam count).
struct ExamCount
{
    int queTypeId = 0;
    int count = 0;
};

// The progress of a clearing: groups done of all.
struct ClearProgress
{
    int total = 0;
    int done = 0;
};

// A video lesson's state as its row stores it (vCateList: choose, VideoSize, PlaybackProgress,
// LocalVideoPath).
struct LessonProgress
{
    int lessonId = 0; // cateListId
    LessonState state = LessonState::NotDownloaded;
    qint64 videoSize = 0;        // VideoSize: the file's bytes; once played, its seconds
    qint64 playbackProgress = 0; // PlaybackProgress: bytes on disk; once played, the last second
    QString localPath;
};

// The tokens of a page's writes of one kind, each delivered (where one token would let a new
// write take an older one's place and drop its result): a page that hands every answer on
// keeps them here. Those already ended are let go as new ones come.
template <class Result, class Part = NoParts>
class WriteTokens
{
public:
    void add(BankRequest<Result, Part> request)
    {
        m_tokens.erase(std::remove_if(m_tokens.begin(), m_tokens.end(),
                                      [](const BankRequest<Result, Part> &token) { return !token.isPending(); }),
                       m_tokens.end());
        m_tokens.push_back(std::move(request));
    }
    bool isPending() const
    {
        return std::any_of(m_tokens.begin(), m_tokens.end(),
                           [](const BankRequest<Result, Part> &token) { return token.isPending(); });
    }

private:
    std::vector<BankRequest<Result, Part>> m_tokens;
};

// The repair's scratch copy of the live bank: the copy's outcome (rescue: the bank was damaged
// and its records were rescued into a copy of the package's bank instead), and what the rescue
// carried over, in words for the user (empty for a healthy bank).
struct RepairCopy
{
    BankFileOutcome copy;
    bool rescue = false;
    QString rescued;
    QString keptAt; // the copy of the damaged bank kept aside, once it was made (a rescue)
    // Nothing could tell the bank's subject but the ids of its questions (or nothing at all):
    // the user confirms the package's subject before the repaired bank goes in place.
    bool subjectUndecided = false;
};

class BankWriter : public QObject
{
    Q_OBJECT
public:
    // The program's writer, made on first use (on the GUI thread) as a child of the application.
    static BankWriter &instance();
    // Finishes the queue: every write asked is made before the writer goes.
    ~BankWriter() override;

    // Waits until every write asked so far (and any asked while it waits) is in the bank; their
    // deliveries stay queued for the event loop. false when a write still runs after msecs.
    // Any thread but the writer's own; on the GUI thread only at exit and before the bank is
    // closed or replaced (a page never waits for a write).
    bool finish(int msecs = -1);
    // Writes asked whose work has not ended (queued or running).
    int pendingWrites() const { return m_pending.load(); }

    // Reads after writes: a read asked after a write sees it. Each write has a mark of its own,
    // set on the writer's thread once the write is made. When a request is asked (GUI thread)
    // the reader takes the mark of the last write asked, if that one is not made yet (none
    // without a writer or when every write is made), and waits for it on its own thread before
    // the request's work: the writes run in order, so every write asked before is made then.
    // A read waits on nothing shared with other reads or writes: no lock of the writer orders
    // reads that do not wait (the race checker would not see a race of the writer's thread
    // with them).
    class WriteMark;
    static std::shared_ptr<WriteMark> pendingWrite();
    static void waitForWrite(const std::shared_ptr<WriteMark> &mark);

    // --- answers, favourites, notes (cells) ---------------------------------------------------
    // The form in which saveAnswer stores an answer (' -> ", < -> ＜, > -> ＞), for a page that
    // hands the answer on at once.
    static QString storedAnswer(const QString &answer);
    // The answer and its state, with its journal row, in one transaction.
    BankRequest<SavedAnswer> saveAnswer(int queId, const QString &answer, AnswerState state,
                                        JournalKind journal = JournalKind::Answer);
    BankRequest<SavedFavourite> saveFavourite(int queId, bool favourite);
    BankRequest<SavedNote> saveNote(int queId, const QString &note);
    // The records of a section's questions, in one transaction (all of its groups or none);
    // progress after each group; then the number of groups.
    BankRequest<int, ClearProgress> clearRecords(int sectionId, RecordsToClear what);

    // --- settings, learning records, exam date (pages, reports, shell) ------------------------
    // A setting (sysConfig): its row updated, or inserted when absent.
    BankRequest<Written> saveSetting(const QString &key, const QString &value);
    // Removes a learning record (ConfigTable) by its key.
    BankRequest<Written> deleteLearningRecord(const QString &key);
    // Saves a learning record under a new key and the next serial.
    BankRequest<Written> saveLearningRecord(const LearningRecord &record);
    // The exam date the user set (stored "yyyy-MM-dd").
    BankRequest<Written> saveExamDate(const QDate &date);

    // --- simulated exam -------------------------------------------------------------------------
    // Stores the chapters' choices in order, going on past a failing one; then their number (or
    // the first failure, once all are tried).
    BankRequest<int> saveChapterChoices(const QVector<ChapterChoice> &choices);
    // Stores the exam counts in order, going on past a failing one; then their number (or the
    // first failure, once all are tried).
    BankRequest<int> saveExamCounts(const QVector<ExamCount> &counts);

    // --- video lessons --------------------------------------------------------------------------
    // The lesson's stage, sizes and folder; both statements are tried, the first failure told.
    BankRequest<Written> saveLessonProgress(const LessonProgress &lesson);

    // --- bank home: one-time maintenance ------------------------------------------------------
    // MaintenanceStore::runMaintenance: its progress (25, 40, 70, 100) as parts, then what it did
    // (each part's result and its error: the result tells a failure itself, never orElse).
    BankRequest<MaintenanceResult, int> runMaintenance();

    // Keeps a request until it has ended, for a page whose write's end must be handled even when
    // the page goes first (a failure still told): its handlers take the writer as their receiver
    // and hold nothing of the page but a QPointer. GUI thread.
    template <class Result, class Part>
    void keepUntilEnded(BankRequest<Result, Part> request);

    // --- data services ---
    // Whole-bank operations run here too, in their turn: a write asked before one of them is
    // made in the bank it was asked for, one asked after it in the bank it leaves open.
    // A backup of the bank of the data folder to target (BankFiles::backupBank).
    BankRequest<BankFileOutcome> backupBank(const QString &target);
    // A copy of backup put in place of the bank of the data folder (BankFiles::restoreBank); the
    // bank it replaces is kept aside as "DarezedAD-replaced-<time>.db" beside it (the outcome's
    // keptAside).
    BankRequest<BankFileOutcome> restoreBank(const QString &backup);
    // The repair's scratch copy of the live bank at liveBank: the bank copied to scratch
    // (BankFiles::backupBank); a bank that is damaged (or does not open with the key but has
    // a bank's size) is rescued instead: its records go into a copy of packageBank at scratch
    // (core/BankRescue.h).
    BankRequest<RepairCopy> repairCopy(const QString &liveBank, const QString &packageBank, const QString &scratch);
    // The repair merge of the package bank into the scratch copy (MergeStore::mergeDatabases,
    // which leaves the one connection on the scratch copy): its steps, then 0.
    BankRequest<int, MergeStep> mergeBanks(const QString &scratch, const QString &package);
    // Puts the merged scratch copy in place of the live bank, refused unless the live bank is
    // in the state the copy was taken from (BankFiles::restoreBank, which reopens the live
    // bank); then the scratch files go. The user's backup (BKDarezedAD.db) is never touched:
    // only 数据备份 replaces it, and it may hold records the damaged bank lost.
    BankRequest<BankFileOutcome> restoreRepair(const QString &scratch, const BankState &copied);
    // After a repair: the connection back on the bank of folder (when not empty; failures
    // logged), then the scratch copy and its journal removed (when not empty). The open's
    // result (SqliteClass::openDatabase; Opened when no folder was given).
    BankRequest<SqliteClass::OpenResult> afterRepair(const QString &folder, const QString &scratch);
    // Downloaded journal rows applied to table, each batch in one transaction of its own
    // (SyncStore::importSyncRecords), in order, up to the first that fails. progress(done,
    // total) runs on the writer's thread; when it returns false the batch is rolled back and the
    // import fails. Then the number of rows applied.
    BankRequest<int> importSyncRecords(const QString &table, const QVector<QVector<SyncRow>> &batches,
                                       const std::function<bool(int, int)> &progress);
    // The phone of the first registered user's record (the one FeedbackDialog shows): true, or
    // false when there is no such record (nothing stored).
    BankRequest<bool> saveUserPhone(const QString &phone);

    // --- the data layer's indexes (core/IndexBuild.h) ----------------------------------------
    // The indexes the user's bank lacks (SqliteClass::missingIndexes), in the order to build.
    BankRequest<QStringList> missingIndexes();
    // Builds one (SqliteClass::buildIndex): true when it was made, false when there was nothing
    // to make. A read asked while it waits or runs does not wait for it on purpose (no read
    // needs an index to be right, only to be fast); it meets it at the bank's lock while the
    // index is being made.
    BankRequest<bool> buildIndex(const QString &name);

    // --- for tests ------------------------------------------------------------------------------
    // Runs on the writer's thread before each write, with the name of its call ("saveAnswer",
    // "clearRecords", ...).
    static std::atomic<void (*)(const char *call)> beforeWorkForTests;

private:
    explicit BankWriter(QObject *parent);

    // Whether the reads asked after a write wait for it (every write but the indexes').
    enum class ReadsWait { Yes, No };
    // Runs work(channel) on the writer's thread in its turn; the request's token is returned.
    template <class Result, class Part, class Work>
    BankRequest<Result, Part> submit(const char *call, Work work, ReadsWait readsWait = ReadsWait::Yes);

    struct Kept
    {
        virtual ~Kept() = default;
        virtual bool isPending() const = 0;
    };
    template <class Result, class Part>
    struct KeptRequest : Kept
    {
        explicit KeptRequest(BankRequest<Result, Part> r)
            : request(std::move(r))
        {
        }
        bool isPending() const override { return request.isPending(); }
        BankRequest<Result, Part> request;
    };
    std::vector<std::unique_ptr<Kept>> m_kept; // GUI thread

    BackgroundJob m_jobs; // one thread: the writes in the order asked
    std::atomic<int> m_pending{0};
    std::shared_ptr<WriteMark> m_lastWrite; // GUI thread: the mark of the last write asked
};

template <class Result, class Part>
void BankWriter::keepUntilEnded(BankRequest<Result, Part> request)
{
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(), [](const std::unique_ptr<Kept> &kept) { return !kept->isPending(); }),
                 m_kept.end());
    m_kept.push_back(std::make_unique<KeptRequest<Result, Part>>(std::move(request)));
}
