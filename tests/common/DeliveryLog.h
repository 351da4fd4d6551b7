#pragma once
// A DataDelivery for tests and benchmarks that call the loaders of SqliteClass themselves: it
// keeps every hand-over in order, with its arguments, and owns the records handed to it (they
// are freed with the log or by clear(); take() hands them on to a caller that owns them then).
// Used on the thread that runs the loader.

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
        QList<MainQuestion *> questions;
    };
    struct Page {
        QList<MainQuestion *> questions;
        int first = 0;
        int count = 0;
    };
    struct ListRecord {
        ListKind kind = ListKind::Wrong;
        int index = 0;
        MainQuestion *question = nullptr;
    };
    struct Progress {
        int total = 0;
        int index = 0;
        QString text; // the merge's step
    };

    DeliveryLog() = default;
    DeliveryLog(const DeliveryLog &) = delete;
    DeliveryLog &operator=(const DeliveryLog &) = delete;
    ~DeliveryLog() override { clear(); }

    QList<Paper> papers;
    QList<MainQuestion *> groups;
    QList<Page> pages;
    QList<ListRecord> listRecords;
    QList<Progress> clearProgress;
    QList<Progress> copySteps;

    bool isCancelled() const override { return false; }
    void deliverComputerExamQuestions(int queTypeId, const QList<MainQuestion *> &questions) override
    {
        papers.append({queTypeId, questions});
    }
    void deliverQuickQuestion(MainQuestion *group) override { groups.append(group); }
    void deliverCategoryPage(const QList<MainQuestion *> &questions, int first, int count) override
    {
        pages.append({questions, first, count});
    }
    void deliverListQuestion(ListKind kind, int index, MainQuestion *question) override
    {
        listRecords.append({kind, index, question});
    }
    void deliverClearProgress(int total, int index) override { clearProgress.append({total, index, QString()}); }
    void deliverCopyTable(int total, int index, const QString &text) override { copySteps.append({total, index, text}); }

    // Every record handed over so far, in order; the caller owns them from now on.
    QList<MainQuestion *> take()
    {
        QList<MainQuestion *> all;
        for (Paper &paper : papers)
            all += std::exchange(paper.questions, {});
        all += std::exchange(groups, {});
        for (Page &page : pages)
            all += std::exchange(page.questions, {});
        for (ListRecord &record : listRecords)
            all.append(std::exchange(record.question, nullptr));
        papers.clear();
        pages.clear();
        listRecords.clear();
        return all;
    }

    // Frees every record and forgets every hand-over.
    void clear()
    {
        qDeleteAll(take());
        clearProgress.clear();
        copySteps.clear();
    }
};
