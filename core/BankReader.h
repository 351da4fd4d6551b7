#pragma once
// The one way pages read the bank in the background: a typed call per request, run on the
// reader's threads (a parallel core/BackgroundJob), its result delivered to the page that asked
// through the request's token (core/BankRequest.h). Pages write through core/BankWriter.h.
//
//   m_load = BankReader::instance().recordList(ListKind::Wrong);
//   m_load.onPart(this, [this](MainQuestion record) { take(std::move(record)); })
//       .then(this, [this](int count) { finished(count); })
//       .orElse(this, [this](const BankError &error) { failed(error); });
//
// Who may call: the GUI thread, with the bank open; receivers live on the GUI thread.
// Order with writes: a request waits on its thread for the writes asked of the writer
//   (core/BankWriter.h) before it, so it sees them.
// Where the result arrives: on the GUI thread, through the handlers of the token, only while
//   the token and the receiver stand (BankRequest.h says in what order).
// When the page goes: its token goes with it; the request is never delivered, its work stops at
//   its next row (the loaders check between rows and batches) and ends on its own thread; the
//   GUI thread never waits for it. A new request put in a token's place drops the old one and
//   starts at once: requests run side by side (the bank's lock orders their statements), the
//   dropped one stops at its next row.
// How a failure is told: orElse gets the data layer's text ("[Error:]..."), which the page logs;
//   a page that tells the user does so in its own words (widgets/UserNotice.h).
// At the end of the program the reader (a child of the application object) stops every request
//   and waits for its threads.
//
// Each call says what it reads and what comes back: parts (onPart) in order, then its result
// (then) or its failure (orElse).
//
// Its sources, by what the reads serve: BankReader.cpp (the reader and its threads, the data
// services' reads), BankReaderLists.cpp (record lists, search), BankReaderPractice.cpp (chapters,
// sections, pages, notes, options), BankReaderExam.cpp (exams, papers, the type table, the
// test-site tree), BankReaderHome.cpp (home, reports, video); what they share (the loaders' sink,
// the bank, submit) is in BankReaderWork.h.

#include <QList>
#include <QMap>
#include <QStringList>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/BackgroundJob.h"
#include "core/BankRequest.h"
#include "core/ExamSectionData.h"
#include "core/Kinds.h"
#include "core/MaintenanceStore.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "core/SyncTableState.h"

// One section of a paper drawn at random: so many questions of one type.
struct PaperSection
{
    int queTypeId = 0;
    int count = 0;
};

// The questions drawn for one type (a whole section, or one group of a fixed paper), in order,
// unanswered.
struct DrawnQuestions
{
    int queTypeId = 0;
    QuestionRecords questions;
};

// One page of a section's questions: the records of questions first+1 .. first+size().
struct QuestionPage
{
    QuestionRecords questions;
    int first = 0;
    int count = 0; // as asked
};

// One level of the simulated exam's chapter tree as it is walked: the top chapters, the chapters
// under top chapter topIndex, the sections under chapter childIndex of top chapter topIndex (with
// their counts).
struct ChapterTreeLevel
{
    enum class Depth { TopChapters, Chapters, Sections };
    Depth depth = Depth::TopChapters;
    int topIndex = 0;
    int childIndex = 0;
    QVector<ChapterRow> chapters;
};

// A step of the repair merge, in its own words.
struct MergeStep
{
    int total = 0;
    int index = 0;
    QString text;
};

// One entry of the exam guide's tree: parent is the index of its parent entry in the list (which
// comes before it), -1 for a top-level entry.
struct ExamOutlineEntry
{
    QString id;
    QString title;
    int parent = -1;
};

// Whether the open bank's one-time maintenance is still to run.
enum class MaintenanceDue
{
    NoBank, // no bank is open
    Done,   // the bank records that it has been maintained
    Due,
};

// A learning record's report (V3) and its counts (V4, "total/right/not done/typed", the last
// missing in older records).
struct LearningReport
{
    QString report;
    QString counts;
};


// --- exam, papers, practice ---

// One question type of the bank's type table (tQueType), as the exam pages title their sections.
struct ExamTypeRow
{
    int queTypeId = 0;
    bool known = false; // false: no such row in the table (name and memo empty)
    QString name;       // queTypeName
    QString memo;       // the type's description
    int examCount = 0;  // the count stored for the simulated exam (exam_count)
};

// The simulated exam's type table: the types that have groups in the bank, in its order (the
// first case type last). complete: false when a type's row was missing (the rows end before it);
// memosRead: false when a description could not be read (error says why).
struct ExamTypeTable
{
    QVector<ExamTypeRow> rows;
    bool complete = true;
    bool memosRead = true;
    QString error;
};

// Whose question types make the sections of a fixed paper.
enum class ExamPaperOf { PredictedPaper, SecretPaper, Tag };

// The answers of a section: done, judged right, judged wrong.
struct SectionScore
{
    int done = 0;
    int right = 0;
    int wrong = 0;
};

// One top chapter of the practice navigation with its chapters (their children counted).
struct NavChapter
{
    ChapterRow top;
    QVector<ChapterRow> chapters;
};
// The navigation as far as it could be read; error: the first failure (empty when none).
struct NavChapters
{
    QVector<NavChapter> tops;
    QString error;
};

// One row of the test-site tree in pre-order, four levels deep (0 to 3); a point (level 3)
// carries its text and tags.
struct KnowledgeTreeRow
{
    int level = 0;
    QString name;
    int treeId = 0;
    QString content;
    QStringList tagNames;
    QList<int> tagIds;
};

// The rows of sysConfig that name the subject: "sysTypeGoods" and "sysTypeISN" (their values;
// empty when a row is absent) and the title, the memo of the last of the two present
// ("sysTypeISN" wins).
struct SubjectRows
{
    bool bankOpen = true; // false: no bank is open, nothing was read
    QString goods;
    QString isn;
    QString title;
};

class BankReader : public QObject
{
    Q_OBJECT
public:
    // The program's reader, made on first use (on the GUI thread) as a child of the application.
    static BankReader &instance();
    ~BankReader() override;

    // --- record lists, search -------------------------------------------------------------
    // The wrong, done, favourite or noted questions, oldest answer first: one record each (one
    // question, no options); then their number.
    BankRequest<int, MainQuestion> recordList(ListKind kind);
    // The questions whose text holds the keyword literally, in question order, a few hundred
    // hits per part as the batches are read; then their number.
    BankRequest<int, QVector<SearchHit>> search(const QString &keyword);

    // --- practice ------------------------------------------------------------------------
    // One page of a section: questions first+1 .. first+count with their options.
    BankRequest<QuestionPage> chapterPage(int sectionId, int first, int count);
    // The groups of a section in order, each with its questions (stored answers kept) and
    // options, one per part; then their number.
    BankRequest<int, MainQuestion> sectionGroups(int sectionId);
    // The sections of a chapter in bank order with their counts.
    BankRequest<QVector<ChapterRow>> chapterSections(int chapterId);
    // The chapters practised last (at most eleven, newest first) with their counts, parents and
    // last questions.
    BankRequest<QVector<RecentChapter>> recentChapters();

    // --- exams ---------------------------------------------------------------------------
    // The simulated exam's chapter tree, level by level; then the number of rows read.
    BankRequest<int, ChapterTreeLevel> chapterTree();
    // A paper drawn at random from the bank's (Main) or the video lessons' (Video) tables, a part
    // per section (groups of a group type as one part). The bank's paper draws every section
    // and fails at the end when one failed; the video lessons' stops at the first failure.
    // Then the number of questions drawn.
    BankRequest<int, DrawnQuestions> randomPaper(QuestionTables tables,
                                                 const QVector<PaperSection> &sections);
    // A paper drawn from the chapters chosen for the simulated exam; stops at the first failure.
    BankRequest<int, DrawnQuestions> simulatedPaper(const QVector<PaperSection> &sections);
    // Every group of the types in a predicted/circled (Predicted) or secret (Secret) paper, or
    // the questions of a knowledge tag; stops at the first failure.
    BankRequest<int, DrawnQuestions> fixedPaper(QuestionTables tables, int paperId,
                                                const QList<int> &types);
    BankRequest<int, DrawnQuestions> tagPaper(int tagId, const QList<int> &types);


    // --- home, reports, video ------------------------------------------------------------------
    // The bank's settings (sysConfig values) of the keys, in the keys' order; a key the bank does
    // not hold reads as an empty text.
    BankRequest<QStringList> settings(const QStringList &keys);
    // The five answer counts of the whole bank.
    BankRequest<QuestionStateCounts> questionStateCounts();
    // Whether the open bank's one-time maintenance is due (a bank whose record of it cannot be
    // read counts as due).
    BankRequest<MaintenanceDue> maintenanceDue();
    // The exam date the user set ("yyyy-MM-dd"); none when none is set.
    BankRequest<std::optional<QString>> examDate();
    // The exam guide's tree, parents before their entries: the top-level entries (ids "00_"),
    // the entries below each ("<id>%_"), and below those the entries of each one that has no
    // text of its own; in the bank's order, each level after its parent.
    BankRequest<QVector<ExamOutlineEntry>> examOutline();
    // The text of the guide entry with the id.
    BankRequest<QString> examOutlineText(const QString &id);
    // The number of the guide's entries.
    BankRequest<int> examOutlineCount();
    // A question found by the search with its options and the user's answer state, alone in a
    // group of the type typeId (its type info from the bank's type map); the group's and the
    // question's texts are left to the caller. A question deleted since comes without options.
    BankRequest<MainQuestion> searchedQuestion(int queId, int typeId);
    // The learning records of an exam kind, newest first (key, savedAt and kind).
    BankRequest<QVector<LearningRecord>> learningRecords(ExamKind kind);
    // The report and counts of the learning record with the key.
    BankRequest<LearningReport> learningReport(const QString &key);
    // The video lessons' categories and the lessons of one category, in catalogue order.
    BankRequest<QVector<LessonCategory>> lessonCategories();
    BankRequest<QVector<LessonEntry>> lessons(int categoryId);


    // --- exam, papers, practice -----------------------------------------------------------
    // The value of the product code ("sysTypeGoods" of sysConfig); empty when not set.
    BankRequest<QString> productCode();
    // The rows of the type table for the given type codes, in their order.
    BankRequest<QVector<ExamTypeRow>> questionTypes(const QList<int> &queTypeIds);
    // The simulated exam's type table.
    BankRequest<ExamTypeTable> examTypeTable();
    // Of the given type codes, those that have groups in the bank, in their order (a type whose
    // check fails counts as present: its drawing tells).
    BankRequest<QList<int>> typesWithGroups(const QList<int> &queTypeIds);
    // The sections of a fixed paper or a tag: one per question type, titled by the type table.
    BankRequest<QVector<ExamSectionData>> fixedPaperSections(ExamPaperOf of, int id);
    // Live questions per question type over a set of chapters (their own groups).
    BankRequest<QMap<int, int>> chapterTypeCounts(const QList<int> &chapterIds);
    // The papers of a predicted, circled or secret paper set.
    BankRequest<QVector<PaperEntry>> paperList(int category, PaperBank paperBank);
    // The test-site tree: every knowledge row and tag in the order the tree shows them.
    BankRequest<QVector<KnowledgeTreeRow>> knowledgeTree();
    // The last section of a section's chapter (the section itself when it is the last).
    BankRequest<int> lastSiblingSection(int sectionId);
    // The section's answers counted: done only (withJudged false) or done, right and wrong.
    BankRequest<SectionScore> sectionScore(int sectionId, bool withJudged);
    // A chapter's row with its counts; nullopt when there is no such chapter.
    BankRequest<std::optional<ChapterRow>> chapterStatistics(int chapterId);
    // The section after the given one in its chapter (the last: the chapter), its id, counts and
    // name read into a copy of the given row.
    BankRequest<ChapterRow> nextSection(const ChapterRow &section);
    // The top chapters and their chapters, for the practice navigation.
    BankRequest<NavChapters> navChapters();
    // A chapter's sections by name, for quick recitation.
    BankRequest<QVector<ChapterEntry>> sectionList(int chapterId);
    // A question's note ("" when it has none); nullopt when there is no such question.
    BankRequest<std::optional<QString>> note(int queId);
    // A question's options, read afresh, in their stored order.
    BankRequest<QVector<OptionData>> options(int queId);

signals:
    // The bank was replaced by a restored one (SqliteClass::bankReplaced): pages read again.
    void bankReplaced();

public:
    // --- data services ---
    // The folder of the open bank (its backup, images and repair files lie there); empty before
    // the first open. A plain accessor, not a request: it never waits for the bank's lock.
    static QString dataDir();
    // The registered user's rows (sysRegInfo), the user last; reading them also brings the
    // account's phone and id card (core/Account.h) up to date.
    BankRequest<QVector<UserRecord>> userRecords();
    // The subject's rows of sysConfig.
    BankRequest<SubjectRows> subjectRows();
    // The journal rows not yet uploaded of each table state (above its serial, in serial
    // order): the states come back with their rows, serials and counts.
    BankRequest<QVector<SyncTableData>> journalSince(const QVector<SyncTableData> &tables);

    // --- for tests and benchmarks -----------------------------------------------------------
    // Requests whose work has not ended (queued or running), dropped ones too.
    int activeRequests() const { return m_active.load(); }
    // Waits until the work of every request has ended (deliveries stay queued); false when some
    // still runs after msecs. Never from a page: pages do not wait.
    bool waitForIdle(int msecs = -1);
    // Runs on the reader's thread before each request's work, with the name of its call
    // ("chapterPage", "recordList", ...).
    static std::atomic<void (*)(const char *call)> beforeWorkForTests;

private:
    explicit BankReader(QObject *parent);

    // Runs work(channel) on the reader's threads; the request's token is returned. call names
    // the call (for the tests' seam).
    template <class Result, class Part, class Work>
    BankRequest<Result, Part> submit(const char *call, Work work);
    // Draws items 0 .. items-1 with drawItem(i, sink), each handing its questions to the sink.
    BankRequest<int, DrawnQuestions> drawPaper(std::function<BankResult<int>(int, DataDelivery &)> drawItem, int items,
                                               bool goOnAfterFailure);

    BackgroundJob m_jobs;
    std::atomic<int> m_active{0};
};
