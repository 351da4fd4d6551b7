// The bank home page: the five counts and two bars for states of the bank, the study-state
// line, the continue-learning list (eleven newest chapters, one-line texts, a row opens
// chapter practice once), the start button, the service area of each edition and its links,
// the skin, and a picture of the page.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "BankFixture.h"
#include "BankHomeFixture.h"
#include "DataFixture.h"
#include "EventWait.h"
#include "SeenColours.h"
#include "ShellTestTools.h"
#include "bankhome/HomePageTableCell.h"
#include "bankhome/HomePageWidget.h"
#include "core/BankReader.h"
#include "core/InstalledEdition.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/Records.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"
#include "widgets/DialogStyles.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"

using BankHomeFixture::Bank;

namespace {
const QString kGreen = QStringLiteral("95,182,2,255");

QString text(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

QProgressBar *bar(QWidget *page, const char *name)
{
    return page->findChild<QProgressBar *>(QString::fromLatin1(name));
}

bool loaded(HomePageWidget &page)
{
    return TestSupport::waitUntil([&] { return !page.isLoading(); });
}

QTableWidget *table(HomePageWidget &page)
{
    return page.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

HomePageTableCell *row(HomePageWidget &page, int r)
{
    return qobject_cast<HomePageTableCell *>(table(page)->cellWidget(r, 0));
}

// The row's whole line (shown elided to the row's width, whole in the tool tip).
QString rowText(HomePageWidget &page, int r)
{
    HomePageTableCell *cell = row(page, r);
    return cell ? cell->findChild<QLabel *>(QStringLiteral("label_text"))->toolTip() : QString();
}
} // namespace

class tst_HomePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        BankHomeFixture::initTest();
    }

    void cleanup()
    {
        InstalledEdition::current().setProxyButtonText(0, QString());
        InstalledEdition::current().setProxyButtonText(1, QString());
        InstalledEdition::current().setProxyButtonText(2, QString());
    }

    // Answer states of the bank's eleven live questions (q1..q12 without the deleted q5):
    // statuses set for the first ones, the rest unanswered.
    void counts_data()
    {
        QTest::addColumn<QString>("statuses"); // one status per live question, in id order
        QTest::addColumn<bool>("emptyBank");
        QTest::addColumn<QStringList>("labels");   // total, done, right, wrong, subjective
        QTest::addColumn<QList<int>>("studyBar");  // maximum, value
        QTest::addColumn<QString>("studyText");
        QTest::addColumn<QList<int>>("rateBar");
        QTest::addColumn<QString>("rateText");
        QTest::newRow("empty bank") << "" << true
                                    << QStringList{"总题量：0", "已做题：0", "正确：0", "错误：<font color=\"#FF0000\">0</font>", "主观题：0"}
                                    << QList<int>{100, 0} << "0.00%" << QList<int>{100, 0} << "0.00%";
        QTest::newRow("nothing answered") << "" << false
                                          << QStringList{"总题量：11", "已做题：0", "正确：0", "错误：<font color=\"#FF0000\">0</font>", "主观题：0"}
                                          << QList<int>{11, 0} << "0.00%" << QList<int>{100, 0} << "0.00%";
        QTest::newRow("answered, none right") << "2212" << false
                                              << QStringList{"总题量：11", "已做题：4", "正确：0", "错误：<font color=\"#FF0000\">3</font>", "主观题：1"}
                                              << QList<int>{11, 4} << "36.36%" << QList<int>{4, 0} << "0.00%";
        QTest::newRow("three of eight right") << "33322211" << false
                                              << QStringList{"总题量：11", "已做题：8", "正确：3", "错误：<font color=\"#FF0000\">3</font>", "主观题：2"}
                                              << QList<int>{11, 8} << "72.73%" << QList<int>{8, 3} << "37.50%";
        QTest::newRow("a status without value counts only in the total") << "3N" << false
                                  << QStringList{"总题量：11", "已做题：1", "正确：1", "错误：<font color=\"#FF0000\">0</font>", "主观题：0"}
                                  << QList<int>{11, 1} << "9.09%" << QList<int>{1, 1} << "100.00%";
        QTest::newRow("all right") << "33333333333" << false
                                   << QStringList{"总题量：11", "已做题：11", "正确：11", "错误：<font color=\"#FF0000\">0</font>", "主观题：0"}
                                   << QList<int>{11, 11} << "100.00%" << QList<int>{11, 11} << "100.00%";
    }
    void counts()
    {
        QFETCH(QString, statuses);
        QFETCH(bool, emptyBank);
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, studyBar);
        QFETCH(QString, studyText);
        QFETCH(QList<int>, rateBar);
        QFETCH(QString, rateText);
        Bank bank;
        QVERIFY(bank.isOpen());
        if (emptyBank)
            QVERIFY(DataFixture::exec(QStringLiteral("delete from tQue")));
        const QList<int> live = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
        for (int i = 0; i < statuses.size(); ++i) {
            const QVariant status = statuses.at(i) == QLatin1Char('N') ? QVariant(QVariant::String) : QVariant(QString(statuses.at(i)));
            QVERIFY(DataFixture::exec(QStringLiteral("update tQue set userStatus=?, userTime=? where queId=?"),
                                      {status, QStringLiteral("2026-01-0%1 10:00:00:000").arg(i % 9 + 1), live.at(i)}));
        }
        HomePageWidget page;
        QCOMPARE(page.initData(), 0);
        QVERIFY(loaded(page));
        const QStringList shown = {text(&page, "label_total"), text(&page, "label_yizuo"), text(&page, "label_right"),
                                   text(&page, "label_error"), text(&page, "label_subjecttive")};
        QCOMPARE(shown, labels);
        // The one statement counts as the five single counts do.
        ChapterStore db = SqliteClass::getSqliteClass()->chapters();
        const QStringList single = {QStringLiteral("总题量：%1").arg(db.countAllQuestions().valueOr(-1)), QStringLiteral("已做题：%1").arg(db.countDoneQuestions().valueOr(-1)),
                                    QStringLiteral("正确：%1").arg(db.countRightQuestions().valueOr(-1)),
                                    QStringLiteral("错误：<font color=\"#FF0000\">%1</font>").arg(db.countWrongQuestions().valueOr(-1)),
                                    QStringLiteral("主观题：%1").arg(db.countUnjudgedQuestions().valueOr(-1))};
        QCOMPARE(single, labels);
        QCOMPARE((QList<int>{bar(&page, "progress_study_progress")->maximum(), bar(&page, "progress_study_progress")->value()}), studyBar);
        QCOMPARE(bar(&page, "progress_study_progress")->minimum(), 0);
        QCOMPARE(text(&page, "label_yizuoti"), studyText);
        QCOMPARE((QList<int>{bar(&page, "progress_right_rate")->maximum(), bar(&page, "progress_right_rate")->value()}), rateBar);
        QCOMPARE(text(&page, "label_righttext"), rateText);
        auto *stack = page.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        if (statuses.isEmpty()) {
            QCOMPARE(text(&page, "label_studystate"), QStringLiteral("开启您的学习之旅吧！"));
            QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page_notStarted"));
        } else {
            QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page_records"));
        }
    }

    void studyState_data()
    {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<QDateTime>("latest");
        QTest::addColumn<QString>("expected");
        const QDate today(2026, 3, 10);
        QTest::newRow("today") << true << QDateTime(today, QTime(0, 0, 1)) << "今天已经学习过了，真勤快！";
        QTest::newRow("yesterday late") << true << QDateTime(today.addDays(-1), QTime(23, 59)) << "您昨天来学习过，继续保持哦！";
        QTest::newRow("five days ago") << true << QDateTime(today.addDays(-5), QTime(8, 0)) << "您已经5天没来学习，今天要努力了！";
        QTest::newRow("three days ahead") << true << QDateTime(today.addDays(3), QTime(8, 0)) << "您已经3天没来学习，今天要努力了！";
        QTest::newRow("over a month end") << true << QDateTime(QDate(2026, 2, 27), QTime(8, 0)) << "您已经11天没来学习，今天要努力了！";
        QTest::newRow("unreadable time") << true << QDateTime() << "今天已经学习过了，真勤快！";
        QTest::newRow("none") << false << QDateTime() << "开启您的学习之旅吧！";
    }
    void studyState()
    {
        QFETCH(bool, hasRecord);
        QFETCH(QDateTime, latest);
        QFETCH(QString, expected);
        QCOMPARE(HomePageWidget::studyStateText(hasRecord, latest, QDate(2026, 3, 10)), expected);
    }

    // The line as the page shows it after a load, against the real date.
    void studyStateOnPage()
    {
        Bank bank;
        QVERIFY(BankHomeFixture::addPractisedChapter(1, QDateTime::currentDateTime().addDays(-5)) > 0);
        HomePageWidget page;
        page.initData();
        QVERIFY(loaded(page));
        QCOMPARE(text(&page, "label_studystate"), QStringLiteral("您已经5天没来学习，今天要努力了！"));
        QCOMPARE(page.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(), 0);
    }

    void fifteenChaptersGiveElevenRowsNewestFirst()
    {
        Bank bank;
        const QDateTime base(QDate(2026, 1, 1), QTime(9, 0, 0));
        for (int n = 1; n <= 15; ++n) // chapter n answered n hours after the base; 15 is the newest
            QVERIFY(BankHomeFixture::addPractisedChapter(n, base.addSecs(3600 * n)) > 0);
        HomePageWidget page;
        page.resize(849, 600);
        Theme::current().useColor(kGreen);
        page.initData();
        QVERIFY(page.isLoading());
        QVERIFY(loaded(page));
        QCOMPARE(table(page)->rowCount(), 11);
        for (int r = 0; r < 11; ++r) {
            const int n = 15 - r;
            QCOMPARE(rowText(page, r), QStringLiteral("第一章 > 练习节%1 > 第%1题").arg(n));
            QCOMPARE(row(page, r)->findChild<QLabel *>(QStringLiteral("label_time"))->text(),
                     base.addSecs(3600 * n).toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")));
            QCOMPARE(table(page)->rowHeight(r), 60);
            // Rows made after the skin was set take its colour (the button as it paints itself:
            // most rows lie below what the list shows).
            QWidget *learn = row(page, r)->findChild<QPushButton *>(QStringLiteral("pushButton_learn"));
            QVERIFY(SeenColours::mostly(learn->grab().toImage().convertToFormat(QImage::Format_ARGB32), SeenColours::colour(kGreen)));
        }
        // Refreshing gives the same list again, not a longer one.
        page.initData();
        QVERIFY(loaded(page));
        QCOMPARE(table(page)->rowCount(), 11);
    }

    // The list's rows are made a few per turn of the event loop, the page loading until the
    // last; a row chosen meanwhile sends its own chapter, the rows made stay and no more come.
    void rowsMadeOverTurns()
    {
        Bank bank;
        const QDateTime base(QDate(2026, 1, 1), QTime(9, 0, 0));
        for (int n = 1; n <= 15; ++n)
            QVERIFY(BankHomeFixture::addPractisedChapter(n, base.addSecs(3600 * n)) > 0);
        HomePageWidget page;
        QList<int> chosen;
        connect(&page, &HomePageWidget::chapterChosen, this,
                [&](const ChapterRow &data, SectionEntry, QString) { chosen << data.id; });
        page.initData();
        // Some rows made, not all, while the page still loads.
        QVERIFY(TestSupport::waitUntil([&] { return table(page)->rowCount() > 0; }));
        QVERIFY(page.isLoading());
        const int made = table(page)->rowCount();
        QVERIFY2(made < 11, qPrintable(QString::number(made)));
        // The newest chapter is the first row (chapter 15's section, id 1015).
        row(page, 0)->findChild<QPushButton *>(QStringLiteral("pushButton_learn"))->click();
        QCOMPARE(chosen, QList<int>{1015});
        QVERIFY(loaded(page));
        QCOMPARE(table(page)->rowCount(), made);
        // Until the next refresh the rows do nothing.
        row(page, made - 1)->findChild<QPushButton *>(QStringLiteral("pushButton_learn"))->click();
        QCOMPARE(chosen, QList<int>{1015});
        // Left alone, the whole list is made, the last row its oldest chapter.
        page.initData();
        QVERIFY(loaded(page));
        QCOMPARE(table(page)->rowCount(), 11);
        row(page, 10)->findChild<QPushButton *>(QStringLiteral("pushButton_learn"))->click();
        QCOMPARE(chosen, (QList<int>{1015, 1005}));
    }

    void rowTextIsOneEscapedLine()
    {
        Bank bank;
        QVERIFY(BankHomeFixture::addPractisedChapter(1, QDateTime::currentDateTime(),
                                                     QStringLiteral("a<b>c\\r\\n第二行\r\n看图[tall.png]完")) > 0);
        HomePageWidget page;
        page.initData();
        QVERIFY(loaded(page));
        QCOMPARE(rowText(page, 0), QStringLiteral("第一章 > 练习节1 > a＜b＞c第二行看图完"));
    }

    // A row too narrow for its path and question shows what fits, whole glyphs ending in "…",
    // within the line's height; the tool tip holds all of it.
    void longRowIsElided()
    {
        HomePageTableCell cell;
        const QString question = QStringLiteral("患者，男，45岁。胃脘胀痛，攻撑作痛，脘痛连胁，嗳气频繁，大便不畅。").repeated(3);
        cell.setData(0, QStringLiteral("第一章"), QStringLiteral("练习节1"), question, QDateTime::currentDateTime());
        cell.resize(500, 60);
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        auto *label = cell.findChild<QLabel *>(QStringLiteral("label_text"));
        const QString shown = cell.shownText();
        QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
        QVERIFY(shown.startsWith(QStringLiteral("第一章 > 练习节1 > 患者")));
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
        QVERIFY(label->contentsRect().height() >= label->fontMetrics().height());
        QVERIFY(label->toolTip().endsWith(QStringLiteral("大便不畅。")));
        // Wider, more shows.
        cell.resize(900, 60);
        QTRY_VERIFY_WITH_TIMEOUT(cell.shownText().size() > shown.size(), TestSupport::kWaitGuardMs);
    }

    void choosingARowSendsItsRecordOnce()
    {
        Bank bank;
        const QDateTime base(QDate(2026, 1, 1), QTime(9, 0, 0));
        for (int n = 1; n <= 4; ++n)
            QVERIFY(BankHomeFixture::addPractisedChapter(n, base.addSecs(60 * n)) > 0);
        // Chapter 1002 holds a second, right answer.
        QVERIFY(DataFixture::exec(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, ord, IsDel, userStatus, "
                                                 "userAnswer, userTime) values (2002, 1002, 'x', 'A', 2, '0', '3', 'A', '2026-01-01 08:00:00:000')")));
        HomePageWidget page;
        page.initData();
        QVERIFY(loaded(page));
        struct Seen {
            QString id, name, total, right, done, parent;
            SectionEntry entry = SectionEntry::ChapterList;
        };
        QList<Seen> seen;
        connect(&page, &HomePageWidget::chapterChosen, this, [&](const ChapterRow &data, SectionEntry entry, QString parent) {
            seen.append({QString::number(data.id), data.name, QString::number(data.questions), QString::number(data.right),
                         QString::number(data.answered), parent, entry});
        });
        // The third row (newest first: chapters 1004, 1003, 1002).
        row(page, 2)->findChild<QPushButton *>(QStringLiteral("pushButton_learn"))->click();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().id, QStringLiteral("1002"));
        QCOMPARE(seen.first().name, QStringLiteral("练习节2"));
        QCOMPARE(seen.first().total, QStringLiteral("2"));
        QCOMPARE(seen.first().right, QStringLiteral("1"));
        QCOMPARE(seen.first().done, QStringLiteral("2"));
        QCOMPARE(seen.first().parent, QStringLiteral("第一章"));
        QCOMPARE(seen.first().entry, SectionEntry::ContinueLearning);
        // Until the next refresh the other rows do nothing; the rows stay on screen.
        row(page, 0)->findChild<QPushButton *>(QStringLiteral("pushButton_learn"))->click();
        const QPoint second = table(page)->visualRect(table(page)->model()->index(1, 0)).center();
        QTest::mouseDClick(table(page)->viewport(), Qt::LeftButton, {}, second);
        // A double click ends with the button's release. QtTest sends the double click alone,
        // which leaves the application taking the button as held: every later move of the
        // pointer would be a drag, and no button under it would show its hover look.
        QTest::mouseRelease(table(page)->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(table(page)->rowCount(), 4);
        // After a refresh a double click on a row chooses it.
        page.initData();
        QVERIFY(loaded(page));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QMetaObject::invokeMethod(&page, "on_tableWidget_doubleClicked", Q_ARG(QModelIndex, table(page)->model()->index(1, 0)));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.last().id, QStringLiteral("1003"));
    }

    void startButtonAsksForChapterPractice()
    {
        Bank bank;
        HomePageWidget page;
        page.initData();
        QVERIFY(loaded(page));
        QSignalSpy starts(&page, &HomePageWidget::sendStartlearn);
        page.findChild<QPushButton *>(QStringLiteral("pushButton_startlearn"))->click();
        QCOMPARE(starts.count(), 1);
    }

    // A second initData while the counts and the list load reads nothing again; the next one
    // after them does.
    void refreshWhileLoadingChangesNothing()
    {
        Bank bank;
        QVERIFY(BankHomeFixture::addPractisedChapter(1, QDateTime::currentDateTime()) > 0);
        static std::atomic<int> reads{0};
        reads = 0;
        BankReader::beforeWorkForTests = [](const char *call) {
            if (qstrcmp(call, "questionStateCounts") == 0 || qstrcmp(call, "recentChapters") == 0)
                ++reads;
        };
        const auto noSeam = qScopeGuard([] { BankReader::beforeWorkForTests = nullptr; });
        HomePageWidget page;
        // Until the first counts arrive, the labels show no numbers.
        QCOMPARE(text(&page, "label_total"), QStringLiteral("总题量："));
        QCOMPARE(text(&page, "label_yizuoti"), QString());
        page.initData();
        QVERIFY(page.isLoading());
        QCOMPARE(page.initData(), 0);
        QVERIFY(loaded(page));
        QCOMPARE(reads.load(), 2);
        QCOMPARE(text(&page, "label_right"), QStringLiteral("正确：0"));
        QCOMPARE(table(page)->rowCount(), 1);
        QVERIFY(DataFixture::exec(QStringLiteral("update tQue set userStatus='3' where queId=1001")));
        page.initData();
        QVERIFY(loaded(page));
        QCOMPARE(reads.load(), 4);
        QCOMPARE(text(&page, "label_right"), QStringLiteral("正确：1"));
    }

    // The counts' read fails: the page logs it and says why in the counts' place (not the
    // zeros of an empty bank, which would say nothing was done, nor counts without numbers and
    // without a word); read again, the counts come back.
    void countsReadFails()
    {
        Bank bank;
        QVERIFY(DataFixture::exec(QStringLiteral("alter table tQue rename to gone")));
        ShellTestTools::LogCatcher log;
        HomePageWidget page;
        page.resize(1000, 700);
        page.show();
        page.initData();
        QVERIFY(loaded(page));
        QCOMPARE(text(&page, "label_total"), QStringLiteral("做题数量未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。"));
        for (const char *name : {"label_yizuo", "label_right", "label_error", "label_subjecttive"})
            QVERIFY2(!page.findChild<QLabel *>(QString::fromLatin1(name))->isVisible(), name);
        QCOMPARE(text(&page, "label_yizuoti"), QString());
        QVERIFY(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("ReadCounts")));
        QVERIFY(DataFixture::exec(QStringLiteral("alter table gone rename to tQue")));
        page.initData();
        QVERIFY(loaded(page));
        QCOMPARE(text(&page, "label_total"), QStringLiteral("总题量：11"));
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("label_error"))->isVisible());
    }

    // Before the user's study is read (a large bank takes seconds), the page says it is reading,
    // not the form's sample sentence, and shows no numbers; once read, the study as it is.
    void nothingSaidBeforeItIsRead()
    {
        Bank bank;
        QVERIFY(BankHomeFixture::addPractisedChapter(1, QDateTime::currentDateTime().addDays(-5)) > 0);
        BankFixture::ReaderHold hold("recentChapters");
        BankFixture::ReaderHold holdCounts("questionStateCounts");
        HomePageWidget page;
        page.resize(1000, 700);
        page.show();
        page.initData();
        QCoreApplication::processEvents();
        QVERIFY(page.isLoading());
        QCOMPARE(text(&page, "label_studystate"), HomePageWidget::loadingText());
        QCOMPARE(text(&page, "label_studystate"), QStringLiteral("正在读取学习记录……"));
        QCOMPARE(text(&page, "label_total"), QStringLiteral("总题量："));
        QCOMPARE(text(&page, "label_error"), QStringLiteral("错误："));
        hold.open();
        holdCounts.open();
        QVERIFY(loaded(page));
        QCOMPARE(text(&page, "label_studystate"), QStringLiteral("您已经5天没来学习，今天要努力了！"));
        QVERIFY2(text(&page, "label_total").startsWith(QStringLiteral("总题量：")) && text(&page, "label_total") != QStringLiteral("总题量："),
                 qPrintable(text(&page, "label_total")));
    }

    // The chapters practised last cannot be read: the study state says so, not that nothing was
    // practised yet.
    void recentChaptersReadFails()
    {
        Bank bank;
        QVERIFY(BankHomeFixture::addPractisedChapter(1, QDateTime::currentDateTime().addDays(-5)) > 0);
        QVERIFY(DataFixture::exec(QStringLiteral("alter table tCate rename to gone"))); // the counts read tQue alone
        ShellTestTools::LogCatcher log;
        HomePageWidget page;
        page.initData();
        QVERIFY(loaded(page));
        QCOMPARE(text(&page, "label_studystate"), QStringLiteral("最近的学习记录未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。"));
        // Not "not started yet" beside it.
        QCOMPARE(text(&page, "label_11"), QStringLiteral("最近学习的章节无法列出。"));
        QVERIFY(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("ReadRecentChapters")));
    }

    // The page goes while its counts and list are read: nothing reaches it.
    void pageGoneBeforeItsCounts()
    {
        Bank bank;
        auto *page = new HomePageWidget;
        page->initData();
        QVERIFY(page->isLoading());
        delete page;
        QVERIFY(BankReader::instance().waitForIdle(10000));
        QCoreApplication::processEvents(); // nothing delivered to the page that is gone
    }

    void serviceArea_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("proxyText");
        QTest::addColumn<QString>("storedLink");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("linkAfter");
        const QStringList form = {"  卫生资格   网上辅导教程", "  医师资格   网上辅导教程", "  执业药师   网上辅导教程"};
        const QStringList defaults = {"  手机版下载", "  更多辅导产品", "  领取活动礼包"};
        const QString app = "https://www.example.com/app";
        QTest::newRow("edition 0, default texts, links rewritten")
            << "0" << "" << "https://other.example.org/x" << true << defaults << "用户服务专区" << app;
        QTest::newRow("edition 2, proxy texts, links kept") << "2" << "代理一" << app << true
                                                            << QStringList{"  代理一", "  代理二", "  代理三"} << "用户服务专区" << app;
        QTest::newRow("edition 1 keeps the form") << "1" << "代理一" << "https://other.example.org/x" << true << form
                                                  << "网上辅导教程" << "https://other.example.org/x";
        QTest::newRow("edition 3 hides the area") << "3" << "" << "" << false << form << "网上辅导教程" << "";
        QTest::newRow("negative edition hides it") << "-1" << "" << "" << false << form << "网上辅导教程" << "";
        QTest::newRow("no edition counts as 0") << "" << "" << "" << true << defaults << "用户服务专区" << app;
    }
    void serviceArea()
    {
        QFETCH(QString, edition);
        QFETCH(QString, proxyText);
        QFETCH(QString, storedLink);
        QFETCH(bool, visible);
        QFETCH(QStringList, texts);
        QFETCH(QString, title);
        QFETCH(QString, linkAfter);
        Bank bank({{"Logo/Type", edition}, {"ContactUs/Hygienicqualification", storedLink}});
        if (!proxyText.isEmpty()) {
            InstalledEdition::current().setProxyButtonText(0, proxyText);
            InstalledEdition::current().setProxyButtonText(1, QStringLiteral("代理二"));
            InstalledEdition::current().setProxyButtonText(2, QStringLiteral("代理三"));
        }
        HomePageWidget page;
        page.resize(849, 429);
        page.show();
        QCOMPARE(page.findChild<QWidget *>(QStringLiteral("widget_right"))->isVisible(), visible);
        QCOMPARE(page.findChild<QWidget *>(QStringLiteral("line_serviceArea"))->isVisible(), visible);
        const QStringList shown = {page.findChild<QPushButton *>(QStringLiteral("pushButton_hygienicQualification"))->text(),
                                   page.findChild<QPushButton *>(QStringLiteral("pushButton_physicianQualification"))->text(),
                                   page.findChild<QPushButton *>(QStringLiteral("pushButton_licensedPharmacist"))->text()};
        QCOMPARE(shown, texts);
        QVERIFY(text(&page, "label_new_6").contains(title));
        QCOMPARE(bank.config(QStringLiteral("ContactUs/Hygienicqualification")), linkAfter);
        if (linkAfter == QStringLiteral("https://www.example.com/app") && storedLink != linkAfter) {
            QCOMPARE(bank.config(QStringLiteral("ContactUs/Physicianqualification")), QStringLiteral("https://www.example.com/chanpin"));
            QCOMPARE(bank.config(QStringLiteral("ContactUs/Licensedpharmacist")), QStringLiteral("https://www.example.com/gift.html"));
        }
    }

    void serviceLinksOpenOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");  // "" when nothing opens
        QTest::addColumn<bool>("message");
        QTest::newRow("https") << "https://www.example.com/app" << "https://www.example.com/app" << false;
        QTest::newRow("blanks around") << "  http://www.example.com/chanpin " << "http://www.example.com/chanpin" << false;
        QTest::newRow("without a scheme is refused") << "www.example.com/chanpin" << "" << true;
        QTest::newRow("empty does nothing") << "" << "" << false;
        QTest::newRow("a local file is refused") << "file:///etc/passwd" << "" << true;
        QTest::newRow("another scheme is refused") << "javascript:alert(1)" << "" << true;
    }
    void serviceLinksOpenOnlyWebAddresses()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QFETCH(bool, message);
        Bank bank({{"Logo/Type", "1"}, {"ContactUs/Licensedpharmacist", stored}});
        HomePageWidget page;
        ShellTestTools::UrlCatcher urls;
        // The message box runs modally; a timer answers it and notes that it was shown.
        bool shown = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<MyMessageBox *>(w); box && box->isVisible()) {
                    shown = true;
                    box->close();
                }
            }
        });
        closer.start(10);
        ShellTestTools::LogCatcher log;
        page.findChild<QPushButton *>(QStringLiteral("pushButton_licensedPharmacist"))->click();
        QCOMPARE(urls.urls.isEmpty(), opened.isEmpty());
        if (!opened.isEmpty())
            QCOMPARE(urls.urls.first().toString(), opened);
        QCOMPARE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("link not opened")), message);
        QCOMPARE(shown, message);
    }

    void skinColoursButtonTableAndRows()
    {
        Bank bank;
        // Nothing practised yet: the page asks to start learning.
        HomePageWidget fresh;
        fresh.resize(900, 560);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        fresh.initData();
        QVERIFY(loaded(fresh));
        fresh.hide();
        QVERIFY(BankHomeFixture::addPractisedChapter(1, QDateTime::currentDateTime()) > 0);
        HomePageWidget page;
        page.resize(900, 560);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.initData();
        QVERIFY(loaded(page));
        Theme::current().use({Theme::current().name(), QStringLiteral("53,100,200,255"), QStringLiteral("210,225,250,255")});
        // Its start button is filled in the skin's colour.
        QPushButton *startLearn = fresh.findChild<QPushButton *>(QStringLiteral("pushButton_startlearn"));
        QVERIFY(SeenColours::mostly(SeenColours::grab(startLearn), QColor(53, 100, 200)));
        // A lighter one under the pointer.
        QVERIFY(SeenColours::mostly(SeenColours::hovered(startLearn), QColor(73, 120, 200)));
        // A chosen row of the list is seen in the skin's light colour.
        QTableWidget *list = table(page);
        const QRect first = list->visualRect(list->model()->index(0, 0));
        QCOMPARE(SeenColours::count(SeenColours::grab(list->viewport()), QColor(210, 225, 250), 2, first), 0);
        list->selectRow(0);
        QVERIFY(SeenColours::count(SeenColours::grab(list->viewport()), QColor(210, 225, 250), 2, first) > first.width());
        // A row's 继续学习 in the skin's colour, the lighter one under the pointer.
        QPushButton *learn = row(page, 0)->findChild<QPushButton *>(QStringLiteral("pushButton_learn"));
        QVERIFY(SeenColours::mostly(SeenColours::grab(learn), QColor(53, 100, 200)));
        QVERIFY(SeenColours::mostly(SeenColours::hovered(learn), QColor(73, 120, 200)));
    }

    void screenshotOfThePage()
    {
        Bank bank({{"Logo/Type", "0"}});
        const QDateTime now = QDateTime::currentDateTime();
        for (int n = 1; n <= 6; ++n)
            QVERIFY(BankHomeFixture::addPractisedChapter(n, now.addSecs(-3600 * 30 * n), QStringLiteral("脾的生理功能是%1").arg(n)) > 0);
        QVERIFY(DataFixture::exec(QStringLiteral("update tQue set userStatus='3' where queId in (1, 2, 3)")));
        HomePageWidget page;
        page.resize(849, 560);
        Theme::current().useColor(kGreen);
        page.show();
        page.initData();
        QVERIFY(loaded(page));
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!BankHomeFixture::screenshot(&page, QStringLiteral("bankhome-homepage.png")).isEmpty());

        Bank empty;
        QVERIFY(DataFixture::exec(QStringLiteral("update tQue set userStatus='0'")));
        HomePageWidget start;
        start.resize(849, 560);
        Theme::current().useColor(kGreen);
        start.show();
        start.initData();
        QVERIFY(loaded(start));
        QVERIFY(!BankHomeFixture::screenshot(&start, QStringLiteral("bankhome-homepage-new-user.png")).isEmpty());
    }
};

QTEST_MAIN(tst_HomePage)
#include "tst_homepage.moc"
