// The chapter list page: the first showing, the section cells with their counts and rings,
// start (button, double click, next section) with the last flag, the painted buttons' mouse
// handling, clearing and the refresh of every section used since the page was last shown.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "SeenColours.h"
#include "EventWait.h"
#include "practice/ClearQuestionsRecord.h"
#include "practice/DelegateCellModel.h"
#include "practice/DelegateRoundProgressBar.h"
#include "practice/ExamQuestionsWidget.h"
#include "practice/NavModel.h"
#include "practice/NavView.h"
#include "BankFixture.h"
#include "PracticeFixture.h"
#include "core/PublicData.h"
#include "practice/QuestionCellDelegate.h"
#include "core/Records.h"
#include "ShellFixtures.h"
#include "core/BankFiles.h"
#include "core/SqliteClass.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "ShellTestTools.h"
#include "widgets/Theme.h"

using namespace PracticeFixture;

namespace {
const QString kSkin = QStringLiteral("95,182,2,255");

ClearQuestionsRecord *openClearDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<ClearQuestionsRecord *>(w))
            return dialog;
    }
    return nullptr;
}
} // namespace

class tst_ChapterList : public QObject
{
    Q_OBJECT

private:
    BankFixture::TemplateBank m_bank{PracticeFixture::buildTemplate};

    // A page shown and initialised over the bank as it stands, its sections read.
    ExamQuestionsWidget *makePage()
    {
        auto *page = new ExamQuestionsWidget;
        Theme::current().useColor(kSkin);
        page->resize(855, 600);
        page->show();
        page->initData();
        sectionsRead(page);
        return page;
    }
    // The sections are read on the page's worker: true once they are in.
    static bool sectionsRead(ExamQuestionsWidget *page)
    {
        const bool read = TestSupport::waitUntil([page] { return !page->isLoading(); });
        QCoreApplication::processEvents(); // the list lays its new rows out
        return read;
    }
    QListView *cellList(ExamQuestionsWidget *page) { return page->findChild<QListView *>(QStringLiteral("listView_cell")); }

    // Every page of the chapters' and the questions' tables and their indexes spoiled, as a
    // disk can; the bank opened again (its first page reads).
    static bool spoilChapterPages()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        QList<int> roots;
        for (const QString &name : {QStringLiteral("tQue"), QStringLiteral("tCate")}) {
            const QVariant root = scalar(QStringLiteral("select group_concat(rootpage) from sqlite_master where tbl_name = ? and rootpage > 1"), {name});
            for (const QString &r : root.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
                roots << r.toInt();
        }
        const int pageSize = scalar(QStringLiteral("PRAGMA page_size")).toInt();
        if (roots.isEmpty() || pageSize < 512)
            return false;
        const QString folder = db->getDataDir();
        db->closeDatabase();
        {
            QFile file(folder + QStringLiteral("/DarezedAD.db"));
            if (!file.open(QIODevice::ReadWrite))
                return false;
            for (int root : roots) {
                if (!file.seek(qint64(root - 1) * pageSize) || file.write(QByteArray(pageSize, char(0xA5))) != pageSize)
                    return false;
            }
        }
        return db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state == SqliteClass::OpenState::Opened;
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init() { QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error())); }
    void cleanup() { ShellFixtures::cleanUp(); }

    void firstShowingListsTheFirstChapter()
    {
        QVERIFY(answer(1, "3", " B", "2026-03-04 10:20:30:000"));
        QVERIFY(answer(2, "2", " A", "2026-03-05 08:00:00:000"));
        QVERIFY(answer(3, "1", " C", "2026-03-01 09:00:00:000"));
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        DelegateCellModel *sections = page->sectionModel();
        QVERIFY(!page->isLoading());
        QCOMPARE(sections->getCount(), 3);
        QCOMPARE(page->chapterName(), QStringLiteral("第一章"));
        const ChapterRow *paging = sections->getItem(0);
        QCOMPARE(paging->name, QStringLiteral("第一节 分页"));
        QCOMPARE(paging->questions, 12);
        QCOMPARE(paging->right, 1);
        QCOMPARE(paging->answered, 3);
        QCOMPARE(paging->lastAnswer, QDateTime(QDate(2026, 3, 5), QTime(8, 0)));
        QCOMPARE(QuestionCellDelegate::timeText(paging->lastAnswer), QStringLiteral("2026-03-05 08:00:00 周四"));
        QCOMPARE(sections->getItem(1)->questions, 10);
        QCOMPARE(sections->getItem(2)->questions, 0);
        QVERIFY(!sections->getItem(2)->lastAnswer.isValid());
        QCOMPARE(QuestionCellDelegate::timeText(sections->getItem(2)->lastAnswer), QString());
        QVERIFY(!sections->getItem(3));
        QCOMPARE(DelegateCellModel::recordAt(sections->index(0)), paging);
        QVERIFY(!sections->index(0).data(Qt::DisplayRole).isValid());
        // The tree shows row 1 as current.
        auto *tree = page->findChild<NavView *>(QStringLiteral("listView"));
        QCOMPARE(tree->currentIndex().row(), 1);

        // Another chapter from the tree replaces the sections.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(page->navModel()->index(5)).center());
        QCOMPARE(page->chapterName(), QStringLiteral("第三章"));
        QVERIFY(sectionsRead(page.data()));
        QCOMPARE(sections->getCount(), 2);
        // A top-level row folds its group and leaves the sections alone.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(page->navModel()->index(0)).center());
        QCOMPARE(page->navModel()->rowCount(), 4);
        QCOMPARE(sections->getCount(), 2);
    }

    void firstShowingOfShortTrees_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("treeRows");
        QTest::newRow("one row") << "delete from tCate where cateId != 7" << 1;
        QTest::newRow("row 1 is a top-level chapter") << "delete from tCate where faId = 1" << 4;
        QTest::newRow("empty") << "delete from tCate" << 0;
    }
    void firstShowingOfShortTrees()
    {
        QFETCH(QString, statement);
        QFETCH(int, treeRows);
        QVERIFY(exec(statement));
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        QCOMPARE(page->navModel()->rowCount(), treeRows);
        QCOMPARE(page->sectionModel()->getCount(), 0);
        page->initData(); // later showings change nothing either
        QCOMPARE(page->sectionModel()->getCount(), 0);
    }

    // The sections of a chapter that cannot be read: the list stays empty and the user is told.
    void sectionsNotReadTold()
    {
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        DelegateCellModel *sections = page->sectionModel();
        QSignalSpy notRead(sections, &DelegateCellModel::sectionsNotRead);
        QVERIFY(exec(QStringLiteral("alter table tCate rename to tCateGone")));
        page->indexTreeWidget(Chapter3, QStringLiteral("第三章"));
        QVERIFY(sectionsRead(page.data()));
        QCOMPARE(notRead.count(), 1);
        QCOMPARE(sections->getCount(), 0);
        QStringList told;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<MyMessageBox *>(w); box && box->isVisible()) {
                told << box->message();
                box->close();
            }
        }
        QCOMPARE(told, QStringList{QStringLiteral("本章的小节未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。")});
        QVERIFY(exec(QStringLiteral("alter table tCateGone rename to tCate")));
    }

    // A chapter's sections not read: the panel says why in their place, whatever else told it
    // (a box, the offer of 数据修复 made now, or made before by another page, when nothing more
    // comes of the damage but the panel's words); a chapter read afterwards lists its sections.
    void sectionsNotReadSaidInThePanel_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("offeredBefore");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("offerShown");
        QTest::addColumn<QString>("said");
        const QString damaged = QStringLiteral("本章的小节未能读出：题库文件已损坏，请使用“数据修复”修复题库。");
        const QString readError = QStringLiteral("本章的小节未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。");
        QTest::newRow("a table gone") << "table" << false << readError << false << readError;
        QTest::newRow("damaged, first met") << "pages" << false << QString() << true << damaged;
        QTest::newRow("damaged, offered before") << "pages" << true << QString() << false << damaged;
    }
    void sectionsNotReadSaidInThePanel()
    {
        QFETCH(QString, damage);
        QFETCH(bool, offeredBefore);
        QFETCH(QString, box);
        QFETCH(bool, offerShown);
        QFETCH(QString, said);
        FailureWords::RepairOffer::instance().forget();
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        QCOMPARE(page->sectionModel()->getCount(), 3);
        auto *note = page->findChild<QLabel *>(QStringLiteral("label_sectionsNotRead"));
        QVERIFY(note && !note->isVisible());
        if (offeredBefore) {
            // Another page met the damage first: the offer was made and declined.
            QVERIFY(FailureWords::RepairOffer::instance().offer(nullptr, FailureWords::Step::ReadCounts));
            for (ChoiceDialog *question : ShellTestTools::topLevels<ChoiceDialog>())
                question->close();
        }
        if (damage == QLatin1String("table")) {
            QVERIFY(exec(QStringLiteral("alter table tCate rename to tCateGone")));
        } else {
            QVERIFY(spoilChapterPages());
        }
        auto *tree = page->findChild<NavView *>(QStringLiteral("listView"));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(page->navModel()->index(5)).center());
        QCOMPARE(page->chapterName(), QStringLiteral("第三章"));
        QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading() && note->isVisible(); }));
        QCOMPARE(note->text(), said);
        QVERIFY(!cellList(page.data())->isVisible());
        QStringList boxes;
        for (MyMessageBox *shown : ShellTestTools::topLevels<MyMessageBox>()) {
            boxes << shown->message();
            shown->close();
        }
        QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
        int questions = 0;
        for (ChoiceDialog *question : ShellTestTools::topLevels<ChoiceDialog>()) {
            ++questions;
            question->close();
        }
        QCOMPARE(questions, offerShown ? 1 : 0);
        FailureWords::RepairOffer::instance().forget();
        if (damage == QLatin1String("table")) {
            QVERIFY(exec(QStringLiteral("alter table tCateGone rename to tCate")));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(page->navModel()->index(1)).center());
            QVERIFY(sectionsRead(page.data()));
            QCOMPARE(page->sectionModel()->getCount(), 3);
            QVERIFY(!note->isVisible());
            QVERIFY(cellList(page.data())->isVisible());
        }
    }

    // The offer of 数据修复 was made for the bank (and declined); a restore puts another bank in
    // place. Damage met in that bank is offered anew, not passed over as told already.
    void damageOfARestoredBankOfferedAgain()
    {
        FailureWords::RepairOffer::instance().forget();
        SqliteClass *db = SqliteClass::getSqliteClass();
        const QString backup = QDir(db->getDataDir()).filePath(QStringLiteral("BKDarezedAD.db"));
        QCOMPARE(db->files().backupBank(backup).result, BankFileResult::Done);
        QVERIFY(FailureWords::RepairOffer::instance().offer(nullptr, FailureWords::Step::ReadCounts));
        for (ChoiceDialog *question : ShellTestTools::topLevels<ChoiceDialog>())
            question->close();
        QCOMPARE(db->files().restoreBank(backup).result, BankFileResult::Done);

        // The restored bank is listed, then its pages go bad under the program.
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        QCOMPARE(page->sectionModel()->getCount(), 3);
        QVERIFY(spoilChapterPages());
        auto *tree = page->findChild<NavView *>(QStringLiteral("listView"));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(page->navModel()->index(5)).center());
        auto *note = page->findChild<QLabel *>(QStringLiteral("label_sectionsNotRead"));
        QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading() && note->isVisible(); }));
        const QList<ChoiceDialog *> offers = ShellTestTools::topLevels<ChoiceDialog>();
        QCOMPARE(offers.size(), 1);
        QVERIFY2(offers.first()->message().startsWith(QStringLiteral("本章的小节未能读出：题库文件已损坏")), qPrintable(offers.first()->message()));
        QCOMPARE(offers.first()->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->text(), QStringLiteral("数据修复"));
        offers.first()->close();
        FailureWords::RepairOffer::instance().forget();
    }

    void sectionsAreReadOffTheWindow()
    {
        // The click only asks: the old rows go at once, the new ones come from the worker, and
        // of two quick choices only the later one's rows are listed.
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        DelegateCellModel *sections = page->sectionModel();
        QSignalSpy loaded(sections, &DelegateCellModel::sectionsLoaded);
        QSignalSpy notRead(sections, &DelegateCellModel::sectionsNotRead);
        QCOMPARE(sections->getCount(), 3);
        page->indexTreeWidget(Chapter3, QStringLiteral("第三章"));
        QVERIFY(page->isLoading());
        QCOMPARE(sections->getCount(), 0);
        QSignalSpy opened(page.data(), &ExamQuestionsWidget::sendDataToSingleQuestionForm);
        QTest::ignoreMessage(QtWarningMsg, "下一节：index: 0 错误");
        page->openRow(0); // nothing listed yet: nothing opens
        QCOMPARE(opened.count(), 0);
        page->indexTreeWidget(Chapter1, QStringLiteral("第一章"));
        QVERIFY(sectionsRead(page.data()));
        QCOMPARE(page->chapterName(), QStringLiteral("第一章"));
        QCOMPARE(sections->getCount(), 3);
        QCOMPARE(sections->getItem(0)->name, QStringLiteral("第一节 分页"));
        QCoreApplication::processEvents();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(notRead.count(), 0);
    }

    void startSendsTheLastFlag_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<SectionEntry>("entry");
        QTest::newRow("first") << 0 << SectionEntry::ChapterList;
        QTest::newRow("middle") << 1 << SectionEntry::ChapterList;
        QTest::newRow("last") << 2 << SectionEntry::LastSection;
    }
    void startSendsTheLastFlag()
    {
        QFETCH(int, row);
        QFETCH(SectionEntry, entry);
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        QSignalSpy opened(page.data(), &ExamQuestionsWidget::sendDataToSingleQuestionForm);
        page->receiveStartLearn(page->sectionModel()->index(row));
        QCOMPARE(opened.count(), 1);
        const ChapterRow sent = opened.at(0).at(0).value<ChapterRow>();
        QCOMPARE(sent.id, page->sectionModel()->getItem(row)->id);
        QCOMPARE(sent.name, page->sectionModel()->getItem(row)->name);
        QCOMPARE(opened.at(0).at(1).value<SectionEntry>(), entry);
        QCOMPARE(opened.at(0).at(2).toString(), QStringLiteral("第一章"));
        QCOMPARE(page->getOpenedRow(), row);
    }

    void oneSectionListIsLast()
    {
        QVERIFY(exec(QStringLiteral("delete from tCate where cateId = 11")));
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        page->indexTreeWidget(Chapter3, QStringLiteral("第三章"));
        QVERIFY(sectionsRead(page.data()));
        QCOMPARE(page->sectionModel()->getCount(), 1);
        QSignalSpy opened(page.data(), &ExamQuestionsWidget::sendDataToSingleQuestionForm);
        page->on_listView_cell_doubleClicked(page->sectionModel()->index(0));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(1).value<SectionEntry>(), SectionEntry::LastSection);
    }

    void nextSectionByRow()
    {
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        QSignalSpy opened(page.data(), &ExamQuestionsWidget::sendDataToSingleQuestionForm);
        page->openRow(1);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).value<ChapterRow>().name, QStringLiteral("第二节 混合"));
        QCOMPARE(page->getOpenedRow(), 1);
        page->openRow(2);
        QCOMPARE(opened.at(1).at(1).value<SectionEntry>(), SectionEntry::LastSection);
        // Beyond the last row: logged, nothing opened, the opened row stays.
        QTest::ignoreMessage(QtWarningMsg, "下一节：index: 3 错误");
        page->openRow(3);
        QCOMPARE(opened.count(), 2);
        QCOMPARE(page->getOpenedRow(), 2);
    }

    void paintedButtons()
    {
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        QVERIFY(QTest::qWaitForWindowExposed(page.data()));
        QListView *list = cellList(page.data());
        QuestionCellDelegate *delegate = page->cellDelegate();
        QSignalSpy opened(page.data(), &ExamQuestionsWidget::sendDataToSingleQuestionForm);
        const QRect cell = list->visualRect(page->sectionModel()->index(1));
        QCOMPARE(cell.height(), 60);
        const QPoint start = delegate->buttonRect(cell, 0).center();
        const QPoint clear = delegate->buttonRect(cell, 1).center();

        // Press inside, release outside: nothing.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(20, 20));
        QCOMPARE(opened.count(), 0);
        // Released inside the start button: opened, row 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, start);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).value<ChapterRow>().name, QStringLiteral("第二节 混合"));
        // A double click outside the buttons starts as well.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(40, 30));
        QCOMPARE(opened.count(), 2);

        // The pointer over a button: the hand cursor, which goes when the pointer leaves.
        QMouseEvent move(QEvent::MouseMove, clear, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        QMouseEvent away(QEvent::MouseMove, cell.topLeft() + QPoint(40, 30), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &away);
        QVERIFY(!QApplication::overrideCursor());
        QApplication::sendEvent(list->viewport(), &move);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(list->viewport(), &leave);
        QVERIFY(!QApplication::overrideCursor());

        // The clear button opens the clearing dialog for that section.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, clear);
        ClearQuestionsRecord *dialog = openClearDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->cateId(), int(SectionMixed));
        QVERIFY(dialog->isModal());
        dialog->close();
        QTRY_VERIFY_WITH_TIMEOUT(!openClearDialog(), TestSupport::kWaitGuardMs);
    }

    void clearRefreshesTheCell()
    {
        QVERIFY(answer(13, "3", " A"));
        QVERIFY(answer(14, "2", " B"));
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        QCOMPARE(page->sectionModel()->getItem(1)->answered, 2);
        page->receivedeleteData(page->sectionModel()->index(1));
        ClearQuestionsRecord *dialog = openClearDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!openClearDialog(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs); // the row's counts are read again
        QCOMPARE(page->sectionModel()->getItem(1)->answered, 0);
        QCOMPARE(page->sectionModel()->getItem(1)->right, 0);
        QVERIFY(!page->sectionModel()->getItem(1)->lastAnswer.isValid());
        QCOMPARE(cellList(page.data())->currentIndex().row(), 1);
    }

    void returnRefreshesEverySectionUsed()
    {
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        // Practice of row 0, then "next section" twice: rows 1 and 2.
        page->receiveStartLearn(page->sectionModel()->index(0));
        QVERIFY(answer(1, "3", " B"));
        page->openRow(1);
        QVERIFY(answer(13, "2", " C"));
        QVERIFY(answer(16, "3", " A C D"));
        page->openRow(2);
        // Untouched by practice, but changed behind the page's back: not re-read.
        QVERIFY(answer(23, "3", " A"));
        page->initData();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs); // the rows' counts are read again
        QCOMPARE(page->sectionModel()->getItem(0)->answered, 1);
        QCOMPARE(page->sectionModel()->getItem(0)->right, 1);
        QCOMPARE(page->sectionModel()->getItem(1)->answered, 2);
        QCOMPARE(page->sectionModel()->getItem(1)->right, 1);
        // The cell whose start button was used is the current one.
        QCOMPARE(cellList(page.data())->currentIndex().row(), 0);
        // A refresh of a section that vanished keeps its old record.
        QVERIFY(exec(QStringLiteral("delete from tCate where cateId = 3")));
        page->sectionModel()->updateItem(0);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(page->sectionModel()->getItem(0)->name, QStringLiteral("第一节 分页"));
        page->sectionModel()->updateItem(7); // out of range: nothing
    }

    void skinColours()
    {
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        Theme::current().use({QStringLiteral("pink"), QStringLiteral("255,127,167,255"), QStringLiteral("254,242,245,255")});
        QCOMPARE(page->cellDelegate()->ringColor(), QColor(255, 127, 167));
        QCOMPARE(page->cellDelegate()->lineColor(), QColor(254, 242, 245));
        // The chapter list seen on the skin's light colour.
        QVERIFY(SeenColours::mostly(SeenColours::grab(page->findChild<NavView *>(QStringLiteral("listView"))), QColor(254, 242, 245), 1));
        Theme::current().use(Theme::knownSkin(QStringLiteral("blue")));
    }

    void ringSpan_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<int>("span");
        QTest::newRow("nothing answered") << "0" << "12" << 0;
        QTest::newRow("quarter") << "3" << "12" << -1440;
        QTest::newRow("all") << "12" << "12" << -5760;
        QTest::newRow("total 0") << "0" << "0" << 0;
        QTest::newRow("total 0, a stray value") << "5" << "0" << 0;
        QTest::newRow("not a number") << "x" << "abc" << 0;
    }
    void ringSpan()
    {
        QFETCH(QString, value);
        QFETCH(QString, maximum);
        QFETCH(int, span);
        DelegateRoundProgressBar ring;
        ring.setGeometry(QRect(10, 2, 56, 57), value, maximum);
        QCOMPARE(ring.spanAngle(), span);
        QCOMPARE(ring.radius(), 28);
        QCOMPARE(ring.centre(), QPoint(37, 30));
    }

    void ringsArePainted()
    {
        for (int q = 1; q <= 6; ++q)
            QVERIFY(answer(q, q <= 3 ? "3" : "2", " B"));
        QScopedPointer<ExamQuestionsWidget> page(makePage());
        QVERIFY(QTest::qWaitForWindowExposed(page.data()));
        QListView *list = cellList(page.data());
        const QImage image = list->viewport()->grab().toImage();
        const QColor skin(95, 182, 2);
        auto sectorPixel = [&](int row, int ring) {
            const QRect r = QuestionCellDelegate::ringRect(list->visualRect(page->sectionModel()->index(row)), ring);
            DelegateRoundProgressBar bar;
            bar.setGeometry(r, QStringLiteral("0"), QStringLiteral("1"));
            // Just right of twelve o'clock, between the inner disc and the sector's edge.
            return image.pixelColor(bar.centre() + QPoint(2, -int(0.6 * bar.radius())));
        };
        // 6 of 12 answered, 3 right: both sectors start at twelve o'clock in the ring colour.
        QCOMPARE(sectorPixel(0, 0).rgb(), skin.rgb());
        QCOMPARE(sectorPixel(0, 1).rgb(), skin.rgb());
        // Nothing answered and a total of 0: grey, no sector.
        QVERIFY(sectorPixel(1, 0).rgb() != skin.rgb());
        QVERIFY(sectorPixel(2, 0).rgb() != skin.rgb());
        QVERIFY(sectorPixel(2, 1).rgb() != skin.rgb());
    }
};

QTEST_MAIN(tst_ChapterList)
#include "tst_chapterlist.moc"
