// Stress: several pages' workers run the data layer's loaders over and over while the GUI
// thread saves answers, notes and favourites on the same connection; some runs are
// abandoned half-way. Every run must succeed, every write land, every record be freed
// exactly once (the sanitizer build checks), and Qt must not warn about threads.

#include <QtTest>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "BankBuilder.h"
#include "core/DataToUiThreadClass.h"
#include "core/Kinds.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "TestSupport.h"

namespace {

class Page : public QObject
{
public:
    DataToUiThreadClass worker;
    QList<int> modes;
    int next = 0;
    int runs = 0;
    int target = 0;
    int failures = 0;
    int records = 0;
    int abandoned = 0;
    QList<ExamSectionData *> sections;

    Page(const QList<int> &modeList, int runCount)
        : modes(modeList)
        , target(runCount)
    {
        for (int type : {1, 3, 6, 7}) {
            auto *s = new ExamSectionData;
            s->queTypeId = type;
            s->count = 5;
            sections << s;
        }
        using W = DataToUiThreadClass;
        auto end = [this](int result) { finished(result); };
        connect(&worker, QOverload<int>::of(&W::sendErrorQuestion), this, end);
        connect(&worker, QOverload<int>::of(&W::sendNewKnowQuestion), this, end);
        connect(&worker, &W::sendMarkQuestion, this, end);
        connect(&worker, QOverload<int>::of(&W::sendNoteQuestion), this, end);
        connect(&worker, &W::sendFindQuestions, this, end);
        connect(&worker, &W::sendTalkError, this, end);
        connect(&worker, &W::sendSqliteClass, this, end);
        auto take = [this](int, MainQuestion *q) { ++records; delete q; };
        connect(&worker, QOverload<int, MainQuestion *>::of(&W::sendErrorQuestion), this, take);
        connect(&worker, QOverload<int, MainQuestion *>::of(&W::sendNewKnowQuestion), this, take);
        connect(&worker, &W::sendCollectoQuestion, this, take);
        connect(&worker, QOverload<int, MainQuestion *>::of(&W::sendNoteQuestion), this, take);
        connect(&worker, &W::sendFoundQuestions, this, [this](QVector<FoundQuestion> hits) {
            records += hits.size();
            for (const FoundQuestion &hit : hits)
                delete hit.record;
        });
        connect(&worker, &W::sendQuickQuestion, this, [this](MainQuestion *q) { ++records; delete q; });
        connect(&worker, &W::sendTalkQuesion, this, [this](int, QList<MainQuestion *> l) { records += l.size(); qDeleteAll(l); });
        connect(&worker, &W::sendQuestionBycateIdBycount, this, [this](QList<MainQuestion *> l, int, int) {
            records += l.size();
            qDeleteAll(l);
            finished(0);
        });
        connect(&worker, &W::sendtQueLogAnswerHistory, this, [this](int, SqliteData *d, QString, QString) { ++records; delete d; });
        connect(&worker, &W::sendAlltCate, this, [this](int level, int, int, QList<SqliteData *> l) {
            records += l.size();
            qDeleteAll(l);
            if (level == 4)
                finished(0);
        });
    }
    ~Page() override { qDeleteAll(sections); }

    bool done() const { return runs >= target; }

    void startNext()
    {
        const int mode = modes.at(next++ % modes.size());
        switch (mode) {
        case WorkerMode::Search:
            worker.setModeWithText(WorkerMode::Search, QStringLiteral("脾"));
            break;
        case WorkerMode::TalkExam:
            worker.setModeWithTypeCounts(WorkerMode::TalkExam, sections);
            break;
        case WorkerMode::QuickGroups:
            worker.setMode(WorkerMode::QuickGroups, 40 + next % 20);
            break;
        case WorkerMode::ChapterPage:
            worker.setModeWithPage(WorkerMode::ChapterPage, 40 + next % 20, (next % 3) * 10, 10);
            break;
        default:
            worker.setMode(mode, 0);
            break;
        }
        if (!worker.start())
            ++failures;
    }

    void abandonAndRestart()
    {
        worker.abandon();
        worker.wait();
        ++abandoned;
        ++runs;
        if (!done())
            startNext();
    }

    void finished(int result)
    {
        worker.wait();
        if (result < 0) {
            ++failures;
            qWarning() << "run failed:" << worker.lastErrorText();
        }
        ++runs;
        if (!done())
            startNext();
    }
};

} // namespace

class tst_DataStress : public QObject
{
    Q_OBJECT

private slots:
    void loadersAndWritersShareTheConnection()
    {
        QTemporaryDir dir;
        BankBuilder::SyntheticSize size;
        size.questions = 1500;
        size.options = 6000;
        size.chapters = 60;
        size.journalRows = 300;
        size.images = 0;
        QString error;
        QVERIFY2(BankBuilder::buildSynthetic(size, dir.path(), StudyConstants::DefaultBankKey, &error), qPrintable(error));

        TestSupport::WarningTrap trap(TestSupport::threadWarningFragments() << QStringLiteral("run failed"));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->openDatabase(dir.path(), StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder), 2);
        QCOMPARE(db->loadQuestionTypes(), 0);
        QCOMPARE(db->execSql(QStringLiteral("update tCate set choose='1'")), 0);

        const int runsPerPage = 25;
        using namespace WorkerMode;
        QList<Page *> pages{new Page({WrongList, ChapterPage, Search, ChapterTree}, runsPerPage),
                            new Page({FavouriteList, QuickGroups, TalkExam, ContinueLearning}, runsPerPage),
                            new Page({DoneList, NotedList, ChapterPage, Search}, runsPerPage),
                            new Page({ChapterPage, QuickGroups, WrongList, TalkExam}, runsPerPage)};
        for (Page *p : pages)
            p->startNext();

        int writes = 0;
        int writeFailures = 0;
        int step = 0;
        QElapsedTimer clock;
        clock.start();
        auto allDone = [&] {
            for (Page *p : pages)
                if (!p->done())
                    return false;
            return true;
        };
        while (!allDone() && clock.elapsed() < 240000) {
            ++step;
            const int queId = 1 + (step * 37) % size.questions;
            BankResult r = BankResult::success();
            if (step % 3 == 0)
                r = db->saveAnswer(queId, QStringLiteral("A'<B>"), AnswerState::Wrong, journalCode(JournalKind::Answer));
            else if (step % 3 == 1)
                r = db->saveNote(queId, QStringLiteral("笔记%1").arg(step));
            else
                r = db->saveFavourite(queId, step % 2);
            ++writes;
            if (!r.ok())
                ++writeFailures;
            if (step % 25 == 0) // now and then a page moves on before its load ends
                pages.at((step / 25) % pages.size())->abandonAndRestart();
            QCoreApplication::processEvents();
        }
        QVERIFY(allDone());
        for (Page *p : pages)
            p->worker.wait();
        QCoreApplication::processEvents();

        QCOMPARE(writeFailures, 0);
        int records = 0;
        int abandoned = 0;
        for (Page *p : pages) {
            QCOMPARE(p->failures, 0);
            records += p->records;
            abandoned += p->abandoned;
        }
        QVERIFY(records > 0);
        qDebug() << "writes" << writes << "records" << records << "abandoned runs" << abandoned;
        QCOMPARE(db->execSql(QStringLiteral("select 1")), 0);
        SqlLock lock(db);
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("select count(*) from tQueLog")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), size.journalRows + writes);
        q.finish();
        qDeleteAll(pages);
        db->closeDatabase();
        QVERIFY2(trap.caught().isEmpty(), qPrintable(trap.caught().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_DataStress)
#include "tst_data_stress.moc"
