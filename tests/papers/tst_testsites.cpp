// The test-site page over the demo bank with a five-level knowledge tree of its own.

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>
#include <QtTest>

#include "ExamFixture.h"
#include "core/SqliteClass.h"
#include "exam/NewTalkExamForm.h"
#include "papers/ReadTestSitesUi.h"
#include "papers/TreeWidgetComboBoxCell.h"
#include "reports/ViewReport.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PushButton.h"

namespace {
const QString kColour = QStringLiteral("31,159,249,255");

bool exec(const QString &statement, const QVariantList &values = {})
{
    return SqliteClass::getSqliteClass()->execSql(statement, values) == 0;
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
    page->setSkinColor(kColour);
    page->show();
    page->tabButton(1)->click();
    return page;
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
    KnowledgePointData *record = TreeWidgetComboBoxCell::recordOf(indexOf(tree, p));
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
    page->setSkinColor(kColour);
    page->show();
    QCOMPARE(page->selectedTab(), 0);
    QVERIFY(!page->isTreeLoaded());
    QVERIFY(page->tabButton(2)->isHidden());
    QCOMPARE(page->tabButton(1)->text(), QStringLiteral("    考点识记  "));
    page->tabButton(1)->click();
    QVERIFY(page->isTreeLoaded());
    // The demo bank's own tree: its roots in stored order.
    QCOMPARE(page->tree()->topLevelItem(0)->text(0), QStringLiteral("中医基础理论"));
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

    page->slotCheckedButton(1, p, QPoint());
    QPointer<ViewReport> reading = page->readingWindow();
    QVERIFY(reading && reading->isVisible());
    bool titled = false;
    for (QLabel *label : reading->findChildren<QLabel *>())
        titled = titled || label->text() == QStringLiteral("考点阅读");
    QVERIFY(titled);
    page->slotCheckedButton(1, p2, QPoint());
    QCOMPARE(page->readingWindow(), reading.data());

    // Rows of the first three levels open nothing.
    page->slotCheckedButton(2, indexOf(page->tree(), page->tree()->topLevelItem(0)), QPoint());
    QVERIFY(page->tagMenu()->actions().isEmpty());

    page->slotCheckedButton(2, p, QPoint(10, 10));
    QMenu *menu = page->tagMenu();
    QStringList names;
    for (QAction *action : menu->actions())
        names << action->text();
    QCOMPARE(names, (QStringList{"阴阳的相互关系", "五行生克乘侮", "五脏的生理功能"}));
    QDir().mkpath(QDir::tempPath() + QStringLiteral("/studydesk-shots"));
    page->grab().save(QDir::tempPath() + QStringLiteral("/studydesk-shots/testsites-tree.png"));

    menu->actions().at(1)->trigger();
    QPointer<NewTalkExamForm> exam = page->examWindow();
    QVERIFY(exam);
    QCOMPARE(exam->examKind(), 5);
    QCOMPARE(exam->windowTitle(), QStringLiteral("dav"));
    QCOMPARE(TreeWidgetComboBoxCell::recordOf(p)->tagLabel, QStringLiteral("五行生克乘侮"));
    QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);
    QVERIFY(exam->sectionCount() > 0);
    QVERIFY(exam->totalCount() > 0);

    // A second exam is refused; the chosen name still shows.
    page->slotCheckedButton(2, p, QPoint(10, 10));
    page->tagMenu()->actions().at(0)->trigger();
    QVERIFY(page->refusalBox() && page->refusalBox()->isVisible());
    QCOMPARE(ExamFixture::messageOf(page->refusalBox()), QStringLiteral("不能同时打开两个考试窗口."));
    QCOMPARE(TreeWidgetComboBoxCell::recordOf(p)->tagLabel, QStringLiteral("阴阳的相互关系"));
    QCOMPARE(page->examWindow(), exam.data());
    exam->close();
    QTRY_VERIFY(!SqliteClass::getSqliteClass()->isExamWindowOpen());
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
    QCOMPARE(spy.at(spy.size() - 2).at(0).toInt(), 1);
    QCOMPARE(spy.last().at(0).toInt(), 2);
    QCOMPARE(spy.last().at(2).toPoint(), QPoint(r2.left(), r2.bottom() + 1));

    // The hand cursor set over the tree is given back when the pointer leaves it.
    QTest::mouseMove(page->tree()->viewport(), r1.center());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(page->tree()->viewport(), &leave);
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestTestSites)
#include "tst_testsites.moc"
