// The one-time maintenance of a newly installed bank: which chapters, groups, questions and
// options a run removes (and which it keeps), the bookkeeping in Config.ini "Remove/Type" and
// in the bank itself, the regrade with the journal rows not yet sent, the refusal of a run
// that would delete most of the bank, the progress dialog, and a run killed half-way.

#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <optional>

#include "BankHomeFixture.h"
#include "DataFixture.h"
#include "EventWait.h"
#include "ShellTestTools.h"
#include "bankhome/HomePageWidget.h"
#include "bankhome/RemoveExtraDataDialog.h"
#include "core/MaintenanceStore.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"

using BankHomeFixture::Bank;

namespace {
// The page's maintenance runs as a job of its dialog: waits for its end in the event loop.
bool maintenanceEnds(HomePageWidget &page)
{
    if (!page.isMaintaining())
        return true;
    QSignalSpy ended(&page, &HomePageWidget::maintenanceEnded);
    return ended.wait(30000) && !page.isMaintaining();
}

QString ids(const QString &table, const QString &column)
{
    return DataFixture::scalar(QStringLiteral("select group_concat(%1) from (select %1 from %2 order by %1)").arg(column, table))
        .toString();
}

// Chapters, groups, questions and options that a run must remove, added to the well-formed
// test bank (three levels: 1 > 2 > 3, 4; 1 > 5 > 6; 7 > 8 > 9):
//   100 a top-level chapter without sub-chapters, 101 a second-level one (under 1),
//   102 a fourth-level chapter (under section 3), 103 a chapter below the missing 999;
//   each with a group of its id and a question of its id with two options;
//   group 104 of the missing chapter 888 with question 104; question 105 of the missing group 777.
bool addMisfits()
{
    const QList<QPair<int, int>> chapters = {{100, 0}, {101, 1}, {102, 3}, {103, 999}};
    bool ok = true;
    for (const auto &c : chapters) {
        ok = ok && DataFixture::exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values (?, ?, ?, 1, '0')"),
                                     {c.first, QStringLiteral("多余%1").arg(c.first), c.second});
    }
    for (int g : {100, 101, 102, 103, 104}) {
        ok = ok && DataFixture::exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (?, ?, 1, '', 1)"),
                                     {g, g == 104 ? 888 : g});
    }
    for (int q : {100, 101, 102, 103, 104, 105}) {
        ok = ok && DataFixture::exec(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, ord, IsDel, userStatus, userAnswer) "
                                                    "values (?, ?, '多余', 'A', 1, '0', '0', '')"),
                                     {q, q == 105 ? 777 : q});
        for (const QString &letter : {QStringLiteral("A"), QStringLiteral("B")}) {
            ok = ok && DataFixture::exec(QStringLiteral("insert into tQueOpt (optId, optName, optText, queId) values (?, ?, 'x', ?)"),
                                         {q * 10 + (letter == QStringLiteral("A") ? 1 : 2), letter, q});
        }
    }
    return ok;
}

struct Snapshot {
    QString chapters, groups, questions, options, journal, statuses;
    bool operator==(const Snapshot &o) const
    {
        return chapters == o.chapters && groups == o.groups && questions == o.questions && options == o.options
               && journal == o.journal && statuses == o.statuses;
    }
};

Snapshot snapshot()
{
    return {ids(QStringLiteral("tCate"), QStringLiteral("cateId")), ids(QStringLiteral("tCateList"), QStringLiteral("cateListId")),
            ids(QStringLiteral("tQue"), QStringLiteral("queId")), ids(QStringLiteral("tQueOpt"), QStringLiteral("optId")),
            ids(QStringLiteral("tQueLog"), QStringLiteral("lsh")),
            DataFixture::scalar(QStringLiteral("select group_concat(queId || ':' || userStatus) from (select queId, userStatus from tQue order by queId)")).toString()};
}

// Answers for the regrade: q1 "B" (right once blanks go: " B "), q6 "A C D" against "ACD", q7 "a"
// (case counts), q10 wrong; all stored as wrong.
bool addAnswers()
{
    bool ok = DataFixture::exec(QStringLiteral("update tQue set userAnswer=' B ', userStatus='2' where queId=1"));
    ok = ok && DataFixture::exec(QStringLiteral("update tQue set userAnswer='A C D', userStatus='2' where queId=6"));
    ok = ok && DataFixture::exec(QStringLiteral("update tQue set userAnswer='a', userStatus='2' where queId=7"));
    ok = ok && DataFixture::exec(QStringLiteral("update tQue set userAnswer='A,B', userStatus='2' where queId=10"));
    return ok;
}

// Journal rows 1..5; the synchronisation has sent up to row 3.
bool addJournal()
{
    bool ok = true;
    for (int i = 1; i <= 5; ++i) {
        ok = ok && DataFixture::exec(QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer, userNote, userFav, userTime) "
                                                    "values (1, '001', '2', 'B', '', '0', '2026-01-01 10:00:00:000')"));
    }
    ok = ok && SqliteClass::getSqliteClass()->settings().setSysConfig(QStringLiteral("sysDataSynchronization"),
                                                          QStringLiteral("[{\"id\": 3, \"tableName\": \"tQueLog\"}]")).ok();
    return ok;
}

const QString kTemplateChapters = QStringLiteral("1,2,3,4,5,6,7,8,9");
const QString kTemplateGroups = QStringLiteral("1,2,3,4,5,6,7,8,9,10");
const QString kTemplateQuestions = QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14");

// Runs the maintenance in a child process on the bank folder, slowly; it tells when it is
// half-way and waits there to be killed.
int maintenanceChild(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened)
        return 2;
    // A tiny page cache: the changes reach the bank file before the commit.
    if (!db->execSql(QStringLiteral("PRAGMA cache_size = 2")))
        return 2;
    (void)db->maintenance().runMaintenance([](int value) {
        if (value == 70) {
            fprintf(stdout, "half-way\n");
            fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
    });
    return 3;
}
} // namespace

class tst_Maintenance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        BankHomeFixture::initTest();
    }

    // Transactions inside a transaction are savepoints: each undoes only its own part; the
    // outer one decides for all.
    void nestedTransactionsAreSavepoints_data()
    {
        QTest::addColumn<bool>("commitOuter");
        QTest::addColumn<QString>("kept");
        QTest::newRow("outer committed") << true << "1,3";
        QTest::newRow("outer rolled back") << false << "";
    }
    void nestedTransactionsAreSavepoints()
    {
        QFETCH(bool, commitOuter);
        QFETCH(QString, kept);
        Bank bank;
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(DataFixture::exec("create table t (v integer)"));
        const QString insert = QStringLiteral("insert into t (v) values (?)");
        QVERIFY(db->beginTransaction());
        QVERIFY(db->execSql(insert, {1}).ok());
        QVERIFY(db->beginTransaction());
        QVERIFY(db->execSql(insert, {2}).ok());
        db->rollbackTransaction();
        QVERIFY(db->beginTransaction());
        QVERIFY(db->execSql(insert, {3}).ok());
        QVERIFY(db->commitTransaction());
        if (commitOuter)
            QVERIFY(db->commitTransaction());
        else
            db->rollbackTransaction();
        QCOMPARE(ids("t", "v"), kept);
        // The connection is out of every transaction again.
        QVERIFY(db->beginTransaction());
        QVERIFY(db->commitTransaction());
    }

    void misfitsGoWellFormedChaptersStay()
    {
        Bank bank({{"Remove/Type", "0"}});
        QVERIFY(addMisfits());
        ShellTestTools::LogCatcher log;
        HomePageWidget page;
        QVERIFY(maintenanceEnds(page));
        QCOMPARE(ids("tCate", "cateId"), kTemplateChapters);
        QCOMPARE(ids("tCateList", "cateListId"), kTemplateGroups);
        QCOMPARE(ids("tQue", "queId"), kTemplateQuestions);
        QCOMPARE(DataFixture::scalar("select count(*) from tQueOpt where queId >= 100").toInt(), 0);
        QVERIFY(DataFixture::scalar("select count(*) from tQueOpt").toInt() > 30);
        for (int id : {100, 101, 102, 103})
            QVERIFY2(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("delete:cateId %1").arg(id)), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(bank.config("Remove/Type"), QStringLiteral("2"));
    }

    // A well-formed bank loses nothing; the journal's sent rows go and matching answers
    // become right.
    void wellFormedBankIsRegraded()
    {
        Bank bank({{"Remove/Type", ""}});
        QVERIFY(addAnswers());
        QVERIFY(addJournal());
        const Snapshot before = snapshot();
        HomePageWidget page;
        QVERIFY(maintenanceEnds(page));
        const Snapshot after = snapshot();
        QCOMPARE(after.chapters, before.chapters);
        QCOMPARE(after.groups, before.groups);
        QCOMPARE(after.questions, before.questions);
        QCOMPARE(after.options, before.options);
        // Sent rows 1..3 go, unsent 4 and 5 stay.
        QCOMPARE(after.journal, QStringLiteral("4,5"));
        auto status = [](int id) { return DataFixture::scalar("select userStatus from tQue where queId=?", {id}).toString(); };
        QCOMPARE(status(1), QStringLiteral("3"));
        QCOMPARE(status(6), QStringLiteral("3"));
        QCOMPARE(status(7), QStringLiteral("2"));
        QCOMPARE(status(10), QStringLiteral("2"));
        QCOMPARE(status(2), QStringLiteral("0"));
    }

    void removeTypeStates_data()
    {
        QTest::addColumn<QString>("stored");   // "<none>": no key
        QTest::addColumn<QString>("breakIt");  // statements (split at "|") that make a part fail
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("misfitsGone");
        QTest::addColumn<bool>("regraded");
        QTest::newRow("missing") << "<none>" << "" << true << "2" << true << true;
        QTest::newRow("empty") << "" << "" << true << "2" << true << true;
        QTest::newRow("not a number") << "abc" << "" << true << "2" << true << true;
        QTest::newRow("0") << "0" << "" << true << "2" << true << true;
        QTest::newRow("1 runs both again") << "1" << "" << true << "2" << true << true;
        QTest::newRow("2 runs nothing") << "2" << "" << false << "2" << false << false;
        QTest::newRow("clean-up fails, regrade done")
            << "0" << "create trigger t1 before delete on tQueOpt begin select raise(abort, 'locked'); end" << true << "2" << false << true;
        QTest::newRow("regrade fails, clean-up done") << "0" << "drop table tQueLog" << true << "1" << true << false;
        QTest::newRow("both fail, key unchanged")
            << "1" << "drop table tQueLog|create trigger t1 before delete on tQueOpt begin select raise(abort, 'locked'); end"
            << true << "1" << false << false;
    }
    void removeTypeStates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, breakIt);
        QFETCH(bool, runs);
        QFETCH(QString, after);
        QFETCH(bool, misfitsGone);
        QFETCH(bool, regraded);
        QMap<QString, QString> config;
        config.insert(ConfigKeys::RemoveType, stored == QStringLiteral("<none>") ? QString() : stored);
        Bank bank(config);
        if (stored == QStringLiteral("<none>"))
            QVERIFY(bank.writeConfig({{ConfigKeys::RemoveType, QString()}}));
        QVERIFY(addMisfits());
        QVERIFY(addAnswers());
        for (const QString &statement : breakIt.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            QVERIFY(DataFixture::exec(statement));
        ShellTestTools::LogCatcher log;
        HomePageWidget page;
        QVERIFY(maintenanceEnds(page));
        QCOMPARE(bank.config("Remove/Type"), after);
        QCOMPARE(ids("tCate", "cateId") == kTemplateChapters, misfitsGone);
        QCOMPARE(ids("tQue", "queId") == kTemplateQuestions, misfitsGone);
        QCOMPARE(DataFixture::scalar("select userStatus from tQue where queId=1").toString(), regraded ? QStringLiteral("3") : QStringLiteral("2"));
        QCOMPARE(SqliteClass::getSqliteClass()->maintenance().isMaintained().valueOr(!regraded), regraded);
        if (!runs)
            QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("maintenance")));
        if (after != QStringLiteral("2"))
            QVERIFY2(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("[Error:]")), qPrintable(log.lines().join(QLatin1Char('\n'))));
    }

    // The subject switch writes "0"; the same bank opened again is not tidied twice.
    void secondOpenOfTheSameBankDoesNotRunAgain()
    {
        Bank bank({{"Remove/Type", "0"}});
        {
            HomePageWidget first;
            QVERIFY(maintenanceEnds(first));
        }
        QCOMPARE(bank.config("Remove/Type"), QStringLiteral("2"));
        QVERIFY(SqliteClass::getSqliteClass()->maintenance().isMaintained().valueOr(false));
        QVERIFY(addMisfits());
        QVERIFY(addAnswers());
        QVERIFY(bank.writeConfig({{ConfigKeys::RemoveType, QStringLiteral("0")}}));
        const Snapshot before = snapshot();
        ShellTestTools::LogCatcher log;
        HomePageWidget second;
        QVERIFY(maintenanceEnds(second));
        QVERIFY(snapshot() == before);
        QCOMPARE(bank.config("Remove/Type"), QStringLiteral("2"));
        QVERIFY(log.lines().join(QLatin1Char('\n')).isEmpty() || !log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("maintenance")));
    }

    // A bank whose tree is not three-level would lose most of its questions: refused, nothing
    // deleted; the regrade still runs.
    void cleanUpThatWouldEmptyTheBankIsRefused()
    {
        Bank bank({{"Remove/Type", "0"}});
        QVERIFY(addAnswers());
        // Two levels only: the sections hang directly below the top-level chapters.
        QVERIFY(DataFixture::exec("delete from tCate where cateId in (2, 5, 8)"));
        QVERIFY(DataFixture::exec("update tCate set faId = 1 where cateId in (3, 4, 6)"));
        QVERIFY(DataFixture::exec("update tCate set faId = 7 where cateId = 9"));
        const Snapshot before = snapshot();
        ShellTestTools::LogCatcher log;
        HomePageWidget page;
        QVERIFY(maintenanceEnds(page));
        const Snapshot after = snapshot();
        QCOMPARE(after.chapters, before.chapters);
        QCOMPARE(after.questions, before.questions);
        QCOMPARE(after.options, before.options);
        QVERIFY2(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("clean-up refused")), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QVERIFY(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("questions 14 of 14")));
        QCOMPARE(DataFixture::scalar("select userStatus from tQue where queId=1").toString(), QStringLiteral("3"));
        QCOMPARE(bank.config("Remove/Type"), QStringLiteral("2"));
    }

    // A run's result carries each part's own end: a refused clean-up and a failed regrade are
    // failures of their part with what refused or failed them, the other part done.
    void runCarriesEachPartsResult_data()
    {
        QTest::addColumn<QString>("breakIt"); // statements run first, split at '|'
        QTest::addColumn<QString>("cleanUp"); // the start of its failure; empty: done
        QTest::addColumn<QString>("regrade");
        QTest::newRow("both done") << "" << "" << "";
        QTest::newRow("clean-up refused")
            << "delete from tCate where cateId in (2, 5, 8)|update tCate set faId = 1 where cateId in (3, 4, 6)|"
               "update tCate set faId = 7 where cateId = 9"
            << "clean-up refused: it would delete chapters" << "";
        QTest::newRow("regrade failed") << "drop table tQueLog" << ""
                                        << "delete  from tQueLog where lsh <= ? and lsh < (select max(lsh) from tQueLog):";
    }
    void runCarriesEachPartsResult()
    {
        QFETCH(QString, breakIt);
        QFETCH(QString, cleanUp);
        QFETCH(QString, regrade);
        Bank bank({{"Remove/Type", "0"}});
        QVERIFY(addAnswers());
        for (const QString &statement : breakIt.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            QVERIFY(DataFixture::exec(statement));
        SqliteClass *db = SqliteClass::getSqliteClass();
        const MaintenanceResult run = db->maintenance().runMaintenance();
        QCOMPARE(run.cleanUp.ok(), cleanUp.isEmpty());
        if (!cleanUp.isEmpty())
            QVERIFY2(run.cleanUp.error().startsWith(cleanUp), qPrintable(run.cleanUp.error()));
        QCOMPARE(run.regrade.ok(), regrade.isEmpty());
        if (!regrade.isEmpty())
            QVERIFY2(run.regrade.error().startsWith(regrade), qPrintable(run.regrade.error()));
        QCOMPARE(run.ok(), cleanUp.isEmpty() && regrade.isEmpty());
        QCOMPARE(run.error(), regrade.isEmpty() ? run.cleanUp.error() : run.regrade.error());
        const BankResult<bool> maintained = db->maintenance().isMaintained();
        QVERIFY2(maintained, qPrintable(maintained.error()));
        QCOMPARE(*maintained, regrade.isEmpty());
    }

    // The dialog shows the steps while the worker runs, stays open until the run ends, cannot
    // be closed meanwhile, and goes afterwards.
    void dialogFollowsTheRun()
    {
        Bank bank({{"Remove/Type", "0"}});
        QVERIFY(addMisfits());
        QPointer<RemoveExtraDataDialog> dialog = new RemoveExtraDataDialog(nullptr);
        QCOMPARE(dialog->size(), QSize(447, 65));
        QCOMPARE(dialog->findChild<QLabel *>("label")->text(), QStringLiteral("正在清除多余的题库数据……"));
        auto *bar = dialog->findChild<QProgressBar *>("progressBar");
        QList<int> values;
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) { values << v; });
        bool closedDuringRun = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (dialog && dialog->isVisible()) {
                dialog->close();
                closedDuringRun = closedDuringRun || !dialog || !dialog->isVisible();
            }
        });
        probe.start(0);
        dialog->setModal(true);
        dialog->show();
        std::optional<MaintenanceResult> ended;
        int endings = 0;
        QEventLoop loop;
        connect(dialog.data(), &RemoveExtraDataDialog::maintenanceEnded, this, [&](const MaintenanceResult &result) {
            probe.stop(); // the dialog may close from here on
            ended = result;
            ++endings;
            loop.quit();
        });
        QVERIFY(dialog->removeData());
        // Its end comes through the event loop only: until then the dialog runs, takes no
        // second run and ignores Esc and closing.
        QVERIFY(dialog->isRunning());
        QVERIFY(!dialog->removeData());
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        dialog->close();
        QVERIFY(dialog && dialog->isVisible());
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(endings, 1);
        QVERIFY(!dialog->isRunning());
        QVERIFY(ended);
        QVERIFY2(ended->cleanUp, qPrintable(ended->cleanUp.error()));
        QCoreApplication::processEvents();
        QCOMPARE(values, (QList<int>{25, 40, 70, 100}));
        QVERIFY(!closedDuringRun);
        QVERIFY(dialog->result());
        QVERIFY2(dialog->result()->regrade, qPrintable(dialog->result()->regrade.error()));
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
    }

    // A stored serial above every journal row is lowered by the run; the shared copy of the
    // state follows it on the GUI thread, from the run's result (the job writes no shared copy).
    void sharedSyncStateFollowsTheStoredOne()
    {
        Bank bank({{"Remove/Type", "0"}});
        QVERIFY(addJournal());
        SqliteClass *db = SqliteClass::getSqliteClass();
        const QString before = QStringLiteral("[{\"id\": 9, \"tableName\": \"tQueLog\"}]");
        QVERIFY(db->settings().setSysConfig(QStringLiteral("sysDataSynchronization"), before).ok());
        PublicData::getPublicData()->sysDataSynchronization = before;
        RemoveExtraDataDialog dialog(nullptr);
        QSignalSpy ended(&dialog, &RemoveExtraDataDialog::maintenanceEnded);
        QVERIFY(dialog.removeData());
        QVERIFY(ended.count() == 1 || ended.wait(60000));
        const BankResult<std::optional<SysConfigRow>> row = db->settings().sysConfig(QStringLiteral("sysDataSynchronization"));
        QVERIFY2(row && *row, qPrintable(row.error()));
        const QString stored = (*row)->value;
        QVERIFY(stored != before);
        QVERIFY(stored.contains(QStringLiteral("\"id\": 5")));
        QVERIFY(dialog.result());
        QCOMPARE(dialog.result()->syncState.before, before);
        QCOMPARE(dialog.result()->syncState.after, stored);
        QCOMPARE(PublicData::getPublicData()->sysDataSynchronization, stored);
        PublicData::getPublicData()->sysDataSynchronization.clear();
    }

    // Nothing waits for the run inside removeData: an event queued before it is handled by the
    // caller's loop after it returned (while the run goes on), never inside it; the page that
    // started it does not read the bank before its end.
    void removeDataHandlesNoEvent()
    {
        Bank bank({{"Remove/Type", "0"}});
        QVERIFY(addMisfits());
        bool inside = false;
        bool handled = false;
        bool handledInside = false;
        QMetaObject::invokeMethod(this, [&] {
            handled = true;
            handledInside = inside;
        }, Qt::QueuedConnection);
        inside = true;
        HomePageWidget page; // starts the maintenance in its dialog
        page.initData();
        inside = false;
        QVERIFY(!handled);
        QVERIFY(page.isMaintaining());
        QVERIFY(!page.isLoading()); // the refresh waits for the end of the run
        QVERIFY(maintenanceEnds(page));
        QVERIFY(handled);
        QVERIFY(!handledInside);
        QCOMPARE(bank.config("Remove/Type"), QStringLiteral("2"));
        QCOMPARE(ids("tQue", "queId"), kTemplateQuestions);
    }

    // Killed half-way (SIGKILL, in a child process with the changes already in the bank file):
    // the bank opens exactly as before.
    void runKilledHalfWayLeavesTheBankAsBefore()
    {
        Bank bank({{"Remove/Type", "0"}});
        QVERIFY(addMisfits());
        QVERIFY(addAnswers());
        QVERIFY(addJournal());
        const Snapshot before = snapshot();
        SqliteClass::getSqliteClass()->closeDatabase();

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--maintenance-child"), bank.folder() + QStringLiteral("/data")});
        QVERIFY(child.waitForStarted());
        QByteArray said; // what the child wrote so far (a line may come in pieces)
        QVERIFY(TestSupport::waitUntil([&] { return (said += child.readAllStandardOutput()).contains("half-way") || child.state() == QProcess::NotRunning; }));
        QCOMPARE(child.state(), QProcess::Running);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(bank.folder() + QStringLiteral("/data"), StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QVERIFY(snapshot() == before);
        QVERIFY(!SqliteClass::getSqliteClass()->maintenance().isMaintained().valueOr(true));
        QCOMPARE(DataFixture::scalar("pragma integrity_check").toString(), QStringLiteral("ok"));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--maintenance-child") == 0) {
        QCoreApplication app(argc, argv);
        return maintenanceChild(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_Maintenance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_maintenance.moc"
