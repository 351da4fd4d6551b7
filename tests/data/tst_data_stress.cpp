// Stress: several pages' requests run the data layer's loaders over and over through the bank
// reader while the GUI thread saves answers, notes and favourites on the same connection; some
// requests are dropped half-way. Every run must succeed, every write land, every record be freed
// exactly once (the sanitizer build checks), and Qt must not warn about threads.

#include <QtTest>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "core/AnswerStore.h"
#include "BankBuilder.h"
#include "core/BankReader.h"
#include "core/Kinds.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "TestSupport.h"

namespace {

enum class Load { WrongList, FavouriteList, NotedList, DoneList, Search, BankPaper, Groups, ChapterPage, Recent, Tree };

class Page : public QObject
{
public:
    BankRequest<int, MainQuestion> records;
    BankRequest<int, QVector<SearchHit>> hits;
    BankRequest<int, DrawnQuestions> paper;
    BankRequest<QuestionPage> page;
    BankRequest<QVector<RecentChapter>> recent;
    BankRequest<int, ChapterTreeLevel> tree;
    QList<Load> loads;
    int next = 0;
    int runs = 0;
    int target = 0;
    int failures = 0;
    int records_ = 0;
    int abandoned = 0;

    Page(const QList<Load> &loadList, int runCount)
        : loads(loadList)
        , target(runCount)
    {
    }

    bool done() const { return runs >= target; }

    void startNext()
    {
        BankReader &reader = BankReader::instance();
        auto failed = [this](const BankError &error) {
            qWarning() << "run failed:" << error.text;
            finished(-1);
        };
        const Load load = loads.at(next++ % loads.size());
        switch (load) {
        case Load::WrongList:
        case Load::FavouriteList:
        case Load::NotedList:
        case Load::DoneList: {
            const ListKind kind = load == Load::WrongList       ? ListKind::Wrong
                                  : load == Load::FavouriteList ? ListKind::Favourite
                                  : load == Load::NotedList     ? ListKind::Noted
                                                                : ListKind::Done;
            records = reader.recordList(kind);
            records.onPart(this, [this](const MainQuestion &) { ++records_; }).then(this, [this](int) { finished(0); }).orElse(this, failed);
            break;
        }
        case Load::Search:
            hits = reader.search(QStringLiteral("脾"));
            hits.onPart(this, [this](QVector<SearchHit> h) { records_ += h.size(); })
                .then(this, [this](int) { finished(0); })
                .orElse(this, failed);
            break;
        case Load::BankPaper:
            paper = reader.randomPaper(QuestionTables::Main, {{1, 5}, {3, 5}, {6, 5}, {7, 5}});
            paper.onPart(this, [this](DrawnQuestions d) { records_ += d.questions.size(); })
                .then(this, [this](int) { finished(0); })
                .orElse(this, failed);
            break;
        case Load::Groups:
            records = reader.sectionGroups(40 + next % 20);
            records.onPart(this, [this](const MainQuestion &) { ++records_; }).then(this, [this](int) { finished(0); }).orElse(this, failed);
            break;
        case Load::ChapterPage:
            page = reader.chapterPage(40 + next % 20, (next % 3) * 10, 10);
            page.then(this, [this](QuestionPage p) {
                    records_ += p.questions.size();
                    finished(0);
                })
                .orElse(this, failed);
            break;
        case Load::Recent:
            recent = reader.recentChapters();
            recent.then(this, [this](QVector<RecentChapter> r) {
                      records_ += r.size();
                      finished(0);
                  })
                .orElse(this, failed);
            break;
        case Load::Tree:
            tree = reader.chapterTree();
            tree.onPart(this, [this](ChapterTreeLevel l) { records_ += l.chapters.size(); })
                .then(this, [this](int) { finished(0); })
                .orElse(this, failed);
            break;
        }
    }

    // The page moves on before its load ends: the load is dropped, the next one starts at once.
    void abandonAndRestart()
    {
        records.drop();
        hits.drop();
        paper.drop();
        page.drop();
        recent.drop();
        tree.drop();
        ++abandoned;
        ++runs;
        if (!done())
            startNext();
    }

    void finished(int result)
    {
        if (result < 0)
            ++failures;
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
        QCOMPARE(db->openDatabase(dir.path(), StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QVERIFY(db->loadQuestionTypes().ok());
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose='1'")).ok());

        const int runsPerPage = 25;
        using L = Load;
        QList<Page *> pages{new Page({L::WrongList, L::ChapterPage, L::Search, L::Tree}, runsPerPage),
                            new Page({L::FavouriteList, L::Groups, L::BankPaper, L::Recent}, runsPerPage),
                            new Page({L::DoneList, L::NotedList, L::ChapterPage, L::Search}, runsPerPage),
                            new Page({L::ChapterPage, L::Groups, L::WrongList, L::BankPaper}, runsPerPage)};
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
            BankResult<> r = BankResult<>::success();
            if (step % 3 == 0)
                r = db->answers().saveAnswer(queId, QStringLiteral("A'<B>"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok()
                        ? BankResult<>::success()
                        : BankResult<>::failure(QStringLiteral("answer not saved"));
            else if (step % 3 == 1)
                r = db->answers().saveNote(queId, QStringLiteral("笔记%1").arg(step));
            else
                r = db->answers().saveFavourite(queId, step % 2 == 1);
            ++writes;
            if (!r.ok())
                ++writeFailures;
            if (step % 25 == 0) // now and then a page moves on before its load ends
                pages.at((step / 25) % pages.size())->abandonAndRestart();
            QCoreApplication::processEvents();
        }
        QVERIFY(allDone());
        QVERIFY(BankReader::instance().waitForIdle(60000));
        QCoreApplication::processEvents();

        QCOMPARE(writeFailures, 0);
        int records = 0;
        int abandoned = 0;
        for (Page *p : pages) {
            QCOMPARE(p->failures, 0);
            records += p->records_;
            abandoned += p->abandoned;
        }
        QVERIFY(records > 0);
        qDebug() << "writes" << writes << "records" << records << "abandoned runs" << abandoned;
        QVERIFY(db->execSql(QStringLiteral("select 1")).ok());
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
