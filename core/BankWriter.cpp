#include "core/BankWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <condition_variable>
#include <mutex>

#include "core/AnswerStore.h"
#include "core/BankRescue.h"
#include "core/CatalogueStore.h"
#include "core/ChapterStore.h"
#include "core/DataDelivery.h"
#include "core/Logging.h"
#include "core/SettingStore.h"
#include "core/MergeStore.h"
#include "core/SqliteClass_p.h"

namespace {

SqliteClass *writerBank()
{
    return SqliteClass::getSqliteClass();
}

// A clearing's progress, group by group; never cancelled (a write is made whole, whoever still
// waits for it).
class ClearSink : public DroppingDelivery
{
public:
    explicit ClearSink(BankRequestDetail::Channel<int, ClearProgress> &channel)
        : m_channel(channel)
    {
    }
    void deliverClearProgress(int total, int index) override { m_channel.post(ClearProgress{total, index}); }

private:
    BankRequestDetail::Channel<int, ClearProgress> &m_channel;
};

template <class Result, class Part>
void finishOrFail(BankRequestDetail::Channel<Result, Part> &channel, const BankResult<> &stored, Result result)
{
    if (stored.ok())
        channel.finish(std::move(result));
    else
        channel.fail(stored.bankError());
}

} // namespace

std::atomic<void (*)(const char *)> BankWriter::beforeWorkForTests{nullptr};

// One write's mark: made once the write is in the bank (or has failed), set on the writer's
// thread. Read without a lock first: a read that finds it set goes on without taking the mark's
// lock (its statements see the write through the bank's lock, which the write has let go of).
class BankWriter::WriteMark
{
public:
    bool isMade() const { return m_made.load(std::memory_order_relaxed); }
    void setMade()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_made.store(true, std::memory_order_relaxed);
        }
        m_madeChanged.notify_all();
    }
    void waitUntilMade()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_madeChanged.wait(lock, [this] { return isMade(); });
    }

private:
    std::atomic<bool> m_made{false};
    std::mutex m_lock;
    std::condition_variable m_madeChanged;
};

namespace {
BankWriter *g_writer = nullptr; // GUI thread: the writer, once made
} // namespace

std::shared_ptr<BankWriter::WriteMark> BankWriter::pendingWrite()
{
    // The last write's mark is the GUI thread's, as every request is asked there.
    Q_ASSERT(!g_writer || QThread::currentThread() == g_writer->thread());
    if (!g_writer || !g_writer->m_lastWrite || g_writer->m_lastWrite->isMade())
        return nullptr;
    return g_writer->m_lastWrite;
}

void BankWriter::waitForWrite(const std::shared_ptr<WriteMark> &mark)
{
    if (mark && !mark->isMade())
        mark->waitUntilMade();
}

BankWriter &BankWriter::instance()
{
    static BankWriter *writer = nullptr;
    if (!writer) {
        Q_ASSERT(QCoreApplication::instance());
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        writerBank(); // registers the record types
        writer = new BankWriter(QCoreApplication::instance());
        g_writer = writer;
        QObject::connect(writer, &QObject::destroyed, [] {
            writer = nullptr;
            g_writer = nullptr;
        });
    }
    return *writer;
}

BankWriter::BankWriter(QObject *parent)
    : QObject(parent)
    , m_jobs(nullptr, BackgroundJob::Serial)
{
    // The thread ends as soon as the queue is empty, so no thread that wrote to the bank is
    // still ending its encryption state when the program exits.
    m_jobs.setThreadExpiry(0);
}

BankWriter::~BankWriter()
{
    // The writes pay no heed to the jobs' stop flag: every one queued is made here.
    finish();
}

bool BankWriter::finish(int msecs)
{
    return m_jobs.wait(msecs);
}

QString BankWriter::storedAnswer(const QString &answer)
{
    return SqlText::storedAnswer(answer);
}

template <class Result, class Part, class Work>
BankRequest<Result, Part> BankWriter::submit(const char *call, Work work, ReadsWait readsWait)
{
    Q_ASSERT(QThread::currentThread() == thread()); // requests are asked on the GUI thread
    using Channel = BankRequestDetail::Channel<Result, Part>;
    auto channel = std::make_shared<Channel>(this);
    ++m_pending;
    auto mark = std::make_shared<WriteMark>();
    if (readsWait == ReadsWait::Yes)
        m_lastWrite = mark;
    // The channel is not attached to the job's control: neither a dropped token nor the jobs'
    // stop flag stops a write; a dropped request only delivers nothing.
    m_jobs.run([this, call, channel, mark, work = std::move(work)](JobControl &) mutable {
        if (auto seam = beforeWorkForTests.load())
            seam(call);
        work(*channel);
        mark->setMade();
        channel->markWorkEnded();
        --m_pending;
    });
    return BankRequest<Result, Part>(channel);
}

// --- answers, favourites, notes -----------------------------------------------------------------

BankRequest<SavedAnswer> BankWriter::saveAnswer(int queId, const QString &answer, AnswerState state,
                                                JournalKind journal)
{
    return submit<SavedAnswer, NoParts>("saveAnswer", [queId, answer, state, journal](
                                                          BankRequestDetail::Channel<SavedAnswer, NoParts> &channel) {
        const BankResult<QString> stored = writerBank()->answers().saveAnswer(queId, answer, state, journalCode(journal));
        if (stored)
            channel.finish(SavedAnswer{queId, *stored, state});
        else
            channel.fail(stored.bankError());
    });
}

BankRequest<SavedFavourite> BankWriter::saveFavourite(int queId, bool favourite)
{
    return submit<SavedFavourite, NoParts>("saveFavourite", [queId, favourite](
                                                                BankRequestDetail::Channel<SavedFavourite, NoParts> &channel) {
        // Stored as userFav 1 or 0.
        finishOrFail(channel, writerBank()->answers().saveFavourite(queId, favourite), SavedFavourite{queId, favourite});
    });
}

BankRequest<SavedNote> BankWriter::saveNote(int queId, const QString &note)
{
    return submit<SavedNote, NoParts>("saveNote", [queId, note](BankRequestDetail::Channel<SavedNote, NoParts> &channel) {
        finishOrFail(channel, writerBank()->answers().saveNote(queId, note), SavedNote{queId, note});
    });
}

BankRequest<int, ClearProgress> BankWriter::clearRecords(int sectionId, RecordsToClear what)
{
    return submit<int, ClearProgress>("clearRecords", [sectionId, what](BankRequestDetail::Channel<int, ClearProgress> &channel) {
        // Stored choice: "answers,favourites,notes", 1 = clear.
        ClearSink sink(channel);
        finishOrFail(channel, writerBank()->answers().clearCategoryRecords(what, sectionId, &sink), 0);
    });
}

// --- settings, learning records, exam date ------------------------------------------------------

BankRequest<Written> BankWriter::saveSetting(const QString &key, const QString &value)
{
    return submit<Written, NoParts>("saveSetting", [key, value](BankRequestDetail::Channel<Written, NoParts> &channel) {
        finishOrFail(channel, writerBank()->settings().setSysConfig(key, value), Written{});
    });
}

BankRequest<Written> BankWriter::deleteLearningRecord(const QString &key)
{
    return submit<Written, NoParts>("deleteLearningRecord", [key](BankRequestDetail::Channel<Written, NoParts> &channel) {
        finishOrFail(channel, writerBank()->settings().deleteConfigRecord(key), Written{});
    });
}

BankRequest<Written> BankWriter::saveLearningRecord(const LearningRecord &record)
{
    return submit<Written, NoParts>("saveLearningRecord", [record](BankRequestDetail::Channel<Written, NoParts> &channel) {
        finishOrFail(channel, writerBank()->settings().saveLearningRecord(record), Written{});
    });
}

BankRequest<Written> BankWriter::saveExamDate(const QDate &date)
{
    const QString stored = date.toString(QStringLiteral("yyyy-MM-dd"));
    return submit<Written, NoParts>("saveExamDate", [stored](BankRequestDetail::Channel<Written, NoParts> &channel) {
        finishOrFail(channel, writerBank()->settings().saveExamDate(stored), Written{});
    });
}

// --- simulated exam -----------------------------------------------------------------------------

BankRequest<int> BankWriter::saveChapterChoices(const QVector<ChapterChoice> &choices)
{
    return submit<int, NoParts>("saveChapterChoices", [choices](BankRequestDetail::Channel<int, NoParts> &channel) {
        BankResult<> failure = BankResult<>::success();
        for (const ChapterChoice &choice : choices) {
            const BankResult<> stored = writerBank()->chapters().setCategoryChosen(choice.chapterId, choice.state);
            if (!stored.ok() && failure.ok())
                failure = stored;
        }
        finishOrFail(channel, failure, int(choices.size()));
    });
}

BankRequest<int> BankWriter::saveExamCounts(const QVector<ExamCount> &counts)
{
    return submit<int, NoParts>("saveExamCounts", [counts](BankRequestDetail::Channel<int, NoParts> &channel) {
        BankResult<> failure = BankResult<>::success();
        for (const ExamCount &count : counts) {
            const BankResult<> stored = writerBank()->chapters().setExamCount(count.queTypeId, count.count);
            if (!stored.ok() && failure.ok())
                failure = stored;
        }
        finishOrFail(channel, failure, int(counts.size()));
    });
}

// --- video lessons ------------------------------------------------------------------------------

BankRequest<Written> BankWriter::saveLessonProgress(const LessonProgress &lesson)
{
    return submit<Written, NoParts>("saveLessonProgress", [lesson](BankRequestDetail::Channel<Written, NoParts> &channel) {
        CatalogueStore store = writerBank()->catalogue();
        BankResult<> failure = store.setVideoChosen(lesson.lessonId, lesson.state);
        const BankResult<> saved = store.saveVideoProgress(lesson.lessonId, QString::number(lesson.videoSize),
                                                           QString::number(lesson.playbackProgress), lesson.localPath);
        if (failure.ok())
            failure = saved;
        finishOrFail(channel, failure, Written{});
    });
}

// --- bank home: one-time maintenance ------------------------------------------------------------

BankRequest<MaintenanceResult, int> BankWriter::runMaintenance()
{
    return submit<MaintenanceResult, int>("runMaintenance", [](BankRequestDetail::Channel<MaintenanceResult, int> &channel) {
        channel.finish(writerBank()->maintenance().runMaintenance([&channel](int percent) { channel.post(percent); }));
    });
}

// --- data services ------------------------------------------------------------------------------

namespace {

// The repair merge's steps, in its own words.
class MergeSink : public DroppingDelivery
{
public:
    explicit MergeSink(BankRequestDetail::Channel<int, MergeStep> &channel)
        : m_channel(channel)
    {
    }
    void deliverCopyTable(int total, int index, const QString &text) override
    {
        m_channel.post(MergeStep{total, index, text});
    }

private:
    BankRequestDetail::Channel<int, MergeStep> &m_channel;
};

} // namespace

BankRequest<BankFileOutcome> BankWriter::backupBank(const QString &target)
{
    return submit<BankFileOutcome, NoParts>("backupBank", [target](BankRequestDetail::Channel<BankFileOutcome, NoParts> &channel) {
        channel.finish(writerBank()->files().backupBank(target));
    });
}

BankRequest<BankFileOutcome> BankWriter::restoreBank(const QString &backup)
{
    return submit<BankFileOutcome, NoParts>("restoreBank", [backup](BankRequestDetail::Channel<BankFileOutcome, NoParts> &channel) {
        // The bank replaced is kept aside: what was recorded since the backup stays with it.
        const QString live = QFileInfo(writerBank()->getDataDir() + QStringLiteral("/DarezedAD.db")).absoluteFilePath();
        // A backup of another subject (copied in from another subject's folder) would put the
        // user's records of one subject in place of another's: refused, nothing replaced.
        // What tells it: the settings of both, the folder, the questions the backup's user kept.
        const FileFailure subject = BankRescue::checkSubject(backup, live);
        if (subject.isKnown()) {
            channel.finish(BankFileOutcome::failed(BankFileResult::Failed,
                                                   QStringLiteral("restoreBank: the backup is of another subject than the bank"), subject));
            return;
        }
        channel.finish(writerBank()->files().restoreBank(backup, nullptr, BankFiles::asideName(live, QStringLiteral("replaced"))));
    });
}

BankRequest<RepairCopy> BankWriter::repairCopy(const QString &liveBank, const QString &packageBank, const QString &scratch)
{
    return submit<RepairCopy, NoParts>("repairCopy", [liveBank, packageBank, scratch](
                                                         BankRequestDetail::Channel<RepairCopy, NoParts> &channel) {
        RepairCopy copy;
        // A bank of another subject is not repaired with this package: the user's answers
        // would land on other questions by their ids. Where the bank cannot say its subject,
        // the backup beside it, its folder or its questions tell; where none can, the user is
        // asked before the repaired bank goes in place.
        const QString backup = QFileInfo(liveBank).absolutePath() + QStringLiteral("/BKDarezedAD.db");
        const FileFailure subject = BankRescue::checkSubject(liveBank, packageBank, backup, &copy.subjectUndecided);
        if (subject.isKnown()) {
            copy.copy = BankFileOutcome::failed(BankFileResult::Failed,
                                                QStringLiteral("repairCopy: the bank is of another subject than the package"), subject);
            channel.finish(std::move(copy));
            return;
        }
        copy.copy = writerBank()->files().backupBank(scratch);
        // A bank that does not open with the key but has a bank's size has a damaged first
        // page (its schema): it is rescued as any damaged bank is.
        const bool damaged = copy.copy.result == BankFileResult::Damaged
            || (copy.copy.result == BankFileResult::Failed && BankFiles::mayBeDamagedBank(liveBank)
                && !BankFiles::probeBankFile(liveBank, SqliteClass::bankKey()));
        if (!damaged) {
            channel.finish(std::move(copy));
            return;
        }
        // A damaged bank cannot be merged: what can still be read of the user's records goes
        // into the package's bank instead, and the damaged file is kept aside.
        // Its journal and the user's backup beside it give what it no longer does.
        const BankRescue::Outcome outcome = BankRescue::rescue(liveBank, packageBank, scratch, backup);
        copy.rescue = true;
        copy.keptAt = outcome.keptAt;
        copy.copy = BankFileOutcome::failed(outcome.result, outcome.error, outcome.why);
        copy.copy.copied = outcome.state;
        if (outcome.result == BankFileResult::Done)
            copy.rescued = BankRescue::describe(outcome);
        channel.finish(std::move(copy));
    });
}

BankRequest<int, MergeStep> BankWriter::mergeBanks(const QString &scratch, const QString &package)
{
    return submit<int, MergeStep>("mergeBanks", [scratch, package](BankRequestDetail::Channel<int, MergeStep> &channel) {
        MergeSink sink(channel);
        const BankResult<> merged = writerBank()->merge().mergeDatabases(scratch, package, &sink);
        if (!merged)
            channel.fail(merged.bankError());
        else
            channel.finish(0);
    });
}

BankRequest<BankFileOutcome> BankWriter::restoreRepair(const QString &scratch, const BankState &copied)
{
    return submit<BankFileOutcome, NoParts>("restoreRepair", [scratch, copied](
                                                                  BankRequestDetail::Channel<BankFileOutcome, NoParts> &channel) {
        BankFileOutcome restored = writerBank()->files().restoreBank(scratch, &copied);
        if (!restored) {
            channel.finish(std::move(restored));
            return;
        }
        QFile::remove(scratch);
        QFile::remove(scratch + QStringLiteral("-journal"));
        channel.finish(std::move(restored));
    });
}

BankRequest<SqliteClass::OpenResult> BankWriter::afterRepair(const QString &folder, const QString &scratch)
{
    return submit<SqliteClass::OpenResult, NoParts>("afterRepair", [folder, scratch](
                                                                     BankRequestDetail::Channel<SqliteClass::OpenResult, NoParts> &channel) {
        SqliteClass::OpenResult opened{SqliteClass::OpenState::Opened, QString()};
        if (!folder.isEmpty()) {
            opened = writerBank()->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
            if (!opened)
                qCWarning(lcCore).noquote() << "repair: the bank of" << folder << "not reopened:" << opened.error;
        }
        if (!scratch.isEmpty()) {
            QFile::remove(scratch);
            // A merge cut off leaves its journal: beside a new scratch copy it would be played
            // back into it.
            QFile::remove(scratch + QStringLiteral("-journal"));
        }
        channel.finish(opened);
    });
}

BankRequest<int> BankWriter::importSyncRecords(const QString &table, const QVector<QVector<SyncRow>> &batches,
                                               const std::function<bool(int, int)> &progress)
{
    return submit<int, NoParts>("importSyncRecords", [table, batches, progress](BankRequestDetail::Channel<int, NoParts> &channel) {
        int applied = 0;
        for (const QVector<SyncRow> &rows : batches) {
            const BankResult<int> batchApplied = writerBank()->sync().importSyncRecords(table, rows, progress);
            if (!batchApplied) {
                channel.fail(batchApplied.bankError());
                return;
            }
            applied += *batchApplied;
        }
        channel.finish(applied);
    });
}

BankRequest<bool> BankWriter::saveUserPhone(const QString &phone)
{
    return submit<bool, NoParts>("saveUserPhone", [phone](BankRequestDetail::Channel<bool, NoParts> &channel) {
        const BankResult<QVector<UserRecord>> users = writerBank()->answers().loadUserData();
        if (!users) {
            channel.fail(users.bankError());
            return;
        }
        if (users->isEmpty()) {
            channel.finish(false);
            return;
        }
        finishOrFail(channel, writerBank()->answers().updateUserPhone(phone, users->first().recordKey), true);
    });
}

// --- the data layer's indexes -------------------------------------------------------------------

BankRequest<QStringList> BankWriter::missingIndexes()
{
    return submit<QStringList, NoParts>("missingIndexes", [](BankRequestDetail::Channel<QStringList, NoParts> &channel) {
        BankResult<QStringList> missing = writerBank()->missingIndexes();
        if (missing)
            channel.finish(std::move(*missing));
        else
            channel.fail(missing.bankError());
    }, ReadsWait::No);
}

BankRequest<bool> BankWriter::buildIndex(const QString &name)
{
    return submit<bool, NoParts>("buildIndex", [name](BankRequestDetail::Channel<bool, NoParts> &channel) {
        const BankResult<bool> built = writerBank()->buildIndex(name);
        if (built)
            channel.finish(*built);
        else
            channel.fail(built.bankError());
    }, ReadsWait::No);
}
