#pragma once
// DataToUiThreadClass: the background worker a page uses for its longer loads (record
// lists, search, chapter pages, quick recitation, exam papers, the continue-learning list,
// the chapter tree, the chapter choice, record clearing, the repair merge, the sections of a
// chapter with their counts).
//
// Use: a page creates one worker (no parent), connects to ITS signals, and for each query
// calls one setter and start(). run() performs the mode on the worker thread; the page's
// slot for the mode's final signal calls wait() before it relies on what it collected.
//
// Per-request delivery (how results reach only the page that asked)
// -------------------------------------------------------------------
// * Everything a run produces arrives through the signals of the worker that ran it: the
//   result signals and, with the same names and arguments as the record signals of
//   SqliteClass, the records themselves (sendQuestionBycateIdBycount, sendQuickQuestion,
//   sendTalkQuesion, sendErrorQuestion(int, MainQuestion*), sendNewKnowQuestion(int,
//   MainQuestion*), sendCollectoQuestion, sendNoteQuestion(int, MainQuestion*),
//   sendClearQuestions, sendCopyTable). The worker passes itself to the SqliteClass loaders
//   as their DataDelivery, so the SqliteClass singleton emits nothing for a worker's run.
//   Pages connect to their own worker, never to the record signals of SqliteClass.
// * All of a run's signals are emitted on the GUI thread, in the order produced, with the
//   final signal last. A record signal hands the record(s) to the receiver, which deletes
//   them; connect exactly one receiver to each record signal.
// * abandon() (and every new start()) ends the current request: the run
//   stops at its next row, and whatever it produced that has not been emitted yet is
//   deleted by the worker and never emitted, so a late result never reaches the page.
//   Deleting the worker abandons its run as well, waits for the thread and frees what was
//   still undelivered.
// * Some signals are overloaded (sendErrorQuestion, sendNewKnowQuestion, sendNoteQuestion:
//   (int) final result, (int, MainQuestion*) one record). Connect them with
//   QOverload<int>::of(&DataToUiThreadClass::sendErrorQuestion) or
//   QOverload<int, MainQuestion *>::of(...).
// * A mode without a final signal of its own still ends visibly on failure: a failed chapter
//   page (WorkerMode::ChapterPage) or chapter-tree walk (WorkerMode::ChapterTree) ends with sendSqliteClass(-1).
// * Setters and start() are refused (return false) while the worker runs. Never delete the
//   worker inside one of its own signals; use deleteLater().

#include <QList>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QThread>
#include <QVector>
#include <atomic>
#include <functional>

#include "core/DataDelivery.h"
#include "core/ExamSectionData.h"
#include "core/Kinds.h"
#include "core/Records.h"

// The chapter choice of the simulated exam, as the set-up page builds it (WorkerMode::ChapterChoice).
class ChapterChoiceLevel3
{
public:
    int chapterId = 0;
    int choose = 0;
};

class ChapterChoiceLevel2
{
public:
    int chapterId = 0;
    QList<ChapterChoiceLevel3 *> children;
    int choose = 0;
};

class ChapterChoiceLevel1
{
public:
    int choose = 0;
    int chapterId = 0;
    QList<ChapterChoiceLevel2 *> children;
};


class DataToUiThreadClass : public QThread, public DataDelivery
{
    Q_OBJECT
public:
    explicit DataToUiThreadClass(QObject *parent = nullptr);
    ~DataToUiThreadClass() override;

    // The mode is one of WorkerMode (core/Kinds.h). Setters keep their values for later runs;
    // each returns false (and changes nothing) while the worker runs.
    bool setMode(int mode, int value);
    bool setModeWithText(int mode, const QString &keyword);
    bool setModeWithPage(int mode, int cateId, int first, int count);
    bool setModeWithIdAndText(int mode, int value, const QString &recordKinds);
    bool setModeWithTypeCounts(int mode, const QList<ExamSectionData *> &sections);
    bool setModeWithChapterLists(int mode, const QList<ChapterChoiceLevel1 *> &choices);
    bool setPaperItems(const QList<int> &questionTypes);
    bool setModeWithPaths(int mode, const QString &firstPath, const QString &secondPath);

    // Starts a run of the current mode; refused (false) while running. Undelivered results
    // of an earlier run are dropped.
    bool start(QThread::Priority priority = QThread::InheritPriority);
    // Ends the current request: the run stops soon, nothing more of it is emitted.
    void abandon();
    // A worker thread is never killed: pages end a request with abandon() and wait().
    void terminate() = delete;

    // The data layer's last error of the last run ("[Error:]..."), for logging a -1.
    QString lastErrorText() const;

    // Test seam: called on the worker thread between a result's request check and its
    // queueing, where an abandon() from the page can land in a real run.
    static void (*beforeQueueForTests)(DataToUiThreadClass *worker);
    int mode() const { return m_mode; }

    // DataDelivery (called by the loaders on the worker thread).
    bool isCancelled() const override;
    void deliverTalkQuestions(int queTypeId, const QList<MainQuestion *> &questions) override;
    void deliverQuickQuestion(MainQuestion *group) override;
    void deliverCategoryPage(const QList<MainQuestion *> &questions, int first, int count) override;
    void deliverListQuestion(ListKind kind, int index, MainQuestion *question) override;
    void deliverClearProgress(int total, int index) override;
    void deliverCopyTable(int total, int index, const QString &text) override;

signals:
    // Final results.
    void sendErrorQuestion(int result);
    void sendNewKnowQuestion(int result);
    void sendMarkQuestion(int result);
    void sendNoteQuestion(int result);
    void sendFindQuestions(int result);
    void sendTalkError(int result);
    void sendSqliteClass(int result);
    // Records of the worker's own modes.
    void sendtQueLogAnswerHistory(int index, RecentChapter chapter);
    void sendAlltCate(int level, int i, int j, QVector<ChapterRow> chapters);
    // WorkerMode::Search: the hits in search order, a few hundred per signal.
    void sendFoundQuestions(QVector<SearchHit> hits);
    // WorkerMode::ChapterSections: the sections of one chapter with their counts (the receiver owns them; on a
    // failure, -1 with the sections read before it).
    void sendChapterSections(int result, QVector<ChapterRow> sections);
    // Records of the data layer's loaders, for this worker's page only.
    void sendTalkQuesion(int radiomul, QList<MainQuestion *> manquestion);
    void sendQuickQuestion(MainQuestion *question);
    void sendQuestionBycateIdBycount(QList<MainQuestion *> questions, int first, int count);
    void sendNewKnowQuestion(int index, MainQuestion *question);
    void sendCollectoQuestion(int index, MainQuestion *question);
    void sendErrorQuestion(int index, MainQuestion *question);
    void sendNoteQuestion(int index, MainQuestion *question);
    void sendClearQuestions(int total, int index);
    void sendCopyTable(int total, int index, QString text);

protected:
    void run() override;

private:
    struct Pending {
        quint64 request;
        std::function<void()> emitIt;
        std::function<void()> dropIt;
    };
    bool refuseWhileRunning(const char *what) const;
    // Queues one emission for the GUI thread (or drops it when the request is over).
    void post(std::function<void()> emitIt, std::function<void()> dropIt = {});
    void drain();
    void dropPending();
    void finish(void (DataToUiThreadClass::*signal)(int), int result);
    void flushListRecords();
    void captureError(int result);

    void runContinueLearning();
    void runChapterTree();
    void runChapterChoice();
    void runSections(int mode);
    void runPaperTypes(int mode);

    int m_mode = 0;
    int m_value = 0;
    QString m_keyword;
    QList<ChapterChoiceLevel1 *> m_chapterChoices;
    QList<ExamSectionData *> m_sections;
    QString m_recordKinds;
    int m_pageCateId = 0;
    int m_pageFirst = 0;
    int m_pageCount = 0;
    QList<int> m_questionTypes;
    QString m_firstPath;
    QString m_secondPath;

    std::atomic<quint64> m_request{0};  // the current request; a new start() or abandon() moves it on
    quint64 m_runRequest = 0;           // the request the running thread works for
    mutable QMutex m_lock;              // guards m_pending and m_lastError
    QQueue<Pending> m_pending;
    struct ListRecord {
        ListKind kind;
        int index;
        MainQuestion *question;
    };
    QVector<ListRecord> m_listChunk; // list records not queued yet (worker thread only)
    QString m_lastError;
};
