#pragma once
// Where the loaders of SqliteClass hand their records when the bank reader runs them.
//
// Every loader that streams records hands them to the DataDelivery it is given, and only to
// it: the bank reader (core/BankReaderWork.h) implements it for each request and passes them on
// to the page that asked, as long as the request stands. Records are handed over as values
// (moved). The clearing and the merge report their progress to one when given.

#include <QString>

#include "core/Kinds.h"
#include "core/Records.h"

class DataDelivery
{
public:
    virtual ~DataDelivery() = default;

    // True once the request has been dropped: loaders stop at the next row and return -1.
    virtual bool isCancelled() const = 0;

    // One method per kind of hand-over.
    virtual void deliverComputerExamQuestions(int queTypeId, QuestionRecords questions) = 0;
    virtual void deliverQuickQuestion(MainQuestion group) = 0;
    virtual void deliverCategoryPage(QuestionRecords questions, int first, int count) = 0;
    virtual void deliverListQuestion(ListKind kind, int index, MainQuestion question) = 0;
    virtual void deliverClearProgress(int total, int index) = 0;
    virtual void deliverCopyTable(int total, int index, const QString &text) = 0;
};

// A delivery that drops every record handed to it, takes no progress and is never cancelled:
// what a load costs without a page, or the base of a delivery that wants one kind of hand-over
// (it overrides that one).
class DroppingDelivery : public DataDelivery
{
public:
    bool isCancelled() const override { return false; }
    void deliverComputerExamQuestions(int, QuestionRecords) override {}
    void deliverQuickQuestion(MainQuestion) override {}
    void deliverCategoryPage(QuestionRecords, int, int) override {}
    void deliverListQuestion(ListKind, int, MainQuestion) override {}
    void deliverClearProgress(int, int) override {}
    void deliverCopyTable(int, int, const QString &) override {}
};
