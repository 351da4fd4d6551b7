// The background worker: the signals of every mode in order, failures that end a run,
// refused setters, and per-request delivery (abandoned and superseded runs, two pages).

#include <QtTest>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "DataFixture.h"
#include "core/DataToUiThreadClass.h"
#include "core/Kinds.h"
#include "core/SqliteClass.h"
#include "TestSupport.h"

using DataFixture::exec;

namespace {
// Logs every signal of a worker as a short text, frees the records it receives, and notes
// when a final signal came.
class Recorder : public QObject
{
public:
    // One entry per signal, in arrival order; every test compares the whole list, so an extra,
    // missing or reordered signal fails the comparison.
    QStringList log;
    // Counts the signals that end a run; runToEnd waits until it reaches the number it expects.
    // The end signals counted here are the mode end signals, the chapter page signal and tree
    // level 4.
    int finals = 0;

    // The Recorder is the context object of every connection, so each slot runs in the Recorder's
    // thread and is disconnected when the Recorder is destroyed; the worker is not owned.
    explicit Recorder(DataToUiThreadClass *w)
    {
        using W = DataToUiThreadClass;
        // fin builds a slot for one named end signal: with name "wrongEnd" and r = 0 it logs
        // "wrongEnd(0)" and counts one final.
        auto fin = [this](const QString &name) { return [this, name](int r) { log << QStringLiteral("%1(%2)").arg(name).arg(r); ++finals; }; };
        // QOverload picks the int-only form, because sendErrorQuestion and the other list signals
        // are overloaded with an (int, MainQuestion *) form that carries the records.
        connect(w, QOverload<int>::of(&W::sendErrorQuestion), this, fin("wrongEnd"));
        connect(w, QOverload<int>::of(&W::sendNewKnowQuestion), this, fin("doneEnd"));
        connect(w, &W::sendMarkQuestion, this, fin("favEnd"));
        connect(w, QOverload<int>::of(&W::sendNoteQuestion), this, fin("noteEnd"));
        connect(w, &W::sendFindQuestions, this, fin("findEnd"));
        connect(w, &W::sendTalkError, this, fin("talkEnd"));
        connect(w, &W::sendSqliteClass, this, fin("end"));
        // rec builds a record slot that logs the index and the queId of the record's first
        // question, then deletes the record, so the Recorder owns every record it is given; index
        // 0 with queId 7 logs "wrong 0:7".
        auto rec = [this](const QString &name) {
            return [this, name](int i, MainQuestion *q) { log << QStringLiteral("%1 %2:%3").arg(name).arg(i).arg(q->questions.first()->queId); delete q; };
        };
        connect(w, QOverload<int, MainQuestion *>::of(&W::sendErrorQuestion), this, rec("wrong"));
        connect(w, QOverload<int, MainQuestion *>::of(&W::sendNewKnowQuestion), this, rec("done"));
        connect(w, &W::sendCollectoQuestion, this, rec("fav"));
        connect(w, QOverload<int, MainQuestion *>::of(&W::sendNoteQuestion), this, rec("note"));
        // Logs each hit's question id but counts no final; the search's end arrives separately
        // through sendFindQuestions.
        connect(w, &W::sendFoundQuestions, this, [this](QVector<SearchHit> hits) {
            for (const SearchHit &hit : hits)
                log << QStringLiteral("hit %1").arg(hit.questionId);
        });
        // Logs the question type and the group size, then frees every record in the list: type 3
        // with three records logs "talk 3x3".
        connect(w, &W::sendTalkQuesion, this, [this](int type, QList<MainQuestion *> list) {
            log << QStringLiteral("talk %1x%2").arg(type).arg(list.size());
            qDeleteAll(list);
        });
        // Logs the group's cateListId and frees the group; the run's end comes through
        // sendSqliteClass.
        connect(w, &W::sendQuickQuestion, this, [this](MainQuestion *g) { log << QStringLiteral("quick %1").arg(g->cateListId); delete g; });
        // The page signal is itself the end of a chapter page run, so it counts a final: two
        // records from first 0 with count 2 log "page 2 0 2".
        connect(w, &W::sendQuestionBycateIdBycount, this, [this](QList<MainQuestion *> list, int first, int count) {
            log << QStringLiteral("page %1 %2 %3").arg(list.size()).arg(first).arg(count);
            qDeleteAll(list);
            ++finals;
        });
        // Logs the index, the chapter id, its question and answered counts, the parent name and
        // the last question's text.
        connect(w, &W::sendtQueLogAnswerHistory, this, [this](int i, RecentChapter c) {
            log << QStringLiteral("history %1:%2 %3/%4 %5 %6")
                       .arg(i)
                       .arg(QString::number(c.chapter.id), QString::number(c.chapter.questions),
                            QString::number(c.chapter.answered), c.parentName, c.lastQuestionText);
        });
        // Each tree level is logged with its two indices and row count; level 4 closes the tree
        // run, so only it counts a final.
        connect(w, &W::sendAlltCate, this, [this](int level, int i, int j, QVector<ChapterRow> list) {
            log << QStringLiteral("tree %1 %2 %3 x%4").arg(level).arg(i).arg(j).arg(list.size());
            if (level == 4)
                ++finals;
        });
        // Progress only, logged as step/total; the clearing's end arrives through sendSqliteClass.
        connect(w, &W::sendClearQuestions, this, [this](int total, int i) { log << QStringLiteral("clear %1/%2").arg(i).arg(total); });
    }
};

// Allocates an exam section for examModes; the test frees the list with qDeleteAll after the run.
ExamSectionData *section(int type, int count)
{
    auto *s = new ExamSectionData;
    s->queTypeId = type;
    s->count = count;
    return s;
}
} // namespace

class tst_DataWorker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SqliteClass *db = nullptr;
    // Numbers the bank copies, so each test function opens a fresh folder: bank1, bank2 and so on.
    int m_copy = 0;

    // Runs the worker to its end and returns what the page saw.
    QStringList runToEnd(DataToUiThreadClass &worker, Recorder &page, int finals = 1)
    {
        // A refused start returns a single "refused" entry, so the comparison fails and shows why.
        if (!worker.start())
            return {QStringLiteral("refused")};
        // Waits up to 20 seconds for the expected finals and for the thread to end; on timeout it
        // returns what did arrive plus "timeout".
        if (!QTest::qWaitFor([&] { return page.finals >= finals && worker.isFinished(); }, 20000))
            return page.log + QStringList{QStringLiteral("timeout")};
        // Joins the thread, then processes pending events so that signals posted before it ended
        // reach the Recorder before the log is returned.
        worker.wait();
        QCoreApplication::processEvents();
        return page.log;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The template bank is built once; init copies it for each test function.
        QVERIFY(DataFixture::buildTemplate(m_dir.filePath(QStringLiteral("template"))));
        db = SqliteClass::getSqliteClass();
    }

    void init()
    {
        // Each test function gets its own copy of the template, so the schema changes and updates
        // made by one test never reach the next.
        QCOMPARE(DataFixture::openCopy(m_dir.filePath(QStringLiteral("template")),
                                       m_dir.filePath(QStringLiteral("bank%1").arg(++m_copy))),
                 2);
        // Question 2 is the only favourite and the only noted question, so the favourite and note
        // rows expect only "2".
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='A', userTime='2026-01-02 00:00:00:000', userFav='1', userNote='n' where queId=2")));
        // Questions 2 and 7 have status 2 and question 10 has status 3; the expected lists give 7,
        // 2 for the wrong list and 7, 2, 10 for every answered question, which is their userTime
        // order.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='A', userTime='2026-01-01 00:00:00:000' where queId=7")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userAnswer='A', userTime='2026-01-03 00:00:00:000' where queId=10")));
        QVERIFY(exec(QStringLiteral("update tCate set choose='1' where cateId=3")));
    }

    void cleanupTestCase() { db->closeDatabase(); }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // A non-empty breakWith alters the schema so that the run fails part-way or at once.
        QTest::addColumn<QString>("breakWith"); // statement run before the query
        QTest::addColumn<QStringList>("expected");

        // A null string is empty, so rows using none run no breaking statement.
        const QString none;
        // The number in each row name matches the mode value; abandonedInsideARecordSlot_data
        // passes 3 and 10 directly.
        QTest::newRow("3 wrong list") << int(WorkerMode::WrongList) << -1 << none << none << QStringList{"wrong 0:7", "wrong 1:2", "wrongEnd(0)"};
        QTest::newRow("4 favourites") << int(WorkerMode::FavouriteList) << -1 << none << none << QStringList{"fav 0:2", "favEnd(0)"};
        QTest::newRow("5 notes") << int(WorkerMode::NotedList) << -1 << none << none << QStringList{"note 0:2", "noteEnd(0)"};
        QTest::newRow("10 done") << int(WorkerMode::DoneList) << -1 << none << none << QStringList{"done 0:7", "done 1:2", "done 2:10", "doneEnd(0)"};
        // With tCateList gone, no record arrives, only the end signal with -1.
        QTest::newRow("3 failing") << int(WorkerMode::WrongList) << -1 << none << "drop table tCateList" << QStringList{"wrongEnd(-1)"};
        QTest::newRow("6 search") << int(WorkerMode::Search) << 0 << "共用题" << none << QStringList{"hit 2", "hit 3", "hit 4", "findEnd(0)"};
        QTest::newRow("6 search without hits") << int(WorkerMode::Search) << 0 << "无此词" << none << QStringList{"findEnd(0)"};
        QTest::newRow("12 quick recitation") << int(WorkerMode::QuickGroups) << 4 << none << none << QStringList{"quick 5", "quick 6", "end(0)"};
        QTest::newRow("12 failing") << int(WorkerMode::QuickGroups) << 4 << none << "alter table tQueOpt rename to gone" << QStringList{"end(-1)"};
        // This mode is set through setModeWithPage with first 0 and count 2, which gives "page 2 0
        // 2".
        QTest::newRow("13 page") << int(WorkerMode::ChapterPage) << 3 << none << none << QStringList{"page 2 0 2"};
        // A failed page sends no page signal; the generic end(-1) is the final instead.
        QTest::newRow("13 failing ends with a failure signal")
            << int(WorkerMode::ChapterPage) << 3 << none << "alter table tQueOpt rename to gone" << QStringList{"end(-1)"};
        QTest::newRow("14 continue learning")
            << int(WorkerMode::ContinueLearning) << 0 << none << none
            << QStringList{"history 0:6 1/1 第二章 判断题", "history 1:3 5/1 第一章 共用题一", "history 2:4 3/1 第一章 比例为50%_的'引号'题", "end(0)"};
        // When no question is marked as practised, the history is empty but the run still ends
        // with 0.
        QTest::newRow("14 nothing practised") << int(WorkerMode::ContinueLearning) << 0 << none << "update tQue set userStatus='0'" << QStringList{"end(0)"};
        // Levels arrive depth-first, with the indices of their parents, and the empty level 4
        // closes the run.
        QTest::newRow("15 chapter tree")
            << int(WorkerMode::ChapterTree) << 0 << none << none
            << QStringList{"tree 1 0 0 x2", "tree 2 0 0 x2", "tree 3 0 0 x2", "tree 3 0 1 x1", "tree 2 1 0 x1", "tree 3 1 0 x1", "tree 4 0 0 x0"};
        // Levels 1 and 2 are already delivered when the run fails, so the page sees them before
        // end(-1).
        QTest::newRow("15 failing ends with a failure signal")
            << int(WorkerMode::ChapterTree) << 0 << none << "alter table tQue rename to gone" << QStringList{"tree 1 0 0 x2", "tree 2 0 0 x2", "end(-1)"};
        // Clearing chapter 3 with the text "1,1,1" reports four steps, 1/4 to 4/4, before the end.
        QTest::newRow("21 clearing") << int(WorkerMode::ClearRecords) << 3 << "1,1,1" << none << QStringList{"clear 1/4", "clear 2/4", "clear 3/4", "clear 4/4", "end(0)"};
        QTest::newRow("22 merge not yet available") << int(WorkerMode::MergeBanks) << 0 << none << none << QStringList{"end(-1)"};
    }

    void modes()
    {
        QFETCH(int, mode);
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(QString, breakWith);
        QFETCH(QStringList, expected);
        // The schema is broken before the worker exists, so the worker sees the broken bank from
        // its first query.
        if (!breakWith.isEmpty())
            QVERIFY(exec(breakWith));
        TestSupport::WarningTrap trap(TestSupport::threadWarningFragments());
        // Checks that results come only through the worker's own signals and never through the
        // database singleton's signal of the same name.
        QSignalSpy singleton(db, &SqliteClass::sendErrorQuestion);
        DataToUiThreadClass worker;
        Recorder page(&worker);
        // Each mode kind has its own setter; every mode not listed here takes an integer value
        // through setMode.
        if (mode == WorkerMode::Search)
            QVERIFY(worker.setModeWithText(mode, text));
        else if (mode == WorkerMode::ChapterPage)
            QVERIFY(worker.setModeWithPage(mode, value, 0, 2));
        else if (mode == WorkerMode::ClearRecords)
            QVERIFY(worker.setModeWithIdAndText(mode, value, text));
        else if (mode == WorkerMode::MergeBanks)
            QVERIFY(worker.setModeWithPaths(mode, QStringLiteral("a"), QStringLiteral("b")));
        else
            QVERIFY(worker.setMode(mode, value));
        QCOMPARE(runToEnd(worker, page), expected);
        QCOMPARE(singleton.count(), 0); // nothing through the singleton
        // A failed run must leave an error text of more than eight characters, not just an empty
        // or bare one.
        if (expected.last().endsWith(QLatin1String("(-1)")))
            QVERIFY(worker.lastErrorText().size() > 8);
        QVERIFY2(trap.caught().isEmpty(), qPrintable(trap.caught().join(QLatin1Char('\n'))));
    }

    void examModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("breakWith");
        QTest::addColumn<QStringList>("expected");
        // Sections (1,2), (3,1) and (1,1) give two single type-1 draws, one type-3 group of three,
        // then one more type-1 draw.
        QTest::newRow("7 bank draw") << int(WorkerMode::TalkExam) << QString() << QStringList{"talk 1x1", "talk 1x1", "talk 3x3", "talk 1x1", "talkEnd(0)"};
        // With tCate renamed only the type-3 section is missing; the type-1 draws on both sides of
        // it still arrive, and the end reports -1.
        QTest::newRow("7 a failing section: the others are drawn, -1")
            << int(WorkerMode::TalkExam) << "alter table tCate rename to gone" << QStringList{"talk 1x1", "talk 1x1", "talk 1x1", "talkEnd(-1)"};
        QTest::newRow("8 video draw") << int(WorkerMode::VideoTalkExam) << QString() << QStringList{"talk 1x1", "talk 1x1", "talk 3x2", "talk 1x1", "talkEnd(0)"};
        // In the video mode the failure ends the run: the type-1 section after the failing one is
        // never drawn.
        QTest::newRow("8 stops at the failing section")
            << int(WorkerMode::VideoTalkExam) << "alter table vtCate rename to gone" << QStringList{"talk 1x1", "talk 1x1", "talkEnd(-1)"};
        QTest::newRow("19 chosen chapters") << int(WorkerMode::SimulatedExam) << QString() << QStringList{"talk 1x1", "talk 3x3", "talk 1x1", "talkEnd(0)"};
    }

    void examModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, breakWith);
        QFETCH(QStringList, expected);
        QVERIFY(exec(QStringLiteral("delete from tCateList where cateListId=10"))); // one type-3 group only
        if (!breakWith.isEmpty())
            QVERIFY(exec(breakWith));
        // The test owns these sections and frees them only after the run has ended.
        QList<ExamSectionData *> sections{section(1, 2), section(3, 1), section(1, 1)};
        DataToUiThreadClass worker;
        Recorder page(&worker);
        QVERIFY(worker.setModeWithTypeCounts(mode, sections));
        QCOMPARE(runToEnd(worker, page), expected);
        qDeleteAll(sections);
        // No sections: only the final signal.
        page.log.clear();
        // Reset so that the second runToEnd waits for a new final and not for the one already
        // counted.
        page.finals = 0;
        // With no sections, nothing is drawn and only the end signal arrives.
        QVERIFY(worker.setModeWithTypeCounts(mode, {}));
        QCOMPARE(runToEnd(worker, page), QStringList{"talkEnd(0)"});
    }

    void paperModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("16 predicted paper") << int(WorkerMode::PaperQuestions) << 1 << QList<int>{1, 3} << QStringList{"talk 1x1", "talk 1x1", "talk 3x2", "talkEnd(0)"};
        QTest::newRow("17 secret paper") << int(WorkerMode::SecretPaperQuestions) << 1 << QList<int>{1} << QStringList{"talk 1x1", "talkEnd(0)"};
        QTest::newRow("18 tag") << int(WorkerMode::TagQuestions) << 10 << QList<int>{1, 3} << QStringList{"talk 1x3", "talk 3x3", "talkEnd(0)"};
        // With an empty type list nothing is drawn, only the end with 0.
        QTest::newRow("16 no types") << int(WorkerMode::PaperQuestions) << 1 << QList<int>{} << QStringList{"talkEnd(0)"};
    }

    void paperModes()
    {
        QFETCH(int, mode);
        QFETCH(int, id);
        QFETCH(QList<int>, types);
        QFETCH(QStringList, expected);
        DataToUiThreadClass worker;
        Recorder page(&worker);
        QVERIFY(worker.setMode(mode, id));
        QVERIFY(worker.setPaperItems(types));
        QCOMPARE(runToEnd(worker, page), expected);
        // The same query again with start() alone.
        page.log.clear();
        page.finals = 0;
        // A second start with no setter repeats the same output, so the mode, the id and the paper
        // items stay set between runs.
        QCOMPARE(runToEnd(worker, page), expected);
    }

    void chapterChoice()
    {
        // The trigger aborts any update of chapter 4, so that update fails while the updates of
        // the other chapters go ahead.
        QVERIFY(exec(QStringLiteral("create trigger refuse before update on tCate when new.cateId = 4 begin "
                                    "select raise(abort, 'refused'); end")));
        auto *leaf3 = new ChapterChoiceLevel3{3, 1};
        auto *leaf4 = new ChapterChoiceLevel3{4, 2};
        auto *middle = new ChapterChoiceLevel2;
        middle->chapterId = 2;
        middle->choose = 2;
        middle->children = {leaf3, leaf4};
        auto *top = new ChapterChoiceLevel1;
        top->chapterId = 1;
        top->choose = 2;
        top->children = {middle};
        auto *top2 = new ChapterChoiceLevel1;
        top2->chapterId = 7;
        top2->choose = 1;
        DataToUiThreadClass worker;
        Recorder page(&worker);
        // The worker is given the pointers only; the test still owns every node and frees each one
        // itself below.
        QVERIFY(worker.setModeWithChapterLists(WorkerMode::ChapterChoice, {top, top2}));
        QCOMPARE(runToEnd(worker, page), QStringList{"end(-1)"});
        // The expected "22101" gives cateIds 1, 2, 3 and 7 their new choose values, while 4 keeps
        // its old value because the trigger refused it.
        QCOMPARE(DataFixture::scalar(QStringLiteral("select group_concat(choose, '') from (select choose from tCate where cateId in (1,2,3,4,7) order by cateId)")).toString(),
                 QStringLiteral("22101"));
        // The error text carries the trigger's own message.
        QVERIFY(worker.lastErrorText().contains(QStringLiteral("refused")));
        delete leaf3;
        delete leaf4;
        delete middle;
        delete top;
        delete top2;
    }

    void unknownModeEmitsNothing()
    {
        DataToUiThreadClass worker;
        Recorder page(&worker);
        // setMode accepts 99 although no such mode exists; the run emits nothing, so the test
        // joins with wait() because runToEnd would wait for a final that never comes.
        QVERIFY(worker.setMode(99, 0));
        QVERIFY(worker.start());
        QVERIFY(worker.wait(10000));
        QCoreApplication::processEvents();
        QVERIFY(page.log.isEmpty());
    }

    void refusedWhileRunningAndAbandoned()
    {
        DataToUiThreadClass worker;
        Recorder page(&worker);
        QVERIFY(worker.setMode(WorkerMode::WrongList, -1));
        {
            // The GUI thread holds the data layer's lock: the run waits for it.
            SqlLock hold(db);
            QVERIFY(worker.start());
            // Still running, because the run is blocked on the lock that the GUI thread holds.
            QVERIFY(worker.isRunning());
            // While running, every setter and a second start are refused, and the mode stays the
            // one that was set before the start.
            QVERIFY(!worker.setMode(WorkerMode::FavouriteList, -1));
            QVERIFY(!worker.setModeWithText(WorkerMode::Search, QStringLiteral("x")));
            QVERIFY(!worker.start());
            QCOMPARE(worker.mode(), int(WorkerMode::WrongList));
            worker.abandon(); // the thread is not killed
        }
        // The lock is released at the end of the block above, so the blocked run can now go on and
        // end.
        QVERIFY(worker.wait(10000));
        // The short wait and processEvents give any result that was posted a chance to arrive
        // before the log is checked.
        QTest::qWait(20);
        QCoreApplication::processEvents();
        QVERIFY(page.log.isEmpty()); // the abandoned run's records were dropped (and freed)
        // The worker is usable again.
        QCOMPARE(runToEnd(worker, page), QStringList({"wrong 0:7", "wrong 1:2", "wrongEnd(0)"}));
    }

    void abandonedBetweenCheckAndQueueIsDropped()
    {
        // The page abandons the request just after the worker checked it and before the
        // result is queued: the result must still never reach the page.
        DataToUiThreadClass worker;
        Recorder page(&worker);
        QVERIFY(worker.setMode(WorkerMode::WrongList, -1));
        // The hook runs just before the results are queued, so the abandon falls between the
        // worker's check and the queueing.
        DataToUiThreadClass::beforeQueueForTests = [](DataToUiThreadClass *w) { w->abandon(); };
        QVERIFY(worker.start());
        QVERIFY(worker.wait(10000));
        // Cleared at once so the later run in this test, and every other test, is not abandoned.
        DataToUiThreadClass::beforeQueueForTests = nullptr;
        QTest::qWait(20);
        QCoreApplication::processEvents();
        QVERIFY(page.log.isEmpty());
        QCOMPARE(page.finals, 0);
        // The worker is usable again.
        QCOMPARE(runToEnd(worker, page), QStringList({"wrong 0:7", "wrong 1:2", "wrongEnd(0)"}));
    }

    // Records of a list travel together: a page that abandons the request in the slot of the
    // first record gets none of the records queued with it, nor the final signal (and the
    // records are freed, which the sanitizer build checks).
    void abandonedInsideARecordSlot_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("first");
        QTest::newRow("wrong answers") << 3 << "wrong 0:7";
        QTest::newRow("every answered question") << 10 << "done 0:7";
    }

    void abandonedInsideARecordSlot()
    {
        QFETCH(int, mode);
        QFETCH(QString, first);
        using W = DataToUiThreadClass;
        W worker;
        Recorder page(&worker);
        // Connected after the Recorder's own slots, so Qt calls it after the record has been
        // logged; a log of one entry means the first record was just delivered.
        auto abandonOnce = [&worker, &page](int, MainQuestion *) {
            if (page.log.size() == 1)
                worker.abandon();
        };
        connect(&worker, QOverload<int, MainQuestion *>::of(&W::sendErrorQuestion), &page, abandonOnce);
        connect(&worker, QOverload<int, MainQuestion *>::of(&W::sendNewKnowQuestion), &page, abandonOnce);
        QVERIFY(worker.setMode(mode, -1));
        QVERIFY(worker.start());
        QVERIFY(worker.wait(10000));
        QTest::qWait(20);
        QCoreApplication::processEvents();
        // Only the first record arrives: the records queued with it and the end signal are all
        // dropped.
        QCOMPARE(page.log, QStringList{first});
        QCOMPARE(page.finals, 0);
    }

    void supersededRunIsDropped()
    {
        DataToUiThreadClass worker;
        Recorder page(&worker);
        QVERIFY(worker.setMode(WorkerMode::WrongList, -1));
        QVERIFY(worker.start());
        QVERIFY(worker.wait(10000)); // finished, but nothing delivered yet
        // Setting a new mode after the finished run supersedes that run, so its undelivered wrong
        // list must never be logged.
        QVERIFY(worker.setMode(WorkerMode::FavouriteList, -1));
        QCOMPARE(runToEnd(worker, page), QStringList({"fav 0:2", "favEnd(0)"}));
    }

    void deletedWithUndeliveredResults()
    {
        // Made on the heap so it can be deleted before its posted results have been processed.
        auto *worker = new DataToUiThreadClass;
        Recorder page(worker);
        QVERIFY(worker->setModeWithPage(WorkerMode::ChapterPage, 3, 0, 10));
        QVERIFY(worker->start());
        QVERIFY(worker->wait(10000));
        delete worker; // frees the page it never delivered
        QCoreApplication::processEvents();
        QVERIFY(page.log.isEmpty());
    }

    // Two workers run at the same time, each watched by its own Recorder; each page must get
    // exactly its own worker's results and nothing from the other.
    void twoPagesGetTheirOwnResults()
    {
        DataToUiThreadClass a, b;
        Recorder pageA(&a), pageB(&b);
        QVERIFY(a.setMode(WorkerMode::WrongList, -1));
        QVERIFY(b.setMode(WorkerMode::FavouriteList, -1));
        QVERIFY(a.start());
        QVERIFY(b.start());
        QVERIFY(QTest::qWaitFor([&] { return pageA.finals == 1 && pageB.finals == 1; }, 20000));
        a.wait();
        b.wait();
        QCOMPARE(pageA.log, QStringList({"wrong 0:7", "wrong 1:2", "wrongEnd(0)"}));
        QCOMPARE(pageB.log, QStringList({"fav 0:2", "favEnd(0)"}));
    }
};

QTEST_MAIN(tst_DataWorker)
#include "tst_data_worker.moc"
