// The chapter tree: loading from the bank, collapsing and expanding with the model tester
// watching every change, the chapter signal, and the painting of rows and badges.

#include <QAbstractItemModelTester>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QHelpEvent>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "SeenColours.h"
#include "core/BankReader.h"
#include "practice/NavDelegate.h"
#include "practice/NavModel.h"
#include "practice/NavView.h"
#include "BankFixture.h"
#include "PracticeFixture.h"
#include "ShellFixtures.h"
#include "core/SqliteClass.h"
#include "TestSupport.h"
#include "EventWait.h"

using namespace PracticeFixture;

class tst_NavModel : public QObject
{
    Q_OBJECT

private:
    BankFixture::TemplateBank m_bank{PracticeFixture::buildTemplate};

    QStringList names(const NavModel &model) const
    {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row)
            list << model.index(row).data().toString();
        return list;
    }

    // The model reads its tree in the background: true once it is shown.
    static bool load(NavModel &model)
    {
        QSignalSpy loaded(&model, &NavModel::treeLoaded);
        model.loadTree();
        return loaded.wait(10000);
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }

    void init() { QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error())); }
    void cleanupTestCase() { m_bank.close(); }

    void loadsBothLevelsExpanded()
    {
        NavModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(load(model));
        QCOMPARE(names(model), QStringList({"第一篇", "第一章", "第二章", "第二篇", "第三篇", "第三章"}));
        // Row 1 is the first chapter (the chapter list opens it at its first showing).
        const NavNode *first = NavModel::nodeAt(model.index(1));
        QVERIFY(first);
        QCOMPARE(first->level, 2);
        QCOMPARE(first->id, int(Chapter1));
        QCOMPARE(first->count, 3); // its sections
        const NavNode *top = NavModel::nodeAt(model.index(0));
        QCOMPARE(top->count, 2);
        QCOMPARE(top->children.size(), 2);
        QVERIFY(!top->collapsed);
        // The last chapter of each group closes it; a group without chapters closes itself.
        QVERIFY(!NavModel::nodeAt(model.index(1))->closesGroup);
        QVERIFY(NavModel::nodeAt(model.index(2))->closesGroup);
        QVERIFY(NavModel::nodeAt(model.index(3))->closesGroup);
        QCOMPARE(NavModel::nodeAt(model.index(2))->count, 0);
        // Roles.
        QCOMPARE(model.index(4).data(Qt::DisplayRole).toString(), QStringLiteral("第三篇"));
        QVERIFY(!model.index(4).data(Qt::EditRole).isValid());
        QVERIFY(!model.data(model.index(99), Qt::DisplayRole).isValid());
    }

    void collapseAndExpand()
    {
        NavModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(load(model));
        QSignalSpy chosen(&model, &NavModel::sendChildrenSignals);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        QCOMPARE(model.clickRow(0), 0); // closes 第一篇
        QCOMPARE(names(model), QStringList({"第一篇", "第二篇", "第三篇", "第三章"}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 1);
        QCOMPARE(removed.at(0).at(2).toInt(), 2);
        QVERIFY(NavModel::nodeAt(model.index(0))->collapsed);

        QCOMPARE(model.clickRow(2), 0); // closes 第三篇
        QCOMPARE(names(model), QStringList({"第一篇", "第二篇", "第三篇"}));

        QCOMPARE(model.clickRow(0), 1); // opens 第一篇 again: the same rows
        QCOMPARE(names(model), QStringList({"第一篇", "第一章", "第二章", "第二篇", "第三篇"}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);
        QVERIFY(NavModel::nodeAt(model.index(2))->closesGroup);

        // A top-level chapter without chapters: nothing changes, nothing is announced.
        QCOMPARE(model.clickRow(3), -1);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(chosen.count(), 0);
        // Out of range.
        QCOMPARE(model.clickRow(42), -1);
        QCOMPARE(model.clickRow(-1), -1);
        QCOMPARE(chosen.count(), 0);
    }

    void chapterClickAnnouncesTwice()
    {
        NavModel model;
        QVERIFY(load(model));
        QSignalSpy chosen(&model, &NavModel::sendChildrenSignals);
        QCOMPARE(model.clickIndex(model.index(2)), -1);
        QCOMPARE(model.clickIndex(model.index(2)), -1);
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(1).at(0).toInt(), int(Chapter2));
        QCOMPARE(chosen.at(1).at(1).toString(), QStringLiteral("第二章"));
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.lastClickedRow(), 2);
    }

    void emptyAndMissingTables()
    {
        {
            QVERIFY(exec(QStringLiteral("delete from tCate")));
            NavModel model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            QSignalSpy chosen(&model, &NavModel::sendChildrenSignals);
            QVERIFY(load(model));
            QCOMPARE(model.rowCount(), 0);
            QCOMPARE(model.clickRow(0), -1);
            QCOMPARE(chosen.count(), 0);
        }
        // A failing read: logged, the tree is what was read (nothing), no crash.
        QVERIFY(exec(QStringLiteral("drop table tCate")));
        NavModel model;
        QVERIFY(load(model));
        QCOMPARE(model.rowCount(), 0);
    }

    // A model gone before its tree arrives is given nothing; the read ends on its own thread.
    void goneBeforeTheTree()
    {
        auto *model = new NavModel;
        model->loadTree();
        QVERIFY(model->isLoading());
        delete model;
        QVERIFY(BankReader::instance().waitForIdle(10000));
        QCoreApplication::processEvents();
    }

    void reloadIsAnnounced()
    {
        NavModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(load(model));
        model.clickRow(0);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QVERIFY(load(model)); // a second load starts again from the bank, every group open
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 6);
    }

    void demoBank()
    {
        const QString demo = TestSupport::binaryDir() + QStringLiteral("/app/data/ZYYS");
        if (!QFile::exists(demo + QStringLiteral("/DarezedAD.db")))
            QSKIP("demo bank not built");
        QTemporaryDir copy;
        QString error;
        QVERIFY2(BankFixture::openCopy(demo, copy.filePath(QStringLiteral("ZYYS")), &error), qPrintable(error));
        NavModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(load(model));
        QVERIFY(model.rowCount() >= 2);
        QCOMPARE(NavModel::nodeAt(model.index(0))->level, 1);
        QCOMPARE(NavModel::nodeAt(model.index(1))->level, 2);
        const int rows = model.rowCount();
        const int k = NavModel::nodeAt(model.index(0))->children.size();
        QCOMPARE(model.clickRow(0), 0);
        QCOMPARE(model.rowCount(), rows - k);
        QCOMPARE(model.clickRow(0), 1);
        QCOMPARE(model.rowCount(), rows);
        SqliteClass::getSqliteClass()->closeDatabase();
    }

    void badgeText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("999") << 999 << "999";
        QTest::newRow("1000") << 1000 << "999+";
        QTest::newRow("12345") << 12345 << "999+";
    }
    void badgeText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(NavDelegate::badgeText(count), text);
    }

    // A name cut in its row ends in "…" and shows whole in the row's tool tip; a name shown
    // whole has none.
    void cutNameInToolTip_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("narrow: cut") << 110 << true;
        QTest::newRow("wide: whole") << 500 << false;
    }
    void cutNameInToolTip()
    {
        QFETCH(int, width);
        QFETCH(bool, cut);
        NavModel model;
        QVERIFY(load(model));
        NavDelegate delegate;
        NavView view;
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(width, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex chapter = model.index(1);
        const QString name = chapter.data().toString();
        QVERIFY(!name.isEmpty());
        const QRect rect = view.visualRect(chapter);
        QHelpEvent event(QEvent::ToolTip, rect.center(), view.viewport()->mapToGlobal(rect.center()));
        QStyleOptionViewItem option;
        option.rect = rect;
        QToolTip::hideText();
        QVERIFY(delegate.helpEvent(&event, &view, option, chapter));
        if (!cut) {
            QTest::qWait(100); // on purpose: a tip that should not come would be up by then
            QVERIFY(!QToolTip::isVisible());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), TestSupport::kWaitGuardMs);
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), name);
        QToolTip::hideText();
    }

    void paintsRows()
    {
        NavModel model;
        QVERIFY(load(model));
        NavDelegate delegate;
        const QColor skin(95, 182, 2);
        const QColor light(239, 245, 233);
        delegate.setBackColor(skin);
        delegate.setSelectColor(light);
        NavView view;
        view.setBackColor(QStringLiteral("239,245,233,255"));
        QVERIFY(SeenColours::mostly(SeenColours::grab(&view), light, 1)); // nothing in it yet: its background
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(260, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 260, 35);
        QCOMPARE(delegate.sizeHint(option, model.index(0)), QSize(50, 35));
        QCOMPARE(delegate.sizeHint(option, model.index(1)), QSize(50, 30));

        view.setCurrentIndex(model.index(1));
        const QImage image = view.viewport()->grab().toImage();
        const QRect top = view.visualRect(model.index(0));
        const QRect chapter = view.visualRect(model.index(1));
        const QRect plain = view.visualRect(model.index(2));
        QCOMPARE(top.height(), 35);
        // Top-level rows light grey, the selected chapter in the selection colour, others white.
        QCOMPARE(image.pixelColor(30, top.top() + 3).rgb(), QColor(245, 244, 244).rgb());
        QCOMPARE(image.pixelColor(30, chapter.top() + 3).rgb(), light.rgb());
        QCOMPARE(image.pixelColor(30, plain.top() + 3).rgb(), QColor(255, 255, 255).rgb());
        // The badge of the first chapter (3 sections) is white while selected; the separator
        // under the top-level row is there.
        const int mid = (chapter.top() + chapter.bottom()) / 2;
        QCOMPARE(image.pixelColor(chapter.right() - 45, mid).rgb(), QColor(255, 255, 255).rgb());
        QCOMPARE(image.pixelColor(30, top.bottom()).rgb(), QColor(220, 220, 220).rgb());
        // A chapter without sections has no badge.
        const int plainMid = (plain.top() + plain.bottom()) / 2;
        QCOMPARE(image.pixelColor(plain.right() - 45, plainMid).rgb(), QColor(255, 255, 255).rgb());
        // Collapsed groups draw the closed icon; nothing else changes in the row.
        model.clickRow(0);
        QVERIFY(!view.viewport()->grab().isNull());
    }
};

QTEST_MAIN(tst_NavModel)
#include "tst_navmodel.moc"
