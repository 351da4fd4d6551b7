// The bank writer: each write as stored, writes made in the order asked, a failure told to the
// page that asked (text and result code), a dropped request still written, and the queue
// finished (by finish() and when the writer goes at exit).

#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "BankFixture.h"
#include "DataFixture.h"
#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"

using DataFixture::exec;
using DataFixture::scalar;

namespace {

// What a request delivered, in order.
struct Log
{
    QStringList entries;
    BankError failure;
    int ends = 0;
};

// Runs the event loop until the log has this many ends (false when it has not after 20 s).
bool waitForEnds(const Log &log, int ends)
{
    // A 1 ms poll quits the loop once the count is reached, and a single-shot 20 s timer quits it
    // regardless. The check before exec skips the loop when the outcomes have already been
    // delivered.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (log.ends >= ends)
            loop.quit();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    giveUp.start(20000);
    if (log.ends < ends)
        loop.exec();
    // The count is read again here, so a quit from the 20 s timer yields false and a quit from the
    // poll yields true.
    return log.ends >= ends;
}

// Attaches both outcomes of a request with page as their context: a result is turned into text by
// said, and a failure is logged as "failed" with its error kept. Each outcome adds one to ends;
// parts do not. log is captured by reference, so it must outlive delivery. Each test keeps its Log
// until after the writer has finished.
template <class Result, class Part>
void follow(BankRequest<Result, Part> &request, QObject *page, Log &log, std::function<QString(const Result &)> said)
{
    request.then(page, [&log, said](Result result) {
               log.entries << said(result);
               ++log.ends;
           })
        .orElse(page, [&log](const BankError &error) {
            log.entries << QStringLiteral("failed");
            log.failure = error;
            ++log.ends;
        });
}

// Holds the writer's thread before each write until released (for writes that must queue).
struct Gate
{
    // wait is stored in the plain function pointer beforeWorkForTests, so it has to be a static
    // member function, and the state it reads is static too.
    static std::mutex lock;
    static std::condition_variable changed;
    static bool open;
    // The predicate form of wait rechecks open under the lock, so spurious wakeups and a release
    // that came before the wait both let the thread go on. The text argument is not used.
    static void wait(const char *)
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [] { return open; });
    }
    // open is set false before the hook is installed, so the very first write that reaches the
    // hook already blocks.
    static void close()
    {
        std::lock_guard<std::mutex> held(lock);
        open = false;
        BankWriter::beforeWorkForTests = &Gate::wait;
    }
    // The flag changes under the lock and the notification follows after unlocking. Writers
    // already inside wait then proceed. Clearing the hook means later writes never call wait.
    // Calling release when the gate was never closed changes nothing, and cleanup relies on that.
    static void release()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            open = true;
        }
        changed.notify_all();
        BankWriter::beforeWorkForTests = nullptr;
    }
};
std::mutex Gate::lock;
std::condition_variable Gate::changed;
bool Gate::open = true;

// Counts one question's tQueLog rows of one kind, using journalCode to produce the stored type
// value.
int journalRows(int queId, JournalKind kind)
{
    return scalar(QStringLiteral("select count(*) from tQueLog where queId=? and type=?"), {queId, journalCode(kind)}).toInt();
}

} // namespace

// Each test runs on a fresh open copy of a bank built once by DataFixture::buildTemplate. The
// writer is a single instance shared by all tests, and cleanup drains it between them.
class tst_DataWriter : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    SqliteClass *db = nullptr;

    // The open copy again, through a read-only connection (root is not stopped by file modes).
    void reopenReadOnly()
    {
        // The connection is closed first because connect options only take effect when a database
        // is opened. After this, every write the writer tries fails inside SQLite. cleanup clears
        // the option again.
        db->closeDatabase();
        db->database().setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QCOMPARE(db->openDatabase(m_bank.folder(), StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
    }

private slots:
    void initTestCase() { db = SqliteClass::getSqliteClass(); }

    // A copy that cannot be opened fails the test with the fixture's own error text.
    void init() { QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error())); }

    // The gate is released before finish. A test that left it closed would otherwise keep the
    // writer's thread blocked, and finish would time out. Draining happens before the bank is
    // closed, and processEvents delivers any results already posted. Clearing the connect options
    // lets the next init open the copy writable.
    void cleanup()
    {
        Gate::release();
        QVERIFY(BankWriter::instance().finish(20000));
        QCoreApplication::processEvents();
        m_bank.close();
        db->database().setConnectOptions(QString());
    }

    // Each call, what it hands back and what it stored.
    void writes_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("check");    // a query on the bank afterwards
        QTest::addColumn<QString>("expected"); // its first value
        // The check joins status, stored answer and the count of type '001' journal rows. The
        // expected text shows < and > stored as full-width forms and ' as ", both in the bank and
        // in the text handed back.
        QTest::newRow("answer") << "answer" << "answer 1 A＜B＞\" wrong"
                                << "select userStatus || userAnswer || (select count(*) from tQueLog where queId=1 and type='001') from tQue where queId=1"
                                << "2A＜B＞\"1";
        QTest::newRow("favourite") << "favourite" << "favourite 2 1"
                                   << "select userFav || (select count(*) from tQueLog where queId=2 and type='005') from tQue where queId=2"
                                   << "11";
        QTest::newRow("note") << "note" << "note 3 笔记"
                              << "select userNote || (select count(*) from tQueLog where queId=3 and type='004') from tQue where queId=3"
                              << "笔记1";
        QTest::newRow("setting") << "setting" << "written" << "select value from sysConfig where key='FindTextTagList'" << "甲|乙";
        QTest::newRow("exam date") << "examDate" << "written" << "select V1 from ConfigTable where Key='ExamTime'" << "2027-06-05";
        QTest::newRow("learning record saved") << "record" << "written" << "select V4 from ConfigTable where V3='<p>报告</p>'" << "10/8/1";
        QTest::newRow("learning record deleted") << "deleteRecord" << "written" << "select count(*) from ConfigTable where Key='k1'" << "0";
        // Two entries give "end 2". Category 2 becomes chosen (1) and category 3, set to 1
        // beforehand by writes, becomes 0, so the result is "10".
        QTest::newRow("chapter choices") << "choices" << "end 2" << "select group_concat(choose, '') from (select choose from tCate where cateId in (2,3) order by cateId)" << "10";
        QTest::newRow("exam counts") << "counts" << "end 2" << "select group_concat(exam_count, ',') from (select exam_count from tQueType where queTypeId in (1,6) order by queTypeId)" << "4,33";
        // The fields of the LessonProgress below come out as choose 2, size 900, progress 450 and
        // the path, joined by '/'.
        QTest::newRow("lesson progress") << "lesson" << "written"
                                         << "select choose || '/' || VideoSize || '/' || PlaybackProgress || '/' || LocalVideoPath from vCateList where cateListId=1"
                                         << "2/900/450/课/一";
        // Clearing category 3 reports four parts, 1/4 to 4/4, before its final result of 0. The
        // check then expects no question in that category to keep a status, favourite or note.
        QTest::newRow("clearing") << "clear" << "clear 1/4 clear 2/4 clear 3/4 clear 4/4 end 0"
                                  << "select count(*) from tQue where cateListId in (select cateListId from tCateList where cateId=3) and (userStatus<>'0' or userFav<>'0' or userNote is not null)"
                                  << "0";
    }
    void writes()
    {
        QFETCH(QString, call);
        QFETCH(QString, said);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // The seeded k1 record is what deleteRecord removes. The seeded status, answer, favourite
        // and note on several questions give the favourite, note and clear rows something to
        // change.
        QVERIFY(exec(QStringLiteral("insert into ConfigTable (Key, V1, V2, V3, V4) values ('k1', '2026-01-01 00:00:00', '1', 'r', '1/1/0')")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='A', userFav='1', userNote='n' where queId in (1,2,3,4,6)")));
        BankWriter &writer = BankWriter::instance();
        QObject page;
        Log log;
        const auto written = std::function<QString(const Written &)>([](const Written &) { return QStringLiteral("written"); });
        const auto count = std::function<QString(const int &)>([](const int &n) { return QStringLiteral("end %1").arg(n); });
        // All request tokens are held at function scope, so each one lives until the results have
        // been checked, whichever branch filled it.
        BankRequest<SavedAnswer> answer;
        BankRequest<SavedFavourite> favourite;
        BankRequest<SavedNote> note;
        BankRequest<Written> plain;
        BankRequest<int> several;
        BankRequest<int, ClearProgress> clear;
        if (call == "answer") {
            // Question 1 is reset to unanswered so that the stored status and answer can only come
            // from this write.
            QVERIFY(exec(QStringLiteral("update tQue set userStatus='0', userAnswer=NULL where queId=1")));
            answer = writer.saveAnswer(1, QStringLiteral("A<B>'"), AnswerState::Wrong);
            follow<SavedAnswer, NoParts>(answer, &page, log, [](const SavedAnswer &s) {
                return QStringLiteral("answer %1 %2 %3").arg(s.queId).arg(s.answer, s.state == AnswerState::Wrong ? "wrong" : "?");
            });
        } else if (call == "favourite") {
            QVERIFY(exec(QStringLiteral("update tQue set userFav='0' where queId=2")));
            favourite = writer.saveFavourite(2, true);
            follow<SavedFavourite, NoParts>(favourite, &page, log, [](const SavedFavourite &s) {
                return QStringLiteral("favourite %1 %2").arg(s.queId).arg(int(s.favourite));
            });
        } else if (call == "note") {
            note = writer.saveNote(3, QStringLiteral("笔记"));
            follow<SavedNote, NoParts>(note, &page, log, [](const SavedNote &s) { return QStringLiteral("note %1 %2").arg(s.queId).arg(s.note); });
        } else if (call == "setting") {
            plain = writer.saveSetting(QStringLiteral("FindTextTagList"), QStringLiteral("甲|乙"));
        } else if (call == "examDate") {
            plain = writer.saveExamDate(QDate(2027, 6, 5));
        } else if (call == "record") {
            LearningRecord record;
            record.kind = ExamKind::SimulatedRoom;
            record.report = QStringLiteral("<p>报告</p>");
            record.counts = QStringLiteral("10/8/1");
            plain = writer.saveLearningRecord(record);
        } else if (call == "deleteRecord") {
            plain = writer.deleteLearningRecord(QStringLiteral("k1"));
        } else if (call == "choices") {
            QVERIFY(exec(QStringLiteral("update tCate set choose='1' where cateId=3")));
            several = writer.saveChapterChoices({{2, ChapterChoice::State::Chosen}, {3, ChapterChoice::State::NotChosen}});
        } else if (call == "counts") {
            several = writer.saveExamCounts({{1, 4}, {6, 33}});
        } else if (call == "lesson") {
            plain = writer.saveLessonProgress({1, LessonState::Downloaded, 900, 450, QStringLiteral("课/一")});
        } else if (call == "clear") {
            clear = writer.clearRecords(3, RecordsToClear{true, true, true});
            // Parts are logged before the final "end" entry but do not count as ends.
            // waitForEnds(log, 1) therefore waits for the final result, not the first part.
            clear.onPart(&page, [&log](ClearProgress p) { log.entries << QStringLiteral("clear %1/%2").arg(p.done).arg(p.total); });
            follow<int, ClearProgress>(clear, &page, log, count);
        }
        // Calls that share a result type share one follow, attached after the branch that made the
        // request.
        if (call == "setting" || call == "examDate" || call == "record" || call == "deleteRecord" || call == "lesson")
            follow<Written, NoParts>(plain, &page, log, written);
        if (call == "choices" || call == "counts")
            follow<int, NoParts>(several, &page, log, count);
        // Each call is expected to give exactly one final outcome. said is then compared against
        // everything logged, parts included.
        QVERIFY(waitForEnds(log, 1));
        QCOMPARE(log.entries.join(QLatin1Char(' ')), said);
        QCOMPARE(scalar(check).toString(), expected);
    }

    void manyWritesKeepTheirOrder()
    {
        // Answers, notes and favourites to the same questions, a clearing in the middle: the
        // journal holds them in the order asked, the bank the last of each, and the results
        // arrive in that order.
        BankWriter &writer = BankWriter::instance();
        QObject page;
        QStringList delivered;
        QStringList asked;
        std::vector<BankRequest<SavedAnswer>> answers;
        std::vector<BankRequest<SavedNote>> notes;
        BankRequest<int, ClearProgress> clear;
        int ends = 0;
        const int rounds = 150;
        // There are 150 rounds with two writes each and one clear after round 75's note, so 301
        // results are awaited. Even rounds save Wrong and odd rounds save Right.
        for (int i = 0; i < rounds; ++i) {
            const QString text = QString::number(i);
            answers.push_back(writer.saveAnswer(1, text, i % 2 ? AnswerState::Right : AnswerState::Wrong));
            // Handlers capture delivered and ends by reference. They run on this thread's event
            // loop while the loop below is running.
            answers.back().then(&page, [&](SavedAnswer s) {
                delivered << QStringLiteral("a") + s.answer;
                ++ends;
            });
            asked << QStringLiteral("a") + text;
            notes.push_back(writer.saveNote(1, QStringLiteral("n") + text));
            notes.back().then(&page, [&](SavedNote s) {
                delivered << s.note;
                ++ends;
            });
            asked << QStringLiteral("n") + text;
            if (i == rounds / 2) {
                clear = writer.clearRecords(3, RecordsToClear{false, false, true});
                clear.then(&page, [&](int) {
                    delivered << QStringLiteral("cleared");
                    ++ends;
                });
                asked << QStringLiteral("cleared");
            }
        }
        // Unlike waitForEnds there is no check before exec; the 1 ms poll ends the loop once all
        // 301 outcomes have come, or the 60 s timer does.
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (ends == asked.size())
                loop.quit();
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(1);
        giveUp.start(60000);
        loop.exec();
        // Equality shows that results arrived in request order, with "cleared" between "n75" and
        // "a76".
        QCOMPARE(delivered, asked);
        // The journal in the order asked (lsh grows with each row).
        QStringList journal;
        QSqlQuery q(db->database());
        // Answer rows become "a" plus the answer and other rows become the note text, so the
        // journal can be compared with asked. The expectation leaves the clear out, since no
        // journal row is expected from it for question 1.
        QVERIFY(q.exec(QStringLiteral("select type, ifnull(userAnswer, ''), ifnull(userNote, '') from tQueLog where queId=1 order by lsh")));
        while (q.next())
            journal << (q.value(0).toString() == journalCode(JournalKind::Answer) ? QStringLiteral("a") + q.value(1).toString()
                                                                                    : q.value(2).toString());
        QStringList expectedJournal = asked;
        expectedJournal.removeAll(QStringLiteral("cleared"));
        QCOMPARE(journal, expectedJournal);
        // Worked through: the last round is 149, which is odd and so Right. The expected text is
        // "149", then toStored(Right), then "n149".
        QCOMPARE(scalar(QStringLiteral("select userAnswer || userStatus || userNote from tQue where queId=1")).toString(),
                 QStringLiteral("%1%2n%1").arg(rounds - 1).arg(toStored((rounds - 1) % 2 ? AnswerState::Right : AnswerState::Wrong)));
    }

    void failureToldWithTextAndCode_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("answer") << "answer";
        QTest::newRow("favourite") << "favourite";
        QTest::newRow("note") << "note";
        QTest::newRow("setting") << "setting";
    }
    void failureToldWithTextAndCode()
    {
        QFETCH(QString, call);
        // With a read-only connection, each kind of write is refused by SQLite itself. The test
        // checks that the error reaches the page with both its message and its numeric code.
        reopenReadOnly();
        BankWriter &writer = BankWriter::instance();
        QObject page;
        Log log;
        // The generic lambda converts to whichever std::function type the explicit template
        // arguments of follow ask for.
        const auto any = [](const auto &) { return QStringLiteral("saved"); };
        BankRequest<SavedAnswer> answer;
        BankRequest<SavedFavourite> favourite;
        BankRequest<SavedNote> note;
        BankRequest<Written> setting;
        if (call == "answer") {
            answer = writer.saveAnswer(1, QStringLiteral("B"), AnswerState::Right);
            follow<SavedAnswer, NoParts>(answer, &page, log, any);
        } else if (call == "favourite") {
            favourite = writer.saveFavourite(1, true);
            follow<SavedFavourite, NoParts>(favourite, &page, log, any);
        } else if (call == "note") {
            note = writer.saveNote(1, QStringLiteral("n"));
            follow<SavedNote, NoParts>(note, &page, log, any);
        } else {
            setting = writer.saveSetting(QStringLiteral("k"), QStringLiteral("v"));
            follow<Written, NoParts>(setting, &page, log, any);
        }
        QVERIFY(waitForEnds(log, 1));
        QCOMPARE(log.entries, QStringList{"failed"});
        QVERIFY2(log.failure.text.contains(QLatin1String("readonly")), qPrintable(log.failure.text));
        QCOMPARE(log.failure.code, 8); // SQLITE_READONLY
        // No answer journal row may remain, so a refused write leaves no partial journal entry
        // behind.
        QCOMPARE(journalRows(1, JournalKind::Answer), 0);
    }

    void failingChoiceDoesNotStopTheOthers()
    {
        // The trigger aborts any update of category 4 with the message "refused". Every other
        // category can still be updated.
        QVERIFY(exec(QStringLiteral("create trigger refuse before update on tCate when new.cateId = 4 begin "
                                    "select raise(abort, 'refused'); end")));
        QObject page;
        Log log;
        BankRequest<int> request = BankWriter::instance().saveChapterChoices(
            {{1, ChapterChoice::State::Chosen}, {2, ChapterChoice::State::Chosen}, {3, ChapterChoice::State::NotChosen},
             {4, ChapterChoice::State::Chosen}, {7, ChapterChoice::State::Chosen}});
        follow<int, NoParts>(request, &page, log, [](const int &n) { return QString::number(n); });
        QVERIFY(waitForEnds(log, 1));
        QCOMPARE(log.entries, QStringList{"failed"});
        QVERIFY(log.failure.text.contains(QStringLiteral("refused")));
        // Worked through: 1 and 2 become 1 and 3 becomes 0. Category 4 keeps its value, which the
        // expectation reads as 0, and 7 becomes 1, giving "11001". The request reports the
        // failure, yet the choice after the refused one is still written.
        QCOMPARE(scalar(QStringLiteral("select group_concat(choose, '') from (select choose from tCate where cateId in (1,2,3,4,7) order by cateId)")).toString(),
                 QStringLiteral("11001"));
    }

    void droppedRequestIsStillWritten_data()
    {
        QTest::addColumn<bool>("pageGoes"); // else the token is dropped
        QTest::newRow("token dropped") << false;
        QTest::newRow("page gone") << true;
    }
    void droppedRequestIsStillWritten()
    {
        QFETCH(bool, pageGoes);
        // Both writes below stay blocked in the queue, so the page or the tokens can go before any
        // of them runs.
        Gate::close(); // the writes wait in the queue while their askers go
        Log log;
        {
            auto page = std::make_unique<QObject>();
            BankRequest<SavedAnswer> answer = BankWriter::instance().saveAnswer(6, QStringLiteral("ACD"), AnswerState::Right);
            follow<SavedAnswer, NoParts>(answer, page.get(), log, [](const SavedAnswer &) { return QStringLiteral("saved"); });
            BankRequest<int, ClearProgress> clear = BankWriter::instance().clearRecords(4, RecordsToClear{false, true, false});
            clear.onPart(page.get(), [&log](ClearProgress) { log.entries << QStringLiteral("progress"); });
            // When the page goes, the writer is drained inside the scope and pending events are
            // processed. Any delivery with a destroyed context would then show up in log.
            if (pageGoes) {
                page.reset();
                Gate::release();
                QVERIFY(BankWriter::instance().finish(20000));
                QCoreApplication::processEvents();
            } else {
                answer.drop();
                clear.drop();
                Gate::release();
            }
        }
        // In the dropped-token case this is the first drain; in the page-gone case the queue is
        // already empty. No result or progress may reach log, yet the answer (status 3 for Right)
        // and one journal row are stored.
        QVERIFY(BankWriter::instance().finish(20000));
        QCoreApplication::processEvents();
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(scalar(QStringLiteral("select userAnswer || userStatus from tQue where queId=6")).toString(), QStringLiteral("ACD3"));
        QCOMPARE(journalRows(6, JournalKind::Answer), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQue where userFav='1' and cateListId in (select cateListId from tCateList where cateId=4)")).toInt(), 0);
    }

    void queueFinishedAtExit_data()
    {
        QTest::addColumn<bool>("writerGoes"); // the application takes the writer along; else finish()
        QTest::newRow("finish") << false;
        QTest::newRow("writer destroyed") << true;
    }
    void queueFinishedAtExit()
    {
        QFETCH(bool, writerGoes);
        // Every favourite starts unset, so the values checked below come only from these writes.
        QVERIFY(exec(QStringLiteral("update tQue set userFav='0'")));
        Gate::close();
        const int writes = 40;
        {
            BankWriter &writer = BankWriter::instance();
            QObject page;
            for (int i = 1; i <= writes; ++i) {
                // Question i % 14 + 1 receives write i. Odd i sets the favourite and even i clears
                // it.
                BankRequest<SavedFavourite> request = writer.saveFavourite(i % 14 + 1, i % 2 == 1);
                request.then(&page, [](SavedFavourite) {});
            }
            // With the gate closed none of the 40 writes can run, so all of them are counted as
            // pending.
            QCOMPARE(writer.pendingWrites(), writes);
            Gate::release();
            // The delete branch destroys the writer while writes may still be queued. The journal
            // count of 40 afterwards shows that destruction completes the queue.
            if (writerGoes)
                delete &writer; // as the application object takes it along at exit
            else
                QVERIFY(writer.finish(20000));
        }
        if (!writerGoes)
            QCOMPARE(BankWriter::instance().pendingWrites(), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQueLog where type=?"), {journalCode(JournalKind::Favourite)}).toInt(), writes);
        // The last write of each question is what it holds: odd i set, even i cleared.
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("select queId, userFav from tQue where queId between 1 and 14 order by queId")));
        while (q.next()) {
            const int queId = q.value(0).toInt();
            // Finds the last write aimed at this question. For question 1, i = 14 and 28, and the
            // last is 28, which is even, so the favourite is cleared. For question 2, i = 1, 15
            // and 29, and the last is 29, which is odd, so it is set.
            int last = 0;
            for (int i = 1; i <= writes; ++i) {
                if (i % 14 + 1 == queId)
                    last = i;
            }
            QCOMPARE(q.value(1).toString(), QString::number(last % 2 == 1 ? 1 : 0));
        }
    }
};

// QTEST_MAIN creates the application object that the event loops, timers and queued deliveries in
// these tests need.
QTEST_MAIN(tst_DataWriter)
#include "tst_data_writer.moc"
