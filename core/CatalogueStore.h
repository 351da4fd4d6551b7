#pragma once
// What the paper, test-site, exam and video pages list before any question is loaded: papers of
// a paper set, the knowledge tree, the question types of a paper or tag, the questions per type
// of a set of chapters, the lesson catalogue and the download state of a lesson: a part of the
// bank (SqliteClass::catalogue()).
//
// Every statement method returns a BankResult with its value, or what failed ("%1:%2": the
// statement and the driver's error, with the database's result code).

#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include "core/BankConnection.h"
#include "core/BankResult.h"
#include "core/ExamSectionData.h"
#include "core/Kinds.h"
#include "core/Records.h"

class SqliteClass;

class CatalogueStore
{
public:
    explicit CatalogueStore(BankConnection bank) : m_bank(bank) {}

    // The papers below faId of the paper set. hType 0 lists the top level of the bank's table
    // without filters.
    BankResult<QVector<PaperEntry>> papers(int faId, int hType, PaperBank bank);
    BankResult<QVector<KnowledgeNode>> knowledgeNodes(int faId);
    // The test-site page's tree in bulk: every kTree row and every kTags row, each in stored order.
    BankResult<QVector<KnowledgeNode>> knowledgeTree();
    BankResult<QVector<KnowledgeTag>> allKnowledgeTags();
    // The sections of a paper (predicted or circled) and of a knowledge tag: one per question
    // type, ascending, titled and described by the type (empty for a type the bank does not
    // list); nothing drawn.
    BankResult<QVector<ExamSectionData>> paperQuestionTypes(int paperId);
    BankResult<QVector<ExamSectionData>> tagQuestionTypes(int tagId);
    // The sections of a secret paper: one per question type of its own groups (mjCateList).
    BankResult<QVector<ExamSectionData>> secretPaperQuestionTypes(int paperId);
    // Live questions per question type over a set of chapters (their own groups), in one pass:
    // counts[queTypeId] = number of questions.
    BankResult<QMap<int, int>> countQuestionsPerTypeOfChapters(const QList<int> &cateIds);
    // The lesson catalogue's top categories and the lessons of one, in stored order.
    BankResult<QVector<LessonCategory>> lessonCategories();
    BankResult<QVector<LessonEntry>> lessons(int cateId);
    BankResult<> setVideoChosen(int cateListId, LessonState choose);
    BankResult<> saveVideoProgress(int cateListId, const QString &videoSize, const QString &playbackProgress,
                                   const QString &localVideoPath);

private:
    // Sections, one per queTypeId the statement (with id bound) selects.
    BankResult<QVector<ExamSectionData>> sectionsOfTypes(const QString &statement, int id);

    BankConnection m_bank;
};
