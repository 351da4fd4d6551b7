// The bank home page as a new user meets it: the shipped program folder with the demo bank,
// the main window's "题库": the first start tidies the bank once, the home page shows the demo
// bank's real numbers, answers given show up as continue-learning rows, "继续学习" opens
// chapter practice at that chapter, and a restored backup is what the module shows next.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/AnswerStore.h"
#include "core/MaintenanceStore.h"
#include "BankFixture.h"
#include "BankHomeFixture.h"
#include "DataFixture.h"
#include "EventWait.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestSupport.h"
#include "bankhome/HomePageTableCell.h"
#include "bankhome/HomePageWidget.h"
#include "core/PublicIniData.h"
#include "core/BankFiles.h"
#include "core/BankWriter.h"
#include "core/SqliteClass.h"
#include "practice/ChapterPracticePage.h"
#include "questionbank/NavigationForm.h"
#include "questionbank/QuestionsMainUI.h"
#include "widgets/PushButton.h"
#include "shell/HomePageUpUi.h"
#include "shell/MainWidget.h"

class tst_HomeInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        BankHomeFixture::initTest();
    }

    void demoBankFromTheMainWindow()
    {
        ShellFixtures::ProgramFolder program;
        // The shipped settings, its bank folder filled in, no web service reachable.
        const QString source = TestSupport::sourceDir();
        QVERIFY(QFile::copy(source + "/tools/demo/Config.ini", program.path("Config.ini")));
        QFile::setPermissions(program.path("Config.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            ConfigIni settings(program.path("Config.ini"));
            settings.setValue(ConfigKeys::DBPath, QStringLiteral("./data/ZYYS"));
            settings.setValue(ConfigKeys::IsDataSynchronization, QStringLiteral("0"));
            for (WebServices::Host host : {WebServices::Host::Api, WebServices::Host::Download, WebServices::Host::Sync,
                                           WebServices::Host::WebSite, WebServices::Host::SkillPractice})
                settings.setValue(WebServices::settingKey(host), ShellFixtures::closedHost());
        }
        QCOMPARE(program.config(ConfigKeys::RemoveType), QStringLiteral("0"));
        QString error;
        QVERIFY2(BankFixture::copyTemplate(BankFixture::buildDemo, program.path("data/ZYYS"), &error), qPrintable(error));
        {
            MainWidget w;
            QVERIFY(ShellTestTools::startUp(w));
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The question-bank module is made when it is first shown.
            w.showModule(ModuleId::Questions);
            // The first start tidies the demo bank once (a job of its dialog), and it keeps
            // every question.
            auto *bankModule = w.findChild<QuestionsMainUI *>();
            QVERIFY(bankModule && bankModule->homePage());
            QTRY_VERIFY_WITH_TIMEOUT(!bankModule->homePage()->isMaintaining(), 30000);
            QCOMPARE(program.config(ConfigKeys::RemoveType), QStringLiteral("2"));
            QVERIFY(SqliteClass::getSqliteClass()->maintenance().isMaintained().valueOr(false));
            const int live = DataFixture::scalar("select count(*) from tQue where IsDel != '1'").toInt();
            QVERIFY(live > 100);

            auto *module = w.findChild<QuestionsMainUI *>();
            QVERIFY(module);
            HomePageWidget *home = module->homePage();
            QCOMPARE(module->currentPage(), static_cast<QWidget *>(home));
            QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), TestSupport::kWaitGuardMs);
            QCOMPARE(home->findChild<QLabel *>("label_total")->text(), QStringLiteral("总题量：%1").arg(live));
            QCOMPARE(home->findChild<QLabel *>("label_yizuo")->text(), QStringLiteral("已做题：0"));
            QCOMPARE(home->findChild<QLabel *>("label_studystate")->text(), QStringLiteral("开启您的学习之旅吧！"));
            const QString backup = program.path("data/ZYYS/BKDarezedAD.db");
            QCOMPARE(SqliteClass::getSqliteClass()->files().backupBank(backup).result, BankFileResult::Done);

            // Two answers in two sections; the home page shows them, the newest first.
            SqliteClass *db = SqliteClass::getSqliteClass();
            const int first = DataFixture::scalar("select min(queId) from tQue where IsDel != '1'").toInt();
            const int firstSection = DataFixture::scalar("select b.cateId from tQue a, tCateList b where a.cateListId = b.cateListId and a.queId = ?", {first}).toInt();
            const int other = DataFixture::scalar("select min(a.queId) from tQue a, tCateList b where a.cateListId = b.cateListId and b.cateId != ? and a.IsDel != '1'", {firstSection}).toInt();
            const int otherSection = DataFixture::scalar("select b.cateId from tQue a, tCateList b where a.cateListId = b.cateListId and a.queId = ?", {other}).toInt();
            QVERIFY(db->answers().saveAnswer(first, QStringLiteral("B"), AnswerState::Right, journalCode(JournalKind::Answer)).ok());
            QTest::qWait(20); // on purpose: the second answer's time (in milliseconds) is later
            QVERIFY(db->answers().saveAnswer(other, QStringLiteral("A"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
            module->navigation()->button(BankPage::Home)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), TestSupport::kWaitGuardMs);
            auto *table = home->findChild<QTableWidget *>("tableWidget");
            QCOMPARE(table->rowCount(), 2);
            QCOMPARE(home->findChild<QLabel *>("label_yizuo")->text(), QStringLiteral("已做题：2"));
            QCOMPARE(home->findChild<QLabel *>("label_studystate")->text(), QStringLiteral("今天已经学习过了，真勤快！"));
            // "题库" on the home screen slides the module up into view.
            emit w.findChild<HomePageUpUi *>()->moduleChosen(ModuleId::Questions);
            QTRY_VERIFY_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().bottom() <= 20, TestSupport::kWaitGuardMs);
            QTRY_COMPARE_WITH_TIMEOUT(module->navigation()->x(), 1, TestSupport::kWaitGuardMs);
            QTRY_VERIFY_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->isHidden(), TestSupport::kWaitGuardMs); // the home screen's slide ended
            TestSupport::drainEvents(); // laid out at its place before the picture
            QVERIFY(!BankHomeFixture::screenshot(&w, QStringLiteral("bankhome-in-mainwindow.png")).isEmpty());

            // "继续学习" on the first row opens chapter practice at the newest section.
            qobject_cast<HomePageTableCell *>(table->cellWidget(0, 0))->findChild<QPushButton *>("pushButton_learn")->click();
            ChapterPracticePage *practice = module->practicePage();
            QVERIFY(practice);
            QCOMPARE(practice->sectionId(), otherSection);
            // Opened from the home page, or as the last section of its chapter.
            QVERIFY(practice->entryKind() == SectionEntry::ContinueLearning
                    || practice->entryKind() == SectionEntry::LastSection);
            QCOMPARE(module->currentPage(), static_cast<QWidget *>(practice));
            QTRY_VERIFY_WITH_TIMEOUT(!practice->isLoading(), 10000);

            // The backup made before the answers is restored: the module reads the bank again,
            // practice opens again on its section, and the home page shows the restored records.
            const QPointer<ChapterPracticePage> before = practice;
            // Through the bank writer, as the program restores: the indexes it builds after the
            // window are writes too, and a restore beside one would find the bank changed.
            BankFileResult restored = BankFileResult::Failed;
            bool restoreEnded = false;
            QObject restoreReceiver;
            BankRequest<BankFileOutcome> restore = BankWriter::instance().restoreBank(backup);
            restore.then(&restoreReceiver, [&](const BankFileOutcome &outcome) {
                restored = outcome.result;
                restoreEnded = true;
            });
            QVERIFY(TestSupport::waitUntil([&] { return restoreEnded; }));
            QCOMPARE(restored, BankFileResult::Done);
            QTRY_VERIFY_WITH_TIMEOUT(module->practicePage() && module->practicePage() != before.data(), TestSupport::kWaitGuardMs);
            QCOMPARE(module->practicePage()->sectionId(), otherSection);
            QCOMPARE(module->currentPage(), static_cast<QWidget *>(module->practicePage()));
            QTRY_VERIFY_WITH_TIMEOUT(!module->practicePage()->isLoading(), 10000);
            module->navigation()->button(BankPage::Home)->click();
            QTRY_COMPARE_WITH_TIMEOUT(module->currentPage(), static_cast<QWidget *>(home), TestSupport::kWaitGuardMs);
            QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), TestSupport::kWaitGuardMs);
            QCOMPARE(home->findChild<QLabel *>("label_yizuo")->text(), QStringLiteral("已做题：0"));
            QCOMPARE(table->rowCount(), 0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        SqliteClass::getSqliteClass()->closeDatabase();
    }
};

QTEST_MAIN(tst_HomeInWindow)
#include "tst_homeinwindow.moc"
