// The paper pages (predicted, secret, circled) over the demo bank.

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "ExamFixture.h"
#include "TestSupport.h"
#include "core/Kinds.h"
#include "core/SqliteClass.h"
#include "exam/ComputerExamForm.h"
#include "papers/PaperPage.h"
#include "papers/CircledPaperRowCell.h"
#include "papers/QtRadioExamForm.h"
#include "papers/PaperRowCell.h"
#include "papers/YtRadioExamForm.h"
#include "reports/LearnReportWidget.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PushButton.h"
#include "exam/ExamWindowFlag.h"
#include "widgets/Theme.h"
#include "EventWait.h"

namespace {
// Drives the paper pages of the three exam kinds against the demo bank from ExamFixture. Each test
// opens the bank and sets the sysTypeGoods flag in sysConfig and the AppModel/IsChoose key in
// Config.ini. It then builds a page through makePage, which shows the page and waits for its
// background list read. The tests check the listed paper names, the category form shown when the
// flag is "H" and no category is stored, the exam window a row opens and the one-window rule, the
// report tab, row hover styling and how a failed list read is reported. ExamFixture::closeAll runs
// after every test and every data row.
const QString kColour = QStringLiteral("31,159,249,255");

// Keeps the page's row order, so a comparison against it also checks the order of the papers. A
// page with no rows gives an empty list.
QStringList names(const PaperPage &page)
{
    QStringList list;
    for (PaperRowCell *row : page.rows())
        list << row->paperName();
    return list;
}

// Rewrites sysTypeGoods in the open bank with the value bound as a parameter. A failed update is
// recorded as a test failure and returns from this helper only.
void setGoods(const QString &goods)
{
    QVERIFY(SqliteClass::getSqliteClass()->execSql(QStringLiteral("update sysConfig set value = ? where key = 'sysTypeGoods'"),
                                                   {goods}).ok());
}

// A choice of 0 means "write nothing", so rows with 0 leave whatever the key already holds.
void setChoice(int choice)
{
    if (choice > 0) {
        // The relative path resolves against the process's current working directory.
        QSettings ini(QStringLiteral("Config.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("AppModel/IsChoose"), choice);
    }
}

// An unset key gives an empty string, which titleChoiceOnce uses to tell that nothing was stored
// yet.
QString storedChoice()
{
    QSettings ini(QStringLiteral("Config.ini"), QSettings::IniFormat);
    return ini.value(QStringLiteral("AppModel/IsChoose")).toString();
}

// The page reads its list in the background: true once the read under way (if any) has ended.
bool waitForList(PaperPage *page)
{
    // When no read is running the signal would never come, so the helper returns at once instead
    // of waiting out the timeout.
    if (!page->isListLoading())
        return true;
    QSignalSpy ended(page, &PaperPage::listLoadEnded);
    // QSignalSpy::wait runs the event loop until listLoadEnded arrives, and returns false after 20
    // seconds without it.
    return ended.wait(20000);
}

// The paper page of an exam kind, its list read.
PaperPage *makePage(ExamKind which)
{
    // The page has no parent; the caller owns it, here through QScopedPointer.
    auto *page = new PaperPage(which);
    page->resize(800, 500);
    // The skin colour is set before the page is shown.
    Theme::current().useColor(kColour);
    page->show();
    // The secret page reads its list through initPaperList and stays on tab 0. The other two kinds
    // start the read by clicking tab 1, and papersShown then expects innerIndex 1.
    if (which == ExamKind::SecretPaper)
        page->initPaperList();
    else
        page->tabButton(1)->click();
    // A timeout only warns, so the test's own list checks report the failure.
    if (!waitForList(page))
        qWarning("the paper list was not read");
    return page;
}

void screenshot(QWidget *widget, const QString &name)
{
    widget->grab().save(TestSupport::shotPath(name));
}
} // namespace

class TestPaperPages : public QObject
{
    Q_OBJECT
private slots:
    // initExamTest runs once before all tests. cleanup runs after every test function and after
    // each of its data rows, so windows left open by one row are closed before the next row
    // starts.
    void initTestCase() { ExamFixture::initExamTest(); }
    void cleanup() { ExamFixture::closeAll(); }

    void papersShown_data();
    void papersShown();
    void titleChoiceOnce();
    void choiceFormHint();
    void opensExam_data();
    void opensExam();
    void reportTab_data();
    void reportTab();
    void rowHover();
    void listFailureIsTold_data();
    void listFailureIsTold();
};

// The goods flag decides the yt pages. With "C" or lower-case "h", both list all four papers
// whatever choice is stored. With "H", choice 1 or 2 keeps only the matching paper of the page's
// kind, and no choice shows the category form over an empty list. The secret page lists its two
// papers for every flag and choice. "asks" says whether the form must be visible.
void TestPaperPages::papersShown_data()
{
    QTest::addColumn<ExamKind>("page");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("asks");

    const QStringList allYt{"考前预测卷（一）", "考前预测卷（二）", "考前圈题卷（一）", "考前圈题卷（二）"};
    const QStringList secret{"密卷（一）", "密卷（二）"};
    QTest::newRow("predicted, plain bank") << ExamKind::PredictedPaper << "C" << 0 << allYt << false;
    QTest::newRow("predicted, plain bank ignores choice") << ExamKind::PredictedPaper << "C" << 2 << allYt << false;
    QTest::newRow("predicted, H, choice 1") << ExamKind::PredictedPaper << "H" << 1 << QStringList{"考前预测卷（一）"} << false;
    QTest::newRow("predicted, H, choice 2") << ExamKind::PredictedPaper << "H" << 2 << QStringList{"考前预测卷（二）"} << false;
    QTest::newRow("predicted, H, no choice asks") << ExamKind::PredictedPaper << "H" << 0 << QStringList{} << true;
    QTest::newRow("predicted, lower-case h is plain") << ExamKind::PredictedPaper << "h" << 0 << allYt << false;
    QTest::newRow("circled, plain bank") << ExamKind::CircledPaper << "C" << 0 << allYt << false;
    QTest::newRow("circled, H, choice 1") << ExamKind::CircledPaper << "H" << 1 << QStringList{"考前圈题卷（一）"} << false;
    QTest::newRow("circled, H, choice 2") << ExamKind::CircledPaper << "H" << 2 << QStringList{"考前圈题卷（二）"} << false;
    QTest::newRow("circled, H, no choice asks") << ExamKind::CircledPaper << "H" << 0 << QStringList{} << true;
    QTest::newRow("secret, plain bank") << ExamKind::SecretPaper << "C" << 0 << secret << false;
    QTest::newRow("secret, H ignores choice") << ExamKind::SecretPaper << "H" << 0 << secret << false;
    QTest::newRow("secret, H with choice 1") << ExamKind::SecretPaper << "H" << 1 << secret << false;
}

void TestPaperPages::papersShown()
{
    QFETCH(ExamKind, page);
    QFETCH(QString, goods);
    QFETCH(int, choice);
    QFETCH(QStringList, expected);
    QFETCH(bool, asks);

    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    // Both settings are written before the page is made, because makePage starts the list read at
    // once.
    setGoods(goods);
    setChoice(choice);
    QScopedPointer<PaperPage> p(makePage(page));
    QCOMPARE(names(*p), expected);
    // choiceForm can be null when no form was made, so its visibility is only read behind the null
    // check.
    QCOMPARE(p->choiceForm() != nullptr && p->choiceForm()->isVisible(), asks);
    if (page == ExamKind::SecretPaper)
        QCOMPARE(p->selectedTab(), 0);
    else
        QCOMPARE(p->innerIndex(), 1);
    // Only these four rows save screenshots. The tag text must match the name given to newRow
    // exactly.
    if (QTest::currentDataTag() == QByteArray("predicted, H, no choice asks"))
        screenshot(p.data(), QStringLiteral("papers-choice.png"));
    if (QTest::currentDataTag() == QByteArray("predicted, plain bank"))
        screenshot(p.data(), QStringLiteral("papers-predicted.png"));
    if (QTest::currentDataTag() == QByteArray("secret, plain bank"))
        screenshot(p.data(), QStringLiteral("papers-secret.png"));
    if (QTest::currentDataTag() == QByteArray("circled, plain bank"))
        screenshot(p.data(), QStringLiteral("papers-circled.png"));
}

// Confirming the category writes Config.ini once; neither paper page asks again, and the
// circled page takes the same category.
void TestPaperPages::titleChoiceOnce()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    setGoods(QStringLiteral("H"));
    // No choice is written here, so the page must come up with the form visible.
    QScopedPointer<PaperPage> yt(makePage(ExamKind::PredictedPaper));
    // QPointer is used because the form is deleted later; the final QTRY waits for it to become
    // null.
    QPointer<YtRadioExamForm> form = yt->choiceForm();
    QVERIFY(form && form->isVisible());

    // Cancel leaves the key unset and the list empty; the next entry asks again.
    form->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->click();
    QVERIFY(!form->isVisible());
    QVERIFY(storedChoice().isEmpty());
    // Leaving and entering the list tab starts a new read. Since nothing was stored, the read
    // shows the form again.
    yt->tabButton(0)->click();
    yt->tabButton(1)->click();
    QVERIFY(waitForList(yt.data()));
    QVERIFY(form && form->isVisible());

    // This radio stands for the stored value 2, which is checked after sendOk.
    form->findChild<QRadioButton *>(QStringLiteral("radioButton_deputySenior"))->setChecked(true);
    form->findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    // OK only opens a confirm dialog. Config.ini stays untouched until sendOk is emitted, as the
    // storedChoice checks on either side show.
    QVERIFY(yt->confirmDialog() && yt->confirmDialog()->isVisible());
    QVERIFY(storedChoice().isEmpty());
    emit yt->confirmDialog()->sendOk();
    QCOMPARE(storedChoice(), QStringLiteral("2"));
    QVERIFY(waitForList(yt.data()));
    QCOMPARE(names(*yt), QStringList{"考前预测卷（二）"});
    // The form goes away through a later deletion, not at once, so the test polls until the
    // QPointer clears.
    QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), TestSupport::kWaitGuardMs);

    // Once loaded, the list stays; no other choice is offered.
    yt->tabButton(0)->click();
    yt->tabButton(1)->click();
    QVERIFY(!yt->choiceForm());
    QCOMPARE(names(*yt), QStringList{"考前预测卷（二）"});

    // The circled page reads the same stored key, so it shows no form and only the second circled
    // paper.
    QScopedPointer<PaperPage> qt(makePage(ExamKind::CircledPaper));
    QVERIFY(!qt->choiceForm());
    QCOMPARE(names(*qt), QStringList{"考前圈题卷（二）"});
    QCOMPARE(storedChoice(), QStringLiteral("2"));
}

void TestPaperPages::choiceFormHint()
{
    QtRadioExamForm form;
    form.show();
    QSignalSpy spy(&form, &YtRadioExamForm::sendRadioExam);
    QVERIFY(!form.hintShown());
    // OK with no radio checked shows the hint, keeps the form open and emits nothing.
    form.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    QVERIFY(form.hintShown());
    QVERIFY(form.isVisible());
    QCOMPARE(spy.count(), 0);
    // Checking a radio hides the hint again.
    QTest::mouseClick(form.findChild<QRadioButton *>(QStringLiteral("radioButton_senior")), Qt::LeftButton);
    QVERIFY(!form.hintShown());
    form.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    QCOMPARE(spy.count(), 1);
    // The signal carries 0, 1 and the caption of the chosen radio.
    QCOMPARE(spy.at(0), (QVariantList{0, 1, QStringLiteral("正高级职称")}));
    QVERIFY(!form.isVisible());
}

// table is the category table whose distinct queTypeId count the exam's section count must equal;
// the predicted and circled kinds share ytCateList. The last row opens the paper by
// double-clicking the row instead of its start button.
void TestPaperPages::opensExam_data()
{
    QTest::addColumn<ExamKind>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("predicted") << ExamKind::PredictedPaper << "押题版" << "ytCateList" << false;
    QTest::newRow("secret") << ExamKind::SecretPaper << "密卷版" << "mjCateList" << false;
    QTest::newRow("circled") << ExamKind::CircledPaper << "圈题" << "ytCateList" << false;
    QTest::newRow("circled, double-click") << ExamKind::CircledPaper << "圈题" << "ytCateList" << true;
}

void TestPaperPages::opensExam()
{
    QFETCH(ExamKind, page);
    QFETCH(QString, title);
    QFETCH(QString, table);
    QFETCH(bool, doubleClick);

    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QScopedPointer<PaperPage> p(makePage(page));
    QVERIFY(!p->rows().isEmpty());
    PaperRowCell *row = p->rows().first();
    if (doubleClick)
        QTest::mouseDClick(row, Qt::LeftButton);
    else
        row->findChild<QPushButton *>(QStringLiteral("pushButton_startquestion"))->click();

    // The exam window is held in a QPointer because closing it deletes it.
    QPointer<ComputerExamForm> exam = p->examWindow();
    QVERIFY(exam);
    QCOMPARE(exam->examKind(), page);
    QCOMPARE(exam->windowTitle(), title);
    // The exam loads in the background, so counts are read only after isLoading turns false.
    QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);
    // Worked example of the expected count: a paper whose rows use question types 1, 1 and 3 gives
    // 2 sections.
    const int types = ExamFixture::scalar(QStringLiteral("select count(distinct queTypeId) from %1 where cateId = ?").arg(table),
                                          {row->paperId()})
                          .toInt();
    QVERIFY(types > 0);
    QCOMPARE(exam->sectionCount(), types);
    QVERIFY(exam->totalCount() > 0);
    if (page == ExamKind::PredictedPaper && !doubleClick)
        screenshot(exam, QStringLiteral("papers-exam.png"));

    // While the exam is open a second paper is refused; the running exam is untouched.
    p->rows().last()->findChild<QPushButton *>(QStringLiteral("pushButton_startquestion"))->click();
    // The refusal is a message box on the page, and examWindow still points at the first window.
    QVERIFY(p->refusalBox() && p->refusalBox()->isVisible());
    QCOMPARE(ExamFixture::messageOf(p->refusalBox()), QStringLiteral("不能同时打开两个考试窗口。"));
    QCOMPARE(p->examWindow(), exam.data());

    // After it closes, the same row opens the paper again.
    exam->close();
    QTRY_VERIFY_WITH_TIMEOUT(exam.isNull(), TestSupport::kWaitGuardMs);
    // ExamWindowFlag is the static flag behind the one-window rule. It must be cleared once the
    // window is gone, or the next click would be refused.
    QVERIFY(!ExamWindowFlag::isOpen());
    row->findChild<QPushButton *>(QStringLiteral("pushButton_startquestion"))->click();
    QVERIFY(p->examWindow());
    QTRY_VERIFY_WITH_TIMEOUT(!p->examWindow()->isLoading(), 20000);
    p->examWindow()->close();
    // The test ends only after the flag is cleared again.
    QTRY_VERIFY_WITH_TIMEOUT(!ExamWindowFlag::isOpen(), TestSupport::kWaitGuardMs);
}

void TestPaperPages::reportTab_data()
{
    QTest::addColumn<ExamKind>("page");
    QTest::newRow("predicted") << ExamKind::PredictedPaper;
    QTest::newRow("secret") << ExamKind::SecretPaper;
    QTest::newRow("circled") << ExamKind::CircledPaper;
}

void TestPaperPages::reportTab()
{
    QFETCH(ExamKind, page);
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QScopedPointer<PaperPage> p(makePage(page));
    // The reports are made when their tab is first shown.
    QVERIFY(!p->findChild<LearnReportWidget *>());
    // Tab 2 is the report tab. It switches the outer stack to index 1 and creates exactly one
    // LearnReportWidget.
    p->tabButton(2)->click();
    QCOMPARE(p->outerIndex(), 1);
    QCOMPARE(p->findChildren<LearnReportWidget *>().size(), 1);
    QVERIFY(p->reportPage()->isVisibleTo(p.data()));
    // The report page carries the kind of the page that made it.
    QCOMPARE(p->reportPage()->type(), std::optional<ExamKind>(page));
    QCOMPARE(p->selectedTab(), 2);
    // sendReturn goes back to tab 0 and resets both stacks to their first index.
    emit p->reportPage()->sendReturn(page);
    QCOMPARE(p->selectedTab(), 0);
    QCOMPARE(p->outerIndex(), 0);
    QCOMPARE(p->innerIndex(), 0);
}

void TestPaperPages::rowHover()
{
    // The row is never shown; enter and leave events are sent to it directly.
    CircledPaperRowCell row;
    Theme::current().useColor(kColour);
    const QString normal = row.bodyStyle();
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    // A leave with no enter before it keeps the normal style.
    QApplication::sendEvent(&row, &leave);
    QCOMPARE(row.bodyStyle(), normal);
    QApplication::sendEvent(&row, &enter);
    QVERIFY(row.isHovered());
    const QString hovered = row.bodyStyle();
    QVERIFY(hovered != normal);
    // A second enter keeps the hovered style as it is.
    QApplication::sendEvent(&row, &enter);
    QCOMPARE(row.bodyStyle(), hovered);
    QApplication::sendEvent(&row, &leave);
    QCOMPARE(row.bodyStyle(), normal);
    // The static buttonStyle turns the "r,g,b,a" text into an rgba(...) entry.
    QVERIFY(PaperRowCell::buttonStyle(kColour).contains(QStringLiteral("rgba(31,159,249,255)")));
}

// A paper list that cannot be read is told on the page, which shows no rows and reads the
// list again the next time it is shown.
void TestPaperPages::listFailureIsTold_data()
{
    QTest::addColumn<ExamKind>("page");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rowsAfter");
    // rowsAfter is the row count once the table is back: four papers for the yt pages and two for
    // the secret page, as in papersShown with goods "C".
    QTest::newRow("predicted") << ExamKind::PredictedPaper << "ytCate" << 4;
    QTest::newRow("secret") << ExamKind::SecretPaper << "mjCate" << 2;
    QTest::newRow("circled") << ExamKind::CircledPaper << "ytCate" << 4;
}

void TestPaperPages::listFailureIsTold()
{
    QFETCH(ExamKind, page);
    QFETCH(QString, table);
    QFETCH(int, rowsAfter);
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    // With goods "C" the yt pages list every paper and never show the category form, so only the
    // failure message can appear.
    setGoods(QStringLiteral("C"));
    SqliteClass *db = SqliteClass::getSqliteClass();
    // Renaming the category table makes the list query fail without losing the data; it is renamed
    // back below.
    QVERIFY(db->execSql(QStringLiteral("alter table %1 rename to %1Gone").arg(table)).ok());
    QScopedPointer<PaperPage> p(makePage(page));
    QVERIFY(p->rows().isEmpty());
    QVERIFY(!p->isListLoaded());
    QStringList told;
    // Only visible boxes count, so the comparison is with what the page shows now.
    for (MyMessageBox *box : p->findChildren<MyMessageBox *>()) {
        if (box->isVisible())
            told << ExamFixture::messageOf(box);
    }
    // Exactly one message must be shown, with this text.
    QCOMPARE(told, QStringList{QStringLiteral("试卷列表未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。")});

    // Read again once the bank answers.
    QVERIFY(db->execSql(QStringLiteral("alter table %1Gone rename to %1").arg(table)).ok());
    // The same read triggers as in makePage: initPaperList for the secret page, leaving and
    // entering tab 1 for the others.
    if (page == ExamKind::SecretPaper) {
        p->initPaperList();
    } else {
        p->tabButton(0)->click();
        p->tabButton(1)->click();
    }
    QVERIFY(waitForList(p.data()));
    QCOMPARE(p->rows().size(), rowsAfter);
    // isListLoaded turns true only after a read that succeeded.
    QVERIFY(p->isListLoaded());
}

QTEST_MAIN(TestPaperPages)
#include "tst_paperpages.moc"
