#pragma once
// The records that carry rows of the question bank from the data layer to the pages. Rows are
// structs with one named field per column they read (ChapterRow, SearchHit, PaperEntry and the
// like), made next to the statement that reads them, and travel as values. The question records
// travel as values too: a MainQuestion holds its questions (QuestionData) by value, and each
// question its options (OptionData). Their containers share their data until one is changed,
// so handing a record on or keeping a copy of it costs no copy of its texts.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <utility>

#include "core/Kinds.h"

class QuestionTypeInfo;

// One answer option (a row of tQueOpt).
class OptionData
{
public:
    int optId = 0;
    int queId = 0;
    QString optName;
    QString optText;
};
Q_DECLARE_TYPEINFO(OptionData, Q_MOVABLE_TYPE);

// One question (a row of tQue) with its options and the user's state.
class QuestionData
{
public:
    QString publicQueText;
    int queId = 0;
    int cateListId = 0;
    QString queText;
    QString answer;
    QString prompt = QLatin1String("");
    bool isDel = false;
    QVector<OptionData> options;
    QString userAnswer;
    bool userFav = false;
    QString userNote;
    QDateTime userTime;
    AnswerState userStatus = AnswerState::NotAnswered;
};
Q_DECLARE_TYPEINFO(QuestionData, Q_MOVABLE_TYPE);

// One question group (a row of tCateList) with the questions loaded for it.
class MainQuestion
{
public:
    int cateListId = 0;
    int cateId = 0;
    int queTypeId = 0;
    QString publicQueText;
    QVector<QuestionData> questions;
    QuestionTypeInfo *typeInfo = nullptr; // entry of the type map; not owned
};
Q_DECLARE_TYPEINFO(MainQuestion, Q_MOVABLE_TYPE);

// Question records in order (a page of a chapter, the questions drawn for a section).
using QuestionRecords = QVector<MainQuestion>;

// One row of tQueType, kept in the type map of SqliteClass.
class QuestionTypeInfo
{
public:
    QuestionTypeInfo() = default;

    int queTypeId = 0;
    QString queTypeName;
    QString memo;
    int examCount = 0; // exam_count: its questions in a simulated exam (0: five)
    int score = 0;     // score
    int order = 0;     // ord
};

// The simulated exam's choice of one chapter (tCate.choose: 0 not chosen, 1 chosen, 2 partly
// chosen, as the tree shows it; a code the bank holds from elsewhere is stored back as it is).
struct ChapterChoice
{
    enum class State { NotChosen = 0, Chosen = 1, PartlyChosen = 2 };
    int chapterId = 0;
    State state = State::NotChosen;
};

// What a clearing clears of a section's questions.
struct RecordsToClear
{
    bool answers = false;
    bool favourites = false;
    bool notes = false;
};

// One chapter or section of the chapter tree (a row of tCate) with what a read counted of it.
// Each read says which fields it fills (core/SqliteClass.h); the others keep their defaults.
struct ChapterRow
{
    int id = 0;           // cateId
    QString name;         // cateName
    int questions = 0;    // questions of its own groups, not deleted
    int right = 0;        // of them answered right (state "3"), each question once
    int answered = 0;     // of them answered (state not "0"), each question once
    QDateTime lastAnswer; // its latest answer time (null when none)
    int choose = 0;       // choose: the simulated exam's choice (0 none, 1 chosen, 2 partly)
    int children = 0;     // its own sub-chapters
};

// A chapter practised lately, as the bank home page lists it: the chapter with its counts,
// where it sits and the question answered last in it.
struct RecentChapter
{
    ChapterRow chapter; // id, name, lastAnswer (that last answer's time) and the counts
    int parentId = 0;   // faId
    QString parentName;
    int lastQuestionId = 0; // queId of the last answer
    QString lastQuestionText;
};

// One hit of the keyword search: a question with its group's stem, type and chapter.
struct SearchHit
{
    int questionId = 0;   // queId
    QString questionText; // queText
    QString prompt;       // the analysis
    QString stem;         // publicQueText of its group
    int typeId = 0;       // queTypeId
    QString typeName;     // queTypeName ("" for a type the bank does not list)
    int chapterId = 0;    // cateId
    QString chapterName;  // cateName
};
Q_DECLARE_TYPEINFO(SearchHit, Q_MOVABLE_TYPE);

// A learning record: a report saved with what it counted (a row of ConfigTable with a serial).
struct LearningRecord
{
    QString key;       // Key: when it was saved, "yyyyMMddhhmmsszzz"
    QDateTime savedAt; // V1
    ExamKind kind = ExamKind::ComputerExam; // V2: stored as its module code (core/Kinds.h)
    QString report;    // V3: the report as HTML
    QString counts;    // V4: "questions/right/unanswered/typed" (older records: the first three)
};

// The registered user (a row of sysRegInfo): the columns the program reads.
struct UserRecord
{
    QString recordKey; // the second column (regKey), which identifies the row
    QString phone;     // userTel
    QString idCard;    // userIDCard, the second account id
};

// One entry of the exam guide.
class ExamOutlineData
{
public:
    ExamOutlineData() = default;

    QString title;
    QString id;
    QString content;
};

// One node of the knowledge tree (a row of kTree). The tree's roots have parentId 0; the
// page shows four levels, and only the fourth (the knowledge points) carries content.
struct KnowledgeNode
{
    int treeId = 0;
    int parentId = 0;    // faId
    QString name;
    QString content;     // con: the text of a knowledge point
    QString description; // descript
};

// One chapter or section as a list of names shows it (a row of tCate).
struct ChapterEntry
{
    int cateId = 0;
    QString name; // cateName
};

// One paper of a paper set, as its list shows it (a row of ytCate or mjCate).
struct PaperEntry
{
    int paperId = 0; // cateId
    QString name;    // cateName
};

// One category of the lesson catalogue (a row of vCate).
struct LessonCategory
{
    int cateId = 0;
    QString name; // cateName
};

// One lesson of the catalogue with what this machine knows of it (a row of vCateList). The
// download figures stay the texts they are stored as; the lesson list reads them as numbers.
struct LessonEntry
{
    int lessonId = 0; // cateListId
    QString title;
    QString url;
    LessonState state = LessonState::NotDownloaded; // choose
    QString videoSize;        // VideoSize: bytes of the whole file, or seconds once played
    QString playbackProgress; // PlaybackProgress: bytes on disk, or the last second played
    QString localVideoPath;
    QDateTime endTime;
};

// One tag of a knowledge point (a row of kTags).
struct KnowledgeTag
{
    int treeId = 0; // the point it belongs to
    int tagId = 0;  // tId
    QString tagName;
};

Q_DECLARE_METATYPE(MainQuestion)
Q_DECLARE_METATYPE(ChapterRow)
Q_DECLARE_METATYPE(ExamOutlineData *)

// Registers the record types for queued signals, under the names the signals use.
void registerRecordMetaTypes();
