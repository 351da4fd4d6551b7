// The computer-based exam's entry flow (check-in, candidate, title level, exam) per product
// code, and the simulated-exam set-up (chapter tree with stored choices, totals, refusals,
// start) over the demo bank.

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTest>

#include "ExamFixture.h"
#include "TestSupport.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "exam/ComputerExamForm.h"
#include "exam/SimulatedExamWidget.h"
#include "exam/ComputerExamScreens.h"
#include "exam/ComputerExamWidget.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "WindowKeys.h"
#include "exam/ExamWindowFlag.h"
#include "platform/ScreenRoom.h"
#include "core/BankReader.h"
#include "widgets/Theme.h"
#include "EventWait.h"

Q_DECLARE_METATYPE(ChapterChoice::State)

namespace {
const QString kColour = QStringLiteral("41,157,216,255");

void click(QWidget *owner, const char *name)
{
    auto *button = owner->findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    button->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void screenshot(QWidget *widget, const QString &name)
{
    QCoreApplication::processEvents();
    QVERIFY(widget->grab().save(TestSupport::shotPath(name)));
}

// The open exam window (the flag's owner), closed and gone.
void closeExam(QPointer<ComputerExamForm> window)
{
    ExamFixture::closeExamWindow(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}

QList<int> leafChapters()
{
    QList<int> ids;
    for (int i = 0;; ++i) {
        const QVariant id = ExamFixture::scalar(
            QStringLiteral("select cateId from tCate where cateId not in (select faId from tCate) and faId in (select "
                           "cateId from tCate where faId in (select cateId from tCate where faId = 0)) order by cateId "
                           "limit 1 offset ?"),
            {i});
        if (!id.isValid())
            return ids;
        ids << id.toInt();
    }
}

int questionsOfType(const QList<int> &chapters, int type)
{
    int total = 0;
    for (int id : chapters)
        total += ExamFixture::scalar(QStringLiteral("select count(a.queId) from tQue a, tCateList b where a.cateListId = "
                                                    "b.cateListId and a.IsDel != '1' and b.cateId = ? and b.queTypeId = ?"),
                                     {id, type})
                     .toInt();
    return total;
}

int rowOfType(SimulatedExamWidget *page, int type)
{
    for (int row = 0; row < page->rowCount(); ++row) {
        if (page->section(row).queTypeId == type)
            return row;
    }
    return -1;
}

// The page reads the bank's product code in the background: its hint and the start of the
// exam wait for it.
bool waitForProductCode(ComputerExamWidget &page)
{
    if (page.isProductCodeRead())
        return true;
    QSignalSpy read(&page, &ComputerExamWidget::productCodeRead);
    return read.wait(20000);
}
} // namespace

class TestExamEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ExamFixture::initExamTest(); }
    void cleanup()
    {
        ExamFixture::closeAll();
        QVERIFY(!ExamWindowFlag::isOpen());
    }

    void computerExamFlow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<int>("choice"); // radio button chosen (1 or 2), 0 when no level window
        QTest::addColumn<int>("level");
        QTest::newRow("H, 副高级") << "H" << false << 2 << 1;
        QTest::newRow("C, 正高级") << "C" << false << 1 << 0;
        QTest::newRow("Q") << "Q" << false << 1 << 0;
        QTest::newRow("lower-case h") << "h" << false << 0 << 2;
        QTest::newRow("longer text") << "Hx" << false << 0 << 2;
        QTest::newRow("M shows the hint") << "M" << true << 0 << 2;
        QTest::newRow("R shows the hint") << "R" << true << 0 << 2;
        QTest::newRow("none") << "" << false << 0 << 2;
    }
    void computerExamFlow()
    {
        QFETCH(QString, code);
        QFETCH(bool, hint);
        QFETCH(int, choice);
        QFETCH(int, level);
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        QVERIFY(SqliteClass::getSqliteClass()->execSql(QStringLiteral("update sysConfig set value = ? where key = 'sysTypeGoods'"),
                                                       {code}).ok());
        ComputerExamWidget page;
        QVERIFY(waitForProductCode(page));
        Theme::current().useColor(kColour);
        page.show();
        QCOMPARE(page.isHintShown(), hint);

        click(&page, "btn_machine");
        QVERIFY(page.welcomeDialog() && page.welcomeDialog()->isVisible());
        QVERIFY(page.welcomeDialog()->isModal());
        screenshot(&page, QStringLiteral("exam-talk-page.png"));
        screenshot(page.welcomeDialog(), QStringLiteral("exam-talk-checkin.png"));
        page.welcomeDialog()->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QString()); // never read
        click(page.welcomeDialog(), "btn_login");
        QVERIFY(!page.welcomeDialog()->isVisible());
        QVERIFY(page.loginDialog() && page.loginDialog()->isVisible());
        screenshot(page.loginDialog(), QStringLiteral("exam-talk-candidate.png"));
        click(page.loginDialog(), "btn_beginmachine");
        if (choice > 0) {
            screenshot(page.loginDialog()->lastLevelWindow(), QStringLiteral("exam-talk-level.png"));
            QPointer<RadioExamForm> radio = page.loginDialog()->lastLevelWindow();
            QVERIFY(radio && radio->isVisible());
            // It opens in the middle of the screen's room, over the check-in screen, not in
            // a corner where no window manager places it.
            const QPoint middle = ScreenRoom::available(radio).center();
            QVERIFY2((radio->geometry().center() - middle).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("chooser at %1,%2 %3x%4, room middle %5,%6")
                                    .arg(radio->x()).arg(radio->y()).arg(radio->width()).arg(radio->height())
                                    .arg(middle.x()).arg(middle.y())));
            radio->findChild<QRadioButton *>(QString::fromLatin1(choice == 1 ? "radioButton_senior" : "radioButton_deputySenior"))->setChecked(true);
            click(radio, "pushButton_ok");
            QVERIFY(radio.isNull());
        }
        QPointer<ComputerExamForm> exam = page.lastExamWindow();
        QVERIFY(exam);
        QVERIFY(!page.loginDialog()->isVisible());
        QCOMPARE(exam->paperLevel(), level);
        QCOMPARE(exam->examKind(), ExamKind::ComputerExam);
        QCOMPARE(exam->timeLimit(), level == 2 ? 5400 : 7200);
        QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);

        // While the exam is open the page refuses.
        click(&page, "btn_machine");
        QVERIFY(page.messageBox() && page.messageBox()->isVisible());
        QCOMPARE(ExamFixture::messageOf(page.messageBox()), QStringLiteral("不能同时打开两个考试窗口。"));
        QVERIFY(!page.welcomeDialog()->isVisible());
        closeExam(exam);
    }

    void computerExamLevelWindowsAndRelogin()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        QVERIFY(SqliteClass::getSqliteClass()->execSql(QStringLiteral("update sysConfig set value = 'D' where key = 'sysTypeGoods'")).ok());
        ComputerExamWidget page;
        QVERIFY(waitForProductCode(page));
        page.show();
        page.openWelcome();
        click(page.welcomeDialog(), "btn_login");
        // Back to the check-in screen and on again.
        click(page.loginDialog(), "btn_relogin");
        QVERIFY(page.welcomeDialog()->isVisible());
        QVERIFY(!page.loginDialog()->isVisible());
        click(page.welcomeDialog(), "btn_login");
        // Cancelling the level window closes the candidate screen too.
        click(page.loginDialog(), "btn_beginmachine");
        click(page.loginDialog()->lastLevelWindow(), "pushButton_cancel");
        QVERIFY(!page.loginDialog()->isVisible());
        QVERIFY(!page.lastExamWindow());
        // Two level windows: the first opens the exam, the second meets it and is refused.
        page.openWelcome();
        click(page.welcomeDialog(), "btn_login");
        click(page.loginDialog(), "btn_beginmachine");
        QPointer<RadioExamForm> first = page.loginDialog()->lastLevelWindow();
        click(page.loginDialog(), "btn_beginmachine");
        QPointer<RadioExamForm> second = page.loginDialog()->lastLevelWindow();
        QVERIFY(first && second && first != second);
        click(first, "pushButton_ok");
        QPointer<ComputerExamForm> exam = page.lastExamWindow();
        QVERIFY(exam);
        click(second, "pushButton_ok");
        QCOMPARE(page.lastExamWindow(), exam.data());
        QVERIFY(page.messageBox() && page.messageBox()->isVisible());
        closeExam(exam);
    }

    // Keys only from the check-in screen: Return there opens the candidate screen, which
    // opens with the keys on 开始考试 (the way on); Return on it, or the → key its label
    // names, starts the exam (or opens the level window first).
    void keysStartTheExam_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("levelWindow");
        QTest::newRow("→, no level choice: the exam opens") << "M" << int(Qt::Key_Right) << false;
        QTest::newRow("→, level choice: the level window opens") << "D" << int(Qt::Key_Right) << true;
        QTest::newRow("Return, no level choice: the exam opens") << "M" << int(Qt::Key_Return) << false;
        QTest::newRow("Return, level choice: the level window opens") << "D" << int(Qt::Key_Return) << true;
    }
    void keysStartTheExam()
    {
        QFETCH(QString, code);
        QFETCH(int, key);
        QFETCH(bool, levelWindow);
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        QVERIFY(SqliteClass::getSqliteClass()->execSql(QStringLiteral("update sysConfig set value = ? where key = 'sysTypeGoods'"),
                                                       {code}).ok());
        ComputerExamWidget page;
        QVERIFY(waitForProductCode(page));
        page.show();
        page.openWelcome();
        QPointer<ComputerExamWelcomeDialog> welcome = page.welcomeDialog();
        QVERIFY(welcome && welcome->isVisible());
        QApplication::setActiveWindow(welcome);
        QVERIFY(QTest::qWaitForWindowActive(welcome));
        WindowKeys::click(welcome, Qt::Key_Return);
        // (进入 takes Return as its shortcut: clicked the animated way, a moment later.)
        QTRY_VERIFY_WITH_TIMEOUT(page.loginDialog() && page.loginDialog()->isVisible(), TestSupport::kWaitGuardMs);
        ComputerExamLoginDialog *login = page.loginDialog();
        QVERIFY(!welcome->isVisible());
        login->activateWindow();
        QApplication::setActiveWindow(login);
        QVERIFY(QTest::qWaitForWindowActive(login));
        // The keys stand on 开始考试, not on 重新登录.
        QVERIFY(login->focusWidget());
        QCOMPARE(login->focusWidget()->objectName(), QStringLiteral("btn_beginmachine"));
        WindowKeys::click(login, Qt::Key(key));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(!welcome->isVisible(), "the key went back to the check-in screen");
        QCOMPARE(login->lastLevelWindow() != nullptr, levelWindow);
        QCOMPARE(page.lastExamWindow() != nullptr, !levelWindow);
        if (levelWindow) {
            click(login->lastLevelWindow(), "pushButton_ok");
            QVERIFY(page.lastExamWindow());
        }
        QPointer<ComputerExamForm> exam = page.lastExamWindow();
        QVERIFY(!login->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);
        closeExam(exam);
    }

    void videoKindAppliesToItsRequestOnly()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        QVERIFY(SqliteClass::getSqliteClass()->execSql(QStringLiteral("update sysConfig set value = 'Z' where key = 'sysTypeGoods'")).ok());
        ComputerExamWidget page;
        QVERIFY(waitForProductCode(page));
        page.setVideoComputerExam(ExamKind::VideoComputerExam);
        page.openWelcome();
        QCOMPARE(page.videoComputerExam(), ExamKind::VideoComputerExam);
        click(page.welcomeDialog(), "btn_login");
        click(page.loginDialog(), "btn_beginmachine");
        QPointer<ComputerExamForm> exam = page.lastExamWindow();
        QCOMPARE(exam->examKind(), ExamKind::VideoComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);
        closeExam(exam);
        // The page's own button: the question bank's exam.
        click(&page, "btn_machine");
        QCOMPARE(page.videoComputerExam(), ExamKind::ComputerExam);
        click(page.welcomeDialog(), "btn_login");
        click(page.loginDialog(), "btn_beginmachine");
        exam = page.lastExamWindow();
        QCOMPARE(exam->examKind(), ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);
        closeExam(exam);
    }

    void titles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("subjective");
        QTest::newRow("1") << 1 << "单项选择题（名）" << false;
        QTest::newRow("2 like 1") << 2 << "单项选择题（名）" << false;
        QTest::newRow("3") << 3 << "共用题干单选题（名）" << false;
        QTest::newRow("4") << 4 << "案例分析题（名）" << false;
        QTest::newRow("6") << 6 << "多项选择题（名）" << false;
        QTest::newRow("7") << 7 << "配伍题（名）" << false;
        QTest::newRow("12") << 12 << "名（主观题）" << true;
    }
    void titles()
    {
        QFETCH(int, type);
        QFETCH(QString, title);
        QFETCH(bool, subjective);
        bool isSubjective = !subjective;
        QCOMPARE(SimulatedExamWidget::titleOfType(type, QStringLiteral("名"), &isSubjective), title);
        QCOMPARE(isSubjective, subjective);
    }

    // What the set-up cannot read (the question types, their descriptions, a chapter's counts)
    // is told in the page's message box, not shown as a bank without them.
    void simulatedReadFailuresAreTold_data()
    {
        QTest::addColumn<QStringList>("damage");
        QTest::addColumn<bool>("afterLoad"); // damaged once the page stands, then a chapter ticked
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("rows");
        // A read the bank refuses is told through the one place, with what it can mean.
        QTest::newRow("no question types") << QStringList{"drop table tQueType"} << false
                                           << FailureWords::text(FailureWords::Step::ReadExamTypes, FailureCause::Unknown)
                                           << false;
        QTest::newRow("types without descriptions")
            << QStringList{"create table tQueTypeKept as select queTypeId, queTypeName, score, ord, exam_count from tQueType",
                           "drop table tQueType", "alter table tQueTypeKept rename to tQueType"}
            << false << SimulatedExamWidget::memoFailedText() << true;
        QTest::newRow("chapter counts") << QStringList{"alter table tQue rename to tQueGone"} << true
                                        << FailureWords::text(FailureWords::Step::ReadChapterCounts, FailureCause::Unknown)
                                        << true;
    }

    void simulatedReadFailuresAreTold()
    {
        QFETCH(QStringList, damage);
        QFETCH(bool, afterLoad);
        QFETCH(QString, told);
        QFETCH(bool, rows);
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        SqliteClass *db = SqliteClass::getSqliteClass();
        const QList<int> leaves = leafChapters();
        QVERIFY(!leaves.isEmpty());
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose = '0'")).ok());
        auto spoil = [&] {
            for (const QString &statement : qAsConst(damage))
                QVERIFY2(db->execSql(statement).ok(), qPrintable(statement));
        };
        if (!afterLoad)
            spoil();

        SimulatedExamWidget page;
        Theme::current().useColor(kColour);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 20000);
        if (afterLoad) {
            QVERIFY(!page.messageBox() || !page.messageBox()->isVisible());
            spoil();
            emit page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"))->itemClicked(page.chapterItem(leaves.at(0)), 0);
        }
        // The chapter's count arrives from the reader.
        QTRY_VERIFY_WITH_TIMEOUT(page.messageBox() && page.messageBox()->isVisible(), TestSupport::kWaitGuardMs);
        QCOMPARE(ExamFixture::messageOf(page.messageBox()), told);
        QCOMPARE(page.rowCount() > 0, rows);
        if (afterLoad) {
            // The chapter is ticked; its questions are not counted in, and nothing pretends
            // they were.
            QCOMPARE(page.tickedCount(), 1);
            for (int row = 0; row < page.rowCount(); ++row)
                QCOMPARE(page.total(row), 0);
        }
        if (QTest::currentDataTag() == QByteArray("types without descriptions")) {
            for (int row = 0; row < page.rowCount(); ++row)
                QVERIFY(page.section(row).description.isEmpty());
        }
    }

    // A damaged bank (a real page of the chapter lists spoiled) met by the set-up's reads, the
    // chapter tree's and the question types', is told once, as damaged, with the offer of
    // 数据修复: no box of the page's own says to reopen the bank and try again.
    void simulatedDamagedBankOfferedTheRepair()
    {
        FailureWords::RepairOffer::instance().forget();
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        SqliteClass *db = SqliteClass::getSqliteClass();
        const int root = ExamFixture::scalar(QStringLiteral("select rootpage from sqlite_master where name = 'tCateList'")).toInt();
        const int pageSize = ExamFixture::scalar(QStringLiteral("PRAGMA page_size")).toInt();
        QVERIFY(root > 1 && pageSize >= 512);
        const QString folder = db->getDataDir();
        db->closeDatabase();
        {
            QFile file(folder + QStringLiteral("/DarezedAD.db"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(qint64(root - 1) * pageSize));
            QCOMPARE(file.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
        }
        QVERIFY(db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state
                == SqliteClass::OpenState::Opened);

        SimulatedExamWidget page;
        Theme::current().useColor(kColour);
        page.show();
        const auto offers = [] {
            QList<ChoiceDialog *> shown;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *question = qobject_cast<ChoiceDialog *>(w);
                if (question && question->isVisible())
                    shown << question;
            }
            return shown;
        };
        QVERIFY(TestSupport::waitUntil([&] { return !page.isLoading() && !offers().isEmpty(); }));
        const QList<ChoiceDialog *> shown = offers();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first()->message().contains(QStringLiteral("题库文件已损坏")), qPrintable(shown.first()->message()));
        QVERIFY2(!page.messageBox() || !page.messageBox()->isVisible(), qPrintable(ExamFixture::messageOf(page.messageBox())));
        FailureWords::RepairOffer::instance().forget();
    }

    void simulatedSetUp()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        SqliteClass *db = SqliteClass::getSqliteClass();
        const QList<int> leaves = leafChapters();
        QVERIFY(leaves.size() >= 3);
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose = '0'")).ok());
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose = '1' where cateId = ?"), {leaves.at(0)}).ok());
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose = '2' where cateId = ?"), {leaves.at(1)}).ok());

        SimulatedExamWidget page;
        Theme::current().useColor(kColour);
        page.resize(800, 450);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 20000);
        auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        // Every branch is expanded; stored choices are shown.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->childCount() > 0)
                QVERIFY((*it)->isExpanded());
        }
        QCOMPARE(SimulatedExamWidget::chapterOf(page.chapterItem(leaves.at(0))).state, ChapterChoice::State::Chosen);
        QCOMPARE(SimulatedExamWidget::chapterOf(page.chapterItem(leaves.at(1))).state, ChapterChoice::State::PartlyChosen);
        QCOMPARE(SimulatedExamWidget::chapterOf(page.chapterItem(leaves.at(2))).state, ChapterChoice::State::NotChosen);
        QCOMPARE(page.tickedCount(), 1);
        // The box of a row shows its choice; the rows share one icon of each kind.
        const auto looksLike = [](QTreeWidgetItem *row, const char *picture) {
            const QString path = QStringLiteral(":/QuestionCell/images/QuestionCell/%1").arg(QLatin1String(picture));
            return row->icon(0).pixmap(16).toImage() == QIcon(path).pixmap(16).toImage();
        };
        QVERIFY(looksLike(page.chapterItem(leaves.at(0)), "checkboxon.png"));
        QVERIFY(looksLike(page.chapterItem(leaves.at(2)), "checkbox.png"));
        QCOMPARE(page.chapterItem(leaves.at(0))->icon(0).cacheKey(), page.chapterItem(leaves.at(1))->icon(0).cacheKey());
        screenshot(&page, QStringLiteral("exam-simulated-setup.png"));
        const int row1 = rowOfType(&page, 1);
        QVERIFY(row1 >= 0);
        QCOMPARE(page.total(row1), questionsOfType({leaves.at(0)}, 1));
        QCOMPARE(page.section(row1).caption, QStringLiteral("单项选择题（A1型题）"));
        const int subjectiveRow = rowOfType(&page, 12);
        QVERIFY(subjectiveRow >= 0);
        QVERIFY(!page.countField(subjectiveRow)->isEnabled());
        QCOMPARE(page.countField(subjectiveRow)->text(), QStringLiteral("0"));

        // Ticking a chapter adds its questions; unticking restores; the choice is stored.
        QTreeWidgetItem *third = page.chapterItem(leaves.at(2));
        emit tree->itemClicked(third, 0);
        QCOMPARE(SimulatedExamWidget::chapterOf(third).state, ChapterChoice::State::Chosen);
        QVERIFY(looksLike(third, "checkboxon.png"));
        QCOMPARE(ExamWindowFlag::isOpen(), false);
        // Stored by the bank writer, soon after the click.
        QTRY_COMPARE_WITH_TIMEOUT(ExamFixture::scalar(QStringLiteral("select choose from tCate where cateId = ?"), {leaves.at(2)}).toString(),
                     QStringLiteral("1"), TestSupport::kWaitGuardMs);
        // Counted by the reader, added when the count arrives.
        QTRY_COMPARE_WITH_TIMEOUT(page.total(row1), questionsOfType({leaves.at(0), leaves.at(2)}, 1), TestSupport::kWaitGuardMs);
        QCOMPARE(page.tickedCount(), 2);
        emit tree->itemClicked(third, 0);
        QCOMPARE(SimulatedExamWidget::chapterOf(third).state, ChapterChoice::State::NotChosen);
        QTRY_COMPARE_WITH_TIMEOUT(page.total(row1), questionsOfType({leaves.at(0)}, 1), TestSupport::kWaitGuardMs);
        // Quick clicks each count once, in whatever order their counts arrive.
        for (int i = 0; i < 3; ++i)
            emit tree->itemClicked(third, 0);
        QVERIFY(page.isCounting());
        QTRY_VERIFY_WITH_TIMEOUT(!page.isCounting(), TestSupport::kWaitGuardMs);
        QCOMPARE(page.total(row1), questionsOfType({leaves.at(0), leaves.at(2)}, 1));
        emit tree->itemClicked(third, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isCounting(), TestSupport::kWaitGuardMs);
        QCOMPARE(SimulatedExamWidget::chapterOf(third).state, ChapterChoice::State::NotChosen);
        QCOMPARE(page.total(row1), questionsOfType({leaves.at(0)}, 1));
        auto *validator = qobject_cast<const QIntValidator *>(page.countField(row1)->validator());
        QVERIFY(validator);
        QCOMPARE(validator->top(), page.total(row1));
        // A partly chosen chapter changes nothing but stores 2 again.
        const int before = page.total(row1);
        emit tree->itemClicked(page.chapterItem(leaves.at(1)), 0);
        QCOMPARE(SimulatedExamWidget::chapterOf(page.chapterItem(leaves.at(1))).state, ChapterChoice::State::PartlyChosen);
        QCOMPARE(page.total(row1), before);
        // A chapter with sub-chapters only folds.
        QTreeWidgetItem *top = tree->topLevelItem(0);
        emit tree->itemClicked(top, 0);
        QVERIFY(!top->isExpanded());
        emit tree->itemClicked(top, 0);
        QVERIFY(top->isExpanded());

        // Refusals: all counts 0 (stored), then no chapter ticked.
        for (int row = 0; row < page.rowCount(); ++row)
            page.countField(row)->setText(QStringLiteral("0"));
        click(&page, "pushButton_startExam");
        QVERIFY(BankFixture::settleWrites()); // the counts are stored by the bank writer
        QCOMPARE(ExamFixture::messageOf(page.messageBox()), QStringLiteral("题目数量不能全为0."));
        QCOMPARE(ExamFixture::scalar(QStringLiteral("select exam_count from tQueType where queTypeId = 1")).toInt(), 0);
        page.countField(row1)->setText(QStringLiteral("3"));
        emit tree->itemClicked(page.chapterItem(leaves.at(0)), 0); // untick the last ticked chapter
        QCOMPARE(page.tickedCount(), 0);
        click(&page, "pushButton_startExam");
        QVERIFY(BankFixture::settleWrites()); // the counts are stored by the bank writer
        QCOMPARE(ExamFixture::messageOf(page.messageBox()), QStringLiteral("请勾选章节。"));
        QCOMPARE(ExamFixture::scalar(QStringLiteral("select exam_count from tQueType where queTypeId = 1")).toInt(), 3);

        // Start: sections as counted, questions from the ticked chapter only.
        emit tree->itemClicked(page.chapterItem(leaves.at(2)), 0);
        page.countField(row1)->setText(QStringLiteral("2"));
        click(&page, "pushButton_startExam");
        QVERIFY(BankFixture::settleWrites()); // the counts are stored by the bank writer
        QPointer<ComputerExamForm> exam = page.lastExamWindow();
        QVERIFY(exam);
        QCOMPARE(exam->examKind(), ExamKind::SimulatedRoom);
        QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);
        QCOMPARE(exam->sectionCount(), 1);
        const ExamSectionData drawn = exam->section(0);
        QCOMPARE(drawn.queTypeId, 1);
        QCOMPARE(drawn.questions.size(), qMin(2, questionsOfType({leaves.at(2)}, 1)));
        for (const MainQuestion &q : drawn.questions)
            QCOMPARE(q.cateId, leaves.at(2));
        // While it is open the page refuses and stores nothing.
        page.countField(row1)->setText(QStringLiteral("7"));
        click(&page, "pushButton_startExam");
        QCOMPARE(ExamFixture::messageOf(page.messageBox()), QStringLiteral("不能同时打开两个考试窗口。"));
        QCOMPARE(ExamFixture::scalar(QStringLiteral("select exam_count from tQueType where queTypeId = 1")).toInt(), 2);
        closeExam(exam);
    }

    // Tab leaves the table of counts: from the first count field it reaches the chapter tree and
    // the start button, and comes round again; Space on a chapter of the tree ticks it.
    void simulatedSetUpByKeys()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose = '0'")).ok());
        SimulatedExamWidget page;
        Theme::current().useColor(kColour);
        page.resize(800, 450);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 20000);
        auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        auto *start = page.findChild<QPushButton *>(QStringLiteral("pushButton_startExam"));
        page.countField(0)->setFocus(Qt::TabFocusReason);
        bool reachedTree = false;
        bool reachedStart = false;
        int fieldsAfterStart = 0;
        for (int i = 0; i < 2 * page.rowCount() + 6; ++i) {
            WindowKeys::click(&page, Qt::Key_Tab);
            QWidget *focus = page.focusWidget();
            reachedTree = reachedTree || focus == tree;
            if (reachedStart && qobject_cast<QLineEdit *>(focus))
                ++fieldsAfterStart;
            reachedStart = reachedStart || focus == start;
        }
        QVERIFY(reachedTree);
        QVERIFY(reachedStart);
        QVERIFY(fieldsAfterStart > 0); // round again
        // A leaf chapter ticked with Space.
        QTreeWidgetItem *leaf = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !leaf; ++it) {
            if ((*it)->childCount() == 0)
                leaf = *it;
        }
        QVERIFY(leaf);
        tree->setFocus(Qt::TabFocusReason);
        tree->setCurrentItem(leaf);
        WindowKeys::click(&page, Qt::Key_Space);
        QCOMPARE(SimulatedExamWidget::chapterOf(leaf).state, ChapterChoice::State::Chosen);
        QCOMPARE(page.tickedCount(), 1);
        WindowKeys::click(&page, Qt::Key_Return);
        QCOMPARE(SimulatedExamWidget::chapterOf(leaf).state, ChapterChoice::State::NotChosen);
        QCOMPARE(page.tickedCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(ExamFixture::scalar(QStringLiteral("select choose from tCate where cateId = ?"), {SimulatedExamWidget::chapterOf(leaf).id}).toString(),
                     QStringLiteral("0"), TestSupport::kWaitGuardMs);
    }

    // Tab from the chapter tree goes through the count fields that take a number, in the
    // table's order, and then to 开始考试 (the button after what it starts on); Shift+Tab back.
    void simulatedTabOrder()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        SimulatedExamWidget page;
        page.resize(800, 450);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 20000);
        auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        auto *start = page.findChild<QPushButton *>(QStringLiteral("pushButton_startExam"));
        // A stop by what the user sees: the tree, a row's 数量, the button.
        const auto stop = [&](QWidget *w) {
            for (int row = 0; row < page.rowCount(); ++row) {
                if (w == page.countField(row))
                    return QStringLiteral("数量 of %1").arg(page.section(row).caption);
            }
            return w == tree ? QStringLiteral("tree") : w == start ? QStringLiteral("开始考试") : QStringLiteral("other");
        };
        QStringList expected;
        int fields = 0;
        for (int row = 0; row < page.rowCount(); ++row) {
            if (page.countField(row)->isEnabled()) {
                expected << stop(page.countField(row));
                ++fields;
            }
        }
        QVERIFY(fields >= 2); // the demo bank has types of both kinds
        QVERIFY(fields < page.rowCount());
        expected << stop(start);
        tree->setFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int i = 0; i < expected.size(); ++i) {
            WindowKeys::click(&page, Qt::Key_Tab);
            reached << stop(page.focusWidget());
        }
        QCOMPARE(reached, expected);
        reached.clear();
        for (int i = 0; i < expected.size(); ++i) {
            WindowKeys::click(&page, Qt::Key_Backtab);
            reached.prepend(stop(page.focusWidget()));
        }
        expected.removeLast();
        expected.prepend(stop(tree));
        QCOMPARE(reached, expected);
    }

    // The user's clicks on the sections of one chapter reach the bank writer as their states
    // (stored as "0", "1" and "2" as before), and a new page reading the tree again finds every
    // row under its id with that state. The chapter itself has no choice of its own: whatever
    // its sections hold, it stays a row that folds, and its stored value is left alone.
    void simulatedChoicesSurviveReread_data()
    {
        using S = ChapterChoice::State;
        QTest::addColumn<QList<int>>("stored");  // per section, before the page opens
        QTest::addColumn<QList<int>>("clicked"); // sections clicked, in order
        QTest::addColumn<QList<S>>("expected");  // per section, afterwards
        QTest::newRow("none chosen") << QList<int>{0, 0, 0} << QList<int>{} << QList<S>{S::NotChosen, S::NotChosen, S::NotChosen};
        QTest::newRow("some chosen") << QList<int>{0, 0, 0} << QList<int>{1} << QList<S>{S::NotChosen, S::Chosen, S::NotChosen};
        QTest::newRow("all chosen") << QList<int>{0, 0, 0} << QList<int>{0, 1, 2} << QList<S>{S::Chosen, S::Chosen, S::Chosen};
        QTest::newRow("all chosen, one taken back")
            << QList<int>{0, 0, 0} << QList<int>{0, 1, 2, 1} << QList<S>{S::Chosen, S::NotChosen, S::Chosen};
        QTest::newRow("stored choices unticked") << QList<int>{1, 1, 0} << QList<int>{0, 1} << QList<S>{S::NotChosen, S::NotChosen, S::NotChosen};
        QTest::newRow("partly chosen stays") << QList<int>{2, 0, 1} << QList<int>{0, 1} << QList<S>{S::PartlyChosen, S::Chosen, S::Chosen};
    }
    void simulatedChoicesSurviveReread()
    {
        using S = ChapterChoice::State;
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, clicked);
        QFETCH(QList<S>, expected);
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        SqliteClass *db = SqliteClass::getSqliteClass();
        // A chapter of the second level with at least as many sections as the case has.
        const QVariant parentId = ExamFixture::scalar(
            QStringLiteral("select faId from tCate where faId in (select cateId from tCate where faId in (select cateId "
                           "from tCate where faId = 0)) group by faId having count(*) >= ? order by faId limit 1"),
            {stored.size()});
        QVERIFY(parentId.isValid());
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose = '0'")).ok());
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose = '7' where cateId = ?"), {parentId}).ok());
        QList<int> sections;
        {
            SimulatedExamWidget page;
            page.show();
            QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 20000);
            QTreeWidgetItem *parent = page.chapterItem(parentId.toInt());
            QVERIFY(parent);
            QVERIFY(parent->childCount() >= stored.size());
            for (int i = 0; i < stored.size(); ++i)
                sections << SimulatedExamWidget::chapterOf(parent->child(i)).id;
        }
        for (int i = 0; i < stored.size(); ++i)
            QVERIFY(db->execSql(QStringLiteral("update tCate set choose = ? where cateId = ?"), {QString::number(stored.at(i)), sections.at(i)}).ok());

        SimulatedExamWidget page;
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 20000);
        auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QTreeWidgetItem *parent = page.chapterItem(parentId.toInt());
        QVERIFY(parent);
        const int childCount = parent->childCount();
        for (int i : qAsConst(clicked))
            emit tree->itemClicked(parent->child(i), 0);
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(SimulatedExamWidget::chapterOf(parent->child(i)).state, expected.at(i));
        // The chapter only folds and stores nothing of its own.
        emit tree->itemClicked(parent, 0);
        QVERIFY(!parent->isExpanded());
        QCOMPARE(SimulatedExamWidget::chapterOf(parent).state, S::NotChosen);
        QCOMPARE(SimulatedExamWidget::chapterOf(parent).subChapters, childCount);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isCounting(), TestSupport::kWaitGuardMs);
        QVERIFY(BankFixture::settleWrites());
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(ExamFixture::scalar(QStringLiteral("select choose from tCate where cateId = ?"), {sections.at(i)}).toString(),
                     QString::number(int(expected.at(i))));
        QCOMPARE(ExamFixture::scalar(QStringLiteral("select choose from tCate where cateId = ?"), {parentId}).toString(), QStringLiteral("7"));

        // A new page reads the tree again: the same rows under the same ids, with the states.
        SimulatedExamWidget again;
        again.show();
        QTRY_VERIFY_WITH_TIMEOUT(!again.isLoading(), 20000);
        QTreeWidgetItem *reread = again.chapterItem(parentId.toInt());
        QVERIFY(reread);
        QCOMPARE(reread->childCount(), childCount);
        QCOMPARE(SimulatedExamWidget::chapterOf(reread).state, S::NotChosen);
        QCOMPARE(SimulatedExamWidget::chapterOf(reread).subChapters, childCount);
        for (int i = 0; i < stored.size(); ++i) {
            QCOMPARE(SimulatedExamWidget::chapterOf(reread->child(i)).id, sections.at(i));
            QCOMPARE(again.chapterItem(sections.at(i)), reread->child(i));
            QCOMPARE(SimulatedExamWidget::chapterOf(reread->child(i)).state, expected.at(i));
        }
        QCOMPARE(again.tickedCount(), int(std::count(expected.cbegin(), expected.cend(), S::Chosen)));
    }

    // A chapter whose sections could not be read keeps its fold: a click stores no choice for
    // it (the tree's walk stops at the first section it cannot count).
    void simulatedUnreadSectionsStoreNothing()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose = '0'")).ok());
        QVERIFY(db->execSql(QStringLiteral("alter table tQue rename to tQueGone")).ok());
        SimulatedExamWidget page;
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 20000);
        auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QTreeWidgetItem *top = tree->topLevelItem(0);
        QVERIFY(top && top->childCount() > 0);
        QTreeWidgetItem *chapter = top->child(0);
        const SimulatedExamWidget::Chapter read = SimulatedExamWidget::chapterOf(chapter);
        QCOMPARE(chapter->childCount(), 0); // its sections were not read
        QVERIFY(read.subChapters > 0);
        emit tree->itemClicked(chapter, 0);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(SimulatedExamWidget::chapterOf(chapter).state, ChapterChoice::State::NotChosen);
        QCOMPARE(page.tickedCount(), 0);
        QCOMPARE(ExamFixture::scalar(QStringLiteral("select choose from tCate where cateId = ?"), {read.id}).toString(), QStringLiteral("0"));
    }

    // A page closed while a clicked chapter is still being counted is given nothing.
    void simulatedClosedWhileCounting()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        const QList<int> leaves = leafChapters();
        QVERIFY(!leaves.isEmpty());
        QVERIFY(SqliteClass::getSqliteClass()->execSql(QStringLiteral("update tCate set choose = '0'")).ok());
        auto *page = new SimulatedExamWidget;
        page->show();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
        emit page->findChild<QTreeWidget *>(QStringLiteral("treeWidget"))->itemClicked(page->chapterItem(leaves.at(0)), 0);
        QVERIFY(page->isCounting());
        delete page;
        QVERIFY(BankReader::instance().waitForIdle(10000));
        QCoreApplication::processEvents();
    }

    // The count of the chapters stored as chosen fails on the page's job thread: the user is
    // told of that failure (its detail goes to the log), and the page becomes usable.
    void simulatedCountFailureTold()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        SqliteClass *db = SqliteClass::getSqliteClass();
        const QList<int> leaves = leafChapters();
        QVERIFY(!leaves.isEmpty());
        QVERIFY(db->execSql(QStringLiteral("update tCate set choose = '1' where cateId = ?"), {leaves.at(0)}).ok());
        // The tree's statement reads the chapters' lists without their question types; the
        // count needs them.
        QVERIFY(db->execSql(QStringLiteral("alter table tCateList rename to tCateListAway")).ok());
        QVERIFY(db->execSql(QStringLiteral("create view tCateList as select cateId, cateListId from tCateListAway")).ok());
        {
            SimulatedExamWidget page;
            Theme::current().useColor(kColour);
            page.show();
            QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 20000);
            // The types' read needs the same column and is told too, in the same box: the two
            // reads end in either order (the count's may come after the page is ready), and the
            // one told first stays told, in the user's words (the missing column stays in the log).
            const QString countWords = FailureWords::text(FailureWords::Step::ReadChapterCounts, FailureCause::Unknown);
            const QString typesWords = FailureWords::text(FailureWords::Step::ReadExamTypes, FailureCause::Unknown);
            QStringList told;
            const auto bothTold = [&] {
                told.clear();
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *box = qobject_cast<MyMessageBox *>(w); box && box->isVisible()) {
                        told << ExamFixture::messageOf(box);
                        const QStringList lines = told.last().split(QLatin1Char('\n'));
                        if (lines.contains(countWords) && lines.contains(typesWords) && lines.size() == 2)
                            return true;
                    }
                }
                return false;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(bothTold(), qPrintable(told.join(QStringLiteral(" | "))), 20000);
            QCOMPARE(page.tickedCount(), 1);
        }
        QVERIFY(db->execSql(QStringLiteral("drop view tCateList")).ok());
        QVERIFY(db->execSql(QStringLiteral("alter table tCateListAway rename to tCateList")).ok());
    }
};

QTEST_MAIN(TestExamEntry)
#include "tst_examentry.moc"
