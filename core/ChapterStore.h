#pragma once
// The chapter tree of the bank (tCate) and its statistics, the question types per chapter, the
// simulated exam's choices, the one-time clean-up of the tree, the exam guide and the
// knowledge tags of a point: a part of the bank (SqliteClass::chapters()).
//
// Every statement method returns a BankResult with its value, or what failed ("%1:%2": the
// statement and the driver's error, with the database's result code).

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/BankConnection.h"
#include "core/BankResult.h"
#include "core/Records.h"

class SqliteClass;

// The counts of every chapter (ChapterRow's questions, right, answered and lastAnswer) assembled
// in memory from the groups and the questions read once each, in any order: the same figures as
// the per-chapter statements, also where question ids repeat (right and answered then count an
// id of a chapter's questions, deleted or not, when any row of that id not deleted is answered).
class ChapterCountTally
{
public:
    // A group (tCateList row) of the chapter; a null group id matches no question.
    void addGroup(const QVariant &cateListId, int cateId);
    // A question row: kept is "IsDel != '1'", right "userStatus = '3'", answered
    // "userStatus != '0'", each as the bank evaluates it (null counts as false).
    void addQuestion(const QVariant &queId, const QVariant &cateListId, bool kept, bool right, bool answered,
                     const QVariant &userTime);
    // Every chapter with a group, by cateId (only the counts and lastAnswer are set).
    QHash<int, ChapterRow> result() const;

private:
    // A stored id as the bank compares it: integers by value, anything else by its text.
    struct Key {
        bool text = false;
        qint64 value = 0; // the integer, or the index of the text among those seen
        bool operator<(const Key &o) const { return text != o.text ? !text : value < o.value; }
        bool operator==(const Key &o) const { return text == o.text && value == o.value; }
        // An integer id small enough to be an index into the tables below (the row ids of the
        // banks): its facts are kept there, where each row costs the same at any size of the
        // bank; any other id is kept in the sorted and hashed lists.
        bool dense() const { return !text && value >= 0 && value < kDenseIds; }
    };
    static constexpr qint64 kDenseIds = qint64(1) << 22;
    Key keyOf(const QVariant &id);
    struct Counts {
        int questions = 0;
        QVariant lastAnswer; // the largest time as the bank orders values
    };
    Counts &countsOf(int cateId);

    QHash<QString, qint64> m_texts;            // text ids seen, numbered
    std::vector<int> m_denseGroup;             // dense group id -> its first chapter
    std::vector<bool> m_denseGroupSeen;        // a dense group id has a chapter
    QHash<qint64, int> m_group[2];             // any other group id -> its first chapter (integer, text)
    QMultiHash<qint64, int> m_moreGroups[2];   // further chapters of a group id that repeats
    QHash<int, Counts> m_counts;
    int m_lastChapter = 0;           // the chapter counted last, and its counts
    Counts *m_lastCounts = nullptr;
    struct IdOfChapter {
        Key id;
        int cateId;
        bool operator<(const IdOfChapter &o) const { return id == o.id ? cateId < o.cateId : id < o.id; }
        bool operator==(const IdOfChapter &o) const { return id == o.id && cateId == o.cateId; }
    };
    // A dense question id: seen with a chapter, kept and answered in some row, kept and right.
    enum IdFact : quint8 { Seen = 1, Answered = 2, Right = 4 };
    std::vector<quint8> m_denseFacts;
    std::vector<int> m_denseChapter;     // the first chapter of a dense question id
    std::vector<IdOfChapter> m_moreDense; // further (dense id, chapter) pairs of an id that repeats
    std::vector<IdOfChapter> m_ids; // (question id, chapter) of every row with any other id
    std::vector<Key> m_right;       // such ids of rows kept and right
    std::vector<Key> m_answered;    // such ids of rows kept and answered
};

class ChapterStore
{
public:
    explicit ChapterStore(BankConnection bank) : m_bank(bank) {}

    // Chapter rows (ChapterRow): the counts are of the chapter's own groups, questions not
    // deleted; right and answered count each question id once.
    // The chapter's name; none when there is no such chapter.
    BankResult<std::optional<QString>> chapterName(int cateId);
    // The question's text; none when there is no such question.
    BankResult<std::optional<QString>> questionText(int queId);
    // The last of the chapter's siblings in ord order (its parent's id when it has none).
    BankResult<int> lastSiblingId(int cateId);
    // The section after cateId (the same one when it is last): id, name (null when the chapter
    // has no row), counts, lastAnswer.
    BankResult<ChapterRow> nextSection(int cateId);
    // Children in ord order: id, name, choose, the counts and lastAnswer.
    BankResult<QVector<ChapterRow>> childrenWithCounts(int faId);
    // The counts of every chapter that has groups, by cateId (as childrenWithCounts gives
    // them), read in one pass over the groups and the questions in table order, a slice at a
    // time: the bank's lock is let go between slices. stop, when given, is asked between slices;
    // when it says so the read ends with SqliteClass::cancelledError().
    BankResult<QHash<int, ChapterRow>> allChapterCounts(const std::function<bool()> &stop = {});
    // Children in ord order: id, name, choose and children.
    BankResult<QVector<ChapterRow>> childrenWithChoice(int faId);
    // Children in ord order: id and name.
    BankResult<QVector<ChapterEntry>> children(int faId);
    BankResult<int> countAllQuestions();
    BankResult<int> countDoneQuestions();
    BankResult<int> countRightQuestions();
    BankResult<int> countWrongQuestions();
    BankResult<int> countUnjudgedQuestions();
    BankResult<int> countChildCategories(const QString &faId);
    BankResult<int> countCategoryQuestions(int cateId);
    BankResult<int> countCategoryQuestionsOfType(int cateId, int queTypeId);
    BankResult<int> countCategoryDoneQuestions(int cateId);
    BankResult<int> countCategoryRightQuestions(int cateId);
    // As countCategoryRightQuestions, for the answers judged wrong (status "2").
    BankResult<int> countCategoryWrongQuestions(int cateId);
    BankResult<int> countExamOutline();
    // The time of the chapter's last answer (null when none).
    BankResult<QDateTime> lastAnswerTime(int cateId);
    // The chapter's id, name, counts and lastAnswer; none when there is no such chapter.
    BankResult<std::optional<ChapterRow>> statistics(int cateId);
    // The (at most eleven) chapters answered last, newest first: the chapter's id, name and
    // lastAnswer (the time of its last answer), parentId and lastQuestionId.
    BankResult<QVector<RecentChapter>> recentChapters();
    // Types that have groups, ascending, with the first 3 or 4 moved to the end.
    BankResult<QList<int>> questionTypeIds();
    // The chapter's questions of each of questionTypeIds(), in that order.
    BankResult<QList<int>> countQuestionsPerType(int cateId);
    // Whether any group of the bank has the type.
    BankResult<bool> hasQuestionType(int queTypeId);
    // The type's description; none when there is no such type.
    BankResult<std::optional<QString>> questionTypeMemo(int queTypeId);
    BankResult<> setExamCount(int queTypeId, int count);
    BankResult<> setCategoryChosen(int cateId, ChapterChoice::State state);
    BankResult<> cleanUpCategoryTree();
    // The rows the one-time maintenance removes when what they belong to is gone.
    enum class OrphanRows {
        Groups,    // groups (tCateList) of no chapter
        Options,   // options of the questions of no group
        Questions, // questions of no group
    };
    BankResult<> deleteOrphanRows(OrphanRows rows);
    // The exam guide's entries whose ids are LIKE idPattern.
    BankResult<QVector<ExamOutlineData>> examOutlineEntries(const QString &idPattern);
    // The text of the entry whose id is LIKE id; none when there is no such entry.
    BankResult<std::optional<QString>> examOutlineContent(const QString &id);
    // The tags of a knowledge point (treeId, tagId, tagName).
    BankResult<QVector<KnowledgeTag>> knowledgeTags(int treeId);

private:
    // The first column of the first row, or noRow when there is none.
    BankResult<int> scalarInt(const QString &statement, const QVariantList &values, int noRow);
    // The first column of the last row, or none when there is no row.
    BankResult<std::optional<QString>> lastText(const QString &statement, const QVariantList &values);
    // The chapter's parent (0 when the chapter has no row).
    BankResult<int> parentOf(int cateId);
    // Fills the row's counts and last answer from the chapter's reads (row.id), in this order:
    // questions, right, answered, last answer; the first failure stops them.
    BankResult<> readCounts(ChapterRow &row);
    // Whether the open bank's tQue.queId and tCate.cateId are their tables' row ids (looked at
    // once after the statements were last cleared, i.e. per open); a read that fails is told
    // and nothing is kept. The caller holds the lock.
    BankResult<bool> rowIdKeys();

    BankConnection m_bank;
};
