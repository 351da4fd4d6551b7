#include "core/BankReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QPair>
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

    bool isCancelled() const override { return m_channel.stopped(); }
    void deliverComputerExamQuestions(int queTypeId, const QList<MainQuestion *> &questions) override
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

// --- home, reports, video -----------------------------------------------------------------------

BankRequest<QStringList> BankReader::settings(const QStringList &keys)
{
    return submit<QStringList, NoParts>("settings", [keys](BankRequestDetail::Channel<QStringList, NoParts> &channel) {
        QStringList values;
        for (const QString &key : keys) {
            QString value;
            QString memo;
            if (bank()->getSysConfig(key, value, memo) < 0)
                return channel.failWithBankError();
            values.append(value);
        }
        channel.finish(std::move(values));
    });
}

BankRequest<SqliteClass::QuestionStateCounts> BankReader::questionStateCounts()
{
    using Counts = SqliteClass::QuestionStateCounts;
    return submit<Counts, NoParts>("questionStateCounts", [](BankRequestDetail::Channel<Counts, NoParts> &channel) {
        Counts counts;
        if (bank()->countQuestionStates(counts) < 0)
            channel.failWithBankError();
        else
            channel.finish(counts);
    });
}

BankRequest<MaintenanceDue> BankReader::maintenanceDue()
{
    return submit<MaintenanceDue, NoParts>("maintenanceDue", [](BankRequestDetail::Channel<MaintenanceDue, NoParts> &channel) {
        SqliteClass *db = bank();
        if (!db->isOpen())
            return channel.finish(MaintenanceDue::NoBank);
        channel.finish(db->isMaintained() ? MaintenanceDue::Done : MaintenanceDue::Due);
    });
}

BankRequest<std::optional<QString>> BankReader::examDate()
{
    using Date = std::optional<QString>;
    return submit<Date, NoParts>("examDate", [](BankRequestDetail::Channel<Date, NoParts> &channel) {
        Date date;
        if (bank()->getExamDate(date) != 0)
            channel.failWithBankError();
        else
            channel.finish(std::move(date));
    });
}

BankRequest<QVector<ExamOutlineEntry>> BankReader::examOutline()
{
    using Entries = QVector<ExamOutlineEntry>;
    return submit<Entries, NoParts>("examOutline", [](BankRequestDetail::Channel<Entries, NoParts> &channel) {
        SqliteClass *db = bank();
        Entries entries;
        // Appends the entries whose ids match the pattern below parent; added gets, for each,
        // its id when it has no text of its own (else an empty id) and its index. False when the
        // read failed.
        auto readLevel = [&](const QString &pattern, int parent, QVector<QPair<QString, int>> &added) {
            QList<ExamOutlineData *> read;
            const bool ok = db->getExamOutlineEntries(read, pattern) != -1;
            for (const ExamOutlineData *entry : qAsConst(read)) {
                entries.append(ExamOutlineEntry{entry->id, entry->title, parent});
                added.append({entry->content.isEmpty() ? entry->id : QString(), entries.size() - 1});
            }
            qDeleteAll(read);
            return ok;
        };
        const auto below = [](const QString &id) { return QStringLiteral("%1%_").arg(id); };
        QVector<QPair<QString, int>> tops;
        if (!readLevel(QStringLiteral("00_"), -1, tops))
            return channel.failWithBankError();
        for (const auto &top : qAsConst(tops)) {
            if (channel.stopped())
                return;
            QVector<QPair<QString, int>> children;
            if (!readLevel(below(entries.at(top.second).id), top.second, children))
                return channel.failWithBankError();
            for (const auto &child : qAsConst(children)) {
                // A second-level entry has entries of its own unless it has a text.
                QVector<QPair<QString, int>> grandchildren;
                if (!child.first.isEmpty() && !readLevel(below(child.first), child.second, grandchildren))
                    return channel.failWithBankError();
            }
        }
        channel.finish(std::move(entries));
    });
}

BankRequest<QString> BankReader::examOutlineText(const QString &id)
{
    return submit<QString, NoParts>("examOutlineText", [id](BankRequestDetail::Channel<QString, NoParts> &channel) {
        QString text;
        if (bank()->getExamOutlineContent(text, id) == -1)
            channel.failWithBankError();
        else
            channel.finish(std::move(text));
    });
}

BankRequest<int> BankReader::examOutlineCount()
{
    return submit<int, NoParts>("examOutlineCount", [](BankRequestDetail::Channel<int, NoParts> &channel) {
        const int count = bank()->countExamOutline();
        if (count < 0)
            channel.failWithBankError();
        else
            channel.finish(count);
    });
}

BankRequest<QuestionRecord> BankReader::searchedQuestion(int queId, int typeId)
{
    return submit<QuestionRecord, NoParts>("searchedQuestion", [queId, typeId](BankRequestDetail::Channel<QuestionRecord, NoParts> &channel) {
        SqliteClass *db = bank();
        QuestionData *read = nullptr;
        const bool ok = db->getAnswerState(read, queId) >= 0;
        std::unique_ptr<QuestionData> question(read);
        if (!ok)
            return channel.failWithBankError();
        QuestionRecord group(new MainQuestion);
        QuestionTypeInfo *type = db->questionType(typeId);
        group->typeInfo = type;
        group->queTypeId = type ? type->queTypeId : typeId;
        group->questions.append(question.release());
        channel.finish(std::move(group));
    });
}

BankRequest<QVector<LearningRecord>> BankReader::learningRecords(ExamKind kind)
{
    using Records = QVector<LearningRecord>;
    return submit<Records, NoParts>("learningRecords", [kind](BankRequestDetail::Channel<Records, NoParts> &channel) {
        Records records;
        if (bank()->getConfigRecordsOfKind(records, kind) != 0)
            channel.failWithBankError();
        else
            channel.finish(std::move(records));
    });
}

BankRequest<LearningReport> BankReader::learningReport(const QString &key)
{
    return submit<LearningReport, NoParts>("learningReport", [key](BankRequestDetail::Channel<LearningReport, NoParts> &channel) {
        LearningReport report;
        if (bank()->getConfigRecordV3V4(key, report.report, report.counts) != 0)
            channel.failWithBankError();
        else
            channel.finish(std::move(report));
    });
}

BankRequest<QVector<LessonCategory>> BankReader::lessonCategories()
{
    using Categories = QVector<LessonCategory>;
    return submit<Categories, NoParts>("lessonCategories", [](BankRequestDetail::Channel<Categories, NoParts> &channel) {
        Categories categories;
        if (bank()->getVideoCategories(categories) == -1)
            channel.failWithBankError();
        else
            channel.finish(std::move(categories));
    });
}

BankRequest<QVector<LessonEntry>> BankReader::lessons(int categoryId)
{
    using Lessons = QVector<LessonEntry>;
    return submit<Lessons, NoParts>("lessons", [categoryId](BankRequestDetail::Channel<Lessons, NoParts> &channel) {
        Lessons lessons;
        if (bank()->getVideoLessons(categoryId, lessons) == -1)
            channel.failWithBankError();
        else
            channel.finish(std::move(lessons));
    });
}

// --- exam, papers, practice ---------------------------------------------------------------------

namespace {
// A request of one value: value(result) fills it, false (with this thread's last bank error)
// when the read failed.
template <class Result, class Read>
void readOne(BankRequestDetail::Channel<Result, NoParts> &channel, Read read)
{
    Result result{};
    if (!read(result))
        channel.failWithBankError();
    else
        channel.finish(std::move(result));
}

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
        readOne(channel, [](QString &code) {
            QString memo;
            return bank()->getSysConfig(QStringLiteral("sysTypeGoods"), code, memo) == 0;
        });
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
        SqliteClass *db = bank();
        QList<int> types;
        if (db->getQuestionTypeIds(types) < 0)
            return channel.failWithBankError();
        ExamTypeTable table;
        for (int type : qAsConst(types)) {
            if (channel.stopped())
                return;
            ExamTypeRow row = typeRow(type);
            if (!row.known) {
                // Without the type's record the row cannot be titled; the rows end here.
                table.complete = false;
                table.error = QStringLiteral("no question type %1").arg(type);
                break;
            }
            QString memo;
            if (db->getQuestionTypeMemo(memo, type) < 0) {
                if (table.memosRead)
                    table.error = db->lastErrorText();
                table.memosRead = false;
                memo.clear();
            }
            row.memo = memo;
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
            if (bank()->hasQuestionType(id))
                present << id;
        }
        channel.finish(std::move(present));
    });
}

BankRequest<QVector<ExamSectionData>> BankReader::fixedPaperSections(ExamPaperOf of, int id)
{
    return submit<QVector<ExamSectionData>, NoParts>("fixedPaperSections", [of, id](BankRequestDetail::Channel<QVector<ExamSectionData>, NoParts> &channel) {
        QList<ExamSectionData *> sections;
        int result = -1;
        switch (of) {
        case ExamPaperOf::PredictedPaper:
            result = bank()->getPaperQuestionTypes(sections, id);
            break;
        case ExamPaperOf::SecretPaper:
            result = bank()->getSecretPaperQuestionTypes(sections, id);
            break;
        case ExamPaperOf::Tag:
            result = bank()->getTagQuestionTypes(sections, id);
            break;
        }
        QVector<ExamSectionData> values;
        for (ExamSectionData *section : qAsConst(sections))
            values.append(*section);
        qDeleteAll(sections);
        if (result < 0)
            channel.failWithBankError();
        else
            channel.finish(std::move(values));
    });
}

BankRequest<QMap<int, int>> BankReader::chapterTypeCounts(const QList<int> &chapterIds)
{
    return submit<QMap<int, int>, NoParts>("chapterTypeCounts", [chapterIds](BankRequestDetail::Channel<QMap<int, int>, NoParts> &channel) {
        readOne(channel, [&](QMap<int, int> &counts) { return bank()->countQuestionsPerTypeOfChapters(chapterIds, counts) >= 0; });
    });
}

BankRequest<QVector<PaperEntry>> BankReader::paperList(int category, PaperBank paperBank)
{
    return submit<QVector<PaperEntry>, NoParts>("paperList", [category, paperBank](BankRequestDetail::Channel<QVector<PaperEntry>, NoParts> &channel) {
        readOne(channel, [&](QVector<PaperEntry> &papers) {
            return bank()->getPaperCategories(papers, 0, category, paperBank) == 0;
        });
    });
}

BankRequest<QVector<KnowledgeTreeRow>> BankReader::knowledgeTree()
{
    return submit<QVector<KnowledgeTreeRow>, NoParts>("knowledgeTree", [](BankRequestDetail::Channel<QVector<KnowledgeTreeRow>, NoParts> &channel) {
        SqliteClass *db = bank();
        QVector<KnowledgeNode> nodes;
        if (db->getKnowledgeTree(nodes) != 0)
            return channel.failWithBankError();
        QHash<int, QList<const KnowledgeNode *>> children;
        for (const KnowledgeNode &node : qAsConst(nodes))
            children[node.parentId].append(&node);
        QHash<int, QPair<QStringList, QList<int>>> tags;
        QVector<KnowledgeTag> tagRows;
        if (db->getAllKnowledgeTags(tagRows) == 0) { // a point whose tags cannot be read has none
            for (const KnowledgeTag &row : qAsConst(tagRows)) {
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
        readOne(channel, [&](int &last) {
            last = bank()->getLastSiblingCateId(sectionId);
            return last != -1;
        });
    });
}

BankRequest<SectionScore> BankReader::sectionScore(int sectionId, bool withJudged)
{
    return submit<SectionScore, NoParts>("sectionScore", [sectionId, withJudged](BankRequestDetail::Channel<SectionScore, NoParts> &channel) {
        readOne(channel, [&](SectionScore &score) {
            SqliteClass *db = bank();
            score.done = db->countCategoryDoneQuestions(sectionId);
            if (score.done == -1)
                return false;
            if (!withJudged)
                return true;
            score.right = db->countCategoryRightQuestions(sectionId);
            if (score.right == -1)
                return false;
            score.wrong = db->countCategoryWrongQuestions(sectionId);
            return score.wrong != -1;
        });
    });
}

BankRequest<std::optional<ChapterRow>> BankReader::chapterStatistics(int chapterId)
{
    return submit<std::optional<ChapterRow>, NoParts>("chapterStatistics", [chapterId](BankRequestDetail::Channel<std::optional<ChapterRow>, NoParts> &channel) {
        readOne(channel, [&](std::optional<ChapterRow> &row) { return bank()->getCategoryStatistics(row, chapterId) != -1; });
    });
}

BankRequest<ChapterRow> BankReader::nextSection(const ChapterRow &section)
{
    return submit<ChapterRow, NoParts>("nextSection", [section](BankRequestDetail::Channel<ChapterRow, NoParts> &channel) {
        ChapterRow row = section;
        if (bank()->getSiblingCategories(section.id, row) == -1)
            channel.failWithBankError();
        else
            channel.finish(std::move(row));
    });
}

BankRequest<NavChapters> BankReader::navChapters()
{
    return submit<NavChapters, NoParts>("navChapters", [](BankRequestDetail::Channel<NavChapters, NoParts> &channel) {
        SqliteClass *db = bank();
        NavChapters nav;
        // What cannot be read is left out; the first failure is handed over with the rest.
        QVector<ChapterRow> tops;
        if (db->getChildCategoriesWithChoice(tops, 0) == -1)
            nav.error = db->lastErrorText();
        for (const ChapterRow &top : qAsConst(tops)) {
            if (channel.stopped())
                return;
            NavChapter chapter{top, {}};
            if (db->getChildCategoriesWithChoice(chapter.chapters, top.id) == -1 && nav.error.isEmpty())
                nav.error = db->lastErrorText();
            nav.tops.append(std::move(chapter));
        }
        channel.finish(std::move(nav));
    });
}

BankRequest<QVector<ChapterEntry>> BankReader::sectionList(int chapterId)
{
    return submit<QVector<ChapterEntry>, NoParts>("sectionList", [chapterId](BankRequestDetail::Channel<QVector<ChapterEntry>, NoParts> &channel) {
        readOne(channel, [&](QVector<ChapterEntry> &sections) { return bank()->getChildCategoryList(chapterId, sections) != -1; });
    });
}

BankRequest<std::optional<QString>> BankReader::note(int queId)
{
    return submit<std::optional<QString>, NoParts>("note", [queId](BankRequestDetail::Channel<std::optional<QString>, NoParts> &channel) {
        readOne(channel, [&](std::optional<QString> &note) {
            QString stored; // stays null when there is no such question
            if (bank()->getNote(queId, stored) < 0)
                return false;
            if (!stored.isNull())
                note = stored;
            return true;
        });
    });
}

BankRequest<OptionRecords> BankReader::options(int queId)
{
    return submit<OptionRecords, NoParts>("options", [queId](BankRequestDetail::Channel<OptionRecords, NoParts> &channel) {
        QuestionData question;
        question.queId = queId;
        const int result = bank()->reloadOptions(&question);
        OptionRecords options;
        for (OptionData *option : qAsConst(question.options))
            options.emplace_back(option);
        question.options.clear();
        if (result == -1)
            channel.failWithBankError();
        else
            channel.finish(std::move(options));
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
