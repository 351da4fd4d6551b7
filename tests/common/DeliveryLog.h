#pragma once
// A DataDelivery for tests and benchmarks that call the loaders of SqliteClass themselves: it
// keeps every hand-over in order, with its arguments and the records handed to it (clear()
// forgets them; take() hands them on). Used on the thread that runs the loader.

#include <QList>
#include <QString>

#include <utility>

#include "core/DataDelivery.h"
#include "core/Records.h"

class DeliveryLog : public DataDelivery
{
public:
    struct Paper {
        int queTypeId = 0;
        QuestionRecords questions;
    };
    struct Page {
        QuestionRecords questions;
        int first = 0;
        int count = 0;
    };
    struct ListRecord {
        ListKind kind = ListKind::Wrong;
        int index = 0;
        MainQuestion question;
    };
    struct Progress {
        int total = 0;
        int index = 0;
        QString text; // the merge's step
    };

    QList<Paper> papers;
    QuestionRecords groups;
    QList<Page> pages;
    QList<ListRecord> listRecords;
    QList<Progress> clearProgress;
    QList<Progress> copySteps;

    bool isCancelled() const override { return false; }
    void deliverComputerExamQuestions(int queTypeId, QuestionRecords questions) override
    {
        papers.append({queTypeId, std::move(questions)});
    }
    void deliverQuickQuestion(MainQuestion group) override { groups.append(std::move(group)); }
    void deliverCategoryPage(QuestionRecords questions, int first, int count) override
    {
        pages.append({std::move(questions), first, count});
    }
    void deliverListQuestion(ListKind kind, int index, MainQuestion question) override
    {
        listRecords.append({kind, index, std::move(question)});
    }
    void deliverClearProgress(int total, int index) override { clearProgress.append({total, index, QString()}); }
    void deliverCopyTable(int total, int index, const QString &text) override { copySteps.append({total, index, text}); }

    // Every record handed over so far, in order; the log forgets them.
    QuestionRecords take()
    {
        QuestionRecords all;
        for (Paper &paper : papers)
            all += paper.questions;
        all += groups;
        for (Page &page : pages)
            all += page.questions;
        for (ListRecord &record : listRecords)
            all.append(std::move(record.question));
        papers.clear();
        groups.clear();
        pages.clear();
        listRecords.clear();
        return all;
    }

    // Forgets every hand-over.
    void clear()
    {
        take();
        clearProgress.clear();
        copySteps.clear();
    }
};
