// Exit, restart and the synchronisation hand-over of the main window. The restart goes through
// a recording process launcher. (The tests that end the event loop come after those that watch
// it; the application is started with two extra arguments that a restart must pass on.)

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <vector>

#include "widgets/ChoiceDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/MainDialogs.h"
#include "shell/MainWidget.h"
#include "cells/TextAnswerCell.h"
#include "practice/ChapterPracticePage.h"
#include "practice/ExamQuestionsWidget.h"
#include "questionbank/QuestionsMainUI.h"
#include "widgets/MyMessageBox.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "EventWait.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"

using ShellFixtures::ProgramFolder;
using ShellTestTools::topLevels;

namespace {
const char *const kExtraArguments[] = {"--from-test", "第二个参数"};

// Runs f inside an event loop and returns the loop's exit code (99 when nothing ended it within
// waitMs: long where an end is awaited, short where the test is that none comes).
int exitCodeAround(const std::function<void()> &f, int waitMs)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, f);
    QTimer::singleShot(waitMs, &loop, [&loop] { loop.exit(99); });
    return loop.exec();
}

DataSynchronizationDialog *onlySyncDialog()
{
    const auto dialogs = topLevels<DataSynchronizationDialog>();
    return dialogs.size() == 1 ? dialogs.first() : nullptr;
}
} // namespace

class tst_ExitRestart : public QObject
{
    Q_OBJECT

private:
    struct Started {
        ShellFixtures::SyncService sync;
        ProgramFolder program;
        QScopedPointer<MainWidget> window;
    };
    void start(Started &s, const QString &syncSwitch, const QString &subjectCode)
    {
        QVERIFY(s.program.writeConfig({{"AppModel/IsDataSycnchronization", syncSwitch}, {"WebServices/SyncHost", s.sync.host()}}));
        QMap<QString, QString> rows;
        if (!subjectCode.isEmpty())
            rows.insert("sysKeMu", subjectCode);
        QVERIFY(ShellFixtures::makeBank(s.program.path("data"), rows));
        s.window.reset(new MainWidget);
        QVERIFY(ShellTestTools::startUp(*s.window));
        QVERIFY(s.window->isVisible());
        // The synchronisation at start reports back at once.
        QTRY_COMPARE_WITH_TIMEOUT(topLevels<DataSynchronizationDialog>().size(), 0, TestSupport::kWaitGuardMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void confirmExit(MainWidget &w)
    {
        w.findChild<QPushButton *>("pushButton_exit")->click();
        const auto confirmations = topLevels<ChoiceDialog>();
        QCOMPARE(confirmations.size(), 1);
        QCOMPARE(confirmations.first()->findChild<QLabel *>("label_message")->text(), QStringLiteral("确定要退出程序吗？"));
        // Return would keep the program running: the question opens on 取消.
        QCOMPARE(confirmations.first()->focusWidget(), confirmations.first()->findChild<QWidget *>("pushButton_cancel"));
        confirmations.first()->findChild<QPushButton *>("pushButton_save")->click();
    }
    // The demo program started, chapter practice opened on its first typed-answer question and
    // "相对" typed into it, not recorded.
    static void typeAnAnswer(MainWidget &w, QPointer<TextAnswerCell> *typed)
    {
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.showModule(ModuleId::Questions);
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        auto *bank = w.findChild<QuestionsMainUI *>();
        QTRY_VERIFY_WITH_TIMEOUT(bank && bank->isVisible(), TestSupport::kWaitGuardMs);
        bank->showPage(BankPage::ChapterList);
        QTRY_VERIFY_WITH_TIMEOUT(!bank->chapterList()->isLoading(), TestSupport::kWaitGuardMs);
        bank->chapterList()->openRow(0);
        QTRY_VERIFY_WITH_TIMEOUT(bank->practicePage(), TestSupport::kWaitGuardMs);
        QPointer<ChapterPracticePage> page = bank->practicePage();
        const auto typedCell = [&page]() { return qobject_cast<TextAnswerCell *>(page->cells().value(0)); };
        for (int i = 0; i < 10 && !typedCell(); ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !page->cells().isEmpty(), TestSupport::kWaitGuardMs);
            if (!typedCell())
                page->on_pushButton_down_clicked();
        }
        QTRY_VERIFY_WITH_TIMEOUT(typedCell(), TestSupport::kWaitGuardMs);
        TextAnswerCell *cell = typedCell();
        cell->answerBox()->setPlainText(QStringLiteral("相对"));
        QVERIFY(bank->hasUnrecordedAnswers());
        *typed = cell;
    }
    // The synchronisation state stored in the bank (the last accepted upload's).
    static QString storedSyncState()
    {
        const BankResult<std::optional<SysConfigRow>> row =
            SqliteClass::getSqliteClass()->settings().sysConfig(QStringLiteral("sysDataSynchronization"));
        return row && *row ? (*row)->value : QString();
    }
    // The window stays open and opaque for longer than a fade-out takes.
    static bool staysOpen(MainWidget &w)
    {
        // On purpose a span of time: a close started late by a timer must show within it. The
        // wait ends at once when the window starts to go.
        return !TestSupport::waitUntil([&w] { return !w.isVisible() || w.windowOpacity() <= 0.99; }, 700);
    }

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void init() { ShellFixtures::resetPublicData(); }
    void cleanup() { ShellFixtures::cleanUp(); }

    // A failed start of the new process: the user is told, the program stays open.
    void restartFailureKeepsTheProgram()
    {
        Started s;
        start(s, "0", "K");
        ShellTestTools::FakeLauncher launcher;
        launcher.result = false;
        bool restarted = true;
        QCOMPARE(exitCodeAround([&] { restarted = s.window->restartApplication(); }, 500), 99);
        QVERIFY(!restarted);
        QCOMPARE(launcher.starts.size(), 1);
        QVERIFY(s.window->isVisible());
        const auto boxes = topLevels<MyMessageBox>();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first()->findChild<QLabel *>("label_message")->text().contains(QStringLiteral("重新启动失败")));
    }

    // The new instance: the same executable, the original arguments without the program path,
    // the current folder; then this instance's event loop ends with 0.
    void restartStartsTheSameProgram()
    {
        Started s;
        start(s, "0", "K");
        ShellTestTools::FakeLauncher launcher;
        QCOMPARE(exitCodeAround([&] { s.window->restartApplication(); }, 30000), 0);
        QCOMPARE(launcher.starts.size(), 1);
        const auto &started = launcher.starts.first();
        QCOMPARE(started.program, QCoreApplication::applicationFilePath());
        QCOMPARE(started.arguments, (QStringList{QString::fromUtf8(kExtraArguments[0]), QString::fromUtf8(kExtraArguments[1])}));
        QCOMPARE(started.workingDirectory, QDir::currentPath());
        QCOMPARE(started.workingDirectory, s.program.path());
    }

    // Every way into a restart goes through the same launcher.
    void restartCallers_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::newRow("subject chosen") << "subject";
        QTest::newRow("repair finished") << "repair";
        QTest::newRow("question-bank module") << "module";
    }
    void restartCallers()
    {
        QFETCH(QString, caller);
        Started s;
        start(s, "0", "K");
        ShellTestTools::FakeLauncher launcher;
        MainWidget &w = *s.window;
        if (caller == "subject") {
            w.run(MainCommand::SubjectCatalogue);
            QVERIFY(topLevels<SelectSubjectsDialog>().size() == 1);
            w.receiveCurrentDBPath("data/NEW");
            QCOMPARE(s.program.config("Data/DBPath"), QStringLiteral("data/NEW"));
            QCOMPARE(s.program.config("Remove/Type"), QStringLiteral("0"));
            QVERIFY(topLevels<SelectSubjectsDialog>().isEmpty());
        } else if (caller == "repair") {
            w.run(MainCommand::Repair);
            QVERIFY(topLevels<DataRecoveryWidget>().size() == 1);
            emit topLevels<DataRecoveryWidget>().first()->restartChosen();
            QVERIFY(topLevels<DataRecoveryWidget>().isEmpty());
        } else {
            w.showModule(ModuleId::Questions);
            emit w.findChild<QuestionsMainUI *>()->sendMainWidget();
        }
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts.first().program, QCoreApplication::applicationFilePath());
        QCOMPARE(launcher.starts.first().workingDirectory, s.program.path());
    }

    // The synchronisation dialog opened by the exit answers "not wanted" (cancel) or repair: the
    // program stays open; after a cancel a later manual synchronisation that finishes does
    // not close it.
    void exitCancelledOrRepair_data()
    {
        QTest::addColumn<SyncOutcome>("answer");
        QTest::newRow("cancel") << SyncOutcome::NotWanted;
        QTest::newRow("repair") << SyncOutcome::RepairWanted;
    }
    void exitCancelledOrRepair()
    {
        QFETCH(SyncOutcome, answer);
        Started s;
        start(s, "1", "ZYYS01");
        MainWidget &w = *s.window;
        auto *box = w.findChild<QCheckBox *>("checkBox_autoSynchronise");
        QVERIFY(box->isChecked());
        confirmExit(w);
        DataSynchronizationDialog *sync = onlySyncDialog();
        QVERIFY(sync);
        emit sync->sendDataSychronizationType(answer);
        QVERIFY(!sync->isVisible());
        if (answer == SyncOutcome::NotWanted) {
            QVERIFY(!box->isChecked());
            QCOMPARE(s.program.config("AppModel/IsDataSycnchronization"), QStringLiteral("1"));
            QVERIFY(topLevels<DataRecoveryWidget>().isEmpty());
        } else {
            QVERIFY(box->isChecked());
            QCOMPARE(topLevels<DataRecoveryWidget>().size(), 1);
        }
        // The automatic run of that dialog reports too late: it is not taken again.
        QVERIFY(staysOpen(w));

        // A synchronisation started by hand and finished: the program stays.
        QMetaObject::invokeMethod(&w, "on_pushButton_synchronise_clicked");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sync = onlySyncDialog();
        QVERIFY(sync);
        emit sync->sendDataSychronizationType(SyncOutcome::Finished);
        QVERIFY(!sync->isVisible());
        QVERIFY(staysOpen(w));
    }

    // Chapter practice with a typed answer not recorded: switching modules in the title bar
    // keeps the page and the answer; the exit's question says the answer would go (取消 stays).
    void typedAnswersKeptOrAskedAbout()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        ConfigIni(program.path(QStringLiteral("Config.ini"))).setValue(ConfigKeys::QuestionCellCount, QStringLiteral("1"));
        MainWidget w;
        QPointer<TextAnswerCell> cell;
        typeAnAnswer(w, &cell);
        QVERIFY(cell);
        auto *bank = w.findChild<QuestionsMainUI *>();
        QPointer<ChapterPracticePage> page = bank->practicePage();

        w.showModule(ModuleId::MoreFunctions); // 更多
        QTRY_VERIFY_WITH_TIMEOUT(!bank->isVisible(), TestSupport::kWaitGuardMs);
        w.showModule(ModuleId::Questions); // 题库 again
        QTRY_VERIFY_WITH_TIMEOUT(bank->isVisible(), TestSupport::kWaitGuardMs);
        QCOMPARE(bank->practicePage(), page.data());
        QCOMPARE(bank->currentPage(), static_cast<QWidget *>(page.data()));
        QCOMPARE(cell->answerBox()->toPlainText(), QStringLiteral("相对"));

        w.findChild<QPushButton *>("pushButton_exit")->click();
        const auto confirmations = topLevels<ChoiceDialog>();
        QCOMPARE(confirmations.size(), 1);
        // It says that the program closes and what goes with it, and opens on 取消.
        QCOMPARE(confirmations.first()->findChild<QLabel *>("label_message")->text(), MainDialogs::exitQuestion(true));
        QCOMPARE(confirmations.first()->focusWidget(), confirmations.first()->findChild<QWidget *>("pushButton_cancel"));
        confirmations.first()->findChild<QPushButton *>("pushButton_cancel")->click();
        QVERIFY(staysOpen(w));
        QCOMPARE(cell->answerBox()->toPlainText(), QStringLiteral("相对"));
    }

    // Every restart with a typed answer not recorded asks the exit's question first: 取消 keeps
    // the program, the answer and (for a subject chosen) the subject and its catalogue; 确定
    // restarts as without the answer.
    void restartAsksAboutTypedAnswers_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<bool>("confirmed");
        for (const char *caller : {"subject", "repair", "module"}) {
            for (const bool confirmed : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(caller, confirmed ? "确定" : "取消")))
                    << QString::fromLatin1(caller) << confirmed;
        }
    }
    void restartAsksAboutTypedAnswers()
    {
        QFETCH(QString, caller);
        QFETCH(bool, confirmed);
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        ConfigIni(program.path(QStringLiteral("Config.ini"))).setValue(ConfigKeys::QuestionCellCount, QStringLiteral("1"));
        const QString folder = program.config("Data/DBPath");
        MainWidget w;
        QPointer<TextAnswerCell> cell;
        typeAnAnswer(w, &cell);
        QVERIFY(cell);
        ShellTestTools::FakeLauncher launcher;
        if (caller == "subject") {
            w.run(MainCommand::SubjectCatalogue);
            QCOMPARE(topLevels<SelectSubjectsDialog>().size(), 1);
            w.receiveCurrentDBPath("data/NEW");
        } else if (caller == "repair") {
            w.run(MainCommand::Repair);
            QCOMPARE(topLevels<DataRecoveryWidget>().size(), 1);
            emit topLevels<DataRecoveryWidget>().first()->restartChosen();
        } else {
            emit w.findChild<QuestionsMainUI *>()->sendMainWidget();
        }
        QVERIFY(launcher.starts.isEmpty());
        QCOMPARE(program.config("Data/DBPath"), folder);
        const auto questions = topLevels<ChoiceDialog>();
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions.first()->findChild<QLabel *>("label_message")->text(), MainDialogs::restartQuestion());
        QCOMPARE(questions.first()->focusWidget(), questions.first()->findChild<QWidget *>("pushButton_cancel"));
        questions.first()->findChild<QPushButton *>(confirmed ? "pushButton_save" : "pushButton_cancel")->click();
        QTRY_VERIFY_WITH_TIMEOUT(topLevels<ChoiceDialog>().isEmpty(), TestSupport::kWaitGuardMs);
        if (!confirmed) {
            QVERIFY(launcher.starts.isEmpty());
            QCOMPARE(program.config("Data/DBPath"), folder);
            QCOMPARE(topLevels<SelectSubjectsDialog>().size(), caller == "subject" ? 1 : 0);
            QVERIFY(staysOpen(w));
            QCOMPARE(cell->answerBox()->toPlainText(), QStringLiteral("相对"));
            return;
        }
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts.first().program, QCoreApplication::applicationFilePath());
        if (caller == "subject") {
            QCOMPARE(program.config("Data/DBPath"), QStringLiteral("data/NEW"));
            QVERIFY(topLevels<SelectSubjectsDialog>().isEmpty());
        }
    }

    // Exit without synchronisation: unticked box, or a bank without subject code.
    void exitWithoutSynchronisation_data()
    {
        QTest::addColumn<QString>("syncSwitch");
        QTest::addColumn<QString>("subjectCode");
        QTest::newRow("box unticked") << "0" << "ZYYS01";
        QTest::newRow("no subject code") << "1" << "";
    }
    void exitWithoutSynchronisation()
    {
        QFETCH(QString, syncSwitch);
        QFETCH(QString, subjectCode);
        Started s;
        start(s, syncSwitch, subjectCode);
        MainWidget &w = *s.window;
        confirmExit(w);
        QVERIFY(topLevels<DataSynchronizationDialog>().isEmpty());
        QVERIFY(w.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(w.windowOpacity() < 0.1);
    }

    // The synchronisation at exit fails (no connection): the failure is shown for a moment with
    // the hint that it has ended, then the exit goes on by itself.
    void exitAfterFailedSynchronisation()
    {
        Started s;
        start(s, "1", "ZYYS01");
        MainWidget &w = *s.window;
        QVERIFY(s.program.writeConfig({{"AppModel/IsDataSycnchronization", "1"},
                                       {"WebServices/SyncHost", ShellFixtures::closedHost()}}));
        confirmExit(w);
        QPointer<DataSynchronizationDialog> sync = onlySyncDialog();
        QVERIFY(sync);
        // Counted from the moment the dialog shows the failure, not from when a poll sees it:
        // on a busy machine the poll may come late in the time the failure stays shown.
        QElapsedTimer shown;
        connect(sync, &DataSynchronizationDialog::sendSynchronizationFailed, sync, [&shown] {
            if (!shown.isValid())
                shown.start();
        });
        QVERIFY(sync->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!sync->isBusy(), 10000);
        QVERIFY(shown.isValid());
        QVERIFY(sync->findChild<QLabel *>("label_text_2")->text().startsWith(QStringLiteral("数据同步失败：")));
        QCOMPARE(sync->findChild<QLabel *>("label_tip_2")->text(),
                 QStringLiteral("提示：数据同步没有完成。\n未上传的答题记录会在下次同步时上传。"));
        QVERIFY(sync->isVisible());
        QVERIFY(w.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!sync || !sync->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY2(shown.elapsed() >= MainWidget::kSyncFailureShownMs - 300, qPrintable(QString::number(shown.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(w.windowOpacity() < 0.1);
    }

    // The synchronisation at start fails. Offline (the service cannot be reached) the dialog
    // shows the failure for a moment and goes by itself, the failure staying on the 数据同步
    // button's tool tip; a refusal or a wrong reply stays until the user closes it. Never "in
    // progress" beside the outcome, and the program stays open.
    void startWithFailedSynchronisation_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("goesByItself");
        QTest::newRow("offline") << "offline" << "数据同步失败：无法连接到服务器，请检查网络连接后重试。" << true;
        QTest::newRow("refused") << "refused" << "" << false;
        QTest::newRow("wrong reply") << "wrong reply" << "" << false;
        // The network is there: a certificate the program refuses is no offline start.
        QTest::newRow("certificate refused")
            << "certificate" << "数据同步失败：服务器的安全证书不被信任，连接已被拒绝，请检查电脑的日期和时间是否正确，或网络的代理是否拦截了加密连接。"
            << false;
    }
    void startWithFailedSynchronisation()
    {
        QFETCH(QString, failure);
        QFETCH(QString, text);
        QFETCH(bool, goesByItself);
        TestHttpServer server;
        if (failure == QLatin1String("certificate")) {
            TestTls tls;
            QString error;
            QVERIFY2(tls.makeSelfSigned(&error), qPrintable(error));
            QVERIFY(server.startTls(tls));
        } else {
            QVERIFY(server.start());
        }
        if (failure == QLatin1String("refused"))
            server.route("GET", "/getRec.php", TestHttpServer::Reply::text("forbidden", 403));
        else
            server.route("GET", "/getRec.php", TestHttpServer::Reply::text("<html>not the records</html>"));
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "1"},
                                     {"WebServices/SyncHost", failure == QLatin1String("offline") ? ShellFixtures::closedHost()
                                                                                                   : server.baseUrl()}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data"), {{"sysKeMu", "ZYYS01"}}));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QTRY_COMPARE_WITH_TIMEOUT(topLevels<DataSynchronizationDialog>().size(), 1, TestSupport::kWaitGuardMs);
        QPointer<DataSynchronizationDialog> sync = onlySyncDialog();
        QTRY_VERIFY_WITH_TIMEOUT(!sync->isBusy(), 10000);
        QElapsedTimer shown;
        shown.start();
        const QString message = sync->findChild<QLabel *>("label_text_2")->text();
        QVERIFY2(message.startsWith(QStringLiteral("数据同步失败：")), qPrintable(message));
        if (!text.isEmpty())
            QCOMPARE(message, text);
        QCOMPARE(sync->findChild<QLabel *>("label_tip_2")->text(),
                 QStringLiteral("提示：数据同步没有完成。\n未上传的答题记录会在下次同步时上传。"));
        QCOMPARE(sync->failedUnreachable(), goesByItself);
        QVERIFY(sync->isVisible());
        auto *button = w.findChild<QPushButton *>(QStringLiteral("pushButton_synchronise"));
        if (goesByItself) {
            QTRY_VERIFY_WITH_TIMEOUT(!sync || !sync->isVisible(), TestSupport::kWaitGuardMs);
            QVERIFY2(shown.elapsed() >= MainWidget::kSyncFailureShownMs - 300, qPrintable(QString::number(shown.elapsed())));
            QCOMPARE(button->toolTip(), message);
            QVERIFY(staysOpen(w));
            // A synchronisation started again tells its own outcome.
            button->click();
            QVERIFY(button->toolTip().isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(!onlySyncDialog()->isBusy(), 10000);
            // Started by hand, its failure stays until closed.
            // On purpose a span of time: past the time after which a failure goes by itself.
            QVERIFY(!TestSupport::waitUntil([] { return !onlySyncDialog() || !onlySyncDialog()->isVisible(); },
                                            MainWidget::kSyncFailureShownMs + 1000));
            onlySyncDialog()->findChild<QPushButton *>("pushButton_exit")->click();
        } else {
            // On purpose a span of time: past the time after which a failure goes by itself.
            QVERIFY(!TestSupport::waitUntil([&sync] { return !sync || !sync->isVisible(); }, MainWidget::kSyncFailureShownMs + 1000));
            QVERIFY(button->toolTip().isEmpty());
            QVERIFY(staysOpen(w));
            sync->findChild<QPushButton *>("pushButton_exit")->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(topLevels<DataSynchronizationDialog>().isEmpty() || !onlySyncDialog()->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(staysOpen(w));
    }

    // The synchronisation at exit left with Escape while it runs: the run stops, and before the
    // program ends the user reads in a notice what became of the upload: that it may have arrived
    // while the server's answer was waited for, that the records were not synchronised before the
    // server had the upload. The window stays until the notice is closed (its button or its close
    // button); the state of the last accepted upload stays, so the records go again next time.
    void exitSyncLeftWithEscape_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("closeWith");
        QTest::newRow("answer held, 确定") << "answer" << DataSynchronizationDialog::leftWaitText() << "pushButton_save";
        QTest::newRow("answer held, close button") << "answer" << DataSynchronizationDialog::leftWaitText() << "pushButton_exit";
        QTest::newRow("download held, 确定") << "download" << DataSynchronizationDialog::stoppedText() << "pushButton_save";
    }
    void exitSyncLeftWithEscape()
    {
        QFETCH(QString, held);
        QFETCH(QString, told);
        QFETCH(QString, closeWith);
        Started s;
        start(s, "1", "ZYYS01");
        MainWidget &w = *s.window;
        TestHttpServer server;
        QVERIFY(server.start());
        server.route("GET", "/getRec.php",
                     held == QLatin1String("download") ? TestHttpServer::Reply::silence() : TestHttpServer::Reply::text(QByteArray()));
        server.route("POST", "/recInput.php", TestHttpServer::Reply::silence());
        QVERIFY(s.program.writeConfig({{"AppModel/IsDataSycnchronization", "1"}, {"WebServices/SyncHost", server.baseUrl()}}));
        const QString before = storedSyncState();
        QVERIFY(!before.isEmpty()); // the synchronisation at start was accepted
        confirmExit(w);
        QPointer<DataSynchronizationDialog> sync = onlySyncDialog();
        QVERIFY(sync);
        auto *text = sync->findChild<QLabel *>("label_text_2");
        if (held == QLatin1String("answer")) {
            QTRY_VERIFY_WITH_TIMEOUT(text->text().startsWith(QStringLiteral("数据已全部发出，正在等待服务器确认")),
                                     TestSupport::kWaitGuardMs);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/getRec.php").size(), 1, TestSupport::kWaitGuardMs);
        }
        QVERIFY(sync->isBusy());
        QTest::keyClick(sync, Qt::Key_Escape);

        QList<MyMessageBox *> notices;
        for (MyMessageBox *box : topLevels<MyMessageBox>()) {
            if (box->isVisible())
                notices.append(box);
        }
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first()->findChild<QLabel *>("label_message")->text(), told);
        QVERIFY(!sync->isVisible());
        // The program waits for the user to close the notice.
        QVERIFY(staysOpen(w));
        QVERIFY(notices.first()->isVisible());
        // The run stopped: nothing more went, nothing was recorded as sent.
        QVERIFY(!sync->isBusy());
        QCOMPARE(server.requestsTo("/recInput.php").size(), held == QLatin1String("answer") ? 1 : 0);
        QCOMPARE(storedSyncState(), before);

        notices.first()->findChild<QPushButton *>(closeWith)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(w.windowOpacity() < 0.1);
        QCOMPARE(storedSyncState(), before);
    }

    // The synchronisation finishes: the window fades out and closes.
    void exitAfterSynchronisation()
    {
        Started s;
        start(s, "1", "ZYYS01");
        MainWidget &w = *s.window;
        confirmExit(w);
        DataSynchronizationDialog *sync = onlySyncDialog();
        QVERIFY(sync);
        QVERIFY(w.isVisible());
        emit sync->sendDataSychronizationType(SyncOutcome::Finished);
        QVERIFY(!sync->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(w.windowOpacity() < 0.1);
    }
};

int main(int argc, char **argv)
{
    // The application sees two extra arguments (QTest parses only the real ones).
    std::vector<char *> arguments(argv, argv + argc);
    for (const char *extra : kExtraArguments)
        arguments.push_back(const_cast<char *>(extra));
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(count, arguments.data());
    tst_ExitRestart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exitrestart.moc"
