#include "core/BankReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <vector>

#include "core/BankWriter.h"
#include "core/DataDelivery.h"
#include "core/QuestionTypes.h"

namespace {

// Records of a list handed over together: one lock and one wake of the GUI thread for this many.
const int kRecordsPerPost = 250;
// Search hits per part: a few hundred rows appended at once are a millisecond or two.
const int kHitsPerPart = 250;

// Where the loaders of SqliteClass hand their records in a request: each kind goes to its
// function (records nobody asked for are freed); the loaders stop when the request is dropped.
class Sink : public DataDelivery
{
public:
    explicit Sink(const BankRequestDetail::ChannelBase &channel)
        : m_channel(channel)
    {
    }

    std::function<void(int, QList<MainQuestion *>)> paper;
    std::function<void(MainQuestion *)> group;
    std::function<void(QList<MainQuestion *>, int, int)> page;
    std::function<void(MainQuestion *)> listRecord;
    std::function<void(int, int, const QString &)> mergeStep;

    bool isCancelled() const override { return m_channel.stopped(); }
    void deliverTalkQuestions(int queTypeId, const QList<MainQuestion *> &questions) override
    {
        if (paper)
            paper(queTypeId, questions);
        else
            qDeleteAll(questions);
    }
    void deliverQuickQuestion(MainQuestion *record) override
    {
        if (group)
            group(record);
        else
            delete record;
    }
    void deliverCategoryPage(const QList<MainQuestion *> &questions, int first, int count) override
    {
        if (page)
            page(questions, first, count);
        else
            qDeleteAll(questions);
    }
    void deliverListQuestion(ListKind, int, MainQuestion *question) override
    {
        if (listRecord)
            listRecord(question);
        else
            delete question;
    }
    void deliverClearProgress(int, int) override {}
    void deliverCopyTable(int total, int index, const QString &text) override
    {
        if (mergeStep)
            mergeStep(total, index, text);
    }

private:
    const BankRequestDetail::ChannelBase &m_channel;
};

SqliteClass *bank()
{
    return SqliteClass::getSqliteClass();
}

} // namespace

std::atomic<void (*)(const char *)> BankReader::beforeWorkForTests{nullptr};

BankReader &BankReader::instance()
{
    static BankReader *reader = nullptr;
    if (!reader) {
        Q_ASSERT(QCoreApplication::instance());
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        bank(); // registers the record types
        reader = new BankReader(QCoreApplication::instance());
        QObject::connect(reader, &QObject::destroyed, [] { reader = nullptr; });
    }
    return *reader;
}

BankReader::BankReader(QObject *parent)
    : QObject(parent)
    , m_jobs(nullptr, BackgroundJob::Parallel)
{
    // A thread ends as soon as it has no request left, so no thread that wrote to the bank is
    // still ending its encryption state when the program exits. Starting a thread costs far
    // less than a request.
    m_jobs.setThreadExpiry(0);
}

BankReader::~BankReader()
{
    // Every request stops at its next row; its thread is waited for, so no work outlives the
    // reader it delivers through.
    m_jobs.stop();
    m_jobs.wait();
}

bool BankReader::waitForIdle(int msecs)
{
    return m_jobs.wait(msecs);
}

template <class Result, class Part, class Work>
BankRequest<Result, Part> BankReader::submit(const char *call, Work work)
{
    using Channel = BankRequestDetail::Channel<Result, Part>;
    auto channel = std::make_shared<Channel>(this);
    ++m_active;
    const quint64 writesBefore = BankWriter::ticket();
    m_jobs.run([this, call, channel, writesBefore, work = std::move(work)](JobControl &control) mutable {
        BankWriter::waitForWritesBefore(writesBefore); // a read sees the writes asked before it
        channel->attach(&control);
        if (auto seam = beforeWorkForTests.load())
            seam(call);
        if (!channel->stopped())
            work(*channel);
        channel->attach(nullptr);
        channel->markWorkEnded();
        --m_active;
    });
    return BankRequest<Result, Part>(channel);
}

// --- record lists, search ---------------------------------------------------------------------

BankRequest<int, QuestionRecord> BankReader::recordList(ListKind kind)
{
    return submit<int, QuestionRecord>("recordList", [kind](BankRequestDetail::Channel<int, QuestionRecord> &channel) {
        // Tens of thousands of records come in a tight loop: they are queued a few hundred at
        // a time (each still a part of its own).
        std::vector<QuestionRecord> chunk;
        int count = 0;
        auto flush = [&] {
            channel.postMany(std::exchange(chunk, {}));
        };
        Sink sink(channel);
        sink.listRecord = [&](MainQuestion *record) {
            chunk.emplace_back(record);
            ++count;
            if (int(chunk.size()) >= kRecordsPerPost)
                flush();
        };
        int result = -1;
        switch (kind) {
        case ListKind::Wrong:
            result = bank()->loadWrongQuestions(sink);
            break;
        case ListKind::Done:
            result = bank()->loadDoneQuestions(sink);
            break;
        case ListKind::Favourite:
            result = bank()->loadFavouriteQuestions(sink);
            break;
        case ListKind::Noted:
            result = bank()->loadNotedQuestions(sink);
            break;
        }
        flush();
        if (result < 0)
            channel.failWithBankError();
        else
            channel.finish(count);
    });
}

BankRequest<int, QVector<SearchHit>> BankReader::search(const QString &keyword)
{
    return submit<int, QVector<SearchHit>>("search", [keyword](BankRequestDetail::Channel<int, QVector<SearchHit>> &channel) {
        // Hits go out batch by batch as they are read, so the first ones show while the rest of
        // the bank is still searched; a part holds a few hundred of them, so one turn of the GUI
        // event loop stays short. The page makes a row's preview and marking when it is shown.
        Sink sink(channel);
        int hits = 0;
        const int result = bank()->searchQuestionsInBatches(keyword, &sink, [&](QVector<SearchHit> &batch) {
            std::vector<QVector<SearchHit>> parts;
            QVector<SearchHit> part;
            for (SearchHit &hit : batch) {
                if (part.isEmpty())
                    part.reserve(kHitsPerPart);
                part.append(std::move(hit));
                if (part.size() == kHitsPerPart)
                    parts.push_back(std::exchange(part, {}));
            }
            if (!part.isEmpty())
                parts.push_back(std::move(part));
            hits += batch.size();
            batch.clear();
            channel.postMany(std::move(parts));
        });
        if (result < 0)
            channel.failWithBankError();
        else
            channel.finish(hits);
    });
}

// --- practice -----------------------------------------------------------------------------------

BankRequest<QuestionPage> BankReader::chapterPage(int sectionId, int first, int count)
{
    return submit<QuestionPage, NoParts>("chapterPage", [sectionId, first, count](BankRequestDetail::Channel<QuestionPage, NoParts> &channel) {
        Sink sink(channel);
        sink.page = [&](QList<MainQuestion *> questions, int pageFirst, int pageCount) {
            channel.finish(QuestionPage{QuestionRecords(std::move(questions)), pageFirst, pageCount});
        };
        if (bank()->loadCategoryPage(sectionId, first, count, sink) < 0)
            channel.failWithBankError();
    });
}

BankRequest<int, QuestionRecord> BankReader::sectionGroups(int sectionId)
{
    return submit<int, QuestionRecord>("sectionGroups", [sectionId](BankRequestDetail::Channel<int, QuestionRecord> &channel) {
        Sink sink(channel);
        int count = 0;
        sink.group = [&](MainQuestion *record) {
            ++count;
            channel.post(QuestionRecord(record));
        };
        if (bank()->loadQuickQuestions(sectionId, sink) < 0)
            channel.failWithBankError();
        else
            channel.finish(count);
    });
}

BankRequest<QVector<ChapterRow>> BankReader::chapterSections(int chapterId)
{
    return submit<QVector<ChapterRow>, NoParts>("chapterSections", [chapterId](BankRequestDetail::Channel<QVector<ChapterRow>, NoParts> &channel) {
        QVector<ChapterRow> sections;
        if (bank()->getChildCategoriesWithCounts(sections, chapterId) < 0)
            channel.failWithBankError();
        else
            channel.finish(std::move(sections));
    });
}

BankRequest<QVector<RecentChapter>> BankReader::recentChapters()
{
    return submit<QVector<RecentChapter>, NoParts>("recentChapters", [](BankRequestDetail::Channel<QVector<RecentChapter>, NoParts> &channel) {
        SqliteClass *db = bank();
        QVector<RecentChapter> chapters;
        if (db->getRecentCategories(chapters) < 0) {
            channel.failWithBankError();
            return;
        }
        for (RecentChapter &recent : chapters) {
            if (channel.stopped())
                return;
            std::optional<ChapterRow> counts;
            bool ok = db->getCategoryStatistics(counts, recent.chapter.id) >= 0;
            if (ok && counts) {
                recent.chapter.questions = counts->questions;
                recent.chapter.right = counts->right;
                recent.chapter.answered = counts->answered;
                recent.chapter.lastAnswer = counts->lastAnswer;
            }
            ok = ok && db->getCategoryName(recent.parentName, recent.parentId) >= 0;
            ok = ok && db->getQuestionText(recent.lastQuestionText, recent.lastQuestionId) >= 0;
            if (!ok) {
                channel.failWithBankError();
                return;
            }
        }
        channel.finish(std::move(chapters));
    });
}

// --- exams --------------------------------------------------------------------------------------

BankRequest<int, ChapterTreeLevel> BankReader::chapterTree()
{
    return submit<int, ChapterTreeLevel>("chapterTree", [](BankRequestDetail::Channel<int, ChapterTreeLevel> &channel) {
        SqliteClass *db = bank();
        int rows = 0;
        auto handOver = [&](int level, int i, int j, QVector<ChapterRow> list) {
            rows += list.size();
            channel.post(ChapterTreeLevel{level, i, j, std::move(list)});
        };
        QVector<ChapterRow> top;
        if (db->getChildCategoriesWithChoice(top, 0) < 0)
            return channel.failWithBankError();
        const QVector<ChapterRow> tops = top;
        handOver(1, 0, 0, std::move(top));
        for (int i = 0; i < tops.size(); ++i) {
            QVector<ChapterRow> children;
            if (channel.stopped())
                return;
            if (db->getChildCategoriesWithChoice(children, tops.at(i).id) < 0)
                return channel.failWithBankError();
            const QVector<ChapterRow> middles = children;
            handOver(2, i, 0, std::move(children));
            for (int j = 0; j < middles.size(); ++j) {
                QVector<ChapterRow> sections;
                if (channel.stopped())
                    return;
                if (db->getChildCategoriesWithCounts(sections, middles.at(j).id) < 0)
                    return channel.failWithBankError();
                handOver(3, i, j, std::move(sections));
            }
        }
        channel.finish(rows);
    });
}

BankRequest<int, DrawnQuestions> BankReader::drawPaper(std::function<int(int, DataDelivery &)> drawItem,
                                                       int items, bool goOnAfterFailure)
{
    return submit<int, DrawnQuestions>("drawPaper", [drawItem = std::move(drawItem), items, goOnAfterFailure](
                                           BankRequestDetail::Channel<int, DrawnQuestions> &channel) {
        Sink sink(channel);
        int drawn = 0;
        sink.paper = [&](int queTypeId, QList<MainQuestion *> questions) {
            drawn += questions.size();
            channel.post(DrawnQuestions{queTypeId, QuestionRecords(std::move(questions))});
        };
        QString failure;
        for (int i = 0; i < items; ++i) {
            if (channel.stopped())
                return;
            if (drawItem(i, sink) >= 0)
                continue;
            if (failure.isEmpty())
                failure = bank()->lastErrorText(); // this thread's, right where it failed
            if (!goOnAfterFailure)
                break;
        }
        if (channel.stopped())
            return;
        if (!failure.isEmpty())
            channel.fail(failure);
        else
            channel.finish(drawn);
    });
}

BankRequest<int, DrawnQuestions> BankReader::randomPaper(SqliteClass::QuestionTables tables,
                                                         const QVector<PaperSection> &sections)
{
    return drawPaper(
        [tables, sections](int i, DataDelivery &sink) {
            const PaperSection &section = sections.at(i);
            return QuestionTypes::isGroup(section.queTypeId)
                       ? bank()->selectRandomGroups(tables, section.count, section.queTypeId, sink)
                       : bank()->selectRandomQuestions(tables, section.count, section.queTypeId, sink);
        },
        sections.size(), tables == SqliteClass::QuestionTables::Main);
}

BankRequest<int, DrawnQuestions> BankReader::simulatedPaper(const QVector<PaperSection> &sections)
{
    return drawPaper(
        [sections](int i, DataDelivery &sink) {
            return bank()->selectRandomChosen(sections.at(i).count, sections.at(i).queTypeId, sink);
        },
        sections.size(), false);
}

BankRequest<int, DrawnQuestions> BankReader::fixedPaper(SqliteClass::QuestionTables tables, int paperId,
                                                        const QList<int> &types)
{
    return drawPaper(
        [tables, paperId, types](int i, DataDelivery &sink) {
            return bank()->selectPaperQuestions(tables, paperId, types.at(i), sink);
        },
        types.size(), false);
}

BankRequest<int, DrawnQuestions> BankReader::tagPaper(int tagId, const QList<int> &types)
{
    return drawPaper(
        [tagId, types](int i, DataDelivery &sink) { return bank()->selectTagQuestions(tagId, types.at(i), sink); },
        types.size(), false);
}

// --- repair -------------------------------------------------------------------------------------

BankRequest<int, MergeStep> BankReader::mergeBanks(const QString &target, const QString &package)
{
    return submit<int, MergeStep>("mergeBanks", [target, package](BankRequestDetail::Channel<int, MergeStep> &channel) {
        Sink sink(channel);
        sink.mergeStep = [&](int total, int index, const QString &text) { channel.post(MergeStep{total, index, text}); };
        if (bank()->mergeDatabases(target, package, &sink) < 0)
            channel.failWithBankError();
        else
            channel.finish(0);
    });
}

// --- data services ------------------------------------------------------------------------------

QString BankReader::dataDir()
{
    return bank()->getDataDir();
}

BankRequest<QVector<UserRecord>> BankReader::userRecords()
{
    return submit<QVector<UserRecord>, NoParts>("userRecords", [](BankRequestDetail::Channel<QVector<UserRecord>, NoParts> &channel) {
        QVector<UserRecord> users;
        if (bank()->loadUserData(users) < 0)
            channel.failWithBankError();
        else
            channel.finish(std::move(users));
    });
}

BankRequest<SubjectRows> BankReader::subjectRows()
{
    return submit<SubjectRows, NoParts>("subjectRows", [](BankRequestDetail::Channel<SubjectRows, NoParts> &channel) {
        SqliteClass *db = bank();
        // Both rows deliver their memo into the title: that of "sysTypeISN" wins when it exists.
        SubjectRows rows;
        if (!db->isOpen()) {
            rows.bankOpen = false;
            channel.finish(std::move(rows));
            return;
        }
        if (db->getSysConfig(QStringLiteral("sysTypeGoods"), rows.goods, rows.title) < 0
            || db->getSysConfig(QStringLiteral("sysTypeISN"), rows.isn, rows.title) < 0)
            channel.failWithBankError();
        else
            channel.finish(std::move(rows));
    });
}

BankRequest<QVector<SyncTableData>> BankReader::journalSince(const QVector<SyncTableData> &tables)
{
    return submit<QVector<SyncTableData>, NoParts>("journalSince", [tables](BankRequestDetail::Channel<QVector<SyncTableData>, NoParts> &channel) {
        QVector<SyncTableData> read = tables;
        QList<SyncTableState *> states;
        for (SyncTableData &table : read)
            states.append(&table);
        if (bank()->getJournalSince(states) < 0)
            channel.failWithBankError();
        else
            channel.finish(std::move(read));
    });
}
