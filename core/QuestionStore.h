#pragma once
// The bank's questions for practice and for the record lists: a chapter page, quick
// recitation, the wrong-answer, done, favourite and note lists, the keyword search, options and
// the stored state of one question (core/QuestionStore.cpp, core/QuestionStore_Search.cpp).
//
// A part of the bank (SqliteClass::questions()): it holds only the connection. Every method
// returns what it read or what failed (the failing statement and the driver's error); a load
// whose delivery was cancelled ends with SqliteClass::cancelledError().
//
// Records: loaders that stream records hand them to a DataDelivery (see DataDelivery.h) as
// values; records that come back in a result (question and option records) are values too.

#include <QList>
#include <QString>
#include <QVector>
#include <functional>

#include "core/BankConnection.h"
#include "core/BankResult.h"
#include "core/Kinds.h"
#include "core/Records.h"

class DataDelivery;
class SqliteClass;

class QuestionStore
{
public:
    explicit QuestionStore(BankConnection bank) : m_bank(bank) {}

    // One page of a chapter: one MainQuestion per question (group fields repeated), in type,
    // group and ord order, with options; deliverCategoryPage(list, first, count). The number of
    // questions delivered.
    BankResult<int> loadCategoryPage(int cateId, int first, int count, DataDelivery &delivery);
    // The chapter's groups in ord order, each with its live questions (stored answers kept)
    // and their options: one deliverQuickQuestion per group. The number of groups delivered.
    BankResult<int> loadQuickQuestions(int cateId, DataDelivery &delivery);
    // The live questions of a group in ord order with options (blankAnswers: empty userAnswer).
    BankResult<QVector<QuestionData>> loadGroupQuestionsOfList(int cateListId, bool blankAnswers);
    // Record lists, oldest answer time first, one record (one question, no options) per
    // deliverListQuestion with its kind and a running index. The number of records delivered.
    BankResult<int> loadRecordList(ListKind kind, DataDelivery &delivery);
    // The group's type: null when the group or its type is unknown (the connection's type
    // table keeps it; not the caller's).
    BankResult<QuestionTypeInfo *> groupType(int cateListId);
    // The question's options in stored order (none for an unknown question).
    BankResult<QVector<OptionData>> loadOptions(int queId);
    // Appends to each question (of the list, or of every record) its options from the tables'
    // option table, read in batches of ids. On a failure some questions may already hold theirs.
    BankResult<> loadOptionsOf(QVector<QuestionData> &questions, QuestionTables tables);
    BankResult<> loadOptionsOf(QuestionRecords &records, QuestionTables tables);
    // A record with the question's stored state and options (only the id when the question is
    // absent or deleted).
    BankResult<QuestionData> getAnswerState(int queId);
    // Questions whose text holds the keyword literally, in question id order; stops when the
    // delivery (when one is given) is cancelled.
    BankResult<QVector<SearchHit>> searchQuestions(const QString &keyword, DataDelivery *delivery = nullptr);
    // The search of searchQuestions, handing each batch of hits (question id order) to
    // takeBatch as soon as it is read, outside the lock; the first batches are small, so the
    // first hits come at once; takeBatch may move them out. Stops when the delivery is
    // cancelled. The number of hits handed on.
    BankResult<int> searchQuestionsInBatches(const QString &keyword, DataDelivery *delivery,
                                             const std::function<void(QVector<SearchHit> &)> &takeBatch);
    // Replaces the question's options by those read afresh from tQueOpt (none when the read
    // fails).
    BankResult<> reloadOptions(QuestionData &question);

private:
    // The batched read of loadOptionsOf into the questions pointed at (elements of containers
    // that neither grow nor are copied while it runs).
    BankResult<> appendOptions(const QVector<QuestionData *> &questions, QuestionTables tables);

    BankConnection m_bank;
};
