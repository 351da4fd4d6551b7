// The build of the data layer's indexes on the bank writer (core/IndexBuild.h): one index per
// write, each told as progress; an answer asked during the build is made after the index in
// hand, not after the whole build; a read asked meanwhile does not wait for it; a failed index
// is passed over; a start during a build asks again; and a build killed at any moment leaves a
// bank that opens, whole, and whose next build completes.

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "BankBuilder.h"
#include "BankFixture.h"
#include "ChildKill.h"
#include "DataFixture.h"
#include "EventWait.h"
#include "TestSupport.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/IndexBuild.h"
#include "core/Kinds.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"

using DataFixture::exec;
using DataFixture::scalar;

namespace {

const char kChildVariable[] = "SD_INDEXBUILD_CHILD";

// The writer's calls in the order they ran; the writer held at a chosen call until released.
struct Writer
{
    static std::mutex lock;
    static std::condition_variable changed;
    static QStringList calls;
    static QString holdAt; // the call held (once), empty: none
    static bool holding;
    static bool released;
    static void seen(const char *call)
    {
        std::unique_lock<std::mutex> held(lock);
        calls << QString::fromLatin1(call);
        if (!holdAt.isEmpty() && holdAt == QLatin1String(call)) {
            holdAt.clear();
            holding = true;
            changed.notify_all();
            changed.wait(held, [] { return released; });
            holding = false;
        }
    }
    static void watch(const QString &holdCall)
    {
        std::lock_guard<std::mutex> held(lock);
        calls.clear();
        holdAt = holdCall;
        holding = false;
        released = false;
        BankWriter::beforeWorkForTests = &Writer::seen;
    }
    static bool isHolding()
    {
        std::lock_guard<std::mutex> held(lock);
        return holding;
    }
    static void release()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            released = true;
            holdAt.clear();
        }
        changed.notify_all();
    }
    static QStringList seenCalls()
    {
        std::lock_guard<std::mutex> held(lock);
        return calls;
    }
};
std::mutex Writer::lock;
std::condition_variable Writer::changed;
QStringList Writer::calls;
QString Writer::holdAt;
bool Writer::holding = false;
bool Writer::released = true;

QStringList ourIndexes()
{
    QStringList names;
    BankResult<BankStatement> q = SqliteClass::getSqliteClass()->run(
        QStringLiteral("select name from sqlite_master where type='index' and name like 'sd!_%' escape '!' order by name"));
    while (q && q->next())
        names << q->value(0).toString();
    return names;
}

bool dropOurIndexes()
{
    for (const QString &name : ourIndexes()) {
        if (!SqliteClass::getSqliteClass()->execSql(QStringLiteral("drop index %1").arg(name)))
            return false;
    }
    return true;
}

// The child of the kill test: the bank of its folder opened as the program opens it, its indexes
// built on the writer, then dropped and built again, over and over, while answers are saved
// through the writer between them; killed by the parent at a random moment.
int buildForever(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (!db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder))
        return 1;
    IndexBuild build;
    int round = 0;
    std::vector<BankRequest<SavedAnswer>> answers;
    QObject::connect(&build, &IndexBuild::progress, &build, [&](int built, int) {
        answers.push_back(BankWriter::instance().saveAnswer(1 + built, QStringLiteral("R%1").arg(round), AnswerState::Wrong));
    });
    QObject::connect(&build, &IndexBuild::finished, &build, [&] {
        if (round++ == 0)
            ChildKill::reportStep("built");
        answers.clear();
        if (!dropOurIndexes())
            QCoreApplication::exit(1);
        build.start();
    });
    ChildKill::reportReady();
    build.start();
    return QCoreApplication::exec();
}

} // namespace

class tst_DataIndexBuild : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    SqliteClass *db = nullptr;
    QStringList m_wanted; // the indexes the fixture built

private slots:
    void initTestCase() { db = SqliteClass::getSqliteClass(); }

    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        m_wanted = ourIndexes();
        QVERIFY(m_wanted.size() >= 7);
        QVERIFY(dropOurIndexes());
    }

    void cleanup()
    {
        Writer::release();
        QVERIFY(BankWriter::instance().finish(20000));
        BankWriter::beforeWorkForTests = nullptr;
        QCoreApplication::processEvents();
        m_bank.close();
    }

    // Every missing index built, one write each, progress after each; an answer asked while the
    // first is being built is made right after it (and its result delivered before the build
    // ends), and a read asked meanwhile is answered while the index is still held.
    void buildsOneIndexPerWrite()
    {
        Writer::watch(QStringLiteral("buildIndex"));
        IndexBuild build;
        QSignalSpy progress(&build, &IndexBuild::progress);
        QSignalSpy finished(&build, &IndexBuild::finished);
        build.start();
        QVERIFY(build.isRunning());
        QVERIFY(TestSupport::waitUntil([] { return Writer::isHolding(); }));

        QObject page;
        // A read does not wait for the index being built (a read asked after a write waits for
        // that write, as always: it is asked first here).
        std::optional<QuestionStateCounts> counts;
        BankRequest<QuestionStateCounts> read = BankReader::instance().questionStateCounts();
        read.then(&page, [&](const QuestionStateCounts &c) { counts = c; });
        QVERIFY(TestSupport::waitUntil([&] { return counts.has_value(); }));
        QVERIFY(Writer::isHolding());
        QCOMPARE(counts->all, scalar(QStringLiteral("select count(*) from tQue where IsDel != '1'")).toInt());

        bool answerSaved = false;
        int progressAtAnswer = -1;
        BankRequest<SavedAnswer> answer = BankWriter::instance().saveAnswer(2, QStringLiteral("B"), AnswerState::Wrong);
        answer.then(&page, [&](const SavedAnswer &) {
            answerSaved = true;
            progressAtAnswer = build.built();
        });
        QVERIFY(TestSupport::nextTurns());
        QVERIFY(!answerSaved);

        Writer::release();
        QVERIFY(TestSupport::waitUntil([&] { return finished.count() == 1; }));
        QVERIFY(!build.isRunning());
        QVERIFY(answerSaved);
        QVERIFY2(progressAtAnswer < m_wanted.size(), qPrintable(QString::number(progressAtAnswer)));
        QCOMPARE(scalar(QStringLiteral("select userAnswer from tQue where queId=2")).toString(), QStringLiteral("B"));

        // One write to list them, one per index, the answer right after the first index.
        const QStringList calls = Writer::seenCalls();
        QCOMPARE(calls.value(0), QStringLiteral("missingIndexes"));
        QCOMPARE(calls.value(1), QStringLiteral("buildIndex"));
        QCOMPARE(calls.value(2), QStringLiteral("saveAnswer"));
        QCOMPARE(calls.count(QStringLiteral("buildIndex")), m_wanted.size());
        QCOMPARE(progress.count(), m_wanted.size() + 1);
        for (int i = 0; i < progress.count(); ++i) {
            QCOMPARE(progress.at(i).at(0).toInt(), i);
            QCOMPARE(progress.at(i).at(1).toInt(), m_wanted.size());
        }
        QCOMPARE(ourIndexes(), m_wanted);
        QCOMPARE(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // Nothing missing: the build ends at once, without progress or a build.
    void nothingToBuild()
    {
        QVERIFY(db->buildMissingIndexes());
        Writer::watch(QString());
        IndexBuild build;
        QSignalSpy progress(&build, &IndexBuild::progress);
        QSignalSpy finished(&build, &IndexBuild::finished);
        build.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(progress.count(), 0);
        QCOMPARE(Writer::seenCalls(), QStringList{QStringLiteral("missingIndexes")});
    }

    // An index that cannot be made (its name taken by a table of the bank) is passed over: the
    // others are built and the build ends.
    void failedIndexIsPassedOver()
    {
        QVERIFY(exec(QStringLiteral("create table sd_tQue_userStatus (x)")));
        IndexBuild build;
        QSignalSpy progress(&build, &IndexBuild::progress);
        QSignalSpy finished(&build, &IndexBuild::finished);
        build.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(progress.last().at(0).toInt(), m_wanted.size());
        QStringList expected = m_wanted;
        expected.removeAll(QStringLiteral("sd_tQue_userStatus"));
        QCOMPARE(ourIndexes(), expected);
        QCOMPARE(*db->missingIndexes(), QStringList{QStringLiteral("sd_tQue_userStatus")});
    }

    // Started again during a build (the bank was replaced): once the index in hand is built, the
    // build asks afresh what is missing and builds that; it ends once.
    void startedAgainAsksAfresh()
    {
        Writer::watch(QStringLiteral("buildIndex"));
        IndexBuild build;
        QSignalSpy finished(&build, &IndexBuild::finished);
        build.start();
        QVERIFY(TestSupport::waitUntil([] { return Writer::isHolding(); }));
        build.start();
        Writer::release();
        QVERIFY(finished.wait(20000));
        QVERIFY(TestSupport::nextTurns());
        QCOMPARE(finished.count(), 1);
        const QStringList calls = Writer::seenCalls();
        QCOMPARE(calls.count(QStringLiteral("missingIndexes")), 2);
        QCOMPARE(calls.at(2), QStringLiteral("missingIndexes"));
        QCOMPARE(ourIndexes(), m_wanted);
    }

    // Killed (SIGKILL) at random moments while it builds, drops and builds again with answers
    // saved between the indexes: the bank left always opens with the key and passes the
    // integrity check, and the next build completes it. The kills are spread over twice the time
    // a whole build takes (measured first); some lanes count from the end of the first build.
    void killedBuildFinishesNextStart()
    {
        db->closeDatabase();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString made = dir.filePath(QStringLiteral("made"));
        BankBuilder::SyntheticSize size;
        size.questions = 12000;
        size.options = 4 * size.questions;
        size.chapters = 150;
        size.journalRows = 500;
        size.images = 0;
        QString error;
        QVERIFY2(BankBuilder::buildSynthetic(size, made, SqliteClass::bankKey(), &error), qPrintable(error));
        QCOMPARE(db->openDatabase(made, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state,
                 SqliteClass::OpenState::Opened);
        QElapsedTimer took;
        took.start();
        QVERIFY(db->buildMissingIndexes());
        const int spreadMs = qMax(300, 2 * int(took.elapsed()));
        const QStringList all = ourIndexes();
        QVERIFY(dropOurIndexes());
        db->closeDatabase();

        QStringList lanes;
        QList<ChildKill::Run> runs;
        for (int i = 0; i < 5; ++i) {
            const QString lane = dir.filePath(QStringLiteral("lane%1").arg(i));
            QVERIFY(TestSupport::copyTree(made, lane));
            lanes << lane;
            runs << ChildKill::Run{lane, lane, i == 0 ? QByteArray("built") : QByteArray("ready")};
        }
        int withSome = 0;
        for (int round = 0; round < 4; ++round) {
            QVERIFY(ChildKill::runAndKillEach(kChildVariable, runs, spreadMs));
            for (const QString &lane : lanes) {
                const QString where = QStringLiteral("%1, round %2").arg(lane).arg(round);
                QCOMPARE(db->openDatabase(lane, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state,
                         SqliteClass::OpenState::Opened);
                QVERIFY2(scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok"), qPrintable(where));
                const int before = ourIndexes().size();
                withSome += before > 0 && before < all.size();
                const BankResult<> finishedBuild = db->buildMissingIndexes();
                QVERIFY2(finishedBuild, qPrintable(where + QStringLiteral(": ") + finishedBuild.error()));
                QCOMPARE(ourIndexes(), all);
                QVERIFY2(scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok"), qPrintable(where));
                // The next round starts from a bank without them again.
                QVERIFY(dropOurIndexes());
                db->closeDatabase();
            }
        }
        qDebug() << "kills within" << spreadMs << "ms; banks left with part of the indexes:" << withSome << "of"
                 << 4 * lanes.size();
        // Not every kill came before the first index or after the last.
        QVERIFY(withSome > 0);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QCoreApplication app(argc, argv);
        return buildForever(qEnvironmentVariable(kChildVariable));
    }
    QCoreApplication app(argc, argv);
    tst_DataIndexBuild test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_data_indexbuild.moc"
