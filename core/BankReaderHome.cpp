// The bank reader's home, reports and video reads: settings, counts, the exam date and guide,
// learning records and lessons (core/BankReader.h).

#include "core/BankReaderWork.h"

#include <QDebug>
#include <QPair>

#include "core/CatalogueStore.h"
#include "core/ChapterStore.h"
#include "core/Logging.h"
#include "core/MaintenanceStore.h"
#include "core/SettingStore.h"

using BankReaderWork::bank;

// --- home, reports, video -----------------------------------------------------------------------

BankRequest<QStringList> BankReader::settings(const QStringList &keys)
{
    // Reads one value per key, in the order of keys. A key without a row gives an empty string.
    // The first failed read fails the whole request, so no partial list is handed back.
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
    // The maintenance store's counts are handed over unchanged; a failed read fails the request.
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
        // A closed bank finishes with NoBank, without reading anything. Otherwise the maintenance
        // record decides between Done and Due, and a failure to read it is logged rather than
        // reported.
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
    // The optional itself is the result. An empty one means no exam date is stored, which is
    // distinct from a failed read, which fails the request.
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
    // Builds the outline as one flat list in which each entry holds the index of its parent (-1
    // for a top). The tops are read with the pattern "00_", then the entries below each top, then
    // the entries below each second-level entry that has no text. Third-level entries are not read
    // further. The first failed read fails the request.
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
                // The index is the entry's position in entries, taken right after the append. The
                // level below uses it as the parent.
                added.append({entry.content.isEmpty() ? entry.id : QString(), entries.size() - 1});
            }
            return BankResult<>::success();
        };
        // The pattern for the entries under an id is the id followed by "%_".
        const auto below = [](const QString &id) { return QStringLiteral("%1%_").arg(id); };
        QVector<QPair<QString, int>> tops;
        if (const BankResult<> r = readLevel(QStringLiteral("00_"), -1, tops); !r)
            return channel.fail(r.bankError());
        for (const auto &top : qAsConst(tops)) {
            if (channel.stopped())
                return;
            QVector<QPair<QString, int>> children;
            // The children are read below the top's own id, taken from entries rather than from
            // top.first. So every top is descended, even one that has a text.
            if (const BankResult<> r = readLevel(below(entries.at(top.second).id), top.second, children); !r)
                return channel.fail(r.bankError());
            for (const auto &child : qAsConst(children)) {
                // A second-level entry has entries of its own unless it has a text.
                QVector<QPair<QString, int>> grandchildren;
                // An empty first means the child has a text of its own. For example, under a top
                // with children A (no text) and B (with text), only the entries below A are read.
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
    // A missing entry, and an entry without content, both give an empty string.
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
        // Only the stored report and its counts are passed on, repacked as a LearningReport.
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
