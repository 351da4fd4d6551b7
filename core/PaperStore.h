#pragma once
// Exam papers drawn from the bank's question tables (core/PaperStore.cpp): random draws from
// the main and video banks and from the chosen chapters, the fixed predicted, circled and secret
// papers, and the questions of a knowledge tag. Every drawn record holds one question,
// unanswered.
//
// A part of the bank (SqliteClass::papers()): it holds only the connection. Each draw hands its
// records to the delivery in deliverComputerExamQuestions(queTypeId, list), one record per
// question, as values. Each returns the number of records delivered,
// or what failed (the failing statement and the driver's error); a draw whose delivery was
// cancelled ends with SqliteClass::cancelledError().

#include <QList>
#include <QString>
#include <QVariantList>

#include "core/BankConnection.h"
#include "core/BankResult.h"
#include "core/Kinds.h"
#include "core/Records.h"

class DataDelivery;
class SqliteClass;

class PaperStore
{
public:
    explicit PaperStore(BankConnection bank) : m_bank(bank) {}

    // The prefix of the tables' names ("t", "vt", "yt", "mj").
    static QString tablePrefix(QuestionTables tables);

    // Random groups or questions of the type from the bank's (Main) or the video lessons'
    // (Video) tables; a group that fails is left out, the others are still drawn, and the
    // result is the first failure.
    BankResult<int> selectRandomGroups(QuestionTables tables, int count, int queTypeId, DataDelivery &delivery);
    BankResult<int> selectRandomQuestions(QuestionTables tables, int count, int queTypeId, DataDelivery &delivery);
    // From the chapters chosen for the simulated exam: one list for the whole type (delivered
    // also when a group of it failed; the result is then the failure).
    BankResult<int> selectRandomChosen(int count, int queTypeId, DataDelivery &delivery);
    // Every group of the type in a predicted/circled (Predicted) or secret (Secret) paper, one
    // list per group (a group that fails is left out, as above).
    BankResult<int> selectPaperQuestions(QuestionTables tables, int paperId, int queTypeId, DataDelivery &delivery);
    // The questions linked to a knowledge tag: single types in one list, groups one by one.
    BankResult<int> selectTagQuestions(int tagId, int queTypeId, DataDelivery &delivery);

private:
    struct GroupHeaderRow {
        int cateId;
        int queTypeId;
        QString stem;
        int cateListId;
    };
    // The chosen chapters' groups or questions of the type, appended to list (what was drawn
    // stays there also when the result is a failure).
    BankResult<> selectRandomChosenGroups(QuestionRecords &list, int count, int queTypeId, DataDelivery &delivery);
    BankResult<> selectRandomChosenQuestions(QuestionRecords &list, int count, int queTypeId);
    // The live questions of a group with options, one record each with the header's group fields.
    BankResult<QuestionRecords> loadExamGroup(QuestionTables tables, const GroupHeaderRow &header);
    BankResult<QList<GroupHeaderRow>> readGroupHeaders(const QString &statement, const QVariantList &values);
    // Draws the groups: each handed over on its own, or appended to into when given. The
    // number of records drawn, or the first failure (the other groups are still drawn).
    BankResult<int> drawGroups(QuestionTables tables, const QList<GroupHeaderRow> &rows, DataDelivery &delivery,
                               QuestionRecords *into);
    // One record per question the statement lists, with options.
    BankResult<QuestionRecords> drawSingleQuestions(const QString &statement, const QVariantList &values,
                                                    QuestionTables tables, int queTypeId, bool withGroup);

    BankConnection m_bank;
};
