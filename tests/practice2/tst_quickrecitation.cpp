// Quick recitation: the chapter tree built once, the sections of the clicked chapter, the
// row button and the double click opening the section in the one report window, the rows not
// editable, a failed read logged, the skin reaching tree and rows, and a picture of the page.

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "practice/ButtonCellDelegate.h"
#include "BankFixture.h"
#include "DataFixture.h"
#include "practice/NavDelegate.h"
#include "practice/NavModel.h"
#include "Practice2Fixture.h"
#include "practice/QuickBackQuestions.h"
#include "core/Records.h"
#include "ShellFixtures.h"
#include "SeenColours.h"
#include "ShellTestTools.h"
#include "reports/ViewReport.h"
#include "widgets/DialogStyles.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"
#include "EventWait.h"

using ShellFixtures::ProgramFolder;

namespace {
const QString kBlue = QStringLiteral("95,182,2,255");

// The page reads its tree and a chapter's sections in the background: how the sections' read
// that ended meanwhile ended (0 shown, -1 not read), or 0 when none did.
int waitForSections(QuickBackQuestions *page)
{
    QSignalSpy shown(page, &QuickBackQuestions::sectionsShown);
    QSignalSpy notRead(page, &QuickBackQuestions::sectionsNotRead);
    while (page->isLoading()) {
        QSignalSpy ended(page, &QuickBackQuestions::readEnded);
        if (!ended.wait(10000))
            return -2;
    }
    if (!shown.isEmpty() && !notRead.isEmpty())
        return -3; // both: not one end per read
    return notRead.isEmpty() ? 0 : -1;
}

// Lists a chapter's sections as the tree does: the read's result.
int showChapter(QuickBackQuestions *page, int id, const QString &name)
{
    page->indexTreeWidget(id, name);
    return waitForSections(page);
}

QStringList rowNames(QuickBackQuestions *page)
{
    QStringList names;
    if (!page->sectionModel())
        return names;
    for (int i = 0; i < page->sectionModel()->rowCount(); ++i)
        names << page->sectionModel()->index(i, 0).data().toString();
    return names;
}

QTableView *table(QuickBackQuestions *page)
{
    return page->findChild<QTableView *>(QStringLiteral("tableView"));
}

// A double click as a user makes it: a click, then the second press as a double click.
void doubleClick(QWidget *viewport, const QPoint &pos)
{
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

QString reportTitle(ViewReport *report)
{
    return report->findChild<QLabel *>(QStringLiteral("label_title"))->text();
}

QString reportText(ViewReport *report)
{
    return report->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
}

QPoint buttonCentre(QuickBackQuestions *page, int row)
{
    const QRect rect = table(page)->visualRect(page->sectionModel()->index(row, 0));
    return ButtonCellDelegate::buttonRect(rect).center();
}
} // namespace

class tst_QuickRecitation : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<QuickBackQuestions> m_page;

    // The page as the host shows it the first time.
    QuickBackQuestions *shownPage()
    {
        m_page.reset(new QuickBackQuestions);
        m_page->resize(800, 450);
        if (m_page->initData() == 1)
            Theme::current().useColor(kBlue);
        m_page->show();
        if (waitForSections(m_page.get()) < 0)
            qWarning("the first chapter's sections were not shown");
        return m_page.get();
    }

private slots:
    void initTestCase()
    {
        Practice2Fixture::initTest();
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }

    void init()
    {
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({}));
        Practice2Fixture::setBankState();
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }

    void cleanup()
    {
        m_page.reset();
        Practice2Fixture::runDeferredDeletes();
        m_program.reset();
    }

    // The first showing builds the tree and lists the first chapter's sections; later
    // showings change nothing.
    void firstShowing()
    {
        QuickBackQuestions *page = shownPage();
        QVERIFY(page->navModel());
        QCOMPARE(page->navModel()->rowCount(), 5);
        QCOMPARE(page->findChild<QListView *>("listView")->currentIndex().row(), 1);
        QCOMPARE(rowNames(page), QStringList({"第一节", "第二节"}));
        QCOMPARE(table(page)->rowHeight(0), 40);
        QCOMPARE(page->sections().size(), 2);
        QCOMPARE(page->sections().at(0).cateId, 3);
        QVERIFY(table(page)->horizontalHeader()->isHidden());
        QCOMPARE(table(page)->focusPolicy(), Qt::NoFocus);
        QVERIFY(table(page)->hasMouseTracking());

        NavModel *model = page->navModel();
        QCOMPARE(page->initData(), 0);
        QCOMPARE(page->navModel(), model);
        QCOMPARE(rowNames(page), QStringList({"第一节", "第二节"}));
    }

    // Another chapter replaces the rows; a top-level row only folds its group.
    void otherChapter()
    {
        QuickBackQuestions *page = shownPage();
        auto *view = page->findChild<QListView *>("listView");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(page->navModel()->index(2)).center());
        QCOMPARE(waitForSections(page), 0);
        QCOMPARE(rowNames(page), QStringList({"第三节"}));
        QCOMPARE(page->sections().size(), 1);
        page->navModel()->clickRow(3); // 第二篇 folds its chapters
        QCOMPARE(rowNames(page), QStringList({"第三节"}));
        QCOMPARE(page->navModel()->rowCount(), 4);
        QCOMPARE(showChapter(page, 8, QStringLiteral("第四章")), 0);
        QCOMPARE(rowNames(page), QStringList({"第五节"}));
        // A chapter without sections.
        QCOMPARE(showChapter(page, 9, QString()), 0);
        QVERIFY(rowNames(page).isEmpty());
    }

    // A release on the button opens the section; a press on it released elsewhere opens
    // nothing; a double click on the row opens it; the report window is reused.
    void openSections()
    {
        QuickBackQuestions *page = shownPage();
        QWidget *viewport = table(page)->viewport();
        QVERIFY(!page->report());

        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, buttonCentre(page, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
        QVERIFY(!page->report());

        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, buttonCentre(page, 0));
        QVERIFY(page->report());
        QPointer<ViewReport> report = page->report();
        QVERIFY(report->isVisible());
        QCOMPARE(reportTitle(report), QStringLiteral("第一节"));
        QTRY_VERIFY_WITH_TIMEOUT(reportText(report).contains(QStringLiteral("脾的生理功能是")), TestSupport::kWaitGuardMs); // a question of section 3
        // The keys are in the text, not on the window's own buttons (its minimise button "–").
        QApplication::setActiveWindow(report);
        QVERIFY(QTest::qWaitForWindowActive(report));
        QVERIFY(report->focusWidget());
        QCOMPARE(report->focusWidget()->objectName(), QStringLiteral("textEdit"));

        const QRect second = table(page)->visualRect(page->sectionModel()->index(1, 0));
        doubleClick(viewport, QPoint(second.left() + 40, second.center().y()));
        QCOMPARE(page->report(), report.data());
        QCOMPARE(reportTitle(report), QStringLiteral("第二节"));
        QTRY_VERIFY_WITH_TIMEOUT(reportText(report).contains(QStringLiteral("配伍一")), TestSupport::kWaitGuardMs); // section 4
        QVERIFY(!reportText(report).contains(QStringLiteral("脾的生理功能是")));
        QCOMPARE(ShellTestTools::topLevels<ViewReport>().size(), 1);

        // Over the button the pointer is a hand, elsewhere the view's own.
        QTest::mouseMove(viewport, buttonCentre(page, 0));
        QMouseEvent move(QEvent::MouseMove, buttonCentre(page, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
        QMouseEvent away(QEvent::MouseMove, QPoint(30, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &away);
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);

        m_page.reset();
        QVERIFY(!report); // the report window goes with the page
    }

    // The rows open the report and are never edited in place.
    void notEditable()
    {
        QuickBackQuestions *page = shownPage();
        QCOMPARE(table(page)->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(page->sectionModel()->item(0)->flags() & Qt::ItemIsEditable));
        const QRect row = table(page)->visualRect(page->sectionModel()->index(0, 0));
        doubleClick(table(page)->viewport(), QPoint(row.left() + 40, row.center().y()));
        QVERIFY(!table(page)->indexWidget(page->sectionModel()->index(0, 0)));
        QVERIFY(!table(page)->viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)
                 || !table(page)->viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)->isVisible());
        QVERIFY(page->report());
        QCOMPARE(reportTitle(page->report()), QStringLiteral("第一节"));
    }

    // A failed read leaves the table empty, is logged and is told.
    void failedReadLogged()
    {
        QuickBackQuestions *page = shownPage();
        ShellTestTools::LogCatcher log;
        QVERIFY(DataFixture::exec("ALTER TABLE tCate RENAME TO tCateGone"));
        QCOMPARE(showChapter(page, 5, QStringLiteral("第二章")), -1);
        QVERIFY(rowNames(page).isEmpty());
        QVERIFY(page->sections().isEmpty());
        QStringList told;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<MyMessageBox *>(w); box && box->isVisible()) {
                told << box->message();
                box->close();
            }
        }
        QCOMPARE(told, QStringList{QStringLiteral("本章的小节未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。")});
        bool logged = false;
        for (const QString &line : log.lines())
            logged = logged || (line.contains("quick recitation") && line.contains("[Error:]"));
        QVERIFY2(logged, qPrintable(log.lines().join('\n')));
        QVERIFY(DataFixture::exec("ALTER TABLE tCateGone RENAME TO tCate"));
    }

    // A skin before the first showing only keeps the colour; it reaches tree and rows when
    // the page is shown; later skins restyle both.
    void skins()
    {
        m_page.reset(new QuickBackQuestions);
        Theme::current().useColor(QStringLiteral("39,153,250,255"));
        QVERIFY(!m_page->navModel());
        QVERIFY(!m_page->buttonDelegate());
        QCOMPARE(m_page->initData(), 1);
        QCOMPARE(waitForSections(m_page.get()), 0);
        Theme::current().useColor(QStringLiteral("39,153,250,255"));
        QCOMPARE(m_page->buttonDelegate()->color(), QColor(39, 153, 250));
        QCOMPARE(m_page->buttonDelegate()->buttonColor(), QColor(239, 245, 233));
        QCOMPARE(m_page->navDelegate()->backColor(), QColor(39, 153, 250));
        // The rows paint themselves over the style's item colours, so its light colours are not
        // seen there: the text stays for them.
        QVERIFY(table(m_page.get())->styleSheet() == DialogStyles::tableViewStyle(QStringLiteral("39,153,250,255")));
        Theme::current().useColor(QStringLiteral("0, 159, 168,255"));
        QCOMPARE(m_page->buttonDelegate()->color(), QColor(0, 159, 168));

        // A chosen row is filled in the skin's light colour up to the table's top edge (no frame),
        // and takes the next skin's.
        const Skin before = Theme::current().skin();
        m_page->resize(800, 450);
        m_page->show();
        QTableView *view = table(m_page.get());
        const QRect row = view->visualRect(m_page->sectionModel()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.left() + 10, row.center().y()));
        QVERIFY(view->selectionModel()->isRowSelected(0, QModelIndex()));
        const auto filled = [view, row](const QColor &light) {
            const QImage seen = SeenColours::grab(view);
            const QRect band(view->viewport()->mapTo(view, row.topLeft()), row.size());
            const QRect edge(band.left() + 2, 0, band.width() - 4, 1);
            return SeenColours::mostly(seen, light, 3, band) && SeenColours::count(seen, light, 3, edge) == edge.width();
        };
        QVERIFY(filled(Theme::current().lightColor()));
        const Skin pink = *Theme::skinNamed(QStringLiteral("pink"));
        Theme::current().use(pink);
        const bool followed = filled(SeenColours::colour(pink.light));
        Theme::current().use(before);
        QVERIFY(followed);
    }

    // A tree with fewer than two rows chooses nothing.
    void tinyTree()
    {
        QVERIFY(DataFixture::exec("DELETE FROM tCate WHERE cateId <> 1"));
        QuickBackQuestions *page = shownPage();
        QCOMPARE(page->navModel()->rowCount(), 1);
        QVERIFY(!page->sectionModel());
        QVERIFY(rowNames(page).isEmpty());
    }

    // A long name ends in an ellipsis short of the button.
    void longNameElided()
    {
        QVERIFY(DataFixture::exec("UPDATE tCate SET cateName = ? WHERE cateId = 3",
                                  {QString(60, QChar(0x8282))}));
        QuickBackQuestions *page = shownPage();
        QImage image(table(page)->viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        table(page)->viewport()->render(&image);
        const QRect row = table(page)->visualRect(page->sectionModel()->index(0, 0));
        const QRect button = ButtonCellDelegate::buttonRect(row);
        // Just left of the button the row is plain background: the name stopped earlier.
        const int y = row.center().y();
        for (int x = button.left() - 20; x < button.left() - 2; ++x)
            QCOMPARE(image.pixelColor(x, y), QColor(255, 255, 255));
    }

    void screenshot()
    {
        QuickBackQuestions *page = shownPage();
        QTest::mouseMove(table(page)->viewport(), buttonCentre(page, 1));
        QMouseEvent move(QEvent::MouseMove, buttonCentre(page, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table(page)->viewport(), &move);
        const QString file = Practice2Fixture::screenshot(page, QStringLiteral("practice2-quickrecitation.png"));
        QVERIFY(!file.isEmpty());
        QVERIFY(Practice2Fixture::colourCount(file) > 8);
    }
};

QTEST_MAIN(tst_QuickRecitation)
#include "tst_quickrecitation.moc"
