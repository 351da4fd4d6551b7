// The bank reader: what every request delivers, in order, failures that end a request, and
// delivery to the page that asked only (dropped and superseded requests, a page gone, two pages,
// a drop between a request's check and its queueing, the reader stopped and waited for at exit).

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

#include "core/SettingStore.h"
#include "BankFixture.h"
#include "DataFixture.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/CatalogueStore.h"
#include "core/ChapterStore.h"
#include "core/Kinds.h"
#include "core/QuestionStore.h"
#include "core/SqliteClass.h"
#include "EventWait.h"
#include "TestSupport.h"

using DataFixture::exec;

namespace {

// A page: logs what its request delivers as short texts and notes its end.
class Page : public QObject
{
public:
    QStringList log;
    int ends = 0;
    QString failure;

    // Numbers the question records as they come ("name index:queId").
    std::function<void(MainQuestion)> records(const QString &name)
    {
        return [this, name](MainQuestion record) {
            log << QStringLiteral("%1 %2:%3").arg(name).arg(m_index++).arg(record.questions.first().queId);
        };
    }
    std::function<void(int)> end()
    {
        return [this](int result) {
            log << QStringLiteral("end %1").arg(result);
            ++ends;
        };
    }
    std::function<void(const BankError &)> failed()
    {
        return [this](const BankError &error) {
            log << QStringLiteral("failed");
            failure = error.text;
            ++ends;
        };
    }
    void clear()
    {
        log.clear();
        ends = 0;
        m_index = 0;
        failure.clear();
    }

private:
    int m_index = 0;
};

enum class Call { Wrong, Favourites, Notes, Done, Search, Groups, Page, Recent, Tree, Merge };

// Starts the call's request and connects the page to it.
struct Request
{
    BankRequest<int, MainQuestion> records;
    BankRequest<int, QVector<SearchHit>> search;
    BankRequest<QuestionPage> page;
    BankRequest<QVector<RecentChapter>> recent;
    BankRequest<int, ChapterTreeLevel> tree;
    BankRequest<int, MergeStep> merge;

    bool isPending() const
    {
        return records.isPending() || search.isPending() || page.isPending() || recent.isPending()
               || tree.isPending() || merge.isPending();
    }
};

void start(Request &r, Page &p, Call call, int value, const QString &text)
{
    BankReader &reader = BankReader::instance();
    switch (call) {
    case Call::Wrong:
    case Call::Favourites:
    case Call::Notes:
    case Call::Done: {
        static const QMap<Call, QPair<ListKind, QString>> kinds{{Call::Wrong, {ListKind::Wrong, "wrong"}},
                                                                {Call::Favourites, {ListKind::Favourite, "fav"}},
                                                                {Call::Notes, {ListKind::Noted, "note"}},
                                                                {Call::Done, {ListKind::Done, "done"}}};
        r.records = reader.recordList(kinds.value(call).first);
        r.records.onPart(&p, p.records(kinds.value(call).second)).then(&p, p.end()).orElse(&p, p.failed());
        break;
    }
    case Call::Search:
        r.search = reader.search(text);
        r.search
            .onPart(&p,
                    [&p](QVector<SearchHit> hits) {
                        for (const SearchHit &hit : hits)
                            p.log << QStringLiteral("hit %1").arg(hit.questionId);
                    })
            .then(&p, p.end())
            .orElse(&p, p.failed());
        break;
    case Call::Groups:
        r.records = reader.sectionGroups(value);
        r.records.onPart(&p, [&p](MainQuestion g) { p.log << QStringLiteral("quick %1").arg(g.cateListId); })
            .then(&p, p.end())
            .orElse(&p, p.failed());
        break;
    case Call::Page:
        r.page = reader.chapterPage(value, 0, 2);
        r.page
            .then(&p,
                  [&p](QuestionPage page) {
                      p.log << QStringLiteral("page %1 %2 %3").arg(page.questions.size()).arg(page.first).arg(page.count);
                      ++p.ends;
                  })
            .orElse(&p, p.failed());
        break;
    case Call::Recent:
        r.recent = reader.recentChapters();
        r.recent
            .then(&p,
                  [&p](QVector<RecentChapter> chapters) {
                      for (int i = 0; i < chapters.size(); ++i) {
                          const RecentChapter &c = chapters.at(i);
                          p.log << QStringLiteral("history %1:%2 %3/%4 %5 %6")
                                       .arg(i)
                                       .arg(QString::number(c.chapter.id), QString::number(c.chapter.questions),
                                            QString::number(c.chapter.answered), c.parentName, c.lastQuestionText);
                      }
                      p.log << QStringLiteral("end %1").arg(chapters.size());
                      ++p.ends;
                  })
            .orElse(&p, p.failed());
        break;
    case Call::Tree:
        r.tree = reader.chapterTree();
        r.tree
            .onPart(&p,
                    [&p](ChapterTreeLevel level) {
                        // Depth as the level's number: 1 top chapters, 2 chapters, 3 sections.
                        p.log << QStringLiteral("tree %1 %2 %3 x%4")
                                     .arg(int(level.depth) + 1)
                                     .arg(level.topIndex)
                                     .arg(level.childIndex)
                                     .arg(level.chapters.size());
                    })
            .then(&p, p.end())
            .orElse(&p, p.failed());
        break;
    case Call::Merge:
        r.merge = BankWriter::instance().mergeBanks(QStringLiteral("a"), QStringLiteral("b"));
        r.merge.onPart(&p, [&p](MergeStep) { p.log << QStringLiteral("merge step"); })
            .then(&p, p.end())
            .orElse(&p, p.failed());
        break;
    }
}

QVector<PaperSection> sections()
{
    return {{1, 2}, {3, 1}, {1, 1}};
}

// Connects a paper's request to the page.
void follow(BankRequest<int, DrawnQuestions> &paper, Page &p)
{
    paper.onPart(&p, [&p](DrawnQuestions drawn) { p.log << QStringLiteral("talk %1x%2").arg(drawn.queTypeId).arg(drawn.questions.size()); })
        .then(&p, p.end())
        .orElse(&p, p.failed());
}

// Waits for the page's end and for every request's work.
bool waitForEnd(Page &p, int ends = 1)
{
    if (!TestSupport::waitUntil([&] { return p.ends >= ends; }))
        return false;
    if (!BankReader::instance().waitForIdle(20000))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// Lets every request's work end and whatever was queued be handed over (or not).
void settle()
{
    QVERIFY(BankReader::instance().waitForIdle(20000));
    TestSupport::drainEvents();
}

// The end of a request of one value: the value, or nullopt with the failure's text.
template <class Result>
std::optional<Result> resultOf(BankRequest<Result> request, QString *failure = nullptr)
{
    std::optional<Result> value;
    QObject receiver;
    QEventLoop loop;
    request.then(&receiver,
                 [&](Result result) {
                     value = std::move(result);
                     loop.quit();
                 })
        .orElse(&receiver, [&](const BankError &error) {
            if (failure)
                *failure = error.text;
            loop.quit();
        });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a guard should the end never come
    loop.exec();
    return value;
}

} // namespace

class tst_DataReader : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    SqliteClass *db = nullptr;

private slots:
    void initTestCase()
    {
        db = SqliteClass::getSqliteClass();
    }

    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='A', userTime='2026-01-02 00:00:00:000', userFav='1', userNote='n' where queId=2")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='A', userTime='2026-01-01 00:00:00:000' where queId=7")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userAnswer='A', userTime='2026-01-03 00:00:00:000' where queId=10")));
        QVERIFY(exec(QStringLiteral("update tCate set choose='1' where cateId=3")));
    }

    void cleanup() { QVERIFY(BankReader::instance().waitForIdle(20000)); }

    void cleanupTestCase() { db->closeDatabase(); }

    void requests_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("breakWith"); // statement run before the request
        QTest::addColumn<QStringList>("expected");

        const QString none;
        QTest::newRow("wrong list") << int(Call::Wrong) << -1 << none << none << QStringList{"wrong 0:7", "wrong 1:2", "end 2"};
        QTest::newRow("favourites") << int(Call::Favourites) << -1 << none << none << QStringList{"fav 0:2", "end 1"};
        QTest::newRow("notes") << int(Call::Notes) << -1 << none << none << QStringList{"note 0:2", "end 1"};
        QTest::newRow("done") << int(Call::Done) << -1 << none << none << QStringList{"done 0:7", "done 1:2", "done 2:10", "end 3"};
        QTest::newRow("wrong list failing") << int(Call::Wrong) << -1 << none << "drop table tCateList" << QStringList{"failed"};
        QTest::newRow("search") << int(Call::Search) << 0 << "共用题" << none << QStringList{"hit 2", "hit 3", "hit 4", "end 3"};
        QTest::newRow("search without hits") << int(Call::Search) << 0 << "无此词" << none << QStringList{"end 0"};
        QTest::newRow("groups of a section") << int(Call::Groups) << 4 << none << none << QStringList{"quick 5", "quick 6", "end 2"};
        QTest::newRow("groups failing") << int(Call::Groups) << 4 << none << "alter table tQueOpt rename to gone" << QStringList{"failed"};
        QTest::newRow("page") << int(Call::Page) << 3 << none << none << QStringList{"page 2 0 2"};
        QTest::newRow("page failing") << int(Call::Page) << 3 << none << "alter table tQueOpt rename to gone" << QStringList{"failed"};
        QTest::newRow("continue learning")
            << int(Call::Recent) << 0 << none << none
            << QStringList{"history 0:6 1/1 第二章 判断题", "history 1:3 5/1 第一章 共用题一", "history 2:4 3/1 第一章 比例为50%_的'引号'题", "end 3"};
        QTest::newRow("nothing practised") << int(Call::Recent) << 0 << none << "update tQue set userStatus='0'" << QStringList{"end 0"};
        QTest::newRow("chapter tree")
            << int(Call::Tree) << 0 << none << none
            << QStringList{"tree 1 0 0 x2", "tree 2 0 0 x2", "tree 3 0 0 x2", "tree 3 0 1 x1", "tree 2 1 0 x1", "tree 3 1 0 x1", "end 9"};
        QTest::newRow("chapter tree failing")
            << int(Call::Tree) << 0 << none << "alter table tQue rename to gone" << QStringList{"tree 1 0 0 x2", "tree 2 0 0 x2", "failed"};
        QTest::newRow("merge of files that are no banks") << int(Call::Merge) << 0 << none << none << QStringList{"failed"};
    }

    void requests()
    {
        QFETCH(int, call);
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(QString, breakWith);
        QFETCH(QStringList, expected);
        if (!breakWith.isEmpty())
            QVERIFY(exec(breakWith));
        TestSupport::WarningTrap trap(TestSupport::threadWarningFragments());
        Page page;
        Request request;
        start(request, page, Call(call), value, text);
        QVERIFY(request.isPending());
        QVERIFY(waitForEnd(page));
        QCOMPARE(page.log, expected);
        QVERIFY(!request.isPending());
        if (expected.last() == QLatin1String("failed"))
            QVERIFY2(page.failure.startsWith(QLatin1String("[Error:]")) && page.failure.size() > 8, qPrintable(page.failure));
        QVERIFY2(trap.caught().isEmpty(), qPrintable(trap.caught().join(QLatin1Char('\n'))));
    }


    // The pages' reads of single values give what the data layer reads directly.
    void pageReadsGiveTheBanksValues()
    {
        const BankResult<std::optional<SysConfigRow>> code = db->settings().sysConfig(QStringLiteral("sysTypeGoods"));
        QVERIFY2(code, qPrintable(code.error()));
        QCOMPARE(resultOf(BankReader::instance().productCode()), std::optional<QString>(*code ? (*code)->value : QString()));

        const BankResult<QMap<int, int>> counts = db->catalogue().countQuestionsPerTypeOfChapters({3, 4});
        QVERIFY2(counts, qPrintable(counts.error()));
        QVERIFY(!counts->isEmpty());
        const auto readCounts = resultOf(BankReader::instance().chapterTypeCounts({3, 4}));
        QVERIFY(readCounts);
        QCOMPARE(*readCounts, *counts);

        const std::optional<SectionScore> score = resultOf(BankReader::instance().sectionScore(3, true));
        QVERIFY(score);
        ChapterStore chapters = db->chapters();
        QCOMPARE(score->done, chapters.countCategoryDoneQuestions(3).valueOr(-1));
        QCOMPARE(score->right, chapters.countCategoryRightQuestions(3).valueOr(-1));
        QCOMPARE(score->wrong, chapters.countCategoryWrongQuestions(3).valueOr(-1));
        QCOMPARE(resultOf(BankReader::instance().lastSiblingSection(3)), std::optional<int>(chapters.lastSiblingId(3).valueOr(-1)));

        const std::optional<ChapterRow> row = chapters.statistics(3).valueOr({});
        const auto statistics = resultOf(BankReader::instance().chapterStatistics(3));
        QVERIFY(statistics && *statistics && row);
        QCOMPARE((*statistics)->answered, row->answered);
        QCOMPARE((*statistics)->questions, row->questions);
        const BankResult<ChapterRow> next = chapters.nextSection(3);
        QVERIFY2(next, qPrintable(next.error()));
        ChapterRow section = *row;
        section.choose = 5; // the fields the read does not fill stay as the section's
        section.children = 8;
        const auto read = resultOf(BankReader::instance().nextSection(section));
        QVERIFY(read);
        QCOMPARE(read->id, next->id);
        QCOMPARE(read->name, next->name);
        QCOMPARE(read->questions, next->questions);
        QCOMPARE(read->choose, 5);
        QCOMPARE(read->children, 8);

        const BankResult<QVector<ChapterEntry>> sections = chapters.children(1);
        QVERIFY2(sections, qPrintable(sections.error()));
        const auto listed = resultOf(BankReader::instance().sectionList(1));
        QVERIFY(listed);
        QCOMPARE(listed->size(), sections->size());

        // A note, an empty one, and none for a question that is not there.
        const auto note = resultOf(BankReader::instance().note(2));
        QVERIFY(note && *note);
        QCOMPARE(**note, QStringLiteral("n"));
        const auto empty = resultOf(BankReader::instance().note(7));
        QVERIFY(empty && *empty);
        QCOMPARE(**empty, QStringLiteral(""));
        const auto absent = resultOf(BankReader::instance().note(987654));
        QVERIFY(absent && !*absent);

        QuestionData question;
        question.queId = 2;
        const BankResult<> reloaded = db->questions().reloadOptions(question);
        QVERIFY2(reloaded, qPrintable(reloaded.error()));
        QVERIFY(!question.options.isEmpty());
        auto options = resultOf(BankReader::instance().options(2));
        QVERIFY(options);
        QCOMPARE(int(options->size()), question.options.size());
        QCOMPARE(options->first().optId, question.options.first().optId);
        QCOMPARE(options->last().optText, question.options.last().optText);

        const auto nav = resultOf(BankReader::instance().navChapters());
        QVERIFY(nav && nav->error.isEmpty());
        const BankResult<QVector<ChapterRow>> tops = chapters.childrenWithChoice(0);
        QVERIFY2(tops, qPrintable(tops.error()));
        QCOMPARE(nav->tops.size(), tops->size());
    }

    // A read that fails ends in a failure with the data layer's text; the navigation keeps what
    // it read and says what failed.
    void pageReadsTellTheirFailure()
    {
        QVERIFY(exec(QStringLiteral("alter table tCate rename to gone")));
        QString failure;
        QVERIFY(!resultOf(BankReader::instance().sectionList(1), &failure));
        QVERIFY2(failure.startsWith(QLatin1String("[Error:]")), qPrintable(failure));
        failure.clear();
        QVERIFY(!resultOf(BankReader::instance().lastSiblingSection(3), &failure));
        QVERIFY2(failure.startsWith(QLatin1String("[Error:]")), qPrintable(failure));
        const auto nav = resultOf(BankReader::instance().navChapters());
        QVERIFY(nav);
        QVERIFY(nav->tops.isEmpty());
        QVERIFY2(nav->error.startsWith(QLatin1String("[Error:]")), qPrintable(nav->error));
        QVERIFY(exec(QStringLiteral("alter table gone rename to tCate")));
        // Whether a type has groups, unread, is a failure (not a type present).
        QVERIFY(exec(QStringLiteral("alter table tCateList rename to gone")));
        failure.clear();
        QVERIFY(!resultOf(BankReader::instance().typesWithGroups({1, 3}), &failure));
        QVERIFY2(failure.startsWith(QLatin1String("[Error:]select queTypeId from tCateList where queTypeId= ?:")), qPrintable(failure));
        QVERIFY(exec(QStringLiteral("alter table gone rename to tCateList")));
    }

    // A page gone before its value arrives is given nothing.
    void pageReadGoneBeforeItsValue()
    {
        bool delivered = false;
        auto *page = new QObject;
        BankRequest<std::optional<QString>> request = BankReader::instance().note(2);
        request.then(page, [&](const std::optional<QString> &) { delivered = true; });
        delete page;
        QVERIFY(BankReader::instance().waitForIdle(10000));
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
        QVERIFY(!request.isPending());
    }

    void randomPapers_data()
    {
        QTest::addColumn<int>("paper"); // 0 the bank's, 1 the video lessons', 2 the simulated exam's
        QTest::addColumn<QString>("breakWith");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("bank paper") << 0 << QString() << QStringList{"talk 1x1", "talk 1x1", "talk 3x3", "talk 1x1", "end 6"};
        QTest::newRow("bank paper, a failing section: the others are drawn, then the failure")
            << 0 << "alter table tCate rename to gone" << QStringList{"talk 1x1", "talk 1x1", "talk 1x1", "failed"};
        QTest::newRow("video paper") << 1 << QString() << QStringList{"talk 1x1", "talk 1x1", "talk 3x2", "talk 1x1", "end 5"};
        QTest::newRow("video paper stops at the failing section")
            << 1 << "alter table vtCate rename to gone" << QStringList{"talk 1x1", "talk 1x1", "failed"};
        QTest::newRow("chosen chapters") << 2 << QString() << QStringList{"talk 1x1", "talk 3x3", "talk 1x1", "end 5"};
    }

    void randomPapers()
    {
        QFETCH(int, paper);
        QFETCH(QString, breakWith);
        QFETCH(QStringList, expected);
        QVERIFY(exec(QStringLiteral("delete from tCateList where cateListId=10"))); // one type-3 group only
        if (!breakWith.isEmpty())
            QVERIFY(exec(breakWith));
        auto draw = [paper](const QVector<PaperSection> &s) {
            BankReader &reader = BankReader::instance();
            if (paper == 2)
                return reader.simulatedPaper(s);
            return reader.randomPaper(paper == 0 ? QuestionTables::Main : QuestionTables::Video, s);
        };
        Page page;
        BankRequest<int, DrawnQuestions> request = draw(sections());
        follow(request, page);
        QVERIFY(waitForEnd(page));
        QCOMPARE(page.log, expected);
        // No sections: only the end.
        page.clear();
        request = draw({});
        follow(request, page);
        QVERIFY(waitForEnd(page));
        QCOMPARE(page.log, QStringList{"end 0"});
    }

    void fixedPapers_data()
    {
        QTest::addColumn<int>("paper"); // 0 predicted, 1 secret, 2 tag
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("predicted paper") << 0 << 1 << QList<int>{1, 3} << QStringList{"talk 1x1", "talk 1x1", "talk 3x2", "end 4"};
        QTest::newRow("secret paper") << 1 << 1 << QList<int>{1} << QStringList{"talk 1x1", "end 1"};
        QTest::newRow("tag") << 2 << 10 << QList<int>{1, 3} << QStringList{"talk 1x3", "talk 3x3", "end 6"};
        QTest::newRow("predicted paper without types") << 0 << 1 << QList<int>{} << QStringList{"end 0"};
    }

    void fixedPapers()
    {
        QFETCH(int, paper);
        QFETCH(int, id);
        QFETCH(QList<int>, types);
        QFETCH(QStringList, expected);
        auto draw = [&] {
            BankReader &reader = BankReader::instance();
            if (paper == 2)
                return reader.tagPaper(id, types);
            return reader.fixedPaper(paper == 0 ? QuestionTables::Predicted : QuestionTables::Secret,
                                     id, types);
        };
        Page page;
        BankRequest<int, DrawnQuestions> request = draw();
        follow(request, page);
        QVERIFY(waitForEnd(page));
        QCOMPARE(page.log, expected);
        // The same request again.
        page.clear();
        request = draw();
        follow(request, page);
        QVERIFY(waitForEnd(page));
        QCOMPARE(page.log, expected);
    }

    void droppedWhileItWaitsForTheBank()
    {
        Page page;
        Request request;
        {
            // The GUI thread holds the data layer's lock: the request waits for it.
            SqlLock hold(db);
            start(request, page, Call::Wrong, -1, QString());
            QTRY_COMPARE_WITH_TIMEOUT(BankReader::instance().activeRequests(), 1, TestSupport::kWaitGuardMs);
            request.records.drop(); // no thread is killed, nobody waits
            QVERIFY(!request.isPending());
        }
        settle();
        QVERIFY(page.log.isEmpty()); // the dropped request's records were freed, not delivered
        QCOMPARE(BankReader::instance().activeRequests(), 0);
        // The next request is whole.
        start(request, page, Call::Wrong, -1, QString());
        QVERIFY(waitForEnd(page));
        QCOMPARE(page.log, QStringList({"wrong 0:7", "wrong 1:2", "end 2"}));
    }

    void droppedBetweenCheckAndQueue()
    {
        // The request is dropped just after its work checked it and before a result is queued:
        // the result must still never reach the page.
        Page page;
        Request request;
        BankRequestDetail::ChannelBase::beforeQueueForTests = [](BankRequestDetail::ChannelBase *channel) { channel->drop(); };
        start(request, page, Call::Wrong, -1, QString());
        QVERIFY(BankReader::instance().waitForIdle(10000));
        BankRequestDetail::ChannelBase::beforeQueueForTests = nullptr;
        settle();
        QVERIFY(page.log.isEmpty());
        QCOMPARE(page.ends, 0);
        start(request, page, Call::Wrong, -1, QString());
        QVERIFY(waitForEnd(page));
        QCOMPARE(page.log, QStringList({"wrong 0:7", "wrong 1:2", "end 2"}));
    }

    // Records of a list are queued together: a page that drops the request in the handler of
    // the first record gets none of the records queued with it, nor the end (and the records
    // are freed, which the sanitizer build checks).
    void droppedInsideARecordHandler_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("first");
        QTest::newRow("wrong answers") << int(Call::Wrong) << "wrong 0:7";
        QTest::newRow("every answered question") << int(Call::Done) << "done 0:7";
    }

    void droppedInsideARecordHandler()
    {
        QFETCH(int, call);
        QFETCH(QString, first);
        Page page;
        const ListKind kind = Call(call) == Call::Wrong ? ListKind::Wrong : ListKind::Done;
        const QString name = Call(call) == Call::Wrong ? QStringLiteral("wrong") : QStringLiteral("done");
        BankRequest<int, MainQuestion> request = BankReader::instance().recordList(kind);
        auto log = page.records(name);
        request.onPart(&page, [&](MainQuestion record) {
                   log(std::move(record));
                   request.drop();
               })
            .then(&page, page.end())
            .orElse(&page, page.failed());
        settle();
        QCOMPARE(page.log, QStringList{first});
        QCOMPARE(page.ends, 0);
    }

    // A request lets go of the page's handlers (and of what they hold) on the GUI thread once
    // it is dropped or has ended, even while its work still holds it on the reader's thread;
    // never while one of its handlers runs.
    void handlersLetGoOfOnTheGuiThread_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("dropped while its work waits for the bank") << "drop";
        QTest::newRow("ended, its token still held") << "end";
        QTest::newRow("dropped inside its handler") << "handler";
    }

    void handlersLetGoOfOnTheGuiThread()
    {
        QFETCH(QString, how);
        Page page;
        auto held = std::make_shared<int>(1);
        const std::weak_ptr<int> watch = held;
        BankRequest<int, MainQuestion> request;
        int parts = 0;
        {
            std::optional<SqlLock> hold;
            if (how == "drop")
                hold.emplace(db);
            request = BankReader::instance().recordList(ListKind::Wrong);
            request
                .onPart(&page,
                        [held, how, &request, &parts](const MainQuestion &) {
                            ++parts;
                            if (how == "handler")
                                request.drop();
                            QCOMPARE(*held, 1); // still there while the handler runs
                        })
                .then(&page, [held](int) {});
            held.reset();
            QVERIFY(!watch.expired());
            if (how == "drop") {
                QTRY_COMPARE_WITH_TIMEOUT(BankReader::instance().activeRequests(), 1, TestSupport::kWaitGuardMs);
                request.drop();
                QVERIFY(watch.expired()); // its work still runs and holds the request
            }
        }
        settle();
        QCOMPARE(parts, how == "drop" ? 0 : how == "handler" ? 1 : 2);
        QVERIFY(watch.expired());
    }

    void supersededRequestIsDropped()
    {
        Page page;
        Request request;
        start(request, page, Call::Wrong, -1, QString());
        QVERIFY(BankReader::instance().waitForIdle(10000)); // ended, but nothing delivered yet
        start(request, page, Call::Favourites, -1, QString());
        QVERIFY(waitForEnd(page));
        QCOMPARE(page.log, QStringList({"fav 0:2", "end 1"}));
    }

    void droppedWithUndeliveredResult()
    {
        Page page;
        Request request;
        start(request, page, Call::Page, 3, QString());
        QVERIFY(BankReader::instance().waitForIdle(10000));
        request.page.drop(); // frees the page it never delivered
        settle();
        QVERIFY(page.log.isEmpty());
    }

    void pageDeletedMidStream()
    {
        // The receiver goes while the request still stands: nothing more reaches it, and the
        // request counts as dropped.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userTime='2026-01-01 00:00:00:000'")));
        auto *page = new Page;
        BankRequest<int, MainQuestion> request = BankReader::instance().recordList(ListKind::Done);
        int seen = 0;
        request.onPart(page, [&](const MainQuestion &) {
                   if (++seen == 1)
                       delete page;
               })
            .then(page, [&](int) { ++seen; });
        settle();
        QCOMPARE(seen, 1);
        QVERIFY(!request.isPending());
    }

    void manyPartsInOrderAcrossTurns()
    {
        // More records than one queueing, several turns of the event loop: every record once,
        // in answer-time order, the end last.
        QVERIFY(exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i < 1200) "
                                    "insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel, userStatus, "
                                    "userTime, userFav) select 1000 + i, 1, 'q', 'A', '', i, '0', '2', "
                                    "printf('2027-01-01 00:%02d:%02d:000', i / 60, i % 60), '0' from n")));
        Page page;
        QList<int> ids;
        bool endLast = true;
        BankRequest<int, MainQuestion> request = BankReader::instance().recordList(ListKind::Wrong);
        request.onPart(&page, [&](MainQuestion record) {
                   endLast = endLast && page.ends == 0;
                   ids << record.questions.first().queId;
               })
            .then(&page, page.end());
        QVERIFY(waitForEnd(page));
        QVERIFY(endLast);
        QCOMPARE(ids.size(), 1202);
        QCOMPARE(page.log, QStringList{"end 1202"});
        QCOMPARE(ids.mid(0, 2), QList<int>({7, 2})); // 2026 first
        for (int i = 2; i < ids.size(); ++i)
            QCOMPARE(ids.at(i), 1000 + i - 1);
    }

    // A handler may run a nested event loop (a question put to the user): what another request
    // brings is handed over inside it, whether it was queued before the loop began (behind the
    // request whose handler runs) or comes while the loop runs; the interrupted request goes on
    // afterwards in order.
    void nestedLoopInAHandler_data()
    {
        QTest::addColumn<bool>("queuedBefore");
        QTest::newRow("queued before the loop") << true;
        QTest::newRow("asked while the loop runs") << false;
    }

    void nestedLoopInAHandler()
    {
        QFETCH(bool, queuedBefore);
        Page first, second;
        Request a, b;
        start(a, first, Call::Wrong, -1, QString());
        QVERIFY(BankReader::instance().waitForIdle(10000)); // queued first
        if (queuedBefore) {
            start(b, second, Call::Favourites, -1, QString());
            QVERIFY(BankReader::instance().waitForIdle(10000)); // queued behind it
        }
        QEventLoop *nested = nullptr;
        auto follow = [&] { // the other request's end quits the nested loop
            b.records.then(&second, [&](int count) {
                second.log << QStringLiteral("end %1").arg(count);
                ++second.ends;
                if (nested)
                    nested->quit();
            });
        };
        if (queuedBefore)
            follow();
        bool inside = false; // the other request ended inside the nested loop
        auto log = first.records(QStringLiteral("wrong"));
        a.records.onPart(&first, [&](MainQuestion record) {
            log(std::move(record));
            if (first.log.size() > 1)
                return;
            if (!queuedBefore) {
                start(b, second, Call::Favourites, -1, QString());
                follow();
            }
            QEventLoop loop;
            // A guard only, within the wait for the end below.
            QTimer::singleShot(TestSupport::kWaitGuardMs / 2, &loop, &QEventLoop::quit);
            nested = &loop;
            loop.exec();
            nested = nullptr;
            inside = second.ends > 0;
        });
        QVERIFY(waitForEnd(first));
        QVERIFY(inside);
        QCOMPARE(second.log, QStringList({"fav 0:2", "end 1"}));
        QCOMPARE(first.log, QStringList({"wrong 0:7", "wrong 1:2", "end 2"}));
    }

    void stoppedAndWaitedForAtExit()
    {
        // The program ends while a request is at work: the reader stops it at its next row and
        // waits for its thread before it goes; nothing reaches the page, and a reader made
        // afterwards serves the next request.
        static std::atomic<int> atWork{0};
        BankReader::beforeWorkForTests = [](const char *) {
            ++atWork;
            QThread::msleep(150); // on purpose: the work is still on when the reader goes
        };
        Page page;
        Request request;
        start(request, page, Call::Done, -1, QString());
        QTRY_COMPARE_WITH_TIMEOUT(atWork.load(), 1, TestSupport::kWaitGuardMs);
        delete &BankReader::instance();
        BankReader::beforeWorkForTests = nullptr;
        QVERIFY(!request.records.isWorking()); // its work ended before the reader went
        TestSupport::drainEvents();
        QVERIFY(page.log.isEmpty());
        QCOMPARE(page.ends, 0);
        request.records.drop();
        start(request, page, Call::Done, -1, QString());
        QVERIFY(waitForEnd(page));
        QCOMPARE(page.log, QStringList({"done 0:7", "done 1:2", "done 2:10", "end 3"}));
    }

    void twoPagesGetTheirOwnResults()
    {
        Page pageA, pageB;
        Request a, b;
        start(a, pageA, Call::Wrong, -1, QString());
        start(b, pageB, Call::Favourites, -1, QString());
        QVERIFY(TestSupport::waitUntil([&] { return pageA.ends == 1 && pageB.ends == 1; }));
        QCOMPARE(pageA.log, QStringList({"wrong 0:7", "wrong 1:2", "end 2"}));
        QCOMPARE(pageB.log, QStringList({"fav 0:2", "end 1"}));
    }
};

QTEST_MAIN(tst_DataReader)
#include "tst_data_reader.moc"
