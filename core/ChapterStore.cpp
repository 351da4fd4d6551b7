// The chapter tree, its statistics, question types per chapter, the simulated-exam choice,
// the one-time clean-up of the tree, the exam guide and key-point tags.

#include "core/ChapterStore.h"

#include <algorithm>
#include <limits>

#include <QDebug>
#include <QHash>
#include <QSet>

#include "core/Logging.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"

namespace {

// Per-chapter statistics as correlated sub-selects on the chapter row "c": questions of the
// chapter's own groups that are not deleted; right and done count each question id once.
// "+a.userStatus" keeps SQLite from walking the bank-wide answer-state index for a chapter's
// few questions (that made a chapter of 40 sections take a third of a second instead of ms).
const QString kChapterCounts = QStringLiteral(
    "(select count(a.queId) from tCateList b, tQue a where b.cateId = c.cateId and a.cateListId = b.cateListId "
    "and a.IsDel != '1'), "
    "(select count(distinct(a.queId)) from tCateList b, tQue d, tQue a where b.cateId = c.cateId "
    "and d.cateListId = b.cateListId and a.queId = d.queId and +a.userStatus = '3' and a.IsDel != '1'), "
    "(select count(distinct(a.queId)) from tCateList b, tQue d, tQue a where b.cateId = c.cateId "
    "and d.cateListId = b.cateListId and a.queId = d.queId and a.userStatus != '0' and a.IsDel != '1'), "
    "(select max(a.userTime) from tCateList b, tQue a where b.cateId = c.cateId and a.cateListId = b.cateListId "
    "and a.userStatus != '0' and a.IsDel != '1')");

// The same counts for all children of one chapter in one pass over their questions (a join
// grouped by chapter instead of four sub-selects per chapter, each walking the chapter's
// questions again): equal to kChapterCounts where a question's queId and a chapter's cateId
// are their tables' row ids (each question then is its own "d" above, each chapter one group).
const QString kGroupedChildCounts = QStringLiteral(
    "select c.cateId, c.cateName, c.choose, count(a.queId), "
    "count(distinct case when +a.userStatus = '3' then a.queId end), "
    "count(distinct case when a.userStatus != '0' then a.queId end), "
    "max(case when a.userStatus != '0' then a.userTime end) "
    "from tCate c left join tCateList b on b.cateId = c.cateId "
    "left join tQue a on a.cateListId = b.cateListId and a.IsDel != '1' "
    "where c.faId = ? group by c.cateId order by c.ord, c.cateId");

// A chapter with its counts from a row of "select c.cateId, c.cateName, <a third column>,
// kChapterCounts": the third column is the caller's.
ChapterRow chapterWithCounts(const BankStatement &q)
{
    // Columns 0 and 1 are the id and name. Column 2 is left to the caller: childrenWithCounts
    // reads it as choose, and statistics leaves its ord unread. Columns 3 to 6 are the four counts
    // in kChapterCounts order: questions, right, answered, last answer time. kGroupedChildCounts
    // returns its columns in the same positions.
    ChapterRow row;
    row.id = q.value(0).toInt();
    row.name = q.value(1).toString();
    row.questions = q.value(3).toInt();
    row.right = q.value(4).toInt();
    row.answered = q.value(5).toInt();
    row.lastAnswer = SqlText::parseTime(q.value(6));
    return row;
}

// Stores a read's value in field: true; or false with the read's failure in failure.
template <class T, class Field>
bool stored(const BankResult<T> &read, Field &field, BankError &failure)
{
    // Returning false on the first failed read lets readCounts chain calls with &&. The later
    // reads are then skipped, and failure keeps the first error.
    if (!read) {
        failure = read.bankError();
        return false;
    }
    field = *read;
    return true;
}

} // namespace

ChapterStore SqliteClass::chapters()
{
    return ChapterStore(BankConnection(*this));
}

// Reads the first column of the first row as an int. A statement with no row yields noRow, so the
// caller chooses what "nothing" means; every counter here passes 0.
BankResult<int> ChapterStore::scalarInt(const QString &statement, const QVariantList &values, int noRow)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(statement, values);
    if (!q)
        return q.bankError();
    return BankResult<int>(q->next() ? q->value(0).toInt() : noRow);
}

BankResult<std::optional<QString>> ChapterStore::lastText(const QString &statement, const QVariantList &values)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(statement, values);
    if (!q)
        return q.bankError();
    // Each row overwrites the text, so the last row wins. With no row the optional stays empty,
    // which tells a missing chapter or question apart from an empty text.
    std::optional<QString> text;
    while (q->next())
        text = q->value(0).toString();
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return text;
}

BankResult<std::optional<QString>> ChapterStore::chapterName(int cateId)
{
    return lastText(QStringLiteral("select cateName from tCate where cateId =?"), {cateId});
}

BankResult<std::optional<QString>> ChapterStore::questionText(int queId)
{
    return lastText(QStringLiteral("select queText from tQue where queId =?"), {queId});
}

BankResult<int> ChapterStore::parentOf(int cateId)
{
    SqlLock lock(&m_bank);
    // With no such chapter the parent is 0, the same as for a top-level chapter. If cateId is
    // stored more than once, the row with the lowest ord decides.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select faId from tCate where cateId =? ORDER BY ord "), {cateId});
    if (!q)
        return q.bankError();
    return BankResult<int>(q->next() ? q->value(0).toInt() : 0);
}

BankResult<int> ChapterStore::lastSiblingId(int cateId)
{
    // parentOf takes and releases its own lock before this method takes the lock, so the two are
    // never held at once by this call.
    const BankResult<int> parent = parentOf(cateId);
    if (!parent)
        return parent.bankError();
    SqlLock lock(&m_bank);
    // The siblings come in descending ord, so the first row is the last sibling, possibly cateId
    // itself. Only when the parent has no children at all does the parent id come back.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select cateId from tCate where faId =? ORDER BY ord DESC"), {*parent});
    if (!q)
        return q.bankError();
    return BankResult<int>(q->next() ? q->value(0).toInt() : *parent);
}

BankResult<ChapterRow> ChapterStore::nextSection(int cateId)
{
    const BankResult<int> parent = parentOf(cateId);
    if (!parent)
        return parent.bankError();
    // next starts at the parent id, which is returned only when the parent has no children.
    int next = *parent;
    {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select cateId from tCate where faId =? ORDER BY ord "), {*parent});
        if (!q)
            return q.bankError();
        bool seen = false;
        // next follows each sibling in ord and the loop stops one row after cateId. For siblings
        // 5, 7, 9: with cateId 7 the rows give 5, then 7 (seen), then 9 and the loop breaks, so
        // the result is 9. With cateId 9 the rows run out and 9 itself comes back. With an unknown
        // cateId the result is the last sibling.
        while (q->next()) {
            next = q->value(0).toInt();
            if (seen)
                break;
            if (next == cateId)
                seen = true;
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    // The block above has ended the statement and released the lock; readCounts and chapterName
    // each take the lock again for their own statements.
    ChapterRow row;
    row.id = next;
    if (const BankResult<> counted = readCounts(row); !counted)
        return counted.bankError();
    const BankResult<std::optional<QString>> name = chapterName(next);
    if (!name)
        return name.bankError();
    // A chapter row that is gone leaves the name empty rather than failing.
    row.name = name->value_or(QString());
    return row;
}

BankResult<> ChapterStore::readCounts(ChapterRow &row)
{
    // Runs four separate statements on row.id, which must already be set, and fills the four count
    // fields. The first failure stops the chain and is returned.
    BankError failure;
    if (stored(countCategoryQuestions(row.id), row.questions, failure)
        && stored(countCategoryRightQuestions(row.id), row.right, failure)
        && stored(countCategoryDoneQuestions(row.id), row.answered, failure)
        && stored(lastAnswerTime(row.id), row.lastAnswer, failure))
        return BankResult<>::success();
    return failure;
}

BankResult<QVector<ChapterRow>> ChapterStore::childrenWithCounts(int faId)
{
    // One statement for the children and their counts (instead of four per child).
    SqlLock lock(&m_bank);
    // Asked once per chapter of the list and of the simulated-exam tree: kept prepared.
    static const QString statement =
        QStringLiteral("select c.cateId, c.cateName, c.choose, %1 from tCate c where c.faId = ? order by c.ord")
            .arg(kChapterCounts);
    const BankResult<bool> grouped = rowIdKeys();
    if (!grouped)
        return grouped.bankError();
    // The grouped statement is used only when both tables key on their row ids, where it gives the
    // same counts as the per-child sub-selects. Otherwise every child runs the four sub-selects.
    BankResult<BankStatement> q = m_bank.run(*grouped ? kGroupedChildCounts : statement, {faId});
    if (!q)
        return q.bankError();
    QVector<ChapterRow> list;
    while (q->next()) {
        ChapterRow row = chapterWithCounts(*q);
        // Column 2 is choose in both statements, so it is read here after the shared columns.
        row.choose = q->value(2).toInt();
        list.append(row);
    }
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<bool> ChapterStore::rowIdKeys()
{
    // An answer kept on the connection is returned without touching the schema.
    if (const std::optional<bool> known = m_bank.rowIdKeys())
        return BankResult<bool>(*known);
    // The table's one key column, declared INTEGER PRIMARY KEY: the row id itself. A read that
    // fails is told, and nothing is kept: the next call looks again.
    const auto rowIdKey = [this](const QString &table, const QString &column) -> BankResult<bool> {
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        if (!q)
            return q.bankError();
        int keys = 0;
        bool named = false;
        while (q->next()) {
            if (q->value(5).toInt() == 0)
                continue;
            ++keys;
            named = q->value(1).toString().compare(column, Qt::CaseInsensitive) == 0
                    && q->value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
        // Exactly one key column, with the given name and declared type INTEGER, makes that column
        // the row id. "queId INTEGER PRIMARY KEY" gives true, while "queId INT PRIMARY KEY" or a
        // two-column key gives false, and the per-child statement is then used.
        return BankResult<bool>(keys == 1 && named);
    };
    // A failed read of tQue returns before tCate is read, and nothing is cached, so the next call
    // asks again.
    const BankResult<bool> questions = rowIdKey(QStringLiteral("tQue"), QStringLiteral("queId"));
    if (!questions)
        return questions;
    const BankResult<bool> chapters = rowIdKey(QStringLiteral("tCate"), QStringLiteral("cateId"));
    if (!chapters)
        return chapters;
    m_bank.setRowIdKeys(*questions && *chapters);
    return BankResult<bool>(*questions && *chapters);
}

namespace {
bool integral(const QVariant &value)
{
    // Only the four integer types are taken as numbers; every other type, such as text or a real,
    // is numbered as text by keyOf.
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}
} // namespace

ChapterCountTally::Key ChapterCountTally::keyOf(const QVariant &id)
{
    // Integers keep their own value. Any other value is numbered by its text in first-seen order
    // through m_texts: "a" gets 0, "b" gets 1, and "a" again gets 0. The text flag keeps integer 0
    // and the first text apart.
    Key key;
    if (integral(id)) {
        key.value = id.toLongLong();
        return key;
    }
    key.text = true;
    const QString text = id.toString();
    auto it = m_texts.find(text);
    if (it == m_texts.end())
        it = m_texts.insert(text, m_texts.size());
    key.value = *it;
    return key;
}

ChapterCountTally::Counts &ChapterCountTally::countsOf(int cateId)
{
    // The rows come group by group: the chapter of a row is mostly the chapter of the last one.
    if (!m_lastCounts || m_lastChapter != cateId) {
        // The cached pointer into m_counts is valid only until m_counts changes. addGroup clears
        // it after its insert, and a new chapter here replaces it right after its own insert.
        m_lastCounts = &m_counts[cateId];
        m_lastChapter = cateId;
    }
    return *m_lastCounts;
}

void ChapterCountTally::addGroup(const QVariant &cateListId, int cateId)
{
    // A group without an id cannot be matched by any question, so it is ignored.
    if (cateListId.isNull())
        return;
    const Key key = keyOf(cateListId);
    m_counts[cateId]; // a chapter with groups has its (zero) counts
    m_lastCounts = nullptr; // the table may have grown
    // An id fit for direct indexing uses the group id as a vector index, and the vectors grow to
    // reach it; m_denseGroupSeen tells a stored chapter 0 apart from an empty slot.
    if (key.dense()) {
        const size_t at = size_t(key.value);
        if (at >= m_denseGroup.size()) {
            m_denseGroup.resize(at + 1);
            m_denseGroupSeen.resize(at + 1);
        }
        if (!m_denseGroupSeen[at]) {
            m_denseGroupSeen[at] = true;
            m_denseGroup[at] = cateId;
        } else {
            // A group id listed for a second chapter keeps its first chapter and adds the others
            // to the integer side of m_moreGroups. Group 12 under chapters 3 and 5 gives
            // m_denseGroup[12] = 3 and 12 → 5 in the multi-hash.
            m_moreGroups[0].insert(key.value, cateId);
        }
        return;
    }
    // Other keys keep their first chapter in m_group and further chapters in m_moreGroups, each on
    // the side of their text flag.
    auto &first = m_group[key.text];
    if (!first.contains(key.value))
        first.insert(key.value, cateId);
    else
        m_moreGroups[key.text].insert(key.value, cateId);
}

void ChapterCountTally::addQuestion(const QVariant &queId, const QVariant &cateListId, bool kept, bool right,
                                    bool answered, const QVariant &userTime)
{
    if (cateListId.isNull())
        return;
    // Groups must be added before questions: a question whose group was never seen returns here.
    // That is why allChapterCounts reads tCateList before tQue.
    const Key group = keyOf(cateListId);
    int firstChapter = 0;
    if (group.dense()) {
        const size_t at = size_t(group.value);
        if (at >= m_denseGroupSeen.size() || !m_denseGroupSeen[at])
            return; // a question of no group counts nowhere
        firstChapter = m_denseGroup[at];
    } else {
        const auto first = m_group[group.text].constFind(group.value);
        if (first == m_group[group.text].constEnd())
            return; // a question of no group counts nowhere
        firstChapter = *first;
    }
    // A question without an id adds no question count and no right or answered fact, but a kept,
    // answered row can still move the chapter's last answer time.
    const bool hasId = !queId.isNull();
    const Key id = hasId ? keyOf(queId) : Key();
    const bool dense = hasId && id.dense();
    if (dense) {
        const size_t at = size_t(id.value);
        if (at >= m_denseFacts.size()) {
            m_denseFacts.resize(at + 1);
            m_denseChapter.resize(at + 1);
        }
        // Right and answered are facts of the question id, ORed over every kept row with that id
        // in any group. This matches the sub-selects, where "a" is any row sharing the queId of a
        // chapter's row "d".
        if (kept && right)
            m_denseFacts[at] |= Right;
        if (kept && answered)
            m_denseFacts[at] |= Answered;
    } else if (hasId) {
        if (kept && right)
            m_right.push_back(id);
        if (kept && answered)
            m_answered.push_back(id);
    }
    // Questions are counted per kept row with an id, so a question listed twice in one chapter
    // counts twice, like count(a.queId). lastAnswer keeps the greatest kept, answered time under
    // StoredOrder.
    const auto count = [&](int chapter) {
        Counts &counts = countsOf(chapter);
        if (kept && hasId)
            ++counts.questions;
        if (kept && answered && !userTime.isNull()
            && (counts.lastAnswer.isNull() || SqlText::StoredOrder::of(counts.lastAnswer) < SqlText::StoredOrder::of(userTime)))
            counts.lastAnswer = userTime;
        if (dense) {
            const size_t at = size_t(id.value);
            // The first chapter of an id is kept by index. Every later, different chapter is
            // pushed to m_moreDense, repeats included; result() removes the repeats.
            if (!(m_denseFacts[at] & Seen)) {
                m_denseFacts[at] |= Seen;
                m_denseChapter[at] = chapter;
            } else if (m_denseChapter[at] != chapter) {
                m_moreDense.push_back({id, chapter});
            }
        } else if (hasId) {
            m_ids.push_back({id, chapter});
        }
    };
    // The first chapter is counted, then each further chapter of the group. QMultiHash keeps equal
    // keys adjacent, so the loop ends at the first other key.
    count(firstChapter);
    const QMultiHash<qint64, int> &more = m_moreGroups[group.text];
    if (!more.isEmpty()) {
        for (auto it = more.constFind(group.value); it != more.constEnd() && it.key() == group.value; ++it)
            count(*it);
    }
}

QHash<int, ChapterRow> ChapterCountTally::result() const
{
    // Chapters registered by addGroup that have no questions come out with zero counts.
    QHash<int, ChapterRow> rows;
    rows.reserve(m_counts.size());
    for (auto it = m_counts.constBegin(); it != m_counts.constEnd(); ++it) {
        ChapterRow &row = rows[it.key()];
        row.id = it.key();
        row.questions = it->questions;
        row.lastAnswer = SqlText::parseTime(it->lastAnswer);
    }
    // Each (id, chapter) once, of the ids answered anywhere: the dense ids by their index,
    // their first chapter and the further ones of an id that repeats ...
    const auto countId = [&rows](int cateId, bool isRight) {
        ChapterRow &row = rows[cateId];
        ++row.answered;
        if (isRight)
            ++row.right;
    };
    // Trace: question 40, answered right and listed in chapters 3 and 5, ends with Seen, Right and
    // Answered set, chapter 3 in m_denseChapter and {40, 5} in m_moreDense. Chapter 3 gets
    // answered 1 and right 1 here, and chapter 5 the same below.
    for (size_t at = 0; at < m_denseFacts.size(); ++at) {
        const quint8 facts = m_denseFacts[at];
        if ((facts & (Seen | Answered)) == (Seen | Answered))
            countId(m_denseChapter[at], facts & Right);
    }
    // result() is const, so the lists are copied before being sorted and cut to unique entries.
    std::vector<IdOfChapter> moreDense = m_moreDense;
    std::sort(moreDense.begin(), moreDense.end());
    moreDense.erase(std::unique(moreDense.begin(), moreDense.end()), moreDense.end());
    for (const IdOfChapter &pair : moreDense) {
        const quint8 facts = m_denseFacts[size_t(pair.id.value)];
        if (facts & Answered)
            countId(pair.cateId, facts & Right);
    }
    // ... and any other ids through their sorted lists.
    std::vector<Key> right = m_right;
    std::vector<Key> answered = m_answered;
    std::sort(right.begin(), right.end());
    right.erase(std::unique(right.begin(), right.end()), right.end());
    std::sort(answered.begin(), answered.end());
    answered.erase(std::unique(answered.begin(), answered.end()), answered.end());
    std::vector<IdOfChapter> ids;
    ids.reserve(m_ids.size() / 2);
    // Only ids answered somewhere are kept. The sorted, unique pairs then count each id once per
    // chapter, and right is looked up by binary search.
    for (const IdOfChapter &pair : m_ids) {
        if (std::binary_search(answered.begin(), answered.end(), pair.id))
            ids.push_back(pair);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const IdOfChapter &pair : ids)
        countId(pair.cateId, std::binary_search(right.begin(), right.end(), pair.id));
    return rows;
}

BankResult<QHash<int, ChapterRow>> ChapterStore::allChapterCounts(const std::function<bool()> &stop)
{
    // Every group, then every question, in table order a slice at a time (each row read once,
    // where reading each chapter's questions through the index fetches rows spread over the
    // whole table); the bank's lock is let go between slices.
    const int kSlice = 4096;
    // Groups are read in full before any question, because addQuestion finds a question's chapters
    // only through groups already added.
    ChapterCountTally tally;
    // Read through the C API (the statements kept by the connection): the values as the driver
    // would hand them over, without its row cache.
    if (const BankResult<> r = m_bank.readInSlices(
            QStringLiteral("select rowid, cateListId, cateId from tCateList where rowid > ? order by rowid limit ?"), 0,
            kSlice, stop,
            [&](sqlite3_stmt *q) { tally.addGroup(SqlText::columnValue(q, 1), SqlText::columnInt(q, 2)); });
        !r)
        return r.bankError();
    if (const BankResult<> r = m_bank.readInSlices(
            QStringLiteral("select rowid, queId, cateListId, coalesce(IsDel != '1', 0) + 2 * coalesce(userStatus = '3', 0) "
                              "+ 4 * coalesce(userStatus != '0', 0), userTime from tQue where rowid > ? order by rowid "
                              "limit ?"),
            0, kSlice, stop,
            [&](sqlite3_stmt *q) {
                const int flags = sqlite3_column_int(q, 3); // kept, right, answered
                // The answer time counts only for a question kept and answered.
                const bool timed = (flags & 1) && (flags & 4);
                tally.addQuestion(SqlText::columnValue(q, 1), SqlText::columnValue(q, 2), flags & 1, flags & 2,
                                  flags & 4, timed ? SqlText::columnValue(q, 4) : QVariant());
            });
        !r)
        return r.bankError();
    return tally.result();
}

BankResult<QVector<ChapterRow>> ChapterStore::childrenWithChoice(int faId)
{
    SqlLock lock(&m_bank);
    // The fourth column counts the chapter's own children, and the page can use it to tell a leaf
    // from a branch.
    BankResult<BankStatement> q =
        m_bank.run(QStringLiteral("select c.cateId,c.cateName,c.choose,(select count(cateId) from tCate k where k.faId = "
                                  "c.cateId) from tCate c where c.faId =? ORDER BY c.ord"),
                   {faId});
    if (!q)
        return q.bankError();
    QVector<ChapterRow> list;
    while (q->next()) {
        ChapterRow row;
        row.id = q->value(0).toInt();
        row.name = q->value(1).toString();
        row.choose = q->value(2).toInt();
        row.children = q->value(3).toInt();
        list.append(row);
    }
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<QVector<ChapterEntry>> ChapterStore::children(int faId)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select cateId, cateName from tCate where faId = ? order by ord"), {faId});
    if (!q)
        return q.bankError();
    QVector<ChapterEntry> list;
    while (q->next())
        list.append({q->value(0).toInt(), q->value(1).toString()});
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<int> ChapterStore::countAllQuestions()
{
    return scalarInt(QStringLiteral("select count(queId) from tQue where IsDel != '1' "), {}, 0);
}

BankResult<int> ChapterStore::countDoneQuestions()
{
    // Any userStatus other than '0' counts as done, while right, wrong and unjudged below each
    // test one value: '3', '2' and '1'.
    return scalarInt(QStringLiteral("select count(queId) from tQue where userStatus !='0' and IsDel != '1'"), {}, 0);
}

BankResult<int> ChapterStore::countRightQuestions()
{
    return scalarInt(QStringLiteral("select count(queId) from tQue where userStatus = '3' and IsDel != '1' "), {}, 0);
}

BankResult<int> ChapterStore::countWrongQuestions()
{
    return scalarInt(QStringLiteral("select count(queId) from tQue where userStatus = '2' and IsDel != '1' "), {}, 0);
}

BankResult<int> ChapterStore::countUnjudgedQuestions()
{
    return scalarInt(QStringLiteral("select count(queId) from tQue where userStatus = '1' and IsDel != '1' "), {}, 0);
}

BankResult<int> ChapterStore::countChildCategories(const QString &faId)
{
    // faId comes in as a string and is bound as text through SqlText::text.
    return scalarInt(QStringLiteral("select count(cateId) from tCate where faId =?"), {SqlText::text(faId)}, 0);
}

BankResult<int> ChapterStore::countCategoryQuestions(int cateId)
{
    // The join through tCate only requires the chapter row to exist; the count is of the chapter's
    // own groups' questions that are not deleted.
    return scalarInt(QStringLiteral("select count(a.queId) from tQue a, tCateList b, tCate c where a.cateListId = "
                                    "b.cateListId and b.cateId = c.cateId and c.cateId = ? and a.IsDel != '1' "),
                     {cateId}, 0);
}

BankResult<int> ChapterStore::countCategoryQuestionsOfType(int cateId, int queTypeId)
{
    return scalarInt(QStringLiteral("select count(a.queId) from tQue a, tCateList b, tCate c where a.cateListId = "
                                    "b.cateListId and b.cateId = c.cateId and c.cateId = ? and b.queTypeId = ? and "
                                    "a.IsDel != '1' "),
                     {cateId, queTypeId}, 0);
}

BankResult<int> ChapterStore::countCategoryDoneQuestions(int cateId)
{
    // "d" finds the chapter's rows and "a" is every row sharing their queId, so the status of any
    // copy of a question counts. The count of distinct ids counts each question once: a question
    // in two of the chapter's groups that is done counts as 1.
    return scalarInt(QStringLiteral("select count(distinct(a.queId)) from tQue a, tCateList b, tCate c, tQue d where "
                                    "a.queId = d.queId and d.cateListId = b.cateListId and b.cateId = c.cateId and "
                                    "c.cateId = ? and a.userStatus !='0' and a.IsDel != '1'"),
                     {cateId}, 0);
}

BankResult<int> ChapterStore::countCategoryRightQuestions(int cateId)
{
    return scalarInt(QStringLiteral("select count(distinct(a.queId)) from tQue a, tCateList b, tCate c, tQue d where "
                                    "a.queId = d.queId and d.cateListId = b.cateListId and b.cateId = c.cateId and "
                                    "c.cateId = ? and +a.userStatus = '3' and a.IsDel != '1' "),
                     {cateId}, 0);
}

BankResult<int> ChapterStore::countCategoryWrongQuestions(int cateId)
{
    return scalarInt(QStringLiteral("select count(distinct(a.queId)) from tQue a, tCateList b, tCate c, tQue d where "
                                    "a.queId = d.queId and d.cateListId = b.cateListId and b.cateId = c.cateId and "
                                    "c.cateId = ? and +a.userStatus = '2' and a.IsDel != '1' "),
                     {cateId}, 0);
}

BankResult<int> ChapterStore::countExamOutline()
{
    return scalarInt(QStringLiteral("select count(id) FROM examOutline "), {}, 0);
}

BankResult<QDateTime> ChapterStore::lastAnswerTime(int cateId)
{
    SqlLock lock(&m_bank);
    // The max aggregate returns one row even when nothing was answered, so q->next() succeeds and
    // the NULL value goes to parseTime.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select max(c.userTime) from tCate a, tCateList b, tQue c where a.cateId = b.cateId "
                                    "and b.cateListId = c.cateListId and  a.cateId = ? and c.userStatus != '0' and "
                                    "c.IsDel != '1'"),
                  {cateId});
    if (!q)
        return q.bankError();
    QDateTime time;
    if (q->next())
        time = SqlText::parseTime(q->value(0));
    return time;
}

BankResult<std::optional<ChapterRow>> ChapterStore::statistics(int cateId)
{
    SqlLock lock(&m_bank);
    // Asked for every chapter the page shows: the statement is kept prepared.
    static const QString statement =
        QStringLiteral("select c.cateId, c.cateName, c.ord, %1 from tCate c where c.cateId = ? order by c.ord")
            .arg(kChapterCounts);
    BankResult<BankStatement> q = m_bank.run(statement, {cateId});
    if (!q)
        return q.bankError();
    // A missing chapter is not an error: the caller gets an empty optional.
    if (!q->next())
        return std::optional<ChapterRow>(); // no such chapter
    return std::optional<ChapterRow>(chapterWithCounts(*q));
}

BankResult<QVector<RecentChapter>> ChapterStore::recentChapters()
{
    // The eleven chapters answered most recently, each with its newest answer. The answered
    // questions are walked newest first along the index on userTime (the first row of a chapter
    // is its newest answer) until eleven chapters are found, in slices: the lock is released
    // between them, so a read of another thread never waits for more than one slice, however
    // many questions were answered. Answers without a time come last, as in a grouping by
    // chapter ordered by the newest time.
    const int wanted = 11;
    const int slice = 256;
    static const QString columns =
        QStringLiteral("select c.userTime, a.cateId, a.cateName, c.queId, a.faId from tQue c, tCateList b, tCate a "
                       "where c.userStatus != '0' and c.IsDel != '1' and b.cateListId = c.cateListId and "
                       "a.cateId = b.cateId and ");
    static const QString firstDated = columns + QStringLiteral("c.userTime is not null "
                                                               "order by c.userTime desc, c.queId desc limit ?");
    // Each slice continues strictly after the last row in (userTime desc, queId desc) order. After
    // (10:00, 57) it takes times before 10:00, or 10:00 with queId below 57.
    static const QString nextDated = columns + QStringLiteral("c.userTime <= ? and (c.userTime < ? or c.queId < ?) "
                                                              "order by c.userTime desc, c.queId desc limit ?");
    static const QString undated =
        columns + QStringLiteral("c.userTime is null and c.queId < ? order by c.queId desc limit ?");

    QSet<int> seen;
    QVector<RecentChapter> found;
    bool dated = true;
    bool started = false;
    QVariant lastTime;
    int lastQuestion = std::numeric_limits<int>::max();
    while (found.size() < wanted) {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q =
            dated && !started ? m_bank.run(firstDated, {slice})
            : dated           ? m_bank.run(nextDated, {lastTime, lastTime, lastQuestion, slice})
                              : m_bank.run(undated, {lastQuestion, slice});
        if (!q)
            return q.bankError();
        started = true;
        int rows = 0;
        while (q->next()) {
            ++rows;
            lastTime = q->value(0);
            lastQuestion = q->value(3).toInt();
            const int chapter = q->value(1).toInt();
            // A chapter already found keeps its first row, which is its newest answer.
            if (seen.contains(chapter))
                continue;
            seen.insert(chapter);
            RecentChapter recent;
            recent.chapter.lastAnswer = SqlText::parseTime(lastTime);
            recent.chapter.id = chapter;
            recent.chapter.name = q->value(2).toString();
            recent.lastQuestionId = lastQuestion;
            recent.parentId = q->value(4).toInt();
            found.append(recent);
            // The inner loop stops at eleven, and end() still runs before the outer loop ends on
            // its condition.
            if (found.size() == wanted)
                break;
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
        // A slice shorter than 256 rows means the current kind is exhausted. After the dated
        // answers it switches to undated, and after the undated ones it stops with fewer than
        // eleven.
        if (rows < slice && found.size() < wanted) {
            if (!dated)
                break; // every answered question read
            dated = false;
            lastQuestion = std::numeric_limits<int>::max();
        }
    }
    return found;
}

BankResult<QList<int>> ChapterStore::questionTypeIds()
{
    // The types the groups use, read from the groups a slice at a time in table order; the
    // bank's lock is let go between slices, so a read of the GUI thread never waits for a scan
    // of every group (tens of ms in a bank of 100,000 groups). The known ones in type order.
    const int kSlice = 4096;
    QSet<int> used;
    if (const BankResult<> r = m_bank.readInSlices(
            QStringLiteral("select rowid, queTypeId from tCateList where rowid > ? order by rowid limit ?"), 0, kSlice, {},
            [&used](sqlite3_stmt *q) {
                // NULL types are skipped, so columnInt never turns a missing type into 0.
                if (sqlite3_column_type(q, 1) != SQLITE_NULL)
                    used.insert(SqlText::columnInt(q, 1));
            });
        !r)
        return r.bankError();
    QList<int> found;
    {
        SqlLock lock(&m_bank);
        // Only types both listed in tQueType and used by some group are kept, in ascending id
        // order.
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select DISTINCT queTypeId, queTypeName from tQueType ORDER BY queTypeId"));
        if (!q)
            return q.bankError();
        while (q->next()) {
            if (!q->value(0).isNull() && used.contains(q->value(0).toInt()))
                found << q->value(0).toInt();
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    // The first 3 or 4 found moves to the end (only that one).
    for (int i = 0; i < found.size(); ++i) {
        if (found.at(i) == 3 || found.at(i) == 4) {
            found.append(found.takeAt(i));
            break;
        }
    }
    return found;
}

BankResult<QList<int>> ChapterStore::countQuestionsPerType(int cateId)
{
    const BankResult<QList<int>> types = questionTypeIds();
    if (!types)
        return types.bankError();
    QList<int> counts;
    // counts[i] belongs to the i-th entry of questionTypeIds(), one statement per type; a type the
    // chapter lacks gives 0.
    for (int type : *types) {
        const BankResult<int> count = countCategoryQuestionsOfType(cateId, type);
        if (!count)
            return count.bankError();
        counts.append(*count);
    }
    return counts;
}

BankResult<bool> ChapterStore::hasQuestionType(int queTypeId)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select queTypeId from tCateList where queTypeId= ?"), {queTypeId});
    if (!q)
        return q.bankError();
    // A type id stored as 0 reads as false, so hasQuestionType(0) is always false.
    return BankResult<bool>(q->next() && q->value(0).toInt() != 0);
}

BankResult<std::optional<QString>> ChapterStore::questionTypeMemo(int queTypeId)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select memo from tQueType where queTypeId = ?"), {queTypeId});
    if (!q)
        return q.bankError();
    if (q->next())
        return std::optional<QString>(q->value(0).toString());
    return std::optional<QString>();
}

BankResult<> ChapterStore::setExamCount(int queTypeId, int count)
{
    SqlLock lock(&m_bank);
    return m_bank.exec(QStringLiteral("update tQueType set exam_count=?  where queTypeId=?"), {count, queTypeId});
}

BankResult<> ChapterStore::setCategoryChosen(int cateId, ChapterChoice::State state)
{
    SqlLock lock(&m_bank);
    // The state is stored as the decimal text of its integer value.
    return m_bank.exec(QStringLiteral("update tCate set choose=? where cateId=?"), {QString::number(int(state)), cateId});
}

BankResult<> ChapterStore::cleanUpCategoryTree()
{
    // The whole tree is read once and judged in memory: the same decisions as one parent
    // lookup and one child count per chapter, on the tree as it was before any deletion.
    QList<int> ids;
    QHash<int, int> parentOfId; // first row of each id
    QHash<int, int> children;
    {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select cateId, faId from tCate order by rowid"));
        if (!q) {
            qCWarning(lcCore) << q.error();
            return q.bankError();
        }
        while (q->next()) {
            const int id = q->value(0).toInt();
            const int parent = q->value(1).toInt();
            ids << id;
            if (!parentOfId.contains(id))
                parentOfId.insert(id, parent);
            children[parent] += 1;
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    QList<int> marked;
    for (int id : qAsConst(ids)) {
        // Rules on the tree as read: a top-level chapter (parent 0) goes when it has no children;
        // a chapter whose parent is missing goes; a second-level chapter goes when it has no
        // children; deeper chapters stay only when their grandparent is top-level. With 1 → 2 → 3
        // → 4, chapters 1, 2 and 3 stay and 4 goes, because 4's grandparent 2 has parent 1.
        const int parent = parentOfId.value(id, 0);
        if (parent == 0) {
            if (children.value(id) == 0) {
                qCDebug(lcCore) << "delete:cateId" << id;
                marked << id;
            }
            continue;
        }
        if (!parentOfId.contains(parent)) {
            qCDebug(lcCore) << "delete:cateId" << id;
            marked << id;
            continue;
        }
        const int grand = parentOfId.value(parent);
        if (grand == 0) {
            if (children.value(id) == 0) {
                qCDebug(lcCore) << "delete:cateId" << id;
                marked << id;
            }
            continue;
        }
        if (!parentOfId.contains(grand) || parentOfId.value(grand) != 0) {
            qCDebug(lcCore) << "delete:cateId" << id;
            marked << id;
        }
    }
    // Each marked id is deleted by its own statement under its own lock. A failure returns its
    // error, and the remaining ids are not deleted.
    for (int id : qAsConst(marked)) {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("delete  from tCate where cateId=? "), {id});
        if (!q) {
            qCWarning(lcCore) << q.error();
            return q.bankError();
        }
    }
    return BankResult<>::success();
}

BankResult<> ChapterStore::deleteOrphanRows(OrphanRows rows)
{
    QString statement;
    // Options are found through their questions, so Options must run before Questions. Groups go
    // first, because a removed group turns its questions into orphans for the other two.
    switch (rows) {
    case OrphanRows::Groups:
        statement = QStringLiteral("delete from tCateList where cateId not in (select cateId from tCate )");
        break;
    case OrphanRows::Options:
        statement = QStringLiteral("delete from tQueOpt where queId in (select a.queId from tQue as a left join "
                                   "tCateList as b on a.cateListId=b.cateListId where b.cateId is null)");
        break;
    case OrphanRows::Questions:
        statement = QStringLiteral("delete from tQue where queId in (select a.queId from tQue as a left join tCateList "
                                   "as b on a.cateListId=b.cateListId where b.cateId is null)");
        break;
    }
    // Only a value outside the three cases leaves the statement empty; it is refused with an
    // error.
    if (statement.isEmpty()) {
        const BankError error{QStringLiteral(":no statement for rows %1").arg(int(rows))};
        qCWarning(lcCore) << error.text;
        return error;
    }
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(statement);
    if (!q) {
        qCWarning(lcCore) << q.error();
        return q.bankError();
    }
    return BankResult<>::success();
}

BankResult<QVector<ExamOutlineData>> ChapterStore::examOutlineEntries(const QString &idPattern)
{
    SqlLock lock(&m_bank);
    // The pattern is matched with LIKE, so the caller's % and _ act as wildcards. Columns are read
    // by position: id, title, content.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select * FROM examOutline WHERE id LIKE ?"), {SqlText::text(idPattern)});
    if (!q)
        return q.bankError();
    QVector<ExamOutlineData> list;
    while (q->next()) {
        ExamOutlineData entry;
        entry.title = q->value(1).toString();
        entry.id = q->value(0).toString();
        entry.content = q->value(2).toString();
        list.append(entry);
    }
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<std::optional<QString>> ChapterStore::examOutlineContent(const QString &id)
{
    SqlLock lock(&m_bank);
    // LIKE also applies here, so an id containing % or _ can match several entries; the first row
    // returned gives the content.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select  content FROM examOutline WHERE id LIKE ?"), {SqlText::text(id)});
    if (!q)
        return q.bankError();
    if (q->next())
        return std::optional<QString>(q->value(0).toString());
    return std::optional<QString>();
}

BankResult<QVector<KnowledgeTag>> ChapterStore::knowledgeTags(int treeId)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select tId,tagName from kTags where treeId=?"), {treeId});
    if (!q) {
        qCWarning(lcCore) << q.error();
        return q.bankError();
    }
    QVector<KnowledgeTag> tags;
    while (q->next())
        tags.append({treeId, q->value(0).toInt(), q->value(1).toString()});
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return tags;
}
