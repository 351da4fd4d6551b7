// The test-site page over the demo bank with a five-level knowledge tree of its own.

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "EventWait.h"
#include "SeenColours.h"
#include "WindowKeys.h"
#include "platform/FocusFrame.h"
#include "platform/PaintedParts.h"
#include <QTextEdit>
#include "ExamFixture.h"
#include "TestSupport.h"
#include "core/Kinds.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"
#include "exam/ComputerExamForm.h"
#include "core/BackgroundFree.h"
#include "core/SlicedWork.h"
#include "papers/ReadTestSitesUi.h"
#include "papers/TreeWidgetComboBoxCell.h"
#include "reports/ViewReport.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PushButton.h"
#include "exam/ExamWindowFlag.h"
#include "widgets/Theme.h"

namespace {
const QString kColour = QStringLiteral("31,159,249,255");

bool exec(const QString &statement, const QVariantList &values = {})
{
    return SqliteClass::getSqliteClass()->execSql(statement, values).ok();
}

// 基础 > 学说 > 阴阳 > 对立制约 (tags 1, 2, 3) > 第五级; 阴阳 > 互根互用 (no tags).
bool fiveLevels()
{
    bool ok = exec(QStringLiteral("delete from kTree"));
    const QList<QVariantList> rows{{101, 0, "基础", "", ""},
                                   {102, 101, "学说", "", ""},
                                   {103, 102, "阴阳", "", ""},
                                   {104, 103, "对立制约", "阴阳对立制约的内容", ""},
                                   {105, 104, "第五级", "", ""},
                                   {106, 103, "互根互用", "阴阳互根互用的内容", ""}};
    for (const QVariantList &row : rows)
        ok = ok && exec(QStringLiteral("insert into kTree (treeId, faId, name, con, descript) values (?, ?, ?, ?, ?)"), row);
    return ok && exec(QStringLiteral("update kTags set treeId = 104 where tId in (1, 2, 3)"));
}

// The model index of an item (the tree's own lookup is not public).
QModelIndex indexOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (!item)
        return {};
    QTreeWidgetItem *parent = item->parent();
    if (!parent)
        return tree->model()->index(tree->indexOfTopLevelItem(item), 0);
    return tree->model()->index(parent->indexOfChild(item), 0, indexOf(tree, parent));
}

QTreeWidgetItem *point(ReadTestSitesUi &page, int child)
{
    QTreeWidgetItem *root = page.tree()->topLevelItem(0);
    return root ? root->child(0)->child(0)->child(child) : nullptr;
}

ReadTestSitesUi *openPage()
{
    auto *page = new ReadTestSitesUi;
    page->resize(800, 500);
    Theme::current().useColor(kColour);
    page->show();
    page->tabButton(1)->click();
    if (!TestSupport::waitUntil([page] { return !page->isTreeLoading(); }))
        qWarning("the knowledge tree did not finish loading");
    return page;
}

// A tree of roots × chapters × sections × points (tags on every other point), ids from 1000.
bool largeTree(int roots, int chapters, int sections, int points)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (!db->beginTransaction())
        return false;
    bool ok = exec(QStringLiteral("delete from kTree")) && exec(QStringLiteral("delete from kTags"));
    const QString node = QStringLiteral("insert into kTree (treeId, faId, name, con, descript) values (?, ?, ?, ?, ?)");
    int id = 1000;
    int tag = 1;
    for (int r = 0; r < roots && ok; ++r) {
        const int root = ++id;
        ok = exec(node, {root, 0, QStringLiteral("篇%1").arg(r), QString(), QString()});
        for (int c = 0; c < chapters && ok; ++c) {
            const int chapter = ++id;
            ok = exec(node, {chapter, root, QStringLiteral("章%1.%2").arg(r).arg(c), QString(), QString()});
            for (int s = 0; s < sections && ok; ++s) {
                const int section = ++id;
                ok = exec(node, {section, chapter, QStringLiteral("节%1.%2.%3").arg(r).arg(c).arg(s), QString(), QString()});
                for (int p = 0; p < points && ok; ++p) {
                    const int point = ++id;
                    ok = exec(node, {point, section, QStringLiteral("点%1").arg(point), QStringLiteral("内容%1").arg(point), QString()});
                    if (ok && point % 2 == 0)
                        ok = exec(QStringLiteral("insert into kTags (tId, treeId, tagName) values (?, ?, ?)"),
                                  {tag++, point, QStringLiteral("标签%1").arg(point)});
                }
            }
        }
    }
    if (!ok) {
        db->rollbackTransaction();
        return false;
    }
    return db->commitTransaction().ok();
}
} // namespace

class TestTestSites : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ExamFixture::initExamTest(); }
    void cleanup() { ExamFixture::closeAll(); }

    void fourLevelsShown();
    void tabs();
    void readingAndTags();
    void delegateFields();
    void dropDownCaption_data();
    void dropDownCaption();
    void tagMenuStaysOnScreen();
    void largeTreeInSlices();
    void unreadableTreeIsTold();
    void closedWhileLoading();
    void largeTreeDeletedInSlices();
    void fieldsByKeys();
};

void TestTestSites::fourLevelsShown()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QVERIFY(fiveLevels());
    QScopedPointer<ReadTestSitesUi> page(openPage());
    QTreeWidget *tree = page->tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QVERIFY(tree->isHeaderHidden());
    QTreeWidgetItem *p = point(*page, 0);
    QVERIFY(p);
    QCOMPARE(p->text(0), QStringLiteral("对立制约"));
    QCOMPARE(p->childCount(), 0);
    const std::optional<KnowledgePointData> record = TreeWidgetComboBoxCell::recordOf(indexOf(tree, p));
    QVERIFY(record);
    QCOMPARE(record->treeId, 104);
    QCOMPARE(record->con, QStringLiteral("阴阳对立制约的内容"));
    QCOMPARE(record->tIds, (QList<int>{1, 2, 3}));
    QCOMPARE(record->tagLabel, QStringLiteral("考点标签"));
    QVERIFY(TreeWidgetComboBoxCell::recordOf(indexOf(tree, point(*page, 1)))->tIds.isEmpty());
    QVERIFY(!TreeWidgetComboBoxCell::recordOf(indexOf(tree, tree->topLevelItem(0))));

    // Rows of the first three levels expand and collapse on a click; a point does not.
    const QModelIndex rootIndex = indexOf(tree, tree->topLevelItem(0));
    QVERIFY(!tree->isExpanded(rootIndex));
    page->on_treeWidget_clicked(rootIndex);
    QVERIFY(tree->isExpanded(rootIndex));
    page->on_treeWidget_clicked(rootIndex);
    QVERIFY(!tree->isExpanded(rootIndex));
    page->on_treeWidget_clicked(indexOf(tree, p));
    QVERIFY(!tree->isExpanded(indexOf(tree, p)));

    // The tree is built once.
    page->tabButton(0)->click();
    page->tabButton(1)->click();
    QCOMPARE(tree->topLevelItemCount(), 1);
}

void TestTestSites::tabs()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QScopedPointer<ReadTestSitesUi> page(new ReadTestSitesUi);
    Theme::current().useColor(kColour);
    page->show();
    QCOMPARE(page->selectedTab(), 0);
    QVERIFY(!page->isTreeLoaded());
    QVERIFY(page->tabButton(2)->isHidden());
    QCOMPARE(page->tabButton(1)->text(), QStringLiteral("    考点识记  "));
    page->tabButton(1)->click();
    QVERIFY(page->isTreeLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isTreeLoading(), 20000);
    // The demo bank's own tree: its roots in stored order.
    QCOMPARE(page->tree()->topLevelItem(0)->text(0), QStringLiteral("中医基础理论"));
    // In the tree's look from its first opening on (its sheet is set then, not with the page):
    // rows 35 pixels high and their line below, the row chosen on the skin's light colour.
    QTreeWidget *tree = page->tree();
    QTreeWidgetItem *first = tree->topLevelItem(0);
    QCOMPARE(tree->visualItemRect(first).height(), 35 + 1);
    tree->setCurrentItem(first);
    first->setSelected(true);
    QVERIFY(TestSupport::nextTurns());
    const QRect row = tree->visualItemRect(first);
    const QImage shot = tree->viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(row.right() - 4, row.center().y()).rgb(), Theme::current().lightColor().rgb());
}

void TestTestSites::readingAndTags()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QVERIFY(fiveLevels());
    QScopedPointer<ReadTestSitesUi> page(openPage());
    page->tree()->expandAll();
    const QModelIndex p = indexOf(page->tree(), point(*page, 0));
    const QModelIndex p2 = indexOf(page->tree(), point(*page, 1));

    page->slotCheckedButton(TreeWidgetComboBoxCell::Button::Reading, p, QPoint());
    QPointer<ViewReport> reading = page->readingWindow();
    QVERIFY(reading && reading->isVisible());
    bool titled = false;
    for (QLabel *label : reading->findChildren<QLabel *>())
        titled = titled || label->text() == QStringLiteral("考点阅读");
    QVERIFY(titled);
    page->slotCheckedButton(TreeWidgetComboBoxCell::Button::Reading, p2, QPoint());
    QCOMPARE(page->readingWindow(), reading.data());

    // Rows of the first three levels open nothing.
    page->slotCheckedButton(TreeWidgetComboBoxCell::Button::Tags, indexOf(page->tree(), page->tree()->topLevelItem(0)), QPoint());
    QVERIFY(page->tagMenu()->actions().isEmpty());

    page->slotCheckedButton(TreeWidgetComboBoxCell::Button::Tags, p, QPoint(10, 10));
    QMenu *menu = page->tagMenu();
    QStringList names;
    for (QAction *action : menu->actions())
        names << action->text();
    QCOMPARE(names, (QStringList{"阴阳的相互关系", "五行生克乘侮", "五脏的生理功能"}));
    page->grab().save(TestSupport::shotPath(QStringLiteral("testsites-tree.png")));

    menu->actions().at(1)->trigger();
    QPointer<ComputerExamForm> exam = page->examWindow();
    QVERIFY(exam);
    QCOMPARE(exam->examKind(), ExamKind::TestSite);
    QCOMPARE(exam->windowTitle(), QStringLiteral("考点"));
    QCOMPARE(TreeWidgetComboBoxCell::recordOf(p)->tagLabel, QStringLiteral("五行生克乘侮"));
    QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);
    QVERIFY(exam->sectionCount() > 0);
    QVERIFY(exam->totalCount() > 0);

    // A second exam is refused; the chosen name still shows.
    page->slotCheckedButton(TreeWidgetComboBoxCell::Button::Tags, p, QPoint(10, 10));
    page->tagMenu()->actions().at(0)->trigger();
    QVERIFY(page->refusalBox() && page->refusalBox()->isVisible());
    QCOMPARE(ExamFixture::messageOf(page->refusalBox()), QStringLiteral("不能同时打开两个考试窗口。"));
    QCOMPARE(TreeWidgetComboBoxCell::recordOf(p)->tagLabel, QStringLiteral("阴阳的相互关系"));
    QCOMPARE(page->examWindow(), exam.data());
    exam->close();
    QTRY_VERIFY_WITH_TIMEOUT(!ExamWindowFlag::isOpen(), TestSupport::kWaitGuardMs);
}

// Real mouse releases over the two fields of a point reach the page.
void TestTestSites::delegateFields()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QVERIFY(fiveLevels());
    QScopedPointer<ReadTestSitesUi> page(openPage());
    page->tree()->expandAll();
    const QModelIndex p = indexOf(page->tree(), point(*page, 0));
    QSignalSpy spy(page->delegate(), &TreeWidgetComboBoxCell::sendCheckedButton);
    const QRect cell = page->tree()->visualRect(p);
    const QRect r1 = page->delegate()->readingRect(cell);
    const QRect r2 = page->delegate()->dropDownRect(cell);
    QCOMPARE(r2.right(), cell.right());
    QCOMPARE(r1.width(), 105);
    QCOMPARE(r2.width(), 125);

    QTest::mouseClick(page->tree()->viewport(), Qt::LeftButton, {}, r1.center());
    QVERIFY(page->readingWindow() && page->readingWindow()->isVisible());
    QTest::mouseClick(page->tree()->viewport(), Qt::RightButton, {}, r2.center());
    QVERIFY(page->tagMenu()->isVisible());
    QCOMPARE(page->tagMenu()->actions().size(), 3);
    QVERIFY(spy.size() >= 2);
    QCOMPARE(spy.at(spy.size() - 2).at(0).value<TreeWidgetComboBoxCell::Button>(), TreeWidgetComboBoxCell::Button::Reading);
    QCOMPARE(spy.last().at(0).value<TreeWidgetComboBoxCell::Button>(), TreeWidgetComboBoxCell::Button::Tags);
    QCOMPARE(spy.last().at(2).toPoint(), QPoint(r2.left(), r2.bottom() + 1));

    // The hand cursor set over the tree is given back when the pointer leaves it.
    QTest::mouseMove(page->tree()->viewport(), r1.center());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(page->tree()->viewport(), &leave);
    QVERIFY(!QApplication::overrideCursor());
}

void TestTestSites::dropDownCaption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("caption") << QStringLiteral("考点标签") << QStringLiteral("考点标签 ▼");
    QTest::newRow("short tag") << QStringLiteral("舌诊") << QStringLiteral("舌诊 ▼");
    QTest::newRow("long tag") << QStringLiteral("阴阳的相互关系与临床应用") << QString();
    QTest::newRow("empty") << QString() << QStringLiteral(" ▼");
}

// The drop-down field shows the chosen tag's name inside its outline, shortened when too long.
void TestTestSites::dropDownCaption()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(12);
    const QFontMetrics metrics(font);
    const QString caption = TreeWidgetComboBoxCell::dropDownCaption(metrics, name, 125);
    if (!shown.isEmpty()) {
        QCOMPARE(caption, shown);
    } else {
        QVERIFY(caption.endsWith(QStringLiteral("… ▼")));
        QVERIFY(name.startsWith(caption.left(caption.size() - 3)));
    }
    QVERIFY(metrics.horizontalAdvance(caption) <= 125);
}

// The tag menu of a point at the right edge of the screen opens where it can be read whole.
void TestTestSites::tagMenuStaysOnScreen()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QVERIFY(fiveLevels());
    QScopedPointer<ReadTestSitesUi> page(openPage());
    page->tree()->expandAll();
    const QRect screen = page->screen()->availableGeometry();
    page->move(screen.right() - page->width() + 1, screen.top());
    const QModelIndex p = indexOf(page->tree(), point(*page, 0));
    const QRect field = page->delegate()->dropDownRect(page->tree()->visualRect(p));
    page->slotCheckedButton(TreeWidgetComboBoxCell::Button::Tags, p, QPoint(field.left(), field.bottom() + 1));
    QMenu *menu = page->tagMenu();
    QVERIFY(menu->isVisible());
    QVERIFY2(screen.contains(menu->geometry()), qPrintable(QStringLiteral("menu at %1,%2 %3×%4")
                                                             .arg(menu->x()).arg(menu->y()).arg(menu->width()).arg(menu->height())));
    menu->hide();
}

// A tree too large for one turn of the event loop comes in slices: the user sees a progress row
// meanwhile, the roots arrive in stored order and every point keeps its own record and tags.
void TestTestSites::largeTreeInSlices()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QVERIFY(largeTree(6, 5, 5, 20)); // 3,000 points
    QScopedPointer<ReadTestSitesUi> page(new ReadTestSitesUi);
    Theme::current().useColor(kColour);
    page->show();
    QSignalSpy shown(page.data(), &ReadTestSitesUi::treeShown);
    page->tabButton(1)->click();
    QVERIFY(page->isTreeLoading());
    QCOMPARE(page->tree()->topLevelItemCount(), 1);
    QCOMPARE(page->tree()->topLevelItem(0)->text(0), QStringLiteral("正在读取考点……"));
    QCOMPARE(page->tree()->topLevelItem(0)->flags(), Qt::NoItemFlags);
    // The tree is read on the reader's thread, then built in slices: bounded by time, not turns
    // (a turn with nothing to do yet returns at once).
    QTRY_VERIFY_WITH_TIMEOUT(!page->isTreeLoading(), 120000);
    QCOMPARE(shown.size(), 1);
    QTreeWidget *tree = page->tree();
    QCOMPARE(tree->topLevelItemCount(), 6);
    int points = 0;
    int tagged = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QVariant held = (*it)->data(0, TreeWidgetComboBoxCell::kRecordRole);
        std::optional<KnowledgePointData> record;
        if (held.userType() == qMetaTypeId<KnowledgePointData>())
            record = held.value<KnowledgePointData>();
        int depth = 0;
        for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        QCOMPARE(bool(record), depth == 3);
        if (!record)
            continue;
        ++points;
        QCOMPARE((*it)->text(0), QStringLiteral("点%1").arg(record->treeId));
        QCOMPARE(record->con, QStringLiteral("内容%1").arg(record->treeId));
        QCOMPARE(record->tIds.size(), record->treeId % 2 == 0 ? 1 : 0);
        tagged += record->tIds.size();
    }
    QCOMPARE(points, 3000);
    QCOMPARE(tagged, 1500);
    for (int r = 0; r < 6; ++r)
        QCOMPARE(tree->topLevelItem(r)->text(0), QStringLiteral("篇%1").arg(r));
    QCOMPARE(tree->topLevelItem(5)->child(4)->child(4)->childCount(), 20);
}

// A tree that cannot be read is said in the tree itself, not shown as an empty page.
void TestTestSites::unreadableTreeIsTold()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QVERIFY(exec(QStringLiteral("drop table kTree")));
    QScopedPointer<ReadTestSitesUi> page(openPage());
    QVERIFY(!page->isTreeLoading());
    QCOMPARE(page->tree()->topLevelItemCount(), 1);
    // Said with its cause.
    QCOMPARE(page->tree()->topLevelItem(0)->text(0),
             QStringLiteral("考点未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。"));
    QVERIFY(!page->tree()->isHeaderHidden());
}

// Closing the page while the tree is read or half made leaves nothing running and loses nothing
// (the sanitizers check the memory).
void TestTestSites::closedWhileLoading()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QVERIFY(largeTree(4, 5, 5, 20));
    for (int turns : {0, 1, 3, 10}) {
        auto *page = new ReadTestSitesUi;
        Theme::current().useColor(kColour);
        page->show();
        page->tabButton(1)->click();
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        delete page;
        QCoreApplication::processEvents();
    }
    // The rows of the pages go a slice per turn; on a busy machine some are left after the turn
    // above, and the next test starts from none left.
    QTRY_VERIFY_WITH_TIMEOUT(SlicedWork::isIdle(), 20000);
    // The bank is still usable afterwards.
    const BankResult<QVector<KnowledgeTag>> tags = SqliteClass::getSqliteClass()->chapters().knowledgeTags(1002);
    QVERIFY2(tags, qPrintable(tags.error()));
}

// A page holding a large tree goes at once; its rows leave the tree with it and are deleted a
// slice per turn afterwards, each slice short (the sanitizers check that none is lost).
void TestTestSites::largeTreeDeletedInSlices()
{
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QVERIFY(largeTree(6, 5, 5, 20)); // 3,000 points
    QVERIFY(SlicedWork::isIdle());
    auto *page = openPage();
    QVERIFY(!page->isTreeLoading());
    QPointer<QTreeWidget> tree = page->tree();
    delete page;
    QVERIFY(!tree);
    QVERIFY(!SlicedWork::isIdle()); // the rows are still to go
    int turns = 0;
    while (!SlicedWork::isIdle() && turns < 100000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ++turns;
    }
    QVERIFY(SlicedWork::isIdle());
    QVERIFY2(turns >= 1, qPrintable(QString::number(turns)));

    // Deleted before the slices could run (the program ends): finished at once.
    page = openPage();
    delete page;
    QVERIFY(!SlicedWork::isIdle());
    SlicedWork::finishAll();
    QVERIFY(SlicedWork::isIdle());
    BackgroundFree::waitForIdle();
}


// A knowledge point's fields by keys alone: the arrows reach the point's row, where the frame is
// on 考点阅读 and Return opens the reading window with the point's text (Esc closes it and the
// tree has the keys again); Right (or Tab) goes on to the tag field, whose Return opens the tag
// menu, and Down and Return there start the tag practice.
void TestTestSites::fieldsByKeys()
{
    FocusFrame::install();
    ExamFixture::DemoBank bank;
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    QVERIFY(fiveLevels());
    QScopedPointer<ReadTestSitesUi> page(openPage());
    QApplication::setActiveWindow(page.data());
    QVERIFY(QTest::qWaitForWindowActive(page.data()));
    QTreeWidget *tree = page->tree();
    tree->setFocus(Qt::TabFocusReason);
    tree->setCurrentItem(tree->topLevelItem(0));
    // Down and Right (which opens a row) to 对立制约, the first point.
    for (int i = 0; i < 12 && tree->currentItem() != point(*page, 0); ++i) {
        WindowKeys::click(page.data(), Qt::Key_Right);
        WindowKeys::click(page.data(), Qt::Key_Down);
    }
    QCOMPARE(tree->currentItem(), point(*page, 0));

    WindowKeys::click(page.data(), Qt::Key_Return);
    QPointer<ViewReport> reading = page->readingWindow();
    QVERIFY(reading && reading->isVisible());
    auto *text = reading->findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QTRY_VERIFY_WITH_TIMEOUT(text->toPlainText().contains(QStringLiteral("阴阳对立制约的内容")), TestSupport::kWaitGuardMs);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), reading.data(), TestSupport::kWaitGuardMs);
    WindowKeys::click(reading.data(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!reading || !reading->isVisible(), TestSupport::kWaitGuardMs);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), page.data(), TestSupport::kWaitGuardMs);
    QCOMPARE(page->focusWidget(), tree);

    // The fields as parts, the frame on the one the keys press.
    PaintedParts *fields = PaintedParts::of(tree);
    QVERIFY(fields);
    QCOMPARE(fields->count(), 2);
    QCOMPARE(fields->text(0), QStringLiteral("考点阅读"));
    QCOMPARE(fields->focused(), 0);
    const auto framedAt = [&](int part) {
        const QRect r = fields->rect(part);
        const QImage shot = tree->grab().toImage();
        return shot.pixelColor(r.left() + 1, r.center().y()) == FocusFrame::colour()
            && shot.pixelColor(r.left(), r.center().y()) == FocusFrame::edgeColour();
    };
    QTRY_VERIFY_WITH_TIMEOUT(framedAt(0), TestSupport::kWaitGuardMs);
    WindowKeys::click(page.data(), Qt::Key_Right);
    QCOMPARE(fields->focused(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(framedAt(1), TestSupport::kWaitGuardMs);
    WindowKeys::click(page.data(), Qt::Key_Left);
    QCOMPARE(fields->focused(), 0);
    WindowKeys::click(page.data(), Qt::Key_Tab);
    QCOMPARE(fields->focused(), 1);
    QCOMPARE(page->focusWidget(), tree);
    WindowKeys::click(page.data(), Qt::Key_Return);
    QMenu *menu = page->tagMenu();
    QTRY_VERIFY_WITH_TIMEOUT(menu && menu->isVisible(), TestSupport::kWaitGuardMs);
    // The menu opens on its first tag, drawn apart from the others, so Return alone starts it;
    // the arrows choose another.
    const auto chosenRow = [&menu] {
        QList<int> rows;
        const QImage shot = menu->grab().toImage();
        const QList<QAction *> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            const QRect r = menu->actionGeometry(actions.at(i));
            // The row's ground, left of its text, stands 3:1 or more from the menu's own colour
            // (its edge) where the row is drawn as chosen.
            const QColor ground = shot.pixelColor(r.left() + 4, r.center().y());
            const QColor edge = shot.pixelColor(0, r.center().y());
            if (SeenColours::contrast(ground, edge) >= 3.0)
                rows << i;
        }
        return rows;
    };
    QCOMPARE(menu->activeAction(), menu->actions().constFirst());
    QTRY_COMPARE_WITH_TIMEOUT(chosenRow(), QList<int>{0}, TestSupport::kWaitGuardMs);
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), menu->actions().at(1));
    QTRY_COMPARE_WITH_TIMEOUT(chosenRow(), QList<int>{1}, TestSupport::kWaitGuardMs);
    QTest::keyClick(menu, Qt::Key_Up);
    QCOMPARE(menu->activeAction(), menu->actions().constFirst());
    // So in every skin.
    const Skin skinBefore = Theme::current().skin();
    for (const Skin &skin : Theme::skins()) {
        Theme::current().use(skin);
        QTRY_COMPARE_WITH_TIMEOUT(chosenRow(), QList<int>{0}, TestSupport::kWaitGuardMs);
    }
    Theme::current().use(skinBefore);
    QTest::keyClick(menu, Qt::Key_Return);
    QPointer<ComputerExamForm> exam = page->examWindow();
    QTRY_VERIFY_WITH_TIMEOUT(page->examWindow(), TestSupport::kWaitGuardMs);
    exam = page->examWindow();
    QCOMPARE(exam->examKind(), ExamKind::TestSite);
    QCOMPARE(TreeWidgetComboBoxCell::recordOf(tree->currentIndex())->tagLabel, QStringLiteral("阴阳的相互关系"));
    QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);
    exam->close();
    QTRY_VERIFY_WITH_TIMEOUT(!ExamWindowFlag::isOpen(), TestSupport::kWaitGuardMs);

    // A point without tags has its reading field only; a row above the points has none.
    tree->setCurrentItem(point(*page, 1));
    QCOMPARE(fields->count(), 1);
    QCOMPARE(fields->focused(), 0);
    tree->setCurrentItem(tree->topLevelItem(0));
    QCOMPARE(fields->count(), 0);
    QCOMPARE(fields->focused(), -1);
}

QTEST_MAIN(TestTestSites)
#include "tst_testsites.moc"
