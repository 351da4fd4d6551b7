// The question-bank module window: opened as the main window opens it, every navigation id
// shows its page (the title bar above the home page only), the bar slides and widens the room
// beside it, chapter practice opens in place of the page that asked and goes away at every
// switch (deleted later, never inside its own signal), back to the bank and next section for
// each kind of chapter, refresh, the video module's exam entry, skins, and the module inside
// the main window over the demo bank.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWebView>
#include <memory>

#include "core/Kinds.h"
#include "EventWait.h"
#include "practice/ButtonCellDelegate.h"
#include "bankhome/CollectionWidget.h"
#include "BankFixture.h"
#include "BankHomeFixture.h"
#include "DataFixture.h"
#include "bankhome/ErrorQuestionWidget.h"
#include "practice/ExamQuestionsWidget.h"
#include "bankhome/FindQuestionWidget.h"
#include "shell/HomePageUpUi.h"
#include "bankhome/HomePageWidget.h"
#include "reports/LearnReportWidget.h"
#include "shell/MainWidget.h"
#include "questionbank/NavigationForm.h"
#include "reports/NewKnowWidget.h"
#include "Practice2Fixture.h"
#include "SeenColours.h"
#include "practice/ProxyReadHtmlWidget.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "widgets/PushButton.h"
#include "questionbank/QuestionsMainUI.h"
#include "practice/QuickBackQuestions.h"
#include "practice/QuestionCellDelegate.h"
#include "core/Records.h"
#include "practice/ReturnQuestionsDialog.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "exam/SimulatedExamWidget.h"
#include "practice/ChapterPracticePage.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"
#include "exam/ComputerExamWidget.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "bankhome/UserTextWidget.h"
#include "widgets/Theme.h"

using ShellFixtures::ProgramFolder;

namespace {
const QString kBlue = QStringLiteral("95,182,2,255");

// The page of the navigation bar's button number id (the number the button holds).
BankPage bankPage(int id)
{
    return *BankPages::fromButtonIndex(id);
}

QWidget *pageOf(QuestionsMainUI *m, int id)
{
    switch (id) {
    case 0: return m->homePage();
    case 1: return m->chapterList();
    case 2: return m->errorPage();
    case 3: return m->collectionPage();
    case 4: return m->notesPage();
    case 5: return m->simulatedPage();
    case 6: return m->computerExamPage();
    case 7: return m->findPage();
    case 8: return m->reviewPage();
    case 9: return m->quickPage();
    case 10: return m->learnReportPage();
    case 11: return m->skillPage();
    default: return nullptr;
    }
}

// The practice page has its page on screen (no load under way).
bool settled(ChapterPracticePage *page)
{
    return page && !page->isLoading();
}
} // namespace

class tst_ModuleHost : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    TestHttpServer *m_server = nullptr;
    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<QuestionsMainUI> m_module;

    // The module as the main window builds it the first time.
    QuestionsMainUI *openModule()
    {
        m_module.reset(new QuestionsMainUI);
        m_module->resize(1000, 620);
        m_module->show();
        m_module->setContactText(QStringLiteral("客服热线：400-000-0000\n服务时间：8:30-21:00"));
        m_module->initModulePages();
        Theme::current().use({QStringLiteral("blue"), kBlue, Theme::current().light()});
        return m_module.get();
    }

    // Opens the chapter list and the section of its row for practice.
    ChapterPracticePage *practiseRow(QuestionsMainUI *m, int row)
    {
        m->navigation()->button(BankPage::ChapterList)->click();
        // The sections are read on the list's worker.
        if (!TestSupport::waitUntil([m] { return !m->chapterList()->isLoading(); }))
            return nullptr;
        m->chapterList()->openRow(row);
        ChapterPracticePage *page = m->practicePage();
        if (page && !TestSupport::waitUntil([&] { return settled(page); }))
            return nullptr;
        return page;
    }

    // Pages on until the section summary opens.
    ReturnQuestionsDialog *pageToSummary(ChapterPracticePage *page)
    {
        auto *down = page->findChild<QPushButton *>(QStringLiteral("pushButton_down"));
        for (int i = 0; i < 50; ++i) {
            // The summary opens once its counts are read (the page loads meanwhile).
            if (!TestSupport::waitUntil([&] { return settled(page); }))
                return nullptr;
            if (page->summary())
                break;
            down->click();
        }
        return page->summary();
    }

private slots:
    void initTestCase()
    {
        Practice2Fixture::initTest();
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
        m_server = new TestHttpServer;
        QVERIFY(m_server->start());
        m_server->setFallback([](const TestHttpServer::Request &) {
            TestHttpServer::Reply r = TestHttpServer::Reply::text("<html><head><title>skill</title></head><body>技能</body></html>");
            r.contentType = "text/html; charset=utf-8";
            return r;
        });
    }

    void cleanupTestCase() { delete m_server; }

    void init()
    {
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({{"WebServices/SkillPracticeHost", m_server->baseUrl()},
                                        {"WebServices/WebSiteHost", ShellFixtures::closedHost()}}));
        Practice2Fixture::setBankState(1125, QStringLiteral("C"), QStringLiteral("[KQ_S]"), QStringLiteral("口腔执业医师"));
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }

    void cleanup()
    {
        m_module.reset();
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        Practice2Fixture::runDeferredDeletes();
        m_program.reset();
    }

    // Built, then the main window's calls: the home page with the title bar, the bar slid in.
    void opensOnHome()
    {
        QuestionsMainUI module;
        QVERIFY(!module.navigation());
        QVERIFY(!module.homePage());
        QVERIFY(!module.isTitleShown());
        module.resize(1000, 620);
        module.show();
        module.setContactText(QStringLiteral("电话\n时间"));
        QCOMPARE(module.findChild<QLabel *>("label_Contactus")->text(), QStringLiteral("电话\t时间"));
        module.initModulePages();
        QVERIFY(module.homePage() && module.quickPage() && module.findPage() && module.chapterList());
        QVERIFY(!module.practicePage() && !module.skillPage());
        QCOMPARE(module.findChild<QLabel *>("label_title")->text(), QStringLiteral("口腔执业医师"));
        QCOMPARE(module.shownPage(), BankPage::Home);
        QCOMPARE(module.currentPage(), static_cast<QWidget *>(module.homePage()));
        QVERIFY(module.isTitleShown());
        QCOMPARE(module.navigation()->selectedPage(), std::optional<BankPage>(BankPage::Home));
        QVERIFY(module.navigation()->buttonsReady());
        QCOMPARE(module.navigation()->height(), module.height() - 2);
        QTRY_COMPARE_WITH_TIMEOUT(module.navigation()->x(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(module.roomWidth(), 159);

        module.resize(1100, 700);
        QCOMPARE(module.navigation()->height(), 698);
    }

    // Built in stages, as a click in the main window builds it: the home page and the bar
    // first; a page shown before its turn is made then; the other kept pages one per turn of
    // the event loop; each page made after the skin wears it.
    void opensInStages()
    {
        QuestionsMainUI module;
        module.resize(1000, 620);
        module.show();
        module.initFirstPage();
        QVERIFY(module.homePage() && module.navigation());
        QVERIFY(!module.chapterList() && !module.quickPage() && !module.collectionPage());
        QVERIFY(!module.allPagesMade());
        QCOMPARE(module.currentPage(), static_cast<QWidget *>(module.homePage()));
        QCOMPARE(module.findChild<QLabel *>("label_title")->text(), QStringLiteral("口腔执业医师"));
        QTRY_COMPARE_WITH_TIMEOUT(module.navigation()->x(), 1, TestSupport::kWaitGuardMs);

        module.navigation()->button(BankPage::QuickRecitation)->click();
        QVERIFY(module.quickPage());
        QCOMPARE(module.currentPage(), static_cast<QWidget *>(module.quickPage()));
        QTRY_VERIFY_WITH_TIMEOUT(module.quickPage()->buttonDelegate(), TestSupport::kWaitGuardMs); // made with the first chapter's sections, once the tree is read
        QCOMPARE(module.quickPage()->buttonDelegate()->color(), QColor(95, 182, 2));
        QVERIFY(!module.collectionPage());

        module.makeRemainingPages();
        QVERIFY(!module.collectionPage()); // nothing before the event loop turns
        QTRY_VERIFY_WITH_TIMEOUT(module.allPagesMade(), TestSupport::kWaitGuardMs);
        for (int id = 0; id < 11; ++id)
            QVERIFY2(pageOf(&module, id), qPrintable(QString::number(id)));
        QVERIFY(!module.practicePage() && !module.skillPage());
        QCOMPARE(module.currentPage(), static_cast<QWidget *>(module.quickPage()));
        QCOMPARE(module.chapterList()->cellDelegate()->ringColor(), QColor(95, 182, 2));
        const QString light = Theme::current().light();
        for (int id : {2, 3, 4, 7, 8})
            QVERIFY2(ShellTestTools::styledWith(pageOf(&module, id), kBlue)
                         || (!light.isEmpty() && ShellTestTools::styledWith(pageOf(&module, id), light)),
                     qPrintable(QString::number(id)));
    }

    // The home page lists its rows over turns of its own: the other pages are made once it is
    // done, never in a turn while it still checks the bank's upkeep, reads or lists.
    void pagesWaitForTheHomePagesRows()
    {
        // Eleven sections practised: the home page lists a row each, four per turn.
        const QDateTime base(QDate(2026, 1, 1), QTime(9, 0, 0));
        for (int n = 1; n <= 11; ++n)
            QVERIFY(BankHomeFixture::addPractisedChapter(n, base.addSecs(3600 * n)) > 0);
        QuestionsMainUI module;
        module.resize(1000, 620);
        module.show();
        module.initFirstPage();
        HomePageWidget *home = module.homePage();
        const auto busy = [home] { return home->isMaintaining() || home->isLoading(); };
        QVERIFY(busy());
        module.makeRemainingPages();
        int loadingTurns = 0;
        bool pageWhileLoading = false;
        QTimer turns;
        turns.setInterval(0);
        connect(&turns, &QTimer::timeout, this, [&] {
            if (!busy())
                return;
            ++loadingTurns;
            if (module.chapterList() || module.collectionPage())
                pageWhileLoading = true;
        });
        turns.start();
        QVERIFY(TestSupport::waitUntil([&] { return module.allPagesMade(); }));
        turns.stop();
        QVERIFY(!pageWhileLoading);
        QVERIFY(loadingTurns > 1);
        QCOMPARE(home->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->rowCount(), 11);
    }

    void everyPage_data()
    {
        QTest::addColumn<int>("id");
        for (int id = 0; id < 12; ++id)
            QTest::addRow("id %d", id) << id;
    }

    void everyPage()
    {
        QFETCH(int, id);
        QuestionsMainUI *m = openModule();
        QTRY_COMPARE_WITH_TIMEOUT(m->navigation()->x(), 1, TestSupport::kWaitGuardMs);
        m->navigation()->button(bankPage(id))->click();
        QCOMPARE(m->shownPage(), bankPage(id));
        QWidget *page = pageOf(m, id);
        QVERIFY(page);
        QCOMPARE(m->currentPage(), page);
        QVERIFY(page->isVisible());
        QCOMPARE(m->isTitleShown(), id == 0);
        for (int other = 0; other < 11; ++other) {
            if (other != id)
                QVERIFY(!pageOf(m, other)->isVisible());
        }
        if (id == 9) {
            QVERIFY(m->quickPage()->navModel());
            QTRY_VERIFY_WITH_TIMEOUT(m->quickPage()->buttonDelegate(), TestSupport::kWaitGuardMs); // once the tree is read
            QCOMPARE(m->quickPage()->buttonDelegate()->color(), QColor(95, 182, 2));
        }
        if (id == 10) {
            QCOMPARE(m->learnReportPage()->type(), std::optional<ExamKind>(ExamKind::ComputerExam));
            QTRY_COMPARE_WITH_TIMEOUT(m->navigation()->x(), -160, TestSupport::kWaitGuardMs);
            QCOMPARE(m->roomWidth(), 0);
            QVERIFY(!m->navigation()->hoverButton()->isHidden());
            // Any other page lets the arrow go again.
            m->navigation()->button(BankPage::Favourites)->click();
            QVERIFY(m->navigation()->hoverButton()->isHidden());
        } else {
            QCOMPARE(m->navigation()->x(), 1);
        }
        if (id == 11) {
            auto *view = qobject_cast<QWebView *>(m->skillPage()->webView());
            QVERIFY(view);
            QSignalSpy loaded(view, &QWebView::loadFinished);
            QVERIFY(loaded.wait(10000) || view->title() == QLatin1String("skill"));
            QCOMPARE(view->url().path(), QStringLiteral("/Agents/1125/pc/kouqiangzhiye/kq_1/index.html"));
        }
    }

    // The skill-practice page is made anew at every switch to it and goes at the next switch.
    void skillPageRenewed()
    {
        QuestionsMainUI *m = openModule();
        m->showPage(BankPage::SkillPractice);
        QPointer<ProxyReadHtmlWidget> first = m->skillPage();
        m->showPage(BankPage::SkillPractice);
        QPointer<ProxyReadHtmlWidget> second = m->skillPage();
        QVERIFY(first && second && first != second);
        QVERIFY(first->isHidden());
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!first);
        QVERIFY(second && second->isVisible());
        m->showPage(BankPage::WrongAnswers);
        QVERIFY(!m->skillPage());
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!second);
    }

    void bySkinAndGoods_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("edition 0") << 0 << "C" << QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        QTest::newRow("edition 913") << 913 << "C" << QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        QTest::newRow("goods S") << 0 << "S" << QList<int>({0, 1, 3, 4, 7, 8, 9});
    }

    void bySkinAndGoods()
    {
        QFETCH(int, edition);
        QFETCH(QString, goods);
        QFETCH(QList<int>, shown);
        Practice2Fixture::setBankState(edition, goods);
        QuestionsMainUI *m = openModule();
        QList<int> visible;
        for (int id = 0; id < 12; ++id) {
            if (m->navigation()->button(bankPage(id))->isVisible())
                visible << id;
        }
        QCOMPARE(visible, shown);
    }

    // Practice from the chapter list stands in for the list; "返回" brings the list back and
    // the practice page goes once its own signal has returned.
    void practiceAndBack()
    {
        QuestionsMainUI *m = openModule();
        QPointer<ChapterPracticePage> page = practiseRow(m, 0);
        QVERIFY(page);
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(page.data()));
        QVERIFY(!m->chapterList()->isVisible());
        QVERIFY(!m->isTitleShown());
        QCOMPARE(page->sectionId(), 3);
        QCOMPARE(m->keptChapterType(), SectionEntry::ChapterList);
        QCOMPARE(m->keptChapter()->id, 3);
        QCOMPARE(m->shownPage(), BankPage::ChapterList);

        page->findChild<QPushButton *>(QStringLiteral("pushButton_return"))->click();
        QVERIFY(!m->practicePage());
        QVERIFY(page && page->isHidden());
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(m->chapterList()));
        QVERIFY(m->chapterList()->isVisible());
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!page);
    }

    // A page that goes still tells whoever follows it that it has gone: Qt's style sheet caches
    // keep the parsed sheets and rules of each styled widget until that notice (a practice page
    // opened and left some 6 KB each, for good, while it was cut).
    void pageThatGoesTellsItsGoing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("practice, 返回") << QStringLiteral("return");
        QTest::newRow("practice, another page") << QStringLiteral("switch");
        QTest::newRow("practice, the next section") << QStringLiteral("next");
        QTest::newRow("skill practice, opened again") << QStringLiteral("skill");
    }

    void pageThatGoesTellsItsGoing()
    {
        QFETCH(QString, way);
        QuestionsMainUI *m = openModule();
        QPointer<QWidget> page;
        if (way == QLatin1String("skill")) {
            m->showPage(BankPage::SkillPractice);
            page = m->skillPage();
        } else {
            page = practiseRow(m, 0);
        }
        QVERIFY(page);
        bool told = false;
        QObject follower;
        connect(page.data(), &QObject::destroyed, &follower, [&told] { told = true; });
        if (way == QLatin1String("return"))
            page->findChild<QPushButton *>(QStringLiteral("pushButton_return"))->click();
        else if (way == QLatin1String("switch"))
            m->navigation()->button(BankPage::Favourites)->click();
        else if (way == QLatin1String("next"))
            m->chapterList()->openRow(1);
        else
            m->showPage(BankPage::SkillPractice);
        QVERIFY(TestSupport::waitUntil([&page] { return !page || page->isHidden(); }));
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!page);
        QVERIFY(told);
    }

    // Any page switch closes practice; the chapter list comes back as the list.
    void switchClosesPractice()
    {
        QuestionsMainUI *m = openModule();
        QPointer<ChapterPracticePage> page = practiseRow(m, 1);
        QVERIFY(page);
        m->navigation()->button(BankPage::Favourites)->click();
        QVERIFY(!m->practicePage());
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(m->collectionPage()));
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!page);
        m->navigation()->button(BankPage::ChapterList)->click();
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(m->chapterList()));

        // refresh() reads the page shown again: an open practice page gives way to a new one
        // on the same section (its records read again, what was typed kept).
        page = practiseRow(m, 0);
        const int section = page->sectionId();
        m->refresh();
        QVERIFY(m->practicePage() && m->practicePage() != page);
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(m->practicePage()));
        QCOMPARE(m->practicePage()->sectionId(), section);
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!page);
    }

    // The summary's "下一节" opens the next row of the chapter list; its "返回题库" goes back.
    void summaryButtons()
    {
        QuestionsMainUI *m = openModule();
        QPointer<ChapterPracticePage> first = practiseRow(m, 0);
        QVERIFY(first);
        QPointer<ReturnQuestionsDialog> summary = pageToSummary(first);
        QVERIFY(summary);
        summary->findChild<QPushButton *>(QStringLiteral("pushButton_next"))->click();
        QPointer<ChapterPracticePage> second = m->practicePage();
        QVERIFY(second && second != first);
        QCOMPARE(second->sectionId(), 4);
        QCOMPARE(m->chapterList()->getOpenedRow(), 1);
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(second.data()));
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!first);
        QVERIFY(!summary);

        QTRY_VERIFY_WITH_TIMEOUT(settled(second), 10000);
        summary = pageToSummary(second);
        QVERIFY(summary);
        summary->findChild<QPushButton *>(QStringLiteral("pushButton_returnquestions"))->click();
        QVERIFY(!m->practicePage());
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(m->chapterList()));
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!second);
    }

    // The last section of the list has no next section.
    void nextAfterLastRow()
    {
        QuestionsMainUI *m = openModule();
        QPointer<ChapterPracticePage> page = practiseRow(m, 1);
        QVERIFY(page);
        QCOMPARE(m->keptChapterType(), SectionEntry::LastSection);
        emit page->sendQuestionsFormCloseEvent(PracticeExit::NextSection);
        QCOMPARE(m->practicePage(), page.data());
        QVERIFY(page->isVisible());
        emit page->sendQuestionsFormCloseEvent(PracticeExit(7)); // no such exit: nothing
        QCOMPARE(m->practicePage(), page.data());
    }

    // From the home page's continue-learning list: the next section is the sibling that
    // follows (the same section again after the last); back goes to the chapter list while the
    // home-page button stays selected.
    void continueLearning()
    {
        QuestionsMainUI *m = openModule();
        const BankResult<std::optional<ChapterRow>> read = SqliteClass::getSqliteClass()->chapters().statistics(3);
        QVERIFY2(read, qPrintable(read.error()));
        const std::optional<ChapterRow> &stats = *read;
        QVERIFY(stats);
        emit m->homePage()->chapterChosen(*stats, SectionEntry::ContinueLearning, QStringLiteral("第一章"));
        QPointer<ChapterPracticePage> page = m->practicePage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(settled(page), 10000);
        QCOMPARE(page->sectionId(), 3);
        QCOMPARE(m->keptChapterType(), SectionEntry::ContinueLearning);
        QCOMPARE(m->keptParentName(), QStringLiteral("第一章"));
        QVERIFY(!m->isTitleShown());

        emit page->sendQuestionsFormCloseEvent(PracticeExit::NextSection);
        QVERIFY(m->isOpeningNextSection()); // the next section is read first
        QTRY_VERIFY_WITH_TIMEOUT(!m->isOpeningNextSection(), TestSupport::kWaitGuardMs);
        QPointer<ChapterPracticePage> next = m->practicePage();
        QVERIFY(next && next != page);
        QCOMPARE(next->sectionId(), 4);
        QCOMPARE(m->keptChapter()->name, QStringLiteral("第二节"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(next), 10000);
        // 第二节 is the last child of 第一章: "next" opens it again.
        emit next->sendQuestionsFormCloseEvent(PracticeExit::NextSection);
        QTRY_VERIFY_WITH_TIMEOUT(!m->isOpeningNextSection(), TestSupport::kWaitGuardMs);
        QVERIFY(m->practicePage() && m->practicePage() != next.data());
        QCOMPARE(m->practicePage()->sectionId(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(settled(m->practicePage()), 10000);

        emit m->practicePage()->sendQuestionsFormCloseEvent(PracticeExit::BackToBank);
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(m->chapterList()));
        QCOMPARE(m->navigation()->selectedPage(), std::optional<BankPage>(BankPage::Home));
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!page && !next);
    }

    // A failing sibling read is logged in quotes and leaves the practice page open.
    void nextSectionReadFails()
    {
        QuestionsMainUI *m = openModule();
        ChapterRow record;
        record.id = 3;
        record.name = QStringLiteral("第一节");
        emit m->homePage()->chapterChosen(record, SectionEntry::ContinueLearning, QStringLiteral("第一章"));
        QPointer<ChapterPracticePage> page = m->practicePage();
        QTRY_VERIFY_WITH_TIMEOUT(settled(page), 10000);
        QVERIFY(DataFixture::exec("ALTER TABLE tCate RENAME TO tCateGone"));
        ShellTestTools::LogCatcher log;
        emit page->sendQuestionsFormCloseEvent(PracticeExit::NextSection);
        QVERIFY(m->isOpeningNextSection());
        QTRY_VERIFY_WITH_TIMEOUT(!m->isOpeningNextSection(), TestSupport::kWaitGuardMs);
        QCOMPARE(m->practicePage(), page.data());
        bool logged = false;
        for (const QString &line : log.lines())
            logged = logged || (line.startsWith("\"[Error:]") && line.endsWith('"'));
        QVERIFY2(logged, qPrintable(log.lines().join('\n')));
        QVERIFY(DataFixture::exec("ALTER TABLE tCateGone RENAME TO tCate"));
    }

    // The home page's start button leads to the chapter list through the bar.
    void startLearning()
    {
        QuestionsMainUI *m = openModule();
        m->homePage()->findChild<QPushButton *>(QStringLiteral("pushButton_startlearn"))->click();
        QCOMPARE(m->shownPage(), BankPage::ChapterList);
        QCOMPARE(m->navigation()->selectedPage(), std::optional<BankPage>(BankPage::ChapterList));
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(m->chapterList()));
    }

    void videoComputerExamAndCompleter()
    {
        QuestionsMainUI *m = openModule();
        m->receiveVideoComputerExam(ExamKind::VideoComputerExam);
        QCOMPARE(m->computerExamPage()->videoComputerExam(), ExamKind::VideoComputerExam);
        QCOMPARE(m->computerExamPage()->welcomeCount(), 1);
        QCOMPARE(m->shownPage(), BankPage::Home);
        QCOMPARE(m->currentPage(), static_cast<QWidget *>(m->homePage()));
        m->hideSearchCompleter();
    }

    // A skin restyles the bar and the pages; a colour alone keeps the skin's pictures.
    void skins()
    {
        QuestionsMainUI *m = openModule();
        m->navigation()->button(BankPage::QuickRecitation)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m->quickPage()->isLoading(), TestSupport::kWaitGuardMs); // its tree and first sections are read
        Theme::current().use({QStringLiteral("green"), QStringLiteral("39,153,250,255"), Theme::current().light()});
        // The chosen page's button is seen filled with the new colour (the bar may lie slid out:
        // the button as it paints itself).
        const auto chosenIn = [m](const QColor &colour) {
            QWidget *button = m->navigation()->button(BankPage::QuickRecitation);
            return SeenColours::mostly(button->grab().toImage().convertToFormat(QImage::Format_ARGB32), colour);
        };
        QVERIFY(chosenIn(QColor(39, 153, 250)));
        QCOMPARE(m->quickPage()->buttonDelegate()->color(), QColor(39, 153, 250));
        // The bar's arrow shows the skin's picture (the bar may lie slid out: the arrow as it
        // paints itself), and keeps it for a colour alone.
        const auto arrowIn = [m](const QString &picture) {
            const QImage seen = m->navigation()->hoverButton()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            return SeenColours::showsPictureExactly(seen, QImage(QStringLiteral(":/Skin/images/Skin/") + picture));
        };
        QVERIFY(arrowIn("green_in.png"));
        Theme::current().useColor(QStringLiteral("255,127,167,255"));
        QVERIFY(arrowIn("green_in.png"));
        QCOMPARE(m->quickPage()->buttonDelegate()->color(), QColor(255, 127, 167));
        QVERIFY(chosenIn(QColor(255, 127, 167)));
    }

    // A new skin reaches each kept page of the module while another page is shown.
    void skinReachesEveryPage_data()
    {
        QTest::addColumn<int>("id");
        for (int id = 0; id < 11; ++id)
            QTest::addRow("id %d", id) << id;
    }
    void skinReachesEveryPage()
    {
        QFETCH(int, id);
        using ShellTestTools::styledWith;
        const QString red = QStringLiteral("251,65,65,255");
        QuestionsMainUI *m = openModule();
        QWidget *page = pageOf(m, id);
        QVERIFY(page);
        QVERIFY(!styledWith(page, red));
        // Shown once and left, so that whatever it builds on its first showing is there.
        m->navigation()->button(bankPage(id))->click();
        if (id == 9)
            QTRY_VERIFY_WITH_TIMEOUT(!m->quickPage()->isLoading(), TestSupport::kWaitGuardMs); // its tree and first sections are read
        m->navigation()->button(bankPage(id == 3 ? 4 : 3))->click();
        QVERIFY(!page->isVisible());
        // Lists are drawn in the skin's light colour, the rest in the skin colour.
        const QString light = QStringLiteral("255,200,200,255");
        Theme::current().use({Theme::current().name(), red, light});
        if (id == 1)
            QCOMPARE(m->chapterList()->cellDelegate()->ringColor(), QColor(251, 65, 65));
        else if (id == 9)
            QCOMPARE(m->quickPage()->buttonDelegate()->color(), QColor(251, 65, 65));
        else
            QVERIFY(styledWith(page, red) || styledWith(page, light));
        m->navigation()->button(bankPage(id))->click();
        QCOMPARE(pageOf(m, id), page);
        QCOMPARE(m->currentPage(), page);
    }

    // The module inside the main window over the demo bank: the main window's "题库" opens
    // the module on its home page.
    void inTheMainWindow()
    {
        m_program.reset();
        SqliteClass::getSqliteClass()->closeDatabase();
        ProgramFolder program;
        const QString source = TestSupport::sourceDir();
        QFile shipped(source + "/tools/demo/Config.ini");
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QFile config(program.path("Config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(shipped.readAll().replace("@SUBJECT@", "ZYYS"));
        config.close();
        {
            ConfigIni ini(program.path("Config.ini"));
            for (const QString &key : {ConfigKeys::ApiHost, ConfigKeys::DownloadHost, ConfigKeys::SyncHost,
                                       ConfigKeys::WebSiteHost, ConfigKeys::SkillPracticeHost})
                ini.setValue(key, ShellFixtures::closedHost());
            ini.setValue(ConfigKeys::IsDataSynchronization, QStringLiteral("0"));
        }
        QString error;
        QVERIFY2(BankFixture::copyTemplate(BankFixture::buildDemo, program.path("data/ZYYS"), &error), qPrintable(error));
        {
            MainWidget w;
            QVERIFY(ShellTestTools::startUp(w));
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The home screen comes first; the module is made when first shown.
            QVERIFY(!w.findChild<QuestionsMainUI *>());
            w.showModule(ModuleId::Questions);
            auto *module = w.findChild<QuestionsMainUI *>();
            QVERIFY(module && module->isVisible());
            QCOMPARE(module->currentPage(), static_cast<QWidget *>(module->homePage()));
            QVERIFY(module->isTitleShown());
            QCOMPARE(module->findChild<QLabel *>("label_title")->text(), QStringLiteral("中医执业医师"));
            auto *up = w.findChild<HomePageUpUi *>();
            emit up->moduleChosen(ModuleId::Questions);
            QTRY_VERIFY_WITH_TIMEOUT(up->geometry().bottom() <= 20, TestSupport::kWaitGuardMs);
            QTRY_COMPARE_WITH_TIMEOUT(module->navigation()->x(), 1, TestSupport::kWaitGuardMs);
            TestSupport::drainEvents(); // laid out before the picture
            QString file = Practice2Fixture::screenshot(&w, QStringLiteral("practice2-module-home.png"));
            QVERIFY(!file.isEmpty());
            QVERIFY(Practice2Fixture::colourCount(file) > 20);

            module->navigation()->button(BankPage::QuickRecitation)->click();
            QVERIFY(module->quickPage()->isVisible());
            TestSupport::drainEvents(); // laid out before the picture
            file = Practice2Fixture::screenshot(&w, QStringLiteral("practice2-module-quickrecitation.png"));
            QVERIFY(Practice2Fixture::colourCount(file) > 20);

            // The learning report: the bar slides out and leaves its arrow.
            module->navigation()->button(BankPage::LearningReport)->click();
            QTRY_COMPARE_WITH_TIMEOUT(module->navigation()->x(), -160, TestSupport::kWaitGuardMs);
            TestSupport::drainEvents(); // laid out before the picture
            file = Practice2Fixture::screenshot(&w, QStringLiteral("practice2-module-collapsed.png"));
            QVERIFY(Practice2Fixture::colourCount(file) > 20);

            module->navigation()->button(BankPage::ChapterList)->click();
            QVERIFY(TestSupport::waitUntil([module] { return !module->chapterList()->isLoading(); }));
            module->chapterList()->openRow(0);
            QVERIFY(module->practicePage());
            QTRY_VERIFY_WITH_TIMEOUT(settled(module->practicePage()), 10000);
            TestSupport::drainEvents(); // laid out before the picture
            Practice2Fixture::screenshot(&w, QStringLiteral("practice2-module-practice.png"));
            module->practicePage()->findChild<QPushButton *>(QStringLiteral("pushButton_return"))->click();
            QCOMPARE(module->currentPage(), static_cast<QWidget *>(module->chapterList()));
            Practice2Fixture::runDeferredDeletes();
        }
        SqliteClass::getSqliteClass()->closeDatabase();
    }
};

QTEST_MAIN(tst_ModuleHost)
#include "tst_modulehost.moc"
