// Offscreen pictures of the chapter list and a practice page over the demo bank, and of the
// practice dialogs. The PNGs go to the program's picture folder (TestSupport::shotFolder()); the
// test checks that they are not blank and that the texts are set in a font with their glyphs.

#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRawFont>
#include <QTest>

#include "EventWait.h"
#include "practice/CellBk.h"
#include "practice/ClearQuestionsRecord.h"
#include "practice/FontBk.h"
#include "practice/DelegateCellModel.h"
#include "practice/ExamQuestionsWidget.h"
#include "practice/InterpretationForm.h"
#include "BankFixture.h"
#include "PracticeFixture.h"
#include "core/PublicData.h"
#include "practice/QuestionConfig.h"
#include "questionbank/QuestionsMainUI.h"
#include "core/Records.h"
#include "practice/ReturnQuestionsDialog.h"
#include "ShellFixtures.h"
#include "practice/ChapterPracticePage.h"
#include "core/SqliteClass.h"
#include "TestSupport.h"
#include "widgets/Theme.h"

using ShellFixtures::ProgramFolder;

namespace {
const QString kSkin = QStringLiteral("95,182,2,255");

// Skin colour as an "r,g,b,a" string, used both for the config's SkinColor key and for Theme, so
// the pictures and the settings agree on one colour.
QString shotPath(const QString &name)
{
    return TestSupport::shotPath(name);
}

// Samples every second pixel in both directions, a quarter of the image, and counts distinct RGB
// values. A 1000x620 grab samples 500*310 = 155000 pixels, and a blank grab gives a count of 1,
// which any threshold in save rejects.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

// QRawFont::fromFont resolves the font that is actually used, and an invalid one counts as
// failure. Only characters with a code above 0x2e80 are checked, so digits, Latin letters and
// ASCII punctuation in the text never fail the test.
bool drawsGlyphs(const QFont &font, const QString &text)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    for (const QChar c : text) {
        if (c.unicode() > 0x2e80 && !raw.supportsCharacter(c))
            return false;
    }
    return true;
}

// The PNG is written before the colour check, so a picture that fails the check can still be
// looked at. minColours is a lower bound on the sampled distinct colours; a widget that grabs as
// empty or flat fails with its file name as the message.
void save(QWidget *w, const QString &name, int minColours)
{
    const QImage image = w->grab().toImage();
    QVERIFY(image.save(shotPath(name)));
    qInfo() << "picture:" << shotPath(name);
    QVERIFY2(colourCount(image) > minColours, qPrintable(name));
}
} // namespace

class tst_PracticeScreens : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case, because initTestCase writes the config and copies the bank
    // into it, and every test function reads from that copy.
    QScopedPointer<ProgramFolder> m_program;

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        const QString demo = TestSupport::binaryDir() + QStringLiteral("/app/data/ZYYS");
        // Without the built demo bank, the whole test case is skipped instead of failing.
        if (!QFile::exists(demo + QStringLiteral("/DarezedAD.db")))
            QSKIP("demo bank not built");
        m_program.reset(new ProgramFolder);
        // Sets a page size of 3 and the skin colour before the bank is opened, so the pages read
        // these values when they are built.
        QVERIFY(m_program->writeConfig({{"QuestionCell/questionCellCount", "3"}, {"QuestionCell/SkinColor", kSkin}}));
        QString error;
        // Opens a copy inside the program folder, so the update below changes only the copy and
        // leaves the demo bank alone.
        QVERIFY2(BankFixture::openCopy(demo, m_program->path(QStringLiteral("data/ZYYS")), &error), qPrintable(error));
        Theme::current().use({QStringLiteral("blue"), kSkin, QStringLiteral("239,245,233,255")});
        // Some answers, so the rings and times show.
        QVERIFY(PracticeFixture::exec(QStringLiteral(
            "update tQue set userStatus = case when queId % 3 = 0 then '2' else '3' end, userAnswer = answer, "
            "userTime = '2026-05-12 09:30:00:000' where queId in (select queId from tQue order by queId limit 5)")));
    }
    void cleanupTestCase()
    {
        // Runs the shell cleanup first and frees the program folder after it, the reverse of the
        // setup order.
        ShellFixtures::cleanUp();
        m_program.reset();
    }

    void chapterListAndPracticePage()
    {
        QuestionsMainUI host;
        host.setContactText(QStringLiteral("客服热线：400-000-0000"));
        host.initModulePages();
        // Applied again after the module pages exist, keeping the current light colour and only
        // restating the skin.
        Theme::current().use({QStringLiteral("blue"), kSkin, Theme::current().light()});
        host.showPage(BankPage::ChapterList); // the module opens on its home page
        host.resize(1000, 620);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        ExamQuestionsWidget *list = host.chapterList();
        // The list loads in the background; pictures taken before isLoading clears would show an
        // empty list.
        QVERIFY(TestSupport::waitUntil([list] { return !list->isLoading(); }));
        // Rows 0 and 1 are used below, so the model must not be empty.
        QVERIFY(list->sectionModel()->getCount() > 0);
        TestSupport::drainEvents(); // laid out before the picture
        save(&host, QStringLiteral("chapterlist.png"), 40);
        const ChapterRow *first = list->sectionModel()->getItem(0);
        QVERIFY(drawsGlyphs(QFont(QStringLiteral("Microsoft Yahei"), 12), first->name));
        const int firstSection = first->id; // the row is replaced when the list refreshes

        // The hot start button of the first cell.
        auto *cells = list->findChild<QListView *>(QStringLiteral("listView_cell"));
        const QRect cell = cells->visualRect(list->sectionModel()->index(0));
        // The point is counted from the row's right edge: x = right - 2*height - 100, y = top +
        // 40. For a row 90 high ending at x 950, that is (670, top+40).
        QMouseEvent move(QEvent::MouseMove, QPoint(cell.right() - 2 * cell.height() - 100, cell.top() + 40), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Sent straight to the viewport, so the hover shows offscreen without a real cursor.
        QApplication::sendEvent(cells->viewport(), &move);
        save(list, QStringLiteral("chapterlist-hover.png"), 40);
        // Clears the hover so it does not carry into later pictures.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(cells->viewport(), &leave);

        // Starts the first section as if its start button were pressed; the host then shows its
        // practice page.
        list->receiveStartLearn(list->sectionModel()->index(0));
        ChapterPracticePage *page = host.practicePage();
        QVERIFY(page);
        QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading(); }));
        QVERIFY(!page->cells().isEmpty());
        TestSupport::drainEvents(); // laid out before the picture
        save(&host, QStringLiteral("practicepage.png"), 40);
        // Each label's own font must hold the glyphs of its current text.
        for (const char *name : {"label_new_4", "label_typetext", "label_time"}) {
            auto *label = page->findChild<QLabel *>(name);
            QVERIFY2(drawsGlyphs(label->font(), label->text()), name);
        }

        // The dialogs of the page.
        page->findChild<QPushButton *>(QStringLiteral("pushButton_config"))->click();
        QVERIFY(QTest::qWaitForWindowExposed(page->configDialog()));
        save(page->configDialog(), QStringLiteral("settings.png"), 20);
        page->configDialog()->findChild<QPushButton *>(QStringLiteral("pushButton_bk"))->click();
        // The pickers are small pop-ups, so they get a lower colour threshold than the full pages.
        save(page->configDialog()->cellPicker(), QStringLiteral("settings-background.png"), 10);
        page->configDialog()->cellPicker()->close();
        page->configDialog()->findChild<QPushButton *>(QStringLiteral("pushButton_font"))->click();
        save(page->configDialog()->fontPicker(), QStringLiteral("settings-font.png"), 10);
        page->configDialog()->fontPicker()->close();
        page->configDialog()->close();

        // Entering the type label makes the page show its interpretation pop-up, which must exist
        // before its picture is taken.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(page->findChild<QLabel *>(QStringLiteral("label_typetext")), &enter);
        QVERIFY(page->interpretation());
        save(page->interpretation(), QStringLiteral("typeexplanation.png"), 20);

        auto *summary = new ReturnQuestionsDialog; // deletes itself when closed
        summary->setSummary(QStringLiteral("小节最后一页了，您真棒!\n 总题数:6 正确:3 错误:1 未答:2"), SectionEntry::ChapterList);
        Theme::current().useColor(kSkin);
        summary->show();
        QVERIFY(QTest::qWaitForWindowExposed(summary));
        save(summary, QStringLiteral("summary.png"), 20);
        summary->close();

        // A section not started yet: its first page of choice questions.
        page->findChild<QPushButton *>(QStringLiteral("pushButton_return"))->click();
        // The return button must bring the chapter list back before the second row can be started.
        QVERIFY(list->isVisible());
        list->receiveStartLearn(list->sectionModel()->index(1));
        // Read from the host again instead of reusing the earlier pointer.
        page = host.practicePage();
        QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading(); }));
        TestSupport::drainEvents(); // laid out before the picture
        save(&host, QStringLiteral("practicepage-choice.png"), 40);

        auto *clear = new ClearQuestionsRecord;
        Theme::current().useColor(kSkin);
        // Uses the id saved earlier, not the row pointer, which is no longer valid after the list
        // refreshes.
        clear->setCateId(firstSection);
        clear->show();
        QVERIFY(QTest::qWaitForWindowExposed(clear));
        save(clear, QStringLiteral("clearrecords.png"), 20);
        clear->close();
    }
};

QTEST_MAIN(tst_PracticeScreens)
#include "tst_practicescreens.moc"
