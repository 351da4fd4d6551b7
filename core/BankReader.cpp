#include "core/BankReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QPair>
#include <QThread>

#include <memory>
#include <utility>
#include <vector>

#include "core/AnswerStore.h"
#include "core/BankWriter.h"
#include "core/CatalogueStore.h"
#include "core/ChapterStore.h"
#include "core/DataDelivery.h"
#include "core/Logging.h"
#include "core/MaintenanceStore.h"
#include "core/PaperStore.h"
#include "core/QuestionStore.h"
#include "core/QuestionTypes.h"
#include "core/SettingStore.h"
#include "core/SyncStore.h"

namespace {

// Records of a list handed over together: one lock and one wake of the GUI thread for this many.
const int kRecordsPerPost = 250;
// Search hits per part: a few hundred rows appended at once are a millisecond or two.
const int kHitsPerPart = 250;

// Where the loaders of SqliteClass hand their records in a request: each kind goes to its
// function (records nobody asked for are dropped); the loaders stop when the request is dropped.
class Sink : public DataDelivery
{
public:
    explicit Sink(const BankRequestDetail::ChannelBase &channel)
        : m_channel(channel)
    {
    }

    std::function<void(int, QuestionRecords &&)> paper;
    std::function<void(MainQuestion &&)> group;
    std::function<void(QuestionRecords &&, int, int)> page;
    std::function<void(MainQuestion &&)> listRecord;

    bool isCancelled() const override { return m_channel.stopped(); }
    void deliverComputerExamQuestions(int queTypeId, QuestionRecords questions) override
    {
        if (paper)
            paper(queTypeId, std::move(questions));
    }
    void deliverQuickQuestion(MainQuestion record) override
    {
        if (group)
            group(std::move(record));
    }
    void deliverCategoryPage(QuestionRecords questions, int first, int count) override
    {
        if (page)
            page(std::move(questions), first, count);
    }
    void deliverListQuestion(ListKind, int, MainQuestion question) override
    {
        if (listRecord)
            listRecord(std::move(question));
    }
    void deliverClearProgress(int, int) override {}
    void deliverCopyTable(int, int, const QString &) override {}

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
    // A restored bank is told to the pages through the reader.
    connect(bank(), &SqliteClass::bankReplaced, this, &BankReader::bankReplaced);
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
    std::shared_ptr<BankWriter::WriteMark> writeBefore = BankWriter::pendingWrite();
    m_jobs.run([this, call, channel, writeBefore = std::move(writeBefore), work = std::move(work)](JobControl &control) mutable {
        BankWriter::waitForWrite(writeBefore); // a read sees the writes asked before it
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

BankRequest<int, MainQuestion> BankReader::recordList(ListKind kind)
{
    return submit<int, MainQuestion>("recordList", [kind](BankRequestDetail::Channel<int, MainQuestion> &channel) {
        // Tens of thousands of records come in a tight loop: they are queued a few hundred at
        // a time (each still a part of its own).
        std::vector<MainQuestion> chunk;
        int count = 0;
        auto flush = [&] {
            channel.postMany(std::exchange(chunk, {}));
        };
        Sink sink(channel);
        sink.listRecord = [&](MainQuestion &&record) {
            if (chunk.empty())
                chunk.reserve(kRecordsPerPost);
            chunk.push_back(std::move(record));
            ++count;
            if (int(chunk.size()) >= kRecordsPerPost)
                flush();
        };
        const BankResult<int> result = bank()->questions().loadRecordList(kind, sink);
        flush();
        if (!result)
            channel.fail(result.bankError());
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
        const BankResult<int> result = bank()->questions().searchQuestionsInBatches(keyword, &sink, [&](QVector<SearchHit> &batch) {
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
        if (!result)
            channel.fail(result.bankError());
        else
            channel.finish(hits);
    });
}

// --- practice -----------------------------------------------------------------------------------

BankRequest<QuestionPage> BankReader::chapterPage(int sectionId, int first, int count)
{
    return submit<QuestionPage, NoParts>("chapterPage", [sectionId, first, count](BankRequestDetail::Channel<QuestionPage, NoParts> &channel) {
        Sink sink(channel);
        sink.page = [&](QuestionRecords &&questions, int pageFirst, int pageCount) {
            channel.finish(QuestionPage{std::move(questions), pageFirst, pageCount});
        };
        const BankResult<int> result = bank()->questions().loadCategoryPage(sectionId, first, count, sink);
        if (!result)
            channel.fail(result.bankError());
    });
}

BankRequest<int, MainQuestion> BankReader::sectionGroups(int sectionId)
{
    return submit<int, MainQuestion>("sectionGroups", [sectionId](BankRequestDetail::Channel<int, MainQuestion> &channel) {
        Sink sink(channel);
        int count = 0;
        sink.group = [&](MainQuestion &&record) {
            ++count;
            channel.post(std::move(record));
        };
        const BankResult<int> result = bank()->questions().loadQuickQuestions(sectionId, sink);
        if (!result)
            channel.fail(result.bankError());
        else
            channel.finish(count);
    });
}

BankRequest<QVector<ChapterRow>> BankReader::chapterSections(int chapterId)
{
    return submit<QVector<ChapterRow>, NoParts>("chapterSections", [chapterId](BankRequestDetail::Channel<QVector<ChapterRow>, NoParts> &channel) {
        BankResult<QVector<ChapterRow>> sections = bank()->chapters().childrenWithCounts(chapterId);
        if (!sections)
            channel.fail(sections.bankError());
        else
            channel.finish(std::move(*sections));
    });
}

BankRequest<QVector<RecentChapter>> BankReader::recentChapters()
{
    return submit<QVector<RecentChapter>, NoParts>("recentChapters", [](BankRequestDetail::Channel<QVector<RecentChapter>, NoParts> &channel) {
        ChapterStore store = bank()->chapters();
        BankResult<QVector<RecentChapter>> chapters = store.recentChapters();
        if (!chapters) {
            channel.fail(chapters.bankError());
            return;
        }
        for (RecentChapter &recent : *chapters) {
            if (channel.stopped())
                return;
            const BankResult<std::optional<ChapterRow>> counts = store.statistics(recent.chapter.id);
            if (!counts)
                return channel.fail(counts.bankError());
            if (const std::optional<ChapterRow> &row = *counts) {
                recent.chapter.questions = row->questions;
                recent.chapter.right = row->right;
                recent.chapter.answered = row->answered;
                recent.chapter.lastAnswer = row->lastAnswer;
            }
            const BankResult<std::optional<QString>> parentName = store.chapterName(recent.parentId);
            if (!parentName)
                return channel.fail(parentName.bankError());
            recent.parentName = parentName->value_or(QString());
            const BankResult<std::optional<QString>> questionText = store.questionText(recent.lastQuestionId);
            if (!questionText)
                return channel.fail(questionText.bankError());
            recent.lastQuestionText = questionText->value_or(QString());
        }
        channel.finish(std::move(*chapters));
    });
}

// --- exams --------------------------------------------------------------------------------------

BankRequest<int, ChapterTreeLevel> BankReader::chapterTree()
{
    return submit<int, ChapterTreeLevel>("chapterTree", [](BankRequestDetail::Channel<int, ChapterTreeLevel> &channel) {
        ChapterStore store = bank()->chapters();
        int rows = 0;
        using Depth = ChapterTreeLevel::Depth;
        auto handOver = [&](Depth depth, int i, int j, QVector<ChapterRow> list) {
            rows += list.size();
            channel.post(ChapterTreeLevel{depth, i, j, std::move(list)});
        };
        BankResult<QVector<ChapterRow>> top = store.childrenWithChoice(0);
        if (!top)
            return channel.fail(top.bankError());
        const QVector<ChapterRow> tops = *top;
        handOver(Depth::TopChapters, 0, 0, std::move(*top));
        // The sections' counts, all in one pass over the questions (in slices, the lock let go
        // between them) rather than each section's questions read through the index; read
        // before the first sections, so the levels come in the same order as before.
        std::optional<QHash<int, ChapterRow>> counts;
        for (int i = 0; i < tops.size(); ++i) {
            if (channel.stopped())
                return;
            BankResult<QVector<ChapterRow>> children = store.childrenWithChoice(tops.at(i).id);
            if (!children)
                return channel.fail(children.bankError());
            const QVector<ChapterRow> middles = *children;
            handOver(Depth::Chapters, i, 0, std::move(*children));
            for (int j = 0; j < middles.size(); ++j) {
                if (channel.stopped())
                    return;
                if (!counts) {
                    BankResult<QHash<int, ChapterRow>> counted =
                        store.allChapterCounts([&channel] { return channel.stopped(); });
                    if (channel.stopped())
                        return;
                    if (!counted)
                        return channel.fail(counted.bankError());
                    counts = std::move(*counted);
                }
                BankResult<QVector<ChapterRow>> sections = store.childrenWithChoice(middles.at(j).id);
                if (!sections)
                    return channel.fail(sections.bankError());
                for (ChapterRow &section : *sections) {
                    const ChapterRow counted = counts->value(section.id);
                    section.questions = counted.questions;
                    section.right = counted.right;
                    section.answered = counted.answered;
                    section.lastAnswer = counted.lastAnswer;
                    section.children = 0; // as childrenWithCounts: not read
                }
                handOver(Depth::Sections, i, j, std::move(*sections));
            }
        }
        channel.finish(rows);
    });
}

BankRequest<int, DrawnQuestions> BankReader::drawPaper(std::function<BankResult<int>(int, DataDelivery &)> drawItem,
                                                       int items, bool goOnAfterFailure)
{
    return submit<int, DrawnQuestions>("drawPaper", [drawItem = std::move(drawItem), items, goOnAfterFailure](
                                           BankRequestDetail::Channel<int, DrawnQuestions> &channel) {
        Sink sink(channel);
        int drawn = 0;
        sink.paper = [&](int queTypeId, QuestionRecords &&questions) {
            drawn += questions.size();
            channel.post(DrawnQuestions{queTypeId, std::move(questions)});
        };
        std::optional<BankError> failure;
        for (int i = 0; i < items; ++i) {
            if (channel.stopped())
                return;
            const BankResult<int> result = drawItem(i, sink);
            if (result)
                continue;
            if (!failure)
                failure = result.bankError();
            if (!goOnAfterFailure)
                break;
        }
        if (channel.stopped())
            return;
        if (failure)
            channel.fail(*failure);
        else
            channel.finish(drawn);
    });
}

BankRequest<int, DrawnQuestions> BankReader::randomPaper(QuestionTables tables,
                                                         const QVector<PaperSection> &sections)
{
    return drawPaper(
        [tables, sections](int i, DataDelivery &sink) {
            const PaperSection &section = sections.at(i);
            return QuestionTypes::isGroup(section.queTypeId)
                       ? bank()->papers().selectRandomGroups(tables, section.count, section.queTypeId, sink)
                       : bank()->papers().selectRandomQuestions(tables, section.count, section.queTypeId, sink);
        },
        sections.size(), tables == QuestionTables::Main);
}

BankRequest<int, DrawnQuestions> BankReader::simulatedPaper(const QVector<PaperSection> &sections)
{
    return drawPaper(
        [sections](int i, DataDelivery &sink) {
            return bank()->papers().selectRandomChosen(sections.at(i).count, sections.at(i).queTypeId, sink);
        },
        sections.size(), false);
}

BankRequest<int, DrawnQuestions> BankReader::fixedPaper(QuestionTables tables, int paperId,
                                                        const QList<int> &types)
{
    return drawPaper(
        [tables, paperId, types](int i, DataDelivery &sink) {
            return bank()->papers().selectPaperQuestions(tables, paperId, types.at(i), sink);
        },
        types.size(), false);
}

BankRequest<int, DrawnQuestions> BankReader::tagPaper(int tagId, const QList<int> &types)
{
    return drawPaper(
        [tagId, types](int i, DataDelivery &sink) { return bank()->papers().selectTagQuestions(tagId, types.at(i), sink); },
        types.size(), false);
}

// --- home, reports, video -----------------------------------------------------------------------

BankRequest<QStringList> BankReader::settings(const QStringList &keys)
{
    return submit<QStringList, NoParts>("settings", [keys](BankRequestDetail::Channel<QStringList, NoParts> &channel) {
        QStringList values;
        for (const QString &key : keys) {
            const BankResult<std::optional<SysConfigRow>> row = bank()->settings().sysConfig(key);
            if (!row)
                return channel.fail(row.bankError());
            values.append(*row ? (*row)->value : QString());
        }
        channel.finish(std::move(values));
    });
}

BankRequest<QuestionStateCounts> BankReader::questionStateCounts()
{
    using Counts = QuestionStateCounts;
    return submit<Counts, NoParts>("questionStateCounts", [](BankRequestDetail::Channel<Counts, NoParts> &channel) {
        const BankResult<Counts> counts = bank()->maintenance().questionStateCounts();
        if (!counts)
            channel.fail(counts.bankError());
        else
            channel.finish(*counts);
    });
}

BankRequest<MaintenanceDue> BankReader::maintenanceDue()
{
    return submit<MaintenanceDue, NoParts>("maintenanceDue", [](BankRequestDetail::Channel<MaintenanceDue, NoParts> &channel) {
        SqliteClass *db = bank();
        if (!db->isOpen())
            return channel.finish(MaintenanceDue::NoBank);
        const BankResult<bool> maintained = db->maintenance().isMaintained();
        if (!maintained)
            qCWarning(lcCore) << "maintenanceDue:" << maintained.error();
        // A bank whose record cannot be read is taken as not maintained, as before.
        channel.finish(maintained.valueOr(false) ? MaintenanceDue::Done : MaintenanceDue::Due);
    });
}

BankRequest<std::optional<QString>> BankReader::examDate()
{
    using Date = std::optional<QString>;
    return submit<Date, NoParts>("examDate", [](BankRequestDetail::Channel<Date, NoParts> &channel) {
        BankResult<Date> date = bank()->settings().examDate();
        if (!date)
            channel.fail(date.bankError());
        else
            channel.finish(std::move(*date));
    });
}

BankRequest<QVector<ExamOutlineEntry>> BankReader::examOutline()
{
    using Entries = QVector<ExamOutlineEntry>;
    return submit<Entries, NoParts>("examOutline", [](BankRequestDetail::Channel<Entries, NoParts> &channel) {
        ChapterStore store = bank()->chapters();
        Entries entries;
        // Appends the entries whose ids match the pattern below parent; added gets, for each,
        // its id when it has no text of its own (else an empty id) and its index. The failure
        // when the read failed.
        auto readLevel = [&](const QString &pattern, int parent, QVector<QPair<QString, int>> &added) -> BankResult<> {
            const BankResult<QVector<ExamOutlineData>> read = store.examOutlineEntries(pattern);
            if (!read)
                return read.bankError();
            for (const ExamOutlineData &entry : *read) {
                entries.append(ExamOutlineEntry{entry.id, entry.title, parent});
                added.append({entry.content.isEmpty() ? entry.id : QString(), entries.size() - 1});
            }
            return BankResult<>::success();
        };
        const auto below = [](const QString &id) { return QStringLiteral("%1%_").arg(id); };
        QVector<QPair<QString, int>> tops;
        if (const BankResult<> r = readLevel(QStringLiteral("00_"), -1, tops); !r)
            return channel.fail(r.bankError());
        for (const auto &top : qAsConst(tops)) {
            if (channel.stopped())
                return;
            QVector<QPair<QString, int>> children;
            if (const BankResult<> r = readLevel(below(entries.at(top.second).id), top.second, children); !r)
                return channel.fail(r.bankError());
            for (const auto &child : qAsConst(children)) {
                // A second-level entry has entries of its own unless it has a text.
                QVector<QPair<QString, int>> grandchildren;
                if (child.first.isEmpty())
                    continue;
                if (const BankResult<> r = readLevel(below(child.first), child.second, grandchildren); !r)
                    return channel.fail(r.bankError());
            }
        }
        channel.finish(std::move(entries));
    });
}

BankRequest<QString> BankReader::examOutlineText(const QString &id)
{
    return submit<QString, NoParts>("examOutlineText", [id](BankRequestDetail::Channel<QString, NoParts> &channel) {
        const BankResult<std::optional<QString>> text = bank()->chapters().examOutlineContent(id);
        if (!text)
            channel.fail(text.bankError());
        else
            channel.finish(text->value_or(QString()));
    });
}

BankRequest<int> BankReader::examOutlineCount()
{
    return submit<int, NoParts>("examOutlineCount", [](BankRequestDetail::Channel<int, NoParts> &channel) {
        const BankResult<int> count = bank()->chapters().countExamOutline();
        if (!count)
            channel.fail(count.bankError());
        else
            channel.finish(*count);
    });
}

BankRequest<MainQuestion> BankReader::searchedQuestion(int queId, int typeId)
{
    return submit<MainQuestion, NoParts>("searchedQuestion", [queId, typeId](BankRequestDetail::Channel<MainQuestion, NoParts> &channel) {
        SqliteClass *db = bank();
        BankResult<QuestionData> read = db->questions().getAnswerState(queId);
        if (!read)
            return channel.fail(read.bankError());
        MainQuestion group;
        QuestionTypeInfo *type = db->questionType(typeId);
        group.typeInfo = type;
        group.queTypeId = type ? type->queTypeId : typeId;
        group.questions.append(std::move(*read));
        channel.finish(std::move(group));
    });
}

BankRequest<QVector<LearningRecord>> BankReader::learningRecords(ExamKind kind)
{
    using Records = QVector<LearningRecord>;
    return submit<Records, NoParts>("learningRecords", [kind](BankRequestDetail::Channel<Records, NoParts> &channel) {
        BankResult<Records> records = bank()->settings().learningRecordsOfKind(kind);
        if (!records)
            channel.fail(records.bankError());
        else
            channel.finish(std::move(*records));
    });
}

BankRequest<LearningReport> BankReader::learningReport(const QString &key)
{
    return submit<LearningReport, NoParts>("learningReport", [key](BankRequestDetail::Channel<LearningReport, NoParts> &channel) {
        const BankResult<LearningRecordReport> stored = bank()->settings().learningRecordReport(key);
        if (!stored)
            channel.fail(stored.bankError());
        else
            channel.finish(LearningReport{stored->report, stored->counts});
    });
}

BankRequest<QVector<LessonCategory>> BankReader::lessonCategories()
{
    using Categories = QVector<LessonCategory>;
    return submit<Categories, NoParts>("lessonCategories", [](BankRequestDetail::Channel<Categories, NoParts> &channel) {
        BankResult<Categories> categories = bank()->catalogue().lessonCategories();
        if (!categories)
            channel.fail(categories.bankError());
        else
            channel.finish(std::move(*categories));
    });
}

BankRequest<QVector<LessonEntry>> BankReader::lessons(int categoryId)
{
    using Lessons = QVector<LessonEntry>;
    return submit<Lessons, NoParts>("lessons", [categoryId](BankRequestDetail::Channel<Lessons, NoParts> &channel) {
        BankResult<Lessons> lessons = bank()->catalogue().lessons(categoryId);
        if (!lessons)
            channel.fail(lessons.bankError());
        else
            channel.finish(std::move(*lessons));
    });
}

// --- exam, papers, practice ---------------------------------------------------------------------

namespace {

ExamTypeRow typeRow(int queTypeId)
{
    ExamTypeRow row;
    row.queTypeId = queTypeId;
    QuestionTypeInfo *info = bank()->questionType(queTypeId);
    if (info) {
        row.known = true;
        row.name = info->queTypeName;
        row.memo = info->memo;
        row.examCount = info->examCount;
    }
    return row;
}
} // namespace

BankRequest<QString> BankReader::productCode()
{
    return submit<QString, NoParts>("productCode", [](BankRequestDetail::Channel<QString, NoParts> &channel) {
        const BankResult<std::optional<SysConfigRow>> row = bank()->settings().sysConfig(QStringLiteral("sysTypeGoods"));
        if (!row)
            channel.fail(row.bankError());
        else
            channel.finish(*row ? (*row)->value : QString());
    });
}

BankRequest<QVector<ExamTypeRow>> BankReader::questionTypes(const QList<int> &queTypeIds)
{
    return submit<QVector<ExamTypeRow>, NoParts>("questionTypes", [queTypeIds](BankRequestDetail::Channel<QVector<ExamTypeRow>, NoParts> &channel) {
        QVector<ExamTypeRow> rows;
        for (int id : queTypeIds)
            rows.append(typeRow(id));
        channel.finish(std::move(rows));
    });
}

BankRequest<ExamTypeTable> BankReader::examTypeTable()
{
    return submit<ExamTypeTable, NoParts>("examTypeTable", [](BankRequestDetail::Channel<ExamTypeTable, NoParts> &channel) {
        ChapterStore store = bank()->chapters();
        const BankResult<QList<int>> types = store.questionTypeIds();
        if (!types)
            return channel.fail(types.bankError());
        ExamTypeTable table;
        for (int type : *types) {
            if (channel.stopped())
                return;
            ExamTypeRow row = typeRow(type);
            if (!row.known) {
                // Without the type's record the row cannot be titled; the rows end here.
                table.complete = false;
                table.error = QStringLiteral("no question type %1").arg(type);
                break;
            }
            const BankResult<std::optional<QString>> memo = store.questionTypeMemo(type);
            if (!memo) {
                if (table.memosRead)
                    table.error = QStringLiteral("[Error:]") + memo.error(); // as the bank's other failures read
                table.memosRead = false;
            }
            row.memo = memo.ok() ? memo->value_or(QString()) : QString();
            table.rows.append(std::move(row));
        }
        channel.finish(std::move(table));
    });
}

BankRequest<QList<int>> BankReader::typesWithGroups(const QList<int> &queTypeIds)
{
    return submit<QList<int>, NoParts>("typesWithGroups", [queTypeIds](BankRequestDetail::Channel<QList<int>, NoParts> &channel) {
        QList<int> present;
        for (int id : queTypeIds) {
            const BankResult<bool> has = bank()->chapters().hasQuestionType(id);
            if (!has)
                return channel.fail(has.bankError());
            if (*has)
                present << id;
        }
        channel.finish(std::move(present));
    });
}

BankRequest<QVector<ExamSectionData>> BankReader::fixedPaperSections(ExamPaperOf of, int id)
{
    return submit<QVector<ExamSectionData>, NoParts>("fixedPaperSections", [of, id](BankRequestDetail::Channel<QVector<ExamSectionData>, NoParts> &channel) {
        BankResult<QVector<ExamSectionData>> sections = BankError{QStringLiteral("fixedPaperSections:%1").arg(int(of))};
        switch (of) {
        case ExamPaperOf::PredictedPaper:
            sections = bank()->catalogue().paperQuestionTypes(id);
            break;
        case ExamPaperOf::SecretPaper:
            sections = bank()->catalogue().secretPaperQuestionTypes(id);
            break;
        case ExamPaperOf::Tag:
            sections = bank()->catalogue().tagQuestionTypes(id);
            break;
        }
        if (!sections)
            channel.fail(sections.bankError());
        else
            channel.finish(std::move(*sections));
    });
}

BankRequest<QMap<int, int>> BankReader::chapterTypeCounts(const QList<int> &chapterIds)
{
    return submit<QMap<int, int>, NoParts>("chapterTypeCounts", [chapterIds](BankRequestDetail::Channel<QMap<int, int>, NoParts> &channel) {
        BankResult<QMap<int, int>> counts = bank()->catalogue().countQuestionsPerTypeOfChapters(chapterIds);
        if (!counts)
            channel.fail(counts.bankError());
        else
            channel.finish(std::move(*counts));
    });
}

BankRequest<QVector<PaperEntry>> BankReader::paperList(int category, PaperBank paperBank)
{
    return submit<QVector<PaperEntry>, NoParts>("paperList", [category, paperBank](BankRequestDetail::Channel<QVector<PaperEntry>, NoParts> &channel) {
        BankResult<QVector<PaperEntry>> papers = bank()->catalogue().papers(0, category, paperBank);
        if (!papers)
            channel.fail(papers.bankError());
        else
            channel.finish(std::move(*papers));
    });
}

BankRequest<QVector<KnowledgeTreeRow>> BankReader::knowledgeTree()
{
    return submit<QVector<KnowledgeTreeRow>, NoParts>("knowledgeTree", [](BankRequestDetail::Channel<QVector<KnowledgeTreeRow>, NoParts> &channel) {
        CatalogueStore store = bank()->catalogue();
        const BankResult<QVector<KnowledgeNode>> read = store.knowledgeTree();
        if (!read)
            return channel.fail(read.bankError());
        const QVector<KnowledgeNode> &nodes = *read;
        QHash<int, QList<const KnowledgeNode *>> children;
        for (const KnowledgeNode &node : nodes)
            children[node.parentId].append(&node);
        QHash<int, QPair<QStringList, QList<int>>> tags;
        const BankResult<QVector<KnowledgeTag>> tagRows = store.allKnowledgeTags();
        if (tagRows) { // a point whose tags cannot be read has none (the failure is logged)
            for (const KnowledgeTag &row : *tagRows) {
                auto &entry = tags[row.treeId];
                entry.first.append(row.tagName);
                entry.second.append(row.tagId);
            }
        }
        // Rows below the fourth level are not read further.
        QVector<KnowledgeTreeRow> rows;
        rows.reserve(nodes.size());
        for (const KnowledgeNode *root : children.value(0)) {
            rows.append({0, root->name, root->treeId, {}, {}, {}});
            for (const KnowledgeNode *second : children.value(root->treeId)) {
                rows.append({1, second->name, second->treeId, {}, {}, {}});
                for (const KnowledgeNode *third : children.value(second->treeId)) {
                    rows.append({2, third->name, third->treeId, {}, {}, {}});
                    for (const KnowledgeNode *point : children.value(third->treeId)) {
                        const auto pointTags = tags.value(point->treeId);
                        rows.append({3, point->name, point->treeId, point->content, pointTags.first, pointTags.second});
                    }
                }
            }
        }
        channel.finish(std::move(rows));
    });
}

BankRequest<int> BankReader::lastSiblingSection(int sectionId)
{
    return submit<int, NoParts>("lastSiblingSection", [sectionId](BankRequestDetail::Channel<int, NoParts> &channel) {
        const BankResult<int> last = bank()->chapters().lastSiblingId(sectionId);
        if (!last)
            channel.fail(last.bankError());
        else
            channel.finish(*last);
    });
}

BankRequest<SectionScore> BankReader::sectionScore(int sectionId, bool withJudged)
{
    return submit<SectionScore, NoParts>("sectionScore", [sectionId, withJudged](BankRequestDetail::Channel<SectionScore, NoParts> &channel) {
        ChapterStore store = bank()->chapters();
        SectionScore score{};
        const BankResult<int> done = store.countCategoryDoneQuestions(sectionId);
        if (!done)
            return channel.fail(done.bankError());
        score.done = *done;
        if (withJudged) {
            const BankResult<int> right = store.countCategoryRightQuestions(sectionId);
            if (!right)
                return channel.fail(right.bankError());
            score.right = *right;
            const BankResult<int> wrong = store.countCategoryWrongQuestions(sectionId);
            if (!wrong)
                return channel.fail(wrong.bankError());
            score.wrong = *wrong;
        }
        channel.finish(std::move(score));
    });
}

BankRequest<std::optional<ChapterRow>> BankReader::chapterStatistics(int chapterId)
{
    return submit<std::optional<ChapterRow>, NoParts>("chapterStatistics", [chapterId](BankRequestDetail::Channel<std::optional<ChapterRow>, NoParts> &channel) {
        BankResult<std::optional<ChapterRow>> row = bank()->chapters().statistics(chapterId);
        if (!row)
            channel.fail(row.bankError());
        else
            channel.finish(std::move(*row));
    });
}

BankRequest<ChapterRow> BankReader::nextSection(const ChapterRow &section)
{
    return submit<ChapterRow, NoParts>("nextSection", [section](BankRequestDetail::Channel<ChapterRow, NoParts> &channel) {
        const BankResult<ChapterRow> next = bank()->chapters().nextSection(section.id);
        if (!next)
            return channel.fail(next.bankError());
        // The fields the read does not fill stay as the section's (and its name when the next
        // one has no row).
        ChapterRow row = section;
        row.id = next->id;
        if (!next->name.isNull())
            row.name = next->name;
        row.questions = next->questions;
        row.right = next->right;
        row.answered = next->answered;
        row.lastAnswer = next->lastAnswer;
        channel.finish(std::move(row));
    });
}

BankRequest<NavChapters> BankReader::navChapters()
{
    return submit<NavChapters, NoParts>("navChapters", [](BankRequestDetail::Channel<NavChapters, NoParts> &channel) {
        ChapterStore store = bank()->chapters();
        NavChapters nav;
        // What cannot be read is left out; the first failure is handed over with the rest
        // (in the words of the bank's other failures, "[Error:]...").
        const BankResult<QVector<ChapterRow>> tops = store.childrenWithChoice(0);
        if (!tops)
            nav.error = QStringLiteral("[Error:]") + tops.error();
        for (const ChapterRow &top : tops.valueOr({})) {
            if (channel.stopped())
                return;
            NavChapter chapter{top, {}};
            BankResult<QVector<ChapterRow>> chapters = store.childrenWithChoice(top.id);
            if (chapters)
                chapter.chapters = std::move(*chapters);
            else if (nav.error.isEmpty())
                nav.error = QStringLiteral("[Error:]") + chapters.error();
            nav.tops.append(std::move(chapter));
        }
        channel.finish(std::move(nav));
    });
}

BankRequest<QVector<ChapterEntry>> BankReader::sectionList(int chapterId)
{
    return submit<QVector<ChapterEntry>, NoParts>("sectionList", [chapterId](BankRequestDetail::Channel<QVector<ChapterEntry>, NoParts> &channel) {
        BankResult<QVector<ChapterEntry>> sections = bank()->chapters().children(chapterId);
        if (!sections)
            channel.fail(sections.bankError());
        else
            channel.finish(std::move(*sections));
    });
}

BankRequest<std::optional<QString>> BankReader::note(int queId)
{
    return submit<std::optional<QString>, NoParts>("note", [queId](BankRequestDetail::Channel<std::optional<QString>, NoParts> &channel) {
        BankResult<std::optional<QString>> note = bank()->answers().note(queId); // none: no such question
        if (!note)
            channel.fail(note.bankError());
        else
            channel.finish(std::move(*note));
    });
}

BankRequest<QVector<OptionData>> BankReader::options(int queId)
{
    return submit<QVector<OptionData>, NoParts>("options", [queId](BankRequestDetail::Channel<QVector<OptionData>, NoParts> &channel) {
        QuestionData question;
        question.queId = queId;
        const BankResult<> result = bank()->questions().reloadOptions(question);
        if (!result)
            channel.fail(result.bankError());
        else
            channel.finish(std::move(question.options));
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
        BankResult<QVector<UserRecord>> users = bank()->answers().loadUserData();
        if (!users)
            channel.fail(users.bankError());
        else
            channel.finish(std::move(*users));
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
        for (const auto &key : {std::make_pair(QStringLiteral("sysTypeGoods"), &rows.goods),
                                std::make_pair(QStringLiteral("sysTypeISN"), &rows.isn)}) {
            const BankResult<std::optional<SysConfigRow>> row = db->settings().sysConfig(key.first);
            if (!row)
                return channel.fail(row.bankError());
            if (*row) {
                *key.second = (*row)->value;
                rows.title = (*row)->memo;
            }
        }
        channel.finish(std::move(rows));
    });
}

BankRequest<QVector<SyncTableData>> BankReader::journalSince(const QVector<SyncTableData> &tables)
{
    return submit<QVector<SyncTableData>, NoParts>("journalSince", [tables](BankRequestDetail::Channel<QVector<SyncTableData>, NoParts> &channel) {
        QVector<SyncTableData> read = tables;
        const BankResult<> journal = bank()->sync().getJournalSince(read);
        if (!journal)
            channel.fail(journal.bankError());
        else
            channel.finish(std::move(read));
    });
}
