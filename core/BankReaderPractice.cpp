// The bank reader's practice reads: chapters, sections, their pages and counts, notes and
// options (core/BankReader.h).

#include "core/BankReaderWork.h"

#include "core/AnswerStore.h"
#include "core/ChapterStore.h"
#include "core/QuestionStore.h"

using BankReaderWork::Sink;
using BankReaderWork::bank;

// --- practice -----------------------------------------------------------------------------------

BankRequest<QuestionPage> BankReader::chapterPage(int sectionId, int first, int count)
{
    // The page reaches the caller only through sink.page. On success, that callback finishes the
    // request with the questions and the range the load reports, and the int the load returns is
    // not used. A failed load fails the request.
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
        // Each group is posted as soon as the load hands it over. The request finishes with the
        // number of groups posted, not with the load's own return value.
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
    // Completes each recent chapter with its counts, its parent's name and the text of the last
    // question answered. A missing name or text becomes an empty string. Any failed read fails the
    // whole request, and a stop ends it without a result.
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
            // A chapter without a statistics row keeps the counts that recentChapters returned for
            // it.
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
    // done is always read. right and wrong are read only when withJudged is set; otherwise they
    // keep the value they were given at initialisation. The first failed count fails the request.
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
        // A failed read fails the request; otherwise the result is a copy of section with the next
        // one's id and counts written over it.
        const BankResult<ChapterRow> next = bank()->chapters().nextSection(section.id);
        if (!next)
            return channel.fail(next.bankError());
        // The fields the read does not fill stay as the section's (and its name when the next
        // one has no row).
        ChapterRow row = section;
        row.id = next->id;
        // isNull rather than isEmpty is used here. A null name keeps the current section's name,
        // while an empty but non-null name does replace it.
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
    // This request never fails. Whatever cannot be read is left out, and nav.error holds the first
    // failure, or stays empty when there was none. A stop ends the request without a result.
    return submit<NavChapters, NoParts>("navChapters", [](BankRequestDetail::Channel<NavChapters, NoParts> &channel) {
        ChapterStore store = bank()->chapters();
        NavChapters nav;
        // What cannot be read is left out; the first failure is handed over with the rest
        // (in the words of the bank's other failures, "[Error:]...").
        const BankResult<QVector<ChapterRow>> tops = store.childrenWithChoice(0);
        if (!tops)
            nav.error = QStringLiteral("[Error:]") + tops.error();
        // When the top chapters cannot be read, the list is empty and nav holds only the error.
        for (const ChapterRow &top : tops.valueOr({})) {
            if (channel.stopped())
                return;
            NavChapter chapter{top, {}};
            BankResult<QVector<ChapterRow>> chapters = store.childrenWithChoice(top.id);
            if (chapters)
                chapter.chapters = std::move(*chapters);
            else if (nav.error.isEmpty())
                nav.error = QStringLiteral("[Error:]") + chapters.error();
            // A top whose chapters cannot be read is still listed, with an empty chapter list.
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
        // Only queId is set before the reload. reloadOptions fills the options into this otherwise
        // empty question, and only those options are handed back.
        QuestionData question;
        question.queId = queId;
        const BankResult<> result = bank()->questions().reloadOptions(question);
        if (!result)
            channel.fail(result.bankError());
        else
            channel.finish(std::move(question.options));
    });
}
