// Stress: several pages' requests run the data layer's loaders over and over through the bank
// reader while a page writes answers, notes, favourites and clearings through the bank writer, as
// the program does (on the writer's thread, a few writes in flight, the next asked when one
// ends); some reads are dropped half-way. The reader's threads and the writer's thread use the
// connection at once, and results are handed to the GUI thread from both: every run must
// succeed, every write land, every record be freed exactly once (the sanitizer build checks),
// Qt must not warn about threads, and the race checker (tools/run-tsan.sh) must find no race in
// those hand-overs.

#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "BankBuilder.h"
#include "EventWait.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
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

// A page that writes as a user answers: a few writes in flight, the next one asked when one
// ends, until it is told to stop. Every write's token is kept until its end has come.
class WritingPage : public QObject
{
public:
    explicit WritingPage(int questions, int sections)
        : m_questions(questions)
        , m_sections(sections)
    {
    }
    std::function<void(int made)> afterWrite; // runs after each write's end
    int asked = 0;
    int made = 0;
    int failures = 0;
    int journalRows = 0; // answers, notes and favourites add one each; a clearing none
    int inFlight = 0;
    bool stopping = false;

    void start(int writesAtOnce)
    {
        for (int i = 0; i < writesAtOnce; ++i)
            askNext();
    }

private:
    void askNext()
    {
        if (stopping)
            return;
        BankWriter &writer = BankWriter::instance();
        const int step = ++asked;
        const int queId = 1 + (step * 37) % m_questions;
        ++inFlight;
        const auto failed = [this](const BankError &error) {
            qWarning() << "write failed:" << error.text;
            ++failures;
            ended();
        };
        if (step % 40 == 0) {
            BankRequest<int, ClearProgress> r = writer.clearRecords(40 + step % m_sections, RecordsToClear{false, true, false});
            r.onPart(this, [](ClearProgress) {}).then(this, [this](int) { ended(); }).orElse(this, failed);
            m_clearings.add(std::move(r));
        } else if (step % 3 == 0) {
            BankRequest<SavedAnswer> r = writer.saveAnswer(queId, QStringLiteral("A'<B>"), AnswerState::Wrong);
            r.then(this, [this](const SavedAnswer &) { ++journalRows; ended(); }).orElse(this, failed);
            m_answers.add(std::move(r));
        } else if (step % 3 == 1) {
            BankRequest<SavedNote> r = writer.saveNote(queId, QStringLiteral("笔记%1").arg(step));
            r.then(this, [this](const SavedNote &) { ++journalRows; ended(); }).orElse(this, failed);
            m_notes.add(std::move(r));
        } else {
            BankRequest<SavedFavourite> r = writer.saveFavourite(queId, step % 2 == 1);
            r.then(this, [this](const SavedFavourite &) { ++journalRows; ended(); }).orElse(this, failed);
            m_favourites.add(std::move(r));
        }
    }
    void ended()
    {
        --inFlight;
        ++made;
        if (afterWrite)
            afterWrite(made);
        askNext();
    }

    const int m_questions;
    const int m_sections;
    WriteTokens<SavedAnswer> m_answers;
    WriteTokens<SavedNote> m_notes;
    WriteTokens<SavedFavourite> m_favourites;
    WriteTokens<int, ClearProgress> m_clearings;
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

        auto allDone = [&] {
            for (Page *p : pages)
                if (!p->done())
                    return false;
            return true;
        };
        // The writes go on while the pages read; now and then a page moves on before its load
        // ends. Once every page is done, no new write is asked.
        WritingPage writing(size.questions, size.chapters / 3);
        writing.afterWrite = [&](int made) {
            if (made % 25 == 0 && !allDone())
                pages.at((made / 25) % pages.size())->abandonAndRestart();
            if (allDone())
                writing.stopping = true;
        };
        writing.start(4);
        QVERIFY(TestSupport::waitUntil([&] { return allDone() && writing.stopping && writing.inFlight == 0; }, 240000));
        QVERIFY(BankWriter::instance().finish(60000));
        QVERIFY(BankReader::instance().waitForIdle(60000));
        TestSupport::drainEvents();

        QCOMPARE(writing.failures, 0);
        QVERIFY(writing.made > 0);
        int records = 0;
        int abandoned = 0;
        for (Page *p : pages) {
            QCOMPARE(p->failures, 0);
            records += p->records_;
            abandoned += p->abandoned;
        }
        QVERIFY(records > 0);
        qDebug() << "writes" << writing.made << "records" << records << "abandoned runs" << abandoned;
        QVERIFY(db->execSql(QStringLiteral("select 1")).ok());
        {
            BankResult<BankStatement> q = db->run(QStringLiteral("select count(*) from tQueLog"));
            QVERIFY(q);
            QVERIFY(q->next());
            QCOMPARE(q->value(0).toInt(), size.journalRows + writing.journalRows);
        }
        qDeleteAll(pages);
        db->closeDatabase();
        QVERIFY2(trap.caught().isEmpty(), qPrintable(trap.caught().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_DataStress)
#include "tst_data_stress.moc"
