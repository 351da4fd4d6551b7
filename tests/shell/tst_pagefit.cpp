// Every page of studydesk in the main window over the demo bank: each fits the window at the
// window's own size (neither the size nor the minimum size moves), and neither the pages nor
// the dialogs the main window opens give a style-sheet warning.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextDocument>
#include <QtMath>
#include <QToolButton>

#include "EventWait.h"
#include "core/BankReader.h"
#include "platform/ScreenRoom.h"
#include "shell/MainWidget.h"
#include "shell/HomePageDownUi.h"
#include "shell/HomePageUpUi.h"
#include "core/PublicData.h"
#include "core/SqliteClass.h"
#include "practice/ChapterPracticePage.h"
#include "practice/ExamQuestionsWidget.h"
#include "questionbank/QuestionsMainUI.h"
#include "reports/LearnReportWidget.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestSupport.h"
#include "widgets/Theme.h"

using ShellFixtures::ProgramFolder;

namespace {
// Style-sheet warnings seen while a Catcher lives.
QStringList g_styleWarnings;
QtMessageHandler g_previous = nullptr;

void catchStyleWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("QCssParser")) || message.contains(QLatin1String("style sheet"), Qt::CaseInsensitive)
            || message.startsWith(QLatin1String("Could not parse"))))
        g_styleWarnings << message;
    if (g_previous)
        g_previous(type, context, message);
}

// The width a label, button or combo box needs to show its whole text, with the room its style
// keeps around the text; -1 where it shows no text of one line.
int wholeTextWidth(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->text().isEmpty() || label->wordWrap())
            return -1;
        const int frame = 2 * label->frameWidth() + label->contentsMargins().left() + label->contentsMargins().right()
            + 2 * label->margin();
        if (Qt::mightBeRichText(label->text())) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            return qCeil(document.idealWidth()) + frame;
        }
        return label->fontMetrics().horizontalAdvance(label->text()) + frame;
    }
    if (auto *tool = qobject_cast<QToolButton *>(widget)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return -1;
        return tool->sizeHint().width();
    }
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        if (button->text().isEmpty())
            return -1;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QSize content(button->fontMetrics().horizontalAdvance(button->text()), button->fontMetrics().height());
        if (!button->icon().isNull())
            content.rwidth() += button->iconSize().width() + 4;
        return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, content, button).width();
    }
    if (auto *box = qobject_cast<QComboBox *>(widget)) {
        if (box->currentText().isEmpty())
            return -1;
        // The room the box leaves for its text, against the text's width.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.currentText = box->currentText();
        option.currentIcon = box->itemIcon(box->currentIndex());
        option.iconSize = box->iconSize();
        option.frame = true;
        QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        if (!option.currentIcon.isNull())
            field.setLeft(field.left() + option.iconSize.width() + 4);
        return box->width() - field.width() + box->fontMetrics().horizontalAdvance(box->currentText());
    }
    return -1;
}

struct StyleWarnings {
    StyleWarnings()
    {
        g_styleWarnings.clear();
        g_previous = qInstallMessageHandler(catchStyleWarnings);
    }
    ~StyleWarnings() { qInstallMessageHandler(g_previous); }
    QStringList seen() const { return g_styleWarnings; }
};

// A page in the main window: a module of the window, and a page of the question-bank module
// (none); practice opens the first chapter from the chapter list.
struct PageStep {
    ModuleId module;
    std::optional<BankPage> bankPage;
    bool practice;
};
} // namespace
Q_DECLARE_METATYPE(PageStep)

class tst_PageFit : public QObject
{
    Q_OBJECT

    static void go(MainWidget &w, const PageStep &step)
    {
        w.showModule(step.module);
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        if (step.bankPage || step.practice) {
            auto *bank = w.findChild<QuestionsMainUI *>();
            QVERIFY(bank);
            if (step.bankPage)
                bank->showPage(*step.bankPage);
            if (step.practice) {
                bank->showPage(BankPage::ChapterList);
                // The chapter list reads its sections on its worker.
                QTRY_VERIFY_WITH_TIMEOUT(!bank->chapterList()->isLoading(), TestSupport::kWaitGuardMs);
                QCoreApplication::processEvents();
                bank->chapterList()->openRow(0);
                QTRY_VERIFY_WITH_TIMEOUT(bank->practicePage(), TestSupport::kWaitGuardMs);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
        // Every read of the bank ended and was handed over, a practice page built all its cells.
        QVERIFY(BankReader::instance().waitForIdle(30000));
        if (step.practice)
            QVERIFY(TestSupport::waitUntil([&w] { return !w.findChild<QuestionsMainUI *>()->practicePage()->isLoading(); }));
        TestSupport::drainEvents();
    }

    // Starts the program in w and gives the window the size (an invalid size: its smallest,
    // written back into size), then waits until the home screen stands at the window's top.
    static void openAt(MainWidget &w, QSize &size)
    {
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!size.isValid())
            size = w.minimumSize();
        w.resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        // The demo bank is written once here (a new key derived takes a large part of a second
        // under the sanitizers); each window below runs on a program folder of its own with a
        // copy of it, as the program changes the bank and Config.ini it runs on.
        ProgramFolder demo;
        QVERIFY(ShellFixtures::makeDemoProgram(demo));
        QVERIFY(QFile::exists(demo.path("data/ZYYS/DarezedAD.db")));
    }
    void cleanup() { ShellFixtures::cleanUp(); }

    void pagesKeepTheWindowSize_data()
    {
        QTest::addColumn<PageStep>("step");
        QTest::newRow("question bank") << PageStep{ModuleId::Questions, std::nullopt, false};
        const char *const bankPages[] = {"bank home", "chapter list", "wrong answers", "favourites", "notes",
                                         "simulated exam", "computer-based exam", "search", "review by period",
                                         "quick recitation", "learning report", "skill practice"};
        for (std::size_t i = 0; i < BankPages::all.size(); ++i)
            QTest::newRow(bankPages[i]) << PageStep{ModuleId::Questions, BankPages::all[i], false};
        QTest::newRow("chapter practice") << PageStep{ModuleId::Questions, std::nullopt, true};
        QTest::newRow("predicted papers") << PageStep{ModuleId::PredictedPapers, std::nullopt, false};
        QTest::newRow("video") << PageStep{ModuleId::Video, std::nullopt, false};
        QTest::newRow("secret papers") << PageStep{ModuleId::SecretPapers, std::nullopt, false};
        QTest::newRow("test sites") << PageStep{ModuleId::TestSites, std::nullopt, false};
        QTest::newRow("more functions") << PageStep{ModuleId::MoreFunctions, std::nullopt, false};
    }
    void pagesKeepTheWindowSize()
    {
        QFETCH(PageStep, step);
        // The first size, the smallest (an invalid size) and a larger one.
        for (QSize start : {QSize(1078, 700), QSize(), QSize(1366, 738)}) {
            ProgramFolder program;
            QVERIFY(ShellFixtures::makeDemoProgram(program));
            MainWidget w;
            openAt(w, start);
            if (QTest::currentTestFailed())
                return;
            QCoreApplication::processEvents();
            const QSize size = w.size();
            const QSize minimum = w.minimumSize();
            QCOMPARE(size, start);
            go(w, step);
            if (QTest::currentTestFailed())
                return;
            QCoreApplication::processEvents();
            QCOMPARE(w.size(), size);
            QCOMPARE(w.minimumSize(), minimum);
            // And back to the home screen: still the same.
            w.showModule(ModuleId::Home);
            QCoreApplication::processEvents();
            QCOMPARE(w.size(), size);
            QCOMPARE(w.minimumSize(), minimum);
            ShellFixtures::cleanUp();
        }
    }

    // The home screen at the smallest window and at larger ones: every control of its upper
    // and lower part lies inside its part, and no two buttons overlap (with the web links of
    // the lower part shown as they are once their addresses have come).
    void homeScreenFits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize();
        QTest::newRow("first 1078x700") << QSize(1078, 700);
        QTest::newRow("1366x738") << QSize(1366, 738);
        QTest::newRow("1920x1050") << QSize(1920, 1050);
    }
    void homeScreenFits()
    {
        QFETCH(QSize, size);
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        openAt(w, size);
        if (QTest::currentTestFailed())
            return;
        auto *up = w.findChild<HomePageUpUi *>();
        auto *down = w.findChild<HomePageDownUi *>();
        for (QToolButton *link : down->findChildren<QToolButton *>())
            link->show();
        // Both parts where their slide in ends.
        const int upHeight = static_cast<int>(0.7 * w.height());
        QTRY_COMPARE_WITH_TIMEOUT(up->geometry(), QRect(0, 0, w.width(), upHeight), TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(down->geometry().top(), upHeight, TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(down->height(), static_cast<int>(0.3 * w.height()), TestSupport::kWaitGuardMs);
        TestSupport::drainEvents();
        QCOMPARE(w.size(), size);
        w.grab().save(TestSupport::shotPath(QStringLiteral("home-%1x%2.png").arg(size.width()).arg(size.height())));

        for (QWidget *part : {static_cast<QWidget *>(up), static_cast<QWidget *>(down)}) {
            QVERIFY(w.rect().contains(part->geometry()));
            QList<QPair<QString, QRect>> buttons;
            for (QWidget *child : part->findChildren<QWidget *>()) {
                if (!child->isVisibleTo(part) || !(qobject_cast<QAbstractButton *>(child) || qobject_cast<QLabel *>(child)))
                    continue;
                if (qobject_cast<QLabel *>(child) && qobject_cast<QLabel *>(child)->text().isEmpty()
                    && child->styleSheet().isEmpty())
                    continue;
                const QRect at(child->mapTo(part, QPoint(0, 0)), child->size());
                QVERIFY2(part->rect().contains(at), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
                                                                   .arg(child->objectName())
                                                                   .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
                                                                   .arg(part->width()).arg(part->height())));
                // Its text is not cut.
                if (auto *button = qobject_cast<QAbstractButton *>(child); button && !button->text().isEmpty())
                    QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text().trimmed()),
                             qPrintable(button->objectName()));
                if (qobject_cast<QAbstractButton *>(child))
                    buttons << qMakePair(child->objectName(), at);
            }
            for (int i = 0; i < buttons.size(); ++i)
                for (int j = i + 1; j < buttons.size(); ++j)
                    QVERIFY2(!buttons.at(i).second.intersects(buttons.at(j).second),
                             qPrintable(buttons.at(i).first + " overlaps " + buttons.at(j).first));
        }
    }

    // The main window opens centred in the screen's room, at most that size: on a 600 px high
    // screen (with or without a panel taking part of a larger one) its title bar with the skin,
    // menu and close buttons and the home screen down to its lower edge are on the screen, and
    // each module page then fits it. A room smaller than the smallest window every page fits
    // (1078 x 600) gets that window at its top left corner, title bar first.
    void mainWindowOpensInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("window");
        QTest::newRow("1078x600") << QRect(0, 0, 1078, 600) << QRect(0, 0, 1078, 600);
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << QRect(144, 34, 1078, 700);
        QTest::newRow("1366x768 less a 40 px panel below") << QRect(0, 0, 1366, 728) << QRect(144, 14, 1078, 700);
        QTest::newRow("1280x650 on a second screen") << QRect(1366, 30, 1280, 650) << QRect(1467, 30, 1078, 650);
        QTest::newRow("1024x600 (below the smallest)") << QRect(0, 0, 1024, 600) << QRect(0, 0, 1078, 600);
    }
    void mainWindowOpensInsideTheScreen()
    {
        QFETCH(QRect, room);
        QFETCH(QRect, window);
        ScreenRoom::overrideForTests(room);
        auto restore = qScopeGuard([] { ScreenRoom::overrideForTests(QRect()); });
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.geometry(), window);
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
        if (!room.contains(w.geometry()))
            return; // the room below the smallest window: placed as above, nothing more promised
        for (const char *name : {"pushButton_skin", "pushButton_config", "pushButton_min", "pushButton_max", "pushButton_exit"}) {
            auto *button = w.findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(button && button->isVisible(), name);
            QVERIFY2(room.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())), name);
        }
        auto *down = w.findChild<HomePageDownUi *>();
        QVERIFY(w.rect().contains(down->geometry()));
        QVERIFY(room.contains(QRect(down->mapToGlobal(QPoint(0, 0)), down->size())));
        // Each module page keeps the window as it opened.
        for (ModuleId module : {ModuleId::Questions, ModuleId::PredictedPapers, ModuleId::Video, ModuleId::SecretPapers,
                                ModuleId::TestSites, ModuleId::MoreFunctions}) {
            go(w, PageStep{module, std::nullopt, false});
            if (QTest::currentTestFailed())
                return;
            QCoreApplication::processEvents();
            QCOMPARE(w.geometry(), window);
        }
    }

    // The learning report in the smallest main window and in larger ones: every label, button
    // and combo box of it shows its whole text, none is squeezed below it.
    void learningReportShowsWholeTexts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pulled"); // the pane the divider is pulled onto: 0 none, 1 history, 2 report
        QTest::newRow("smallest") << QSize() << 0;
        QTest::newRow("1078x700") << QSize(1078, 700) << 0;
        QTest::newRow("1366x738") << QSize(1366, 738) << 0;
        QTest::newRow("smallest, history pane narrowest") << QSize() << 1;
        QTest::newRow("smallest, report pane narrowest") << QSize() << 2;
        QTest::newRow("1366x738, history pane narrowest") << QSize(1366, 738) << 1;
    }
    void learningReportShowsWholeTexts()
    {
        QFETCH(QSize, size);
        QFETCH(int, pulled);
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        openAt(w, size);
        if (QTest::currentTestFailed())
            return;
        go(w, PageStep{ModuleId::Questions, BankPage::LearningReport, false});
        if (QTest::currentTestFailed())
            return;
        auto *page = w.findChild<LearnReportWidget *>();
        QVERIFY(page && page->isVisible());
        QCOMPARE(w.size(), size);
        if (pulled) {
            // As far as the divider goes: the pane keeps the width its texts need.
            auto *splitter = page->findChild<QSplitter *>();
            QVERIFY(splitter);
            const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
            splitter->setSizes(pulled == 1 ? QList<int>{0, total} : QList<int>{total, 0});
            TestSupport::drainEvents();
            QCOMPARE(w.size(), size);
        }
        QStringList cut;
        int seen = 0;
        for (QWidget *child : page->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            const int needs = wholeTextWidth(child);
            if (needs < 0)
                continue;
            ++seen;
            const QRect at(child->mapTo(page, QPoint(0, 0)), child->size());
            if (needs > child->width() || !page->rect().contains(at))
                cut << QStringLiteral("%1 needs %2 has %3 at x %4 of %5")
                           .arg(child->objectName())
                           .arg(needs)
                           .arg(child->width())
                           .arg(at.x())
                           .arg(page->width());
        }
        QVERIFY(seen >= 4);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // Every page, every dialog of the main window and every skin: no style-sheet warning.
    void noStyleSheetWarnings()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        StyleWarnings warnings;
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
        for (const char *skin : {"blue", "green", "pink", "back", "skin_5", "skin_6", "skin_7", "skin_8"}) {
            const std::optional<Skin> colours = Theme::skinNamed(QString::fromLatin1(skin));
            QVERIFY(colours);
            w.receiveSkinDialogColor(colours->name, colours->color, colours->light);
            // The module pages in every skin, the question bank's own pages in a skin whose
            // light colour is translucent and in one whose colours are opaque.
            const bool bankPages = qstrcmp(skin, "blue") == 0 || qstrcmp(skin, "skin_7") == 0;
            for (ModuleId module : {ModuleId::Questions, ModuleId::PredictedPapers, ModuleId::Video, ModuleId::SecretPapers,
                                    ModuleId::TestSites, ModuleId::MoreFunctions}) {
                go(w, PageStep{module, std::nullopt, false});
                if (module == ModuleId::Questions && bankPages) {
                    for (BankPage page : BankPages::all)
                        go(w, PageStep{ModuleId::Questions, page, false});
                    go(w, PageStep{ModuleId::Questions, std::nullopt, true});
                }
            }
            // The dialogs: feedback, subject catalogue, exam date, about, backup, repair, then
            // the synchronisation, the exit question and the skin chooser.
            for (MainCommand command : {MainCommand::Feedback, MainCommand::SubjectCatalogue, MainCommand::ExamDate,
                                        MainCommand::About, MainCommand::Backup, MainCommand::Repair})
                w.run(command);
            QMetaObject::invokeMethod(&w, "on_pushButton_exit_clicked");
            QMetaObject::invokeMethod(&w, "on_pushButton_skin_clicked");
            TestSupport::drainEvents(); // what opens a moment later is open now
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top != &w && top->isVisible())
                    top->close();
            w.showModule(ModuleId::Home);
            QCoreApplication::processEvents();
        }
        QVERIFY2(warnings.seen().isEmpty(), qPrintable(warnings.seen().join('\n')));
    }
};

QTEST_MAIN(tst_PageFit)
#include "tst_pagefit.moc"
