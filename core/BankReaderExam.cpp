// The bank reader's exams and papers: the chapter tree, the papers drawn or fixed, the type
// table, the paper lists and the test-site tree (core/BankReader.h).

#include "core/BankReaderWork.h"

#include <QHash>
#include <QPair>

#include "core/CatalogueStore.h"
#include "core/ChapterStore.h"
#include "core/PaperStore.h"
#include "core/QuestionTypes.h"
#include "core/SettingStore.h"

using BankReaderWork::Sink;
using BankReaderWork::bank;

// --- exams --------------------------------------------------------------------------------------

BankRequest<int, ChapterTreeLevel> BankReader::chapterTree()
{
    // Walks the chapter tree three levels deep: the top chapters (children of 0), the chapters
    // below each top, then the sections below each chapter. Each level is posted as its own part,
    // tagged with its depth and the indices i (top) and j (chapter) it hangs under. The request
    // finishes with the total number of rows posted. Any failed read fails the whole request,
    // though the levels already posted stay posted. A stop ends it without finishing or failing.
    return submit<int, ChapterTreeLevel>("chapterTree", [](BankRequestDetail::Channel<int, ChapterTreeLevel> &channel) {
        ChapterStore store = bank()->chapters();
        int rows = 0;
        using Depth = ChapterTreeLevel::Depth;
        // The rows are counted before the list is moved into the part. With 3 tops, 2 chapters
        // under each and 5 sections under each chapter, rows comes to 3 + 6 + 30 = 39.
        auto handOver = [&](Depth depth, int i, int j, QVector<ChapterRow> list) {
            rows += list.size();
            channel.post(ChapterTreeLevel{depth, i, j, std::move(list)});
        };
        BankResult<QVector<ChapterRow>> top = store.childrenWithChoice(0);
        if (!top)
            return channel.fail(top.bankError());
        // A copy is kept because the read's own list is moved into the first part, and the loop
        // below still needs the tops' ids.
        const QVector<ChapterRow> tops = *top;
        handOver(Depth::TopChapters, 0, 0, std::move(*top));
        // The sections' counts, all in one pass over the questions (in slices, the lock let go
        // between them) rather than each section's questions read through the index; read
        // before the first sections, so the levels come in the same order as before.
        std::optional<QHash<int, ChapterRow>> counts;
        for (int i = 0; i < tops.size(); ++i) {
            if (channel.stopped())
                return;
            // Index i is the top's position in tops. The Chapters part for it is always posted
            // before any of its Sections parts.
            BankResult<QVector<ChapterRow>> children = store.childrenWithChoice(tops.at(i).id);
            if (!children)
                return channel.fail(children.bankError());
            const QVector<ChapterRow> middles = *children;
            handOver(Depth::Chapters, i, 0, std::move(*children));
            for (int j = 0; j < middles.size(); ++j) {
                if (channel.stopped())
                    return;
                // The counts are read once, and only when a chapter to read sections for is first
                // reached. When no top has any chapter, allChapterCounts is never run. The same
                // hash then serves every section of every chapter.
                if (!counts) {
                    BankResult<QHash<int, ChapterRow>> counted =
                        store.allChapterCounts([&channel] { return channel.stopped(); });
                    // The stop is checked before the result. A stop during the counting pass
                    // therefore ends the request quietly, whatever the pass returned, and is never
                    // reported as a failure.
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
                    // A section missing from the counts gets the counts of a default-constructed
                    // row, since QHash::value returns one for an absent key.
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

// Draws a paper item by item: drawItem is called for i = 0 .. items-1, and each call delivers its
// questions through the sink. Every delivery is posted as a part and added to drawn. Only the
// first failure is kept. With goOnAfterFailure the remaining items are still drawn; without it the
// loop stops at that failure. If any item failed, the request fails, even though its parts were
// posted. With items 0 it finishes with 0.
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
            // Suppose 3 items where item 1 fails and goOnAfterFailure is set. Items 0 and 2 are
            // posted, and the request still fails with item 1's error.
            if (!failure)
                failure = result.bankError();
            if (!goOnAfterFailure)
                break;
        }
        // The stop is checked again after the loop, so a stopped request neither fails nor
        // finishes.
        if (channel.stopped())
            return;
        if (failure)
            channel.fail(*failure);
        else
            channel.finish(drawn);
    });
}

// One item per section. A group type draws whole groups; any other type draws single questions.
// Drawing goes on past a failed section only when the tables are the main ones.
BankRequest<int, DrawnQuestions> BankReader::randomPaper(QuestionTables tables,
                                                         const QVector<PaperSection> &sections)
{
    return drawPaper(
        [tables, sections](int i, DataDelivery &sink) {
            // The sections are captured by copy, so the drawing lambda stays valid after this call
            // returns.
            const PaperSection &section = sections.at(i);
            return QuestionTypes::isGroup(section.queTypeId)
                       ? bank()->papers().selectRandomGroups(tables, section.count, section.queTypeId, sink)
                       : bank()->papers().selectRandomQuestions(tables, section.count, section.queTypeId, sink);
        },
        sections.size(), tables == QuestionTables::Main);
}

// One item per section, drawn with selectRandomChosen. The first failed section ends the paper.
BankRequest<int, DrawnQuestions> BankReader::simulatedPaper(const QVector<PaperSection> &sections)
{
    return drawPaper(
        [sections](int i, DataDelivery &sink) {
            return bank()->papers().selectRandomChosen(sections.at(i).count, sections.at(i).queTypeId, sink);
        },
        sections.size(), false);
}

// One item per entry of types, in that order, each drawn from the given paper. The first failure
// ends the draw.
BankRequest<int, DrawnQuestions> BankReader::fixedPaper(QuestionTables tables, int paperId,
                                                        const QList<int> &types)
{
    return drawPaper(
        [tables, paperId, types](int i, DataDelivery &sink) {
            return bank()->papers().selectPaperQuestions(tables, paperId, types.at(i), sink);
        },
        types.size(), false);
}

// The same scheme as fixedPaper, with the questions taken by tag. The first failure ends the draw.
BankRequest<int, DrawnQuestions> BankReader::tagPaper(int tagId, const QList<int> &types)
{
    return drawPaper(
        [tagId, types](int i, DataDelivery &sink) { return bank()->papers().selectTagQuestions(tagId, types.at(i), sink); },
        types.size(), false);
}

namespace {

// Builds the row for one type id. known, the name, the memo and the exam count are set only when
// the bank has a record for the type; otherwise only the id is filled.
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

// Reads the "sysTypeGoods" setting. A missing row gives an empty string; only a failed read fails
// the request.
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
    // This request never fails. The rows come in the order of queTypeIds, duplicates repeated, and
    // an id without a record gives a row with only its id filled.
    return submit<QVector<ExamTypeRow>, NoParts>("questionTypes", [queTypeIds](BankRequestDetail::Channel<QVector<ExamTypeRow>, NoParts> &channel) {
        QVector<ExamTypeRow> rows;
        for (int id : queTypeIds)
            rows.append(typeRow(id));
        channel.finish(std::move(rows));
    });
}

BankRequest<ExamTypeTable> BankReader::examTypeTable()
{
    // Lists one row per question type id the chapter store returns. Each row is titled from its
    // type record, and its memo is taken from the store. A stop ends the request without a result.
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
            // Rows read before an unknown type are kept, and the table is still finished, with
            // complete cleared.
            if (!row.known) {
                // Without the type's record the row cannot be titled; the rows end here.
                table.complete = false;
                table.error = QStringLiteral("no question type %1").arg(type);
                break;
            }
            const BankResult<std::optional<QString>> memo = store.questionTypeMemo(type);
            if (!memo) {
                // The error text is set only while memosRead is still set, that is, for the first
                // memo that fails. The remaining rows are still read, each with an empty memo.
                if (table.memosRead)
                    table.error = QStringLiteral("[Error:]") + memo.error(); // as the bank's other failures read
                table.memosRead = false;
            }
            // The store's memo replaces the one typeRow took from the type record, even when the
            // store has none, in which case the memo becomes empty.
            row.memo = memo.ok() ? memo->value_or(QString()) : QString();
            table.rows.append(std::move(row));
        }
        channel.finish(std::move(table));
    });
}

BankRequest<QList<int>> BankReader::typesWithGroups(const QList<int> &queTypeIds)
{
    // Keeps the ids for which hasQuestionType reads true, in the order given. The first failed
    // read fails the request, with no partial list.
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
        // The result starts as an error naming the numeric value of of. A value the switch does
        // not handle therefore fails the request with that text.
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
        // Flattens the knowledge tree into rows with levels 0 to 3, depth-first. Children are
        // found by grouping the nodes under their parentId, and the roots are the nodes with
        // parent 0.
        const BankResult<QVector<KnowledgeNode>> read = store.knowledgeTree();
        if (!read)
            return channel.fail(read.bankError());
        const QVector<KnowledgeNode> &nodes = *read;
        // The pointers refer into nodes, the read's own vector. It is neither changed nor freed
        // before the rows are built. Children keep the order in which the read returned them.
        QHash<int, QList<const KnowledgeNode *>> children;
        for (const KnowledgeNode &node : nodes)
            children[node.parentId].append(&node);
        QHash<int, QPair<QStringList, QList<int>>> tags;
        const BankResult<QVector<KnowledgeTag>> tagRows = store.allKnowledgeTags();
        if (tagRows) { // a point whose tags cannot be read has none (the failure is logged)
            for (const KnowledgeTag &row : *tagRows) {
                // Tag names and tag ids are kept in two parallel lists per tree id, in the order
                // the tags were read.
                auto &entry = tags[row.treeId];
                entry.first.append(row.tagName);
                entry.second.append(row.tagId);
            }
        }
        // Rows below the fourth level are not read further.
        QVector<KnowledgeTreeRow> rows;
        // nodes.size() is an upper bound, since nodes that are not reachable from a root within
        // four levels are not emitted. For the chain A (parent 0) → B → C → D → E, the rows are A
        // at level 0, B at 1, C at 2 and D at 3, and E is dropped.
        rows.reserve(nodes.size());
        for (const KnowledgeNode *root : children.value(0)) {
            rows.append({0, root->name, root->treeId, {}, {}, {}});
            for (const KnowledgeNode *second : children.value(root->treeId)) {
                rows.append({1, second->name, second->treeId, {}, {}, {}});
                for (const KnowledgeNode *third : children.value(second->treeId)) {
                    rows.append({2, third->name, third->treeId, {}, {}, {}});
                    for (const KnowledgeNode *point : children.value(third->treeId)) {
                        // A level-3 point without tags gets two empty lists, from the default
                        // value of the hash.
                        const auto pointTags = tags.value(point->treeId);
                        rows.append({3, point->name, point->treeId, point->content, pointTags.first, pointTags.second});
                    }
                }
            }
        }
        channel.finish(std::move(rows));
    });
}
