// Journeys through several windows of studydesk, each whole, up to the window the user acts in
// next (a bank that does not open: tst_startjourney, which loads the data services as the
// program does):
// - 数据修复 finished: its outcome stays on screen until the user goes on, then the restart;
// - a second start while the first copy ends (its last index still being built): the second
//   copy waits for it and comes up with its window (two processes of this program).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <thread>
#include <unistd.h>

#include "EventWait.h"
#include "IndexHold.h"
#include "RepairBanks.h"
#include "TestHttpServer.h"
#include "ZipFixtures.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestSupport.h"
#include "core/BankWriter.h"
#include "core/FailureCause.h"
#include "core/IndexBuild.h"
#include "core/PublicData.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "platform/SingleInstance.h"
#include "shell/MainWidget.h"
#include "shell/ProgramStart.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"

using ShellFixtures::ProgramFolder;
using ShellTestTools::topLevels;

namespace {
const char kCopyVariable[] = "SD_JOURNEY_COPY"; // a copy of the program: "ending" or "second"
const char kFolderVariable[] = "SD_JOURNEY_FOLDER";

void say(const char *line)
{
    fprintf(stdout, "%s\n", line);
    fflush(stdout);
}

// A copy of studydesk run by ProgramStart over the program folder the test made, as main()
// runs it. "ending": once its window stands and its index build is held at its first index, the
// user's exit is confirmed; the held index keeps it ending until a line comes on its input.
// "second": a start like the user's next one; it says "window" once its main window stands,
// and "no window" when it ended without one.
int copyMain(int argc, char **argv)
{
    const QByteArray role = qgetenv(kCopyVariable);
    const QString folder = qEnvironmentVariable(kFolderVariable);
    QApplication app(argc, argv);
    QDir::setCurrent(folder);
    ShellFixtures::initShellTest();
    QApplication::setQuitOnLastWindowClosed(true);
    if (role == "ending") {
        IndexHold::arm();
        // The held index is let go when the test says so.
        std::thread([] {
            char line[16];
            if (fgets(line, sizeof line, stdin))
                IndexHold::release();
        }).detach();
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { say("ending"); });
    }
    bool windowSeen = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QList<MainWidget *> windows = topLevels<MainWidget>();
        if (windows.isEmpty() || windowSeen)
            return;
        if (role == "ending" && !IndexHold::isHolding())
            return;
        windowSeen = true;
        say("window");
        // The user's exit, confirmed (the question before it is the main window's own test).
        windows.first()->closeMainWidget();
    });
    look.start(20);
    SingleInstance instance(QStringLiteral("studydesk"), folder);
    say("starting");
    const int code = ProgramStart::run(instance);
    if (!windowSeen)
        say("no window");
    IndexHold::disarm();
    return code;
}

// A line the copy says, within the guard.
QByteArray nextLine(QProcess &copy)
{
    if (!copy.canReadLine() && !TestSupport::waitUntil([&copy] { return copy.canReadLine() || copy.state() == QProcess::NotRunning; }))
        return QByteArray("(nothing said)");
    return copy.canReadLine() ? copy.readLine().trimmed() : QByteArray("(ended)");
}

void startCopy(QProcess &copy, const char *role, const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCopyVariable), QString::fromLatin1(role));
    env.insert(QString::fromLatin1(kFolderVariable), folder);
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), QStringList());
}
} // namespace

class tst_Journeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void init() { ShellFixtures::resetPublicData(); }
    void cleanup()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        ShellFixtures::cleanUp();
    }

    // 数据修复 from the main window's menu, finished: its dialog stays with the outcome (the
    // repair done, what it says of the records) and 重新启动; nothing restarts until the user
    // goes on (Return, a click, or the close button), then the program restarts once.
    void repairOutcomeStaysUntilTheUserGoesOn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("damaged"); // the page of the questions spoiled: records rescued
        QTest::newRow("Return") << "Return" << false;
        QTest::newRow("mouse") << "mouse" << false;
        QTest::newRow("close button") << "close" << false;
        QTest::newRow("damaged bank, Return") << "Return" << true;
    }
    void repairOutcomeStaysUntilTheUserGoesOn()
    {
        QFETCH(QString, how);
        QFETCH(bool, damaged);
        TestHttpServer server;
        QVERIFY(server.start());
        QTemporaryDir packageDir;
        QVERIFY(RepairBanks::makeBank(packageDir.path(), 8, false));
        const QByteArray package = ZipFixtures::zipBytes({{"DarezedAD.db", ZipFixtures::readFile(packageDir.filePath("DarezedAD.db"))}});
        server.route("GET", "/mobi/verDb.php", TestHttpServer::Reply::json("{\"downlink\":\"unused\"}"));
        server.route("GET", "/installnew_ZY1.zip", TestHttpServer::Reply::file(package));

        ProgramFolder program;
        // A damaged bank deep in the program folder: the place of its damaged copy takes lines.
        const QString data = damaged ? QStringLiteral("data/第一次安装的题库文件夹名字比较长一些/中医执业医师考试题库/按照年份和科目分别保存的题库与做题记录/二〇二六年/ZY") : QStringLiteral("data/ZY");
        QVERIFY(program.writeConfig({{"Data/DBPath", data}, {"AppModel/IsDataSycnchronization", "0"}, {"Remove/Type", "2"},
                                     {"WebServices/ApiHost", server.baseUrl()}, {"WebServices/DownloadHost", server.baseUrl()}}));
        QVERIFY(RepairBanks::makeBank(program.path(data), 5, true));
        const QString bank = program.path(data + "/DarezedAD.db");
        if (damaged) {
            int page = 0;
            int pageSize = 0;
            {
                RepairBanks::OtherConnection reader(bank);
                page = reader.text("select rootpage from sqlite_master where name = 'tQue'").toInt();
                pageSize = reader.text("PRAGMA page_size").toInt();
            }
            QVERIFY(page > 1 && pageSize >= 512);
            QFile file(bank);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(qint64(page - 1) * pageSize));
            QCOMPARE(file.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
        }
        ShellTestTools::FakeLauncher launcher;
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(w.isVisible());
        // The new bank's indexes are built first (a change of the bank meanwhile refuses the
        // repair, the repair's own test).
        QVERIFY(TestSupport::waitUntil([&w] { return !w.indexBuild()->isRunning(); }));
        PublicData::getPublicData()->subjectCode = QStringLiteral("ZY1");
        w.run(MainCommand::Repair);
        QCOMPARE(topLevels<DataRecoveryWidget>().size(), 1);
        QPointer<DataRecoveryWidget> repair = topLevels<DataRecoveryWidget>().first();
        auto *button = repair->findChild<QPushButton *>("pushButton_startdatarecovery");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(TestSupport::waitUntil([&repair] { return !repair || repair->stage() == 2; }, 60000),
                 qPrintable(repair ? repair->statusText() : QStringLiteral("(gone)")));
        // What the user reads, and reads still some turns later: the repair done, the dialog
        // on screen with 重新启动, no restart.
        for (int turn = 0; turn < 5; ++turn)
            QVERIFY(TestSupport::nextTurns());
        QVERIFY(repair);
        QVERIFY(repair->isVisible());
        auto *status = repair->findChild<QLabel *>("label_text");
        QVERIFY2(status->text().startsWith(QStringLiteral("数据修复完成")), qPrintable(status->text()));
        if (damaged) // where the damaged bank lies is part of what the user reads
            QVERIFY2(status->text().contains(QDir::toNativeSeparators(program.path(data))), qPrintable(status->text()));
        QVERIFY(status->isVisible());
        // The whole text shows: the status line is as high as its text needs, and the button
        // below it.
        QVERIFY(status->height() >= status->heightForWidth(status->width()));
        QVERIFY(status->geometry().bottom() < button->geometry().top());
        QVERIFY(repair->rect().contains(button->mapTo(repair, button->rect().bottomRight())));
        QVERIFY(repair->findChild<QLabel *>("label_tip")->text().startsWith(QStringLiteral("提示：数据修复已完成")));
        QCOMPARE(button->text(), QStringLiteral("重新启动"));
        QVERIFY(button->isEnabled());
        QVERIFY(launcher.starts.isEmpty());

        if (how == "Return")
            QTest::keyClick(repair, Qt::Key_Return);
        else if (how == "mouse")
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QTest::mouseClick(repair->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QVERIFY(TestSupport::waitUntil([&launcher] { return !launcher.starts.isEmpty(); }));
        QCOMPARE(launcher.starts.size(), 1);
        QVERIFY(!repair || !repair->isVisible());
    }

    // Quit during the first start's index build, then start again: the first copy is still
    // ending (its index held), the second waits for it and comes up with its window.
    void secondStartWhileTheFirstEnds()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}, {"Remove/Type", "2"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        QProcess first;
        startCopy(first, "ending", program.path());
        auto stopFirst = qScopeGuard([&first] {
            first.write("go\n");
            first.waitForFinished(30000);
        });
        QCOMPARE(nextLine(first), QByteArray("starting"));
        QCOMPARE(nextLine(first), QByteArray("window"));
        QCOMPARE(nextLine(first), QByteArray("ending"));

        QProcess second;
        startCopy(second, "second", program.path());
        auto stopSecond = qScopeGuard([&second] {
            second.kill();
            second.waitForFinished(30000);
        });
        QCOMPARE(nextLine(second), QByteArray("starting"));
        // On purpose: the second start tries every 100 ms meanwhile. A first copy that still
        // answers tells it to end now (it says "no window" and ends).
        QThread::msleep(1000);
        QCOMPARE(first.state(), QProcess::Running);
        first.write("go\n");
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(nextLine(second), QByteArray("window"));
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        stopFirst.dismiss();
        stopSecond.dismiss();
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kCopyVariable))
        return copyMain(argc, argv);
    QApplication app(argc, argv);
    tst_Journeys test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_journeys.moc"
