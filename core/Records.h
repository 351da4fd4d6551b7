#pragma once
// Plain records that carry rows of the question bank from the data layer to the pages.
// Whoever receives a record made with new (in a signal or appended to a list of pointers) owns
// it and deletes it; the structs (KnowledgeNode, PaperEntry and the like) travel as values.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "core/Kinds.h"

class QuestionTypeInfo;

// One answer option (a row of tQueOpt).
class OptionData
{
public:
    OptionData() = default;

    int optId = 0;
    int queId = 0;
    QString optName;
    QString optText;
};

// One question (a row of tQue) with its options and the user's state.
class QuestionData
{
public:
    QuestionData();
    ~QuestionData();
    QuestionData(const QuestionData &) = delete;
    QuestionData &operator=(const QuestionData &) = delete;

    QString publicQueText;
    int queId = 0;
    int cateListId = 0;
    QString queText;
    QString answer;
    QString prompt;
    bool isDel = false;
    QList<OptionData *> options;
    QString userAnswer;
    bool userFav = false;
    QString userNote;
    QDateTime userTime;
    AnswerState userStatus = AnswerState::NotAnswered;
};

// One question group (a row of tCateList) with the questions loaded for it.
class MainQuestion
{
public:
    MainQuestion() = default;
    ~MainQuestion();
    MainQuestion(const MainQuestion &) = delete;
    MainQuestion &operator=(const MainQuestion &) = delete;

    int cateListId = 0;
    int cateId = 0;
    int queTypeId = 0;
    QString publicQueText;
    QList<QuestionData *> questions;
    QuestionTypeInfo *typeInfo = nullptr; // entry of the type map; not owned
};

// One row of tQueType, kept in the type map of SqliteClass.
class QuestionTypeInfo
{
public:
    QuestionTypeInfo() = default;

    int queTypeId = 0;
    QString queTypeName;
    QString memo;
    int extra1 = 0; // sixth column
    int extra2 = 0; // fourth column
    int extra3 = 0; // fifth column
};

// Generic row record: nine texts and one date-time; each producer documents its slots.
class SqliteData
{
public:
    SqliteData() = default;

    QString text[9];
    QDateTime time;
};

// The stored user record: fifteen texts in sysRegInfo column order.
class UserData
{
public:
    UserData() = default;

    QString text[15];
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
    int state = 0;            // choose: not downloaded, partly, downloaded, played (0-3)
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

Q_DECLARE_METATYPE(MainQuestion *)
Q_DECLARE_METATYPE(SqliteData *)
Q_DECLARE_METATYPE(UserData *)
Q_DECLARE_METATYPE(ExamOutlineData *)

// Registers the record types for queued signals, under the names the signals use.
void registerRecordMetaTypes();
