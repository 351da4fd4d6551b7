// The exam guide page: the tree built from the entries' ids (top level "00_", sub-entries by
// prefix, a second level with text of its own has no sub-entries), clicks that expand a
// top-level entry or show an entry's text, the return button, failures, and a picture.

#include <QComboBox>
#include <QFontInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "BankHomeFixture.h"
#include "DataFixture.h"
#include "EventWait.h"
#include "ShellTestTools.h"
#include "bankhome/ExamOutlineWidget.h"
#include "core/BankReader.h"
#include "core/BackgroundJob.h"
#include "reports/ViewReport.h"
#include "widgets/FontFamilyBox.h"
#include "widgets/Theme.h"

using BankHomeFixture::Bank;

namespace {
// Rows in table order: id, title, text.
const QList<QStringList> kGuide = {
    {"001", "总则", ""},       {"00101", "报名条件", ""},  {"0010101", "学历", "<p>学历要求</p>"},
    {"0010102", "年限", "年限要求"}, {"00102", "考试时间", "每年八月"}, {"0010201", "不列出", "x"},
    {"002", "科目", ""},       {"00201", "科目一", "内容一"}, {"100", "不在树中", "y"},
    {"01", "也不在", "z"},     {"0030", "四位也不在", ""},
};

// Inserts every kGuide row into examOutline in table order and returns false at the first insert
// that fails, so the caller's QVERIFY stops before a page is built on a partial guide.
bool addGuide()
{
    for (const QStringList &row : kGuide) {
        if (!DataFixture::exec(QStringLiteral("insert into examOutline (id, title, content) values (?, ?, ?)"), {row.at(0), row.at(1), row.at(2)}))
            return false;
    }
    return true;
}

// "title[child,child[...]]" of every item, in tree order; ids in column 1 are checked too.
QString describe(QTreeWidgetItem *item)
{
    QString out = item->text(0);
    // kGuide's titles are unique, so each title maps to one id; an item titled 年限 whose column 1
    // holds anything but 0010102 yields "<wrong id …>" in place of its whole subtree, and the
    // tree's description no longer matches.
    for (const QStringList &row : kGuide) {
        if (row.at(1) == item->text(0) && row.at(0) != item->text(1))
            return QStringLiteral("<wrong id %1>").arg(item->text(1));
    }
    // A leaf gives its bare title with no brackets, so "学历" and "学历[]" never both describe the
    // same tree.
    if (item->childCount() == 0)
        return out;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << describe(item->child(i));
    return out + QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Top-level descriptions are joined by commas, so an empty tree describes as an empty string.
QString describe(QTreeWidget *tree)
{
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << describe(tree->topLevelItem(i));
    return top.join(QLatin1Char(','));
}

QTreeWidgetItem *find(QTreeWidget *tree, const QString &id)
{
    // The iterator walks every item in tree order, collapsed children included, so an entry can be
    // found before its parent is expanded; the first item with that id wins, and null comes back
    // when none has it.
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        if ((*it)->text(1) == id)
            return *it;
    }
    return nullptr;
}

void click(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // The click point comes from the item's rectangle in the viewport, so the item is scrolled
    // into view first; otherwise the point could lie outside what the tree shows.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Reads the guide again and waits until its tree is shown.
bool readOutline(ExamOutlineWidget &page)
{
    // The spy exists before initData, so a signal sent during initData itself is still counted;
    // wait gives false if nothing arrives within ten seconds.
    QSignalSpy read(&page, &ExamOutlineWidget::outlineRead);
    page.initData();
    return read.wait(10000);
}

// The text the report view shows (its text areas), once it arrived.
bool viewShows(ExamOutlineWidget &page, const QString &text)
{
    auto *view = page.findChild<ViewReport *>(QStringLiteral("widget_view"));
    // With a text, any text area whose plain text contains it is enough ("<p>学历要求</p>" is matched
    // as "学历要求"); with an empty text, every text area must be blank after trimming.
    auto shows = [&] {
        bool empty = true;
        for (QTextEdit *edit : view->findChildren<QTextEdit *>()) {
            if (!text.isEmpty() && edit->toPlainText().contains(text))
                return true;
            empty = empty && edit->toPlainText().trimmed().isEmpty();
        }
        return text.isEmpty() && empty;
    };
    // An empty view holds at once, before text on its way has arrived, so the check waits for the
    // view's direct timers and background jobs to go quiet and only then looks once.
    if (text.isEmpty()) {
        // Nothing is on its way: no timer of the view running, no text being read.
        auto idle = [view] {
            for (QTimer *timer : view->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
                if (timer->isActive())
                    return false;
            for (BackgroundJob *job : view->findChildren<BackgroundJob *>(QString(), Qt::FindDirectChildrenOnly))
                if (job->isBusy())
                    return false;
            return true;
        };
        return TestSupport::waitUntil(idle) && shows();
    }
    return TestSupport::waitUntil(shows);
}
} // namespace

class tst_ExamGuide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        BankHomeFixture::initTest();
    }

    void treeFromIds()
    {
        Bank bank;
        QVERIFY(addGuide());
        ExamOutlineWidget page;
        QVERIFY(readOutline(page));
        auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QCOMPARE(tree->columnCount(), 1);
        QVERIFY(tree->isHeaderHidden());
        // Ids 100, 01 and 0030 are left out; 00101 has no text and lists 学历 and 年限 beneath it;
        // 00102 has text, so 0010201 (不列出) gets no row of its own.
        QCOMPARE(describe(tree), QStringLiteral("总则[报名条件[学历,年限],学历,年限,考试时间,不列出],科目[科目一]"));
        QCOMPARE(tree->topLevelItem(0)->isExpanded(), false);
        // A fresh load leaves every entry collapsed and none selected.
        QVERIFY(!tree->currentItem() || !tree->currentItem()->isSelected());
        // Built again from scratch, not added to.
        QVERIFY(readOutline(page));
        // A page that added to the old tree would list each top-level entry twice here.
        QCOMPARE(describe(tree), QStringLiteral("总则[报名条件[学历,年限],学历,年限,考试时间,不列出],科目[科目一]"));
    }

    // The clicks follow one order: the first two toggle 001 open and closed, and 001 is opened
    // again so its children lie in the viewport for the clicks that come next.
    void clicksExpandOrShowText()
    {
        Bank bank;
        QVERIFY(addGuide());
        ExamOutlineWidget page;
        page.resize(800, 500);
        // The colour is set before the page is shown, so the picture at the end is drawn in it.
        Theme::current().useColor(QStringLiteral("95,182,2,255"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(readOutline(page));
        auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QTreeWidgetItem *top = find(tree, QStringLiteral("001"));
        click(tree, top);
        QVERIFY(top->isExpanded());
        click(tree, top);
        QVERIFY(!top->isExpanded());
        // 001's own text is empty, so collapsing it must leave the view blank rather than showing
        // some earlier text.
        QVERIFY(viewShows(page, QString()));

        click(tree, top);
        QTreeWidgetItem *second = find(tree, QStringLiteral("00102"));
        click(tree, second);
        QVERIFY(viewShows(page, QStringLiteral("每年八月")));
        QVERIFY(!second->isExpanded());

        QTreeWidgetItem *withChildren = find(tree, QStringLiteral("00101"));
        click(tree, withChildren);
        QVERIFY(!withChildren->isExpanded());
        // A click on a second-level entry never expands it, so its children are reached by
        // expanding it by hand.
        withChildren->setExpanded(true);
        click(tree, withChildren->child(0));
        QVERIFY(viewShows(page, QStringLiteral("学历要求")));
        TestSupport::drainEvents(); // the view's layout settles before the picture
        QVERIFY(!BankHomeFixture::screenshot(&page, QStringLiteral("bankhome-examguide.png")).isEmpty());
    }

    // The font boxes name the font and size the guide's texts are shown in from the start, the
    // font by its Chinese name; a leaf shown changes neither, and its text is drawn in that face.
    void fontBoxesNameTheTextsFontFromTheStart()
    {
        Bank bank;
        QVERIFY(addGuide());
        ExamOutlineWidget page;
        page.resize(800, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(readOutline(page));
        auto *view = page.findChild<ViewReport *>(QStringLiteral("widget_view"));
        auto *fonts = view->findChild<FontFamilyBox *>(QStringLiteral("fontComboBox"));
        auto *sizes = view->findChild<QComboBox *>(QStringLiteral("fontsizecomboBox"));
        // The face is whatever the system resolves for the requested family; comparing against it
        // keeps the checks valid where that font is replaced by another.
        const QString face = QFontInfo(QFont(QStringLiteral("微软雅黑"))).family();
        QCOMPARE(fonts->currentText(), QStringLiteral("文泉驿微米黑"));
        QCOMPARE(QFontInfo(fonts->currentFont()).family(), face);
        QCOMPARE(sizes->currentText(), QStringLiteral("12"));

        auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QTreeWidgetItem *top = find(tree, QStringLiteral("001"));
        click(tree, top);
        click(tree, find(tree, QStringLiteral("00102")));
        QVERIFY(viewShows(page, QStringLiteral("每年八月")));
        QCOMPARE(fonts->currentText(), QStringLiteral("文泉驿微米黑"));
        QCOMPARE(sizes->currentText(), QStringLiteral("12"));
        // Every fragment of every block in every text area must be in that face at 12 points, so a
        // fragment carrying a format of its own from the stored text fails the test.
        for (QTextEdit *edit : view->findChildren<QTextEdit *>()) {
            for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    QCOMPARE(QFontInfo(it.fragment().charFormat().font()).family(), face);
                    QCOMPARE(it.fragment().charFormat().fontPointSize(), 12.0);
                }
            }
        }
    }

    // The page goes while its tree is read: nothing of the read reaches it.
    void pageGoneBeforeItsTree()
    {
        Bank bank;
        QVERIFY(addGuide());
        auto *page = new ExamOutlineWidget;
        int read = 0;
        // The counter is captured by reference; deleting the page breaks this connection along
        // with the page.
        connect(page, &ExamOutlineWidget::outlineRead, this, [&] { ++read; });
        page->initData();
        delete page;
        // The reader finishes the read first, and the events it queued are then delivered, so a
        // result still sent to the deleted page would show up as a count.
        QVERIFY(BankReader::instance().waitForIdle(10000));
        QCoreApplication::processEvents();
        QCOMPARE(read, 0);
    }

    void returnButtonOnlySignals()
    {
        Bank bank;
        ExamOutlineWidget page;
        page.show();
        QSignalSpy spy(&page, &ExamOutlineWidget::sendReturnId);
        page.findChild<QPushButton *>(QStringLiteral("pushButton_return"))->click();
        QCOMPARE(spy.count(), 1);
        // The button sends (0, -1) and leaves the page visible; anything more is up to the
        // receiver.
        QCOMPARE(spy.first().at(0).toInt(), 0);
        QCOMPARE(spy.first().at(1).toInt(), -1);
        QVERIFY(page.isVisible());
    }

    void emptyOrMissingGuide_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("logged");
        // An empty statement runs nothing, so the table is there but empty and no error is logged;
        // dropping the table makes the read fail, and that failure is logged.
        QTest::newRow("no rows") << "" << false;
        QTest::newRow("no table") << "drop table examOutline" << true;
    }
    void emptyOrMissingGuide()
    {
        QFETCH(QString, statement);
        QFETCH(bool, logged);
        Bank bank;
        if (!statement.isEmpty())
            QVERIFY(DataFixture::exec(statement));
        // The catcher is made before the page, so it holds the lines logged while the page is
        // built and while it reads.
        ShellTestTools::LogCatcher log;
        ExamOutlineWidget page;
        // Even a failed read still ends with outlineRead, and the tree is left empty.
        QVERIFY(readOutline(page));
        QCOMPARE(page.findChild<QTreeWidget *>(QStringLiteral("treeWidget"))->topLevelItemCount(), 0);
        QCOMPARE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("[Error:]")), logged);
    }
};

QTEST_MAIN(tst_ExamGuide)
#include "tst_examguide.moc"
