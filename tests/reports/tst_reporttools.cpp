// The report window's tools and window behaviour: each tool acts on the whole text, the text
// and background colours are written to Config.ini (a cancelled choice changes nothing) and
// read by every window coloured later, the reset, the frameless window's drag, double click
// and wheel.

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "DataFixture.h"
#include "EventWait.h"
#include "Practice2Fixture.h"
#include "ReportsFixture.h"
#include "SeenColours.h"
#include "ShellFixtures.h"
#include "core/PublicIniData.h"
#include "reports/ViewReport.h"
#include "reports/ReportTextCover.h"
#include "widgets/Theme.h"
#include "widgets/FontFamilyBox.h"

using namespace ReportsFixture;
using ShellFixtures::ProgramFolder;

namespace {
const QString kSkin = QStringLiteral("95,182,2,255");
const QString kReport = QStringLiteral("<p>第一段 <b>粗体</b></p><p>第二段</p><p>第三段 [small.png]</p>");

// True when every character of the document passes the check.
bool everyCharacter(QTextDocument *document, const std::function<bool(const QTextCharFormat &)> &check)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!check(it.fragment().charFormat()))
                return false;
        }
    }
    return true;
}

bool everyBlock(QTextDocument *document, const std::function<bool(const QTextBlockFormat &)> &check)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!check(block.blockFormat()))
            return false;
    }
    return true;
}

// The share of the report's text area (its page, laid over a ground of the colour given) that
// shows the colour: most of it where that is its background.
double backgroundShare(QTextEdit *edit, const QColor &colour, const QColor &ground = Qt::black)
{
    return SeenColours::share(SeenColours::over(edit->viewport(), ground), colour, 2);
}

template<typename T>
T *part(ViewReport *report, const char *name)
{
    return report->findChild<T *>(QString::fromLatin1(name));
}

// Answers the colour dialog that the next action opens, once it is the modal window however
// long it takes to open: picks the colour, or cancels when it is invalid.
void answerColourDialog(const QColor &colour)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, colour] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        if (!colour.isValid()) {
            dialog->reject();
            return;
        }
        dialog->setCurrentColor(colour);
        dialog->accept();
    });
    poll->start();
}
} // namespace

class tst_ReportTools : public QObject
{
    Q_OBJECT

    TestBank m_bank;
    std::unique_ptr<ViewReport> m_report;

    ViewReport *shownReport()
    {
        m_report.reset(new ViewReport(nullptr));
        Theme::current().useColor(kSkin);
        m_report->readSharedColours();
        m_report->move(100, 100);
        m_report->show();
        m_report->setReportText(kReport);
        if (!TestSupport::waitUntil([this] { return text(m_report.get()).startsWith(QStringLiteral("第一段")); }))
            return nullptr;
        return m_report.get();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bank.setUp());
    }

    void init()
    {
        QVERIFY(m_bank.openFresh());
    }

    void cleanup()
    {
        m_report.reset();
        m_bank.close();
    }

    void tools_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("check");
        enum { Bold, NotBold, Italic, NotItalic, Underline, Size100, Size9, Left, Right, Centre };
        QTest::newRow("bold") << "textbold" << int(Bold);
        QTest::newRow("bold off: normal weight, not the weight before") << "textbold twice" << int(NotBold);
        QTest::newRow("italic") << "textitalic" << int(Italic);
        QTest::newRow("italic off") << "textitalic twice" << int(NotItalic);
        QTest::newRow("underline") << "textUnderline" << int(Underline);
        QTest::newRow("size 100") << "size 100" << int(Size100);
        QTest::newRow("size 9") << "size 9" << int(Size9);
        QTest::newRow("left") << "toolButton_LeftAlignment" << int(Left);
        QTest::newRow("right") << "toolButton_RightAlignment" << int(Right);
        QTest::newRow("centre, every paragraph") << "toolButton_CenterAlignment" << int(Centre);
    }

    // Each tool changes the whole text and leaves the cursor at the start.
    void tools()
    {
        QFETCH(QString, tool);
        QFETCH(int, check);
        ViewReport *report = shownReport();
        QVERIFY(report);
        QTextDocument *document = textEdit(report)->document();
        if (tool.startsWith(QLatin1String("size"))) {
            sizeBox(report)->setCurrentText(tool.mid(5));
        } else {
            const bool twice = tool.endsWith(QLatin1String(" twice"));
            auto *button = part<QToolButton>(report, tool.section(QLatin1Char(' '), 0, 0).toLatin1().constData());
            QVERIFY(button);
            button->click();
            if (twice)
                button->click();
        }
        switch (check) {
        case 0: QVERIFY(everyCharacter(document, [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; })); break;
        case 1: QVERIFY(everyCharacter(document, [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Normal; })); break;
        case 2: QVERIFY(everyCharacter(document, [](const QTextCharFormat &f) { return f.fontItalic(); })); break;
        case 3: QVERIFY(everyCharacter(document, [](const QTextCharFormat &f) { return !f.fontItalic(); })); break;
        case 4: QVERIFY(everyCharacter(document, [](const QTextCharFormat &f) { return f.fontUnderline(); })); break;
        case 5: QVERIFY(everyCharacter(document, [](const QTextCharFormat &f) { return f.fontPointSize() == 100; })); break;
        case 6: QVERIFY(everyCharacter(document, [](const QTextCharFormat &f) { return f.fontPointSize() == 9; })); break;
        case 7: QVERIFY(everyBlock(document, [](const QTextBlockFormat &f) { return f.alignment() == (Qt::AlignLeft | Qt::AlignAbsolute); })); break;
        case 8: QVERIFY(everyBlock(document, [](const QTextBlockFormat &f) { return f.alignment() == (Qt::AlignRight | Qt::AlignAbsolute); })); break;
        case 9: QVERIFY(everyBlock(document, [](const QTextBlockFormat &f) { return f.alignment() == Qt::AlignHCenter; })); break;
        }
        QCOMPARE(textEdit(report)->textCursor().position(), 0);
        QVERIFY(!textEdit(report)->textCursor().hasSelection());
    }

    void toolsKeepTheReadingPlace_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("bold") << "textbold";
        QTest::newRow("bold off") << "textbold twice";
        QTest::newRow("italic") << "textitalic";
        QTest::newRow("underline") << "textUnderline";
        QTest::newRow("size 20: the text grows, the same paragraph on top") << "size 20";
        QTest::newRow("left") << "toolButton_LeftAlignment";
        QTest::newRow("centre") << "toolButton_CenterAlignment";
    }

    // A tool used halfway down a long text leaves the reader where they were: the paragraph at
    // the top of the text area is the one that was there before.
    void toolsKeepTheReadingPlace()
    {
        QFETCH(QString, tool);
        ViewReport *report = shownReport();
        QVERIFY(report);
        QString html;
        for (int i = 0; i < 300; ++i)
            html += QStringLiteral("<p>第%1段</p>").arg(i);
        report->setReportText(html);
        QVERIFY(TestSupport::waitUntil([report] { return text(report).startsWith(QStringLiteral("第0段")); }));
        QVERIFY(waitViewIdle(report));
        QTextEdit *edit = textEdit(report);
        const auto shownOnTop = [edit] { return edit->cursorForPosition(QPoint(0, 0)).block().text(); };
        QScrollBar *bar = edit->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const QString before = shownOnTop();
        QVERIFY2(before.startsWith(QStringLiteral("第")) && before != QStringLiteral("第0段"), qPrintable(before));

        if (tool.startsWith(QLatin1String("size"))) {
            sizeBox(report)->setCurrentText(tool.mid(5));
        } else {
            auto *button = part<QToolButton>(report, tool.section(QLatin1Char(' '), 0, 0).toLatin1().constData());
            QVERIFY(button);
            button->click();
            if (tool.endsWith(QLatin1String(" twice")))
                button->click();
        }
        TestSupport::drainEvents();
        QCOMPARE(shownOnTop(), before);
        QVERIFY(bar->value() > 0);
    }

    // The font box shows the whole name of the font the report opens in, not its first letters.
    void fontBoxShowsTheWholeName()
    {
        ViewReport *report = shownReport();
        QVERIFY(report);
        FontFamilyBox *box = fontBox(report);
        TestSupport::drainEvents(); // laid out
        QVERIFY(!box->currentText().isEmpty());
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.currentText = box->currentText();
        option.currentIcon = box->itemIcon(box->currentIndex());
        option.iconSize = box->iconSize();
        option.frame = true;
        QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        if (!option.currentIcon.isNull())
            field.setLeft(field.left() + option.iconSize.width() + 4);
        const QString shown = box->fontMetrics().elidedText(box->currentText(), Qt::ElideRight, field.width());
        QVERIFY2(shown == box->currentText(), qPrintable(shown + QStringLiteral(" of ") + box->currentText()));
    }

    // The font box names each family as a user here reads it: by its Chinese name where the font
    // has one, never by its Latin name then; a family without one by its own. Chosen in the box's
    // list, the family is the face the whole text is drawn in, and the box still names it so.
    void fontBoxNamesFontsInChinese_data()
    {
        QTest::addColumn<QString>("family"); // as the font database lists it in an English locale
        QTest::addColumn<QString>("shown");
        QTest::newRow("文泉驿微米黑") << "WenQuanYi Micro Hei" << "文泉驿微米黑";
        QTest::newRow("文泉驿等宽微米黑") << "WenQuanYi Micro Hei Mono" << "文泉驿等宽微米黑";
        QTest::newRow("no Chinese name") << "DejaVu Sans" << "DejaVu Sans";
    }

    void fontBoxNamesFontsInChinese()
    {
        QFETCH(QString, family);
        QFETCH(QString, shown);
        const QString face = QFontInfo(QFont(family)).family();
        QVERIFY2(QFontInfo(QFont(family)).exactMatch(), qPrintable(family + QStringLiteral(" is not installed")));
        ViewReport *report = shownReport();
        QVERIFY(report);
        FontFamilyBox *box = fontBox(report);
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        QCOMPARE(names.count(shown), 1);
        if (shown != family)
            QVERIFY2(!names.contains(family, Qt::CaseInsensitive), qPrintable(names.join(QLatin1Char('|'))));

        // Chosen in its list, as the user does.
        box->showPopup();
        QAbstractItemView *list = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndex item = list->model()->index(names.indexOf(shown), box->modelColumn());
        list->scrollTo(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        QVERIFY(TestSupport::waitUntil([list] { return !list->isVisible(); }));
        QCOMPARE(box->currentText(), shown);
        QVERIFY(everyCharacter(textEdit(report)->document(),
                               [&](const QTextCharFormat &f) { return QFontInfo(f.font()).family() == face; }));
        QCOMPARE(shownFamily(box), face);
    }

    // Another font keeps the size the size box shows.
    void fontKeepsSize()
    {
        ViewReport *report = shownReport();
        QVERIFY(report);
        sizeBox(report)->setCurrentText(QStringLiteral("20"));
        const QString other = QStringLiteral("DejaVu Sans");
        QVERIFY(QFontDatabase().families().contains(other));
        fontBox(report)->setCurrentFont(QFont(other));
        QTextDocument *document = textEdit(report)->document();
        QVERIFY(everyCharacter(document, [&](const QTextCharFormat &f) { return f.fontFamily() == other && f.fontPointSize() == 20; }));
    }

    // The text colour: the chosen colour on the whole text, its swatch and the setting; a
    // cancelled choice changes nothing; a window coloured later reads it.
    void textColour()
    {
        ViewReport *report = shownReport();
        QVERIFY(report);
        auto *button = part<QPushButton>(report, "textcolor");
        answerColourDialog(QColor(10, 20, 30));
        button->click();
        QCOMPARE(m_bank.program()->config(ConfigKeys::ViewReportFontColor), QStringLiteral("10,20,30,255"));
        QVERIFY(everyCharacter(textEdit(report)->document(),
                               [](const QTextCharFormat &f) { return f.foreground().color() == QColor(10, 20, 30); }));
        QCOMPARE(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(10, 20, 30));

        answerColourDialog(QColor());
        button->click();
        QCOMPARE(m_bank.program()->config(ConfigKeys::ViewReportFontColor), QStringLiteral("10,20,30,255"));
        report->setReportText(QStringLiteral("下一份"));
        QTRY_COMPARE_WITH_TIMEOUT(text(report), QStringLiteral("下一份"), TestSupport::kWaitGuardMs);
        QVERIFY(everyCharacter(textEdit(report)->document(),
                               [](const QTextCharFormat &f) { return f.foreground().color() == QColor(10, 20, 30); }));

        ViewReport later;
        later.readSharedColours();
        later.setReportText(QStringLiteral("另一窗口"));
        QTRY_COMPARE_WITH_TIMEOUT(text(&later), QStringLiteral("另一窗口"), TestSupport::kWaitGuardMs);
        QVERIFY(everyCharacter(textEdit(&later)->document(),
                               [](const QTextCharFormat &f) { return f.foreground().color() == QColor(10, 20, 30); }));
    }

    // The background colour: the text area's style, its swatch and the setting; cancelled:
    // nothing; read by a window coloured later.
    void backgroundColour()
    {
        ViewReport *report = shownReport();
        QVERIFY(report);
        auto *button = part<QPushButton>(report, "pushButton_background");
        answerColourDialog(QColor(250, 240, 200));
        button->click();
        QCOMPARE(m_bank.program()->config(ConfigKeys::ViewReportBkColor), QStringLiteral("250,240,200,255"));
        QVERIFY(backgroundShare(textEdit(report), QColor(250, 240, 200)) > 0.5);
        QCOMPARE(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(250, 240, 200));
        answerColourDialog(QColor());
        button->click();
        QCOMPARE(m_bank.program()->config(ConfigKeys::ViewReportBkColor), QStringLiteral("250,240,200,255"));

        ViewReport later;
        later.readSharedColours();
        QVERIFY(backgroundShare(textEdit(&later), QColor(250, 240, 200)) > 0.5);
    }

    void colourSettings_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QColor>("textColour");
        QTest::addColumn<QString>("seen"); // the background as seen: a colour text, or unchanged
        QTest::newRow("absent: black, style left alone") << "" << "" << QColor(0, 0, 0) << "unchanged";
        QTest::newRow("four numbers") << "200,0,0,255" << "1,2,3,4" << QColor(200, 0, 0) << "1,2,3,4";
        QTest::newRow("three numbers: opaque") << "0,0,200" << "9,9,9" << QColor(0, 0, 200) << "9,9,9,255";
        QTest::newRow("not a colour: as absent") << "red" << "1,2" << QColor(0, 0, 0) << "unchanged";
    }

    // readSharedColours reads the colours of Config.ini.
    void colourSettings()
    {
        QFETCH(QString, font);
        QFETCH(QString, background);
        QFETCH(QColor, textColour);
        QFETCH(QString, seen);
        QVERIFY(m_bank.program()->writeConfig({{ConfigKeys::ViewReportFontColor, font}, {ConfigKeys::ViewReportBkColor, background}}));
        ViewReport report;
        report.resize(600, 400);
        // The text area lies on the report's white page: a translucent colour is seen over white.
        const QColor before = SeenColours::grab(textEdit(&report)->viewport()).pixelColor(5, 5);
        report.readSharedColours();
        const QColor after = SeenColours::grab(textEdit(&report)->viewport()).pixelColor(5, 5);
        const QColor expected = seen == QLatin1String("unchanged") ? before : SeenColours::blended(seen, Qt::white);
        QVERIFY2(SeenColours::alike(after, expected, 2), qPrintable(after.name() + " " + expected.name()));
        report.setReportText(QStringLiteral("文字"));
        QTRY_COMPARE_WITH_TIMEOUT(text(&report), QStringLiteral("文字"), TestSupport::kWaitGuardMs);
        QVERIFY(everyCharacter(textEdit(&report)->document(),
                               [&](const QTextCharFormat &f) { return f.foreground().color() == textColour; }));
        QCOMPARE(part<QPushButton>(&report, "textcolor")->icon().pixmap(16, 16).toImage().pixelColor(8, 8), textColour);
        // The window's frame is in the skin colour.
        QWidget *frame = report.findChild<QWidget *>(QStringLiteral("widget"));
        QVERIFY(SeenColours::share(SeenColours::over(frame, Qt::black), SeenColours::colour(kSkin), 2) > 0.05);
    }

    // The reset writes black and white and shows black 微软雅黑 12 on white.
    void reset()
    {
        QVERIFY(m_bank.program()->writeConfig({{ConfigKeys::ViewReportFontColor, QStringLiteral("200,0,0,255")},
                                        {ConfigKeys::ViewReportBkColor, QStringLiteral("0,0,80,255")}}));
        ViewReport *report = shownReport();
        QVERIFY(report);
        sizeBox(report)->setCurrentText(QStringLiteral("30"));
        fontBox(report)->setCurrentFont(QFont(QStringLiteral("DejaVu Sans")));
        part<QPushButton>(report, "pushButton_reductionDefault")->click();
        QCOMPARE(m_bank.program()->config(ConfigKeys::ViewReportFontColor), QStringLiteral("0,0,0,255"));
        QCOMPARE(m_bank.program()->config(ConfigKeys::ViewReportBkColor), QStringLiteral("255,255,255,255"));
        QVERIFY(backgroundShare(textEdit(report), Qt::white) > 0.5);
        QCOMPARE(sizeBox(report)->currentText(), QStringLiteral("12"));
        QCOMPARE(shownFamily(fontBox(report)), reportFamily());
        QVERIFY(everyCharacter(textEdit(report)->document(), [&](const QTextCharFormat &f) {
            return f.foreground().color() == Qt::black && f.fontPointSize() == 12 && isReportFamily(f.fontFamily());
        }));
    }

    // A press in the free part of the tool row and a drag move the window; a press on the text
    // does not; a double click in the title row maximises and restores; the pane inside a page
    // never moves.
    void dragAndDoubleClick()
    {
        ViewReport *report = shownReport();
        QVERIFY(report);
        QVERIFY(QTest::qWaitForWindowExposed(report));
        const QPoint start = report->pos();
        auto drag = [](QWidget *target, const QPoint &from, const QPoint &by) {
            const QPoint global = target->mapToGlobal(from);
            QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            for (int step = 1; step <= 4; ++step) {
                const QPoint to = from + by * step / 4;
                QMouseEvent move(QEvent::MouseMove, to, global + by * step / 4, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &move);
            }
            QMouseEvent release(QEvent::MouseButtonRelease, from + by, global + by, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
        };
        QWidget *titleArea = report->findChild<QWidget *>(QStringLiteral("widget_title"));
        const QPoint toolRowFree(summary(report)->geometry().center().x(), titleArea->height() - 10);
        drag(report, toolRowFree, QPoint(60, 40));
        QTRY_COMPARE_WITH_TIMEOUT(report->pos(), start + QPoint(60, 40), TestSupport::kWaitGuardMs);

        const QPoint onText = textEdit(report)->geometry().center();
        drag(overlay(report), overlay(report)->mapFrom(report, onText), QPoint(50, 50));
        TestSupport::drainEvents(); // a move on its way would happen now
        QCOMPARE(report->pos(), start + QPoint(60, 40));

        QTest::mouseDClick(report, Qt::LeftButton, Qt::NoModifier, QPoint(300, 15));
        QTRY_VERIFY_WITH_TIMEOUT(report->isMaximized(), TestSupport::kWaitGuardMs);
        QTest::mouseDClick(report, Qt::LeftButton, Qt::NoModifier, QPoint(300, 15));
        QTRY_VERIFY_WITH_TIMEOUT(!report->isMaximized(), TestSupport::kWaitGuardMs);

        QWidget host;
        host.resize(800, 600);
        auto *pane = new ViewReport(&host);
        pane->setGeometry(0, 0, 800, 600);
        pane->hideTitleBar();
        host.show();
        const QPoint panePos = pane->pos();
        drag(pane, QPoint(400, 20), QPoint(40, 40));
        QCOMPARE(pane->pos(), panePos);
    }

    // A vertical wheel turn over the covered text scrolls by its delta in pixels; a sideways
    // turn does nothing.
    void wheel()
    {
        m_report.reset(new ViewReport(nullptr));
        Theme::current().useColor(kSkin);
        m_report->show();
        QString longText;
        for (int i = 0; i < 200; ++i)
            longText += QStringLiteral("<p>第%1行</p>").arg(i);
        m_report->setReportText(longText);
        QTRY_VERIFY_WITH_TIMEOUT(overlay(m_report.get()) && overlay(m_report.get())->isVisible(), TestSupport::kWaitGuardMs);
        QScrollBar *bar = textEdit(m_report.get())->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 500, TestSupport::kWaitGuardMs);
        bar->setValue(300);
        ReportTextCover *cover = overlay(m_report.get());
        const QPoint at = cover->mapTo(m_report.get(), cover->rect().center());
        QCOMPARE(m_report->childAt(at), cover->findChild<QWidget *>(QStringLiteral("widget")));
        // The overlay leaves the turn unhandled, so the application hands it on to the window.
        auto turn = [&](const QPoint &angle) {
            QWheelEvent overCover(cover->rect().center(), cover->mapToGlobal(cover->rect().center()), QPoint(), angle,
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(cover, &overCover);
            QVERIFY(!overCover.isAccepted());
            QWheelEvent overWindow(at, m_report->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                                   Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_report.get(), &overWindow);
        };
        turn(QPoint(0, -120));
        QCOMPARE(bar->value(), 420);
        turn(QPoint(0, 240));
        QCOMPARE(bar->value(), 180);
        turn(QPoint(120, 0));
        QCOMPARE(bar->value(), 180);
    }
};

QTEST_MAIN(tst_ReportTools)
#include "tst_reporttools.moc"
