// The navigation bar of the question-bank module: which buttons an edition and a goods type
// show, the buttons' set-up and their skin, selection and the emitted ids, the arrow's
// picture, and the slide in and out in three steps.

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "questionbank/NavigationForm.h"
#include "Practice2Fixture.h"
#include "core/PublicData.h"
#include "platform/FocusFrame.h"
#include "widgets/PushButton.h"
#include "widgets/Theme.h"
#include "EventWait.h"
#include "SeenColours.h"

namespace {
const QString kBlue = QStringLiteral("95,182,2,255");

// A bar inside a host of the module's size, placed as the host places it.
struct Host {
    QWidget widget;
    NavigationForm *bar;
    Host()
    {
        widget.resize(807, 498);
        bar = new NavigationForm(&widget);
        widget.show();
        bar->show();
        bar->setGeometry(-bar->width(), 0, bar->width(), widget.height() - 2);
        bar->initWidth();
    }
};

// The page of the navigation bar's button number id (the number the button holds).
BankPage bankPage(int id)
{
    return *BankPages::fromButtonIndex(id);
}

// The pages a spy of pageChosen saw, in order.
QList<BankPage> chosen(const QSignalSpy &spy)
{
    QList<BankPage> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).value<BankPage>();
    return out;
}

// A button as it paints itself (the bar lies outside its host until it slides in).
QImage seen(QWidget *button)
{
    return button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pages whose buttons are seen chosen: filled with the skin's colour (the others let what
// lies under them show, and take a picture only under the pointer).
QList<BankPage> seenChosen(NavigationForm *bar)
{
    const QColor skin = SeenColours::colour(Theme::current().color());
    QList<BankPage> pages;
    for (int id = 0; id < 12; ++id) {
        PushButton *button = bar->button(bankPage(id));
        if (button && !button->isHidden() && SeenColours::mostly(seen(button), skin))
            pages << bankPage(id);
    }
    return pages;
}

// Whether the arrow is seen as the skin's picture of that name (in: it points the bar back out
// of sight; out: it points it into view).
bool arrowShows(NavigationForm *bar, const QString &picture)
{
    return SeenColours::showsPictureExactly(seen(bar->hoverButton()), QImage(QStringLiteral(":/Skin/images/Skin/") + picture));
}

QList<int> steps(const QSignalSpy &spy, int column)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(column).toInt();
    return out;
}
} // namespace

class tst_NavigationBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Practice2Fixture::initTest();
        qRegisterMetaType<BankPage>();
        FocusFrame::install(); // the program's key rule, as at start-up
    }
    void init() { Practice2Fixture::setBankState(); }

    void visibleButtons_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QList<int>>("hidden");
        QTest::newRow("edition 0, goods C") << 0 << "C" << QList<int>{11};
        QTest::newRow("edition 1125") << 1125 << "C" << QList<int>{};
        QTest::newRow("edition 913") << 913 << "C" << QList<int>{};
        QTest::newRow("edition 1") << 1 << "C" << QList<int>{11};
        QTest::newRow("goods S") << 0 << "S" << QList<int>{2, 5, 6, 10, 11};
        QTest::newRow("goods s (case)") << 0 << "s" << QList<int>{11};
        QTest::newRow("1125 with goods S") << 1125 << "S" << QList<int>{2, 5, 6, 10};
    }

    void visibleButtons()
    {
        QFETCH(int, edition);
        QFETCH(QString, goods);
        QFETCH(QList<int>, hidden);
        Practice2Fixture::setBankState(edition, goods);
        Host host;
        Theme::current().use({QStringLiteral("blue"), kBlue, Theme::current().light()});
        host.bar->initButtons();
        for (int id = 0; id < 12; ++id) {
            QVERIFY(host.bar->button(bankPage(id)));
            QCOMPARE(host.bar->button(bankPage(id))->isHidden(), hidden.contains(id));
            // Indices stay those of the navigation ids, hidden buttons or not.
            QCOMPARE(host.bar->button(bankPage(id))->getIndex(), id);
        }
    }

    void captionsAndOrder()
    {
        Practice2Fixture::setBankState(1125);
        Host host;
        const QStringList captions{"  题库首页", "  考试题库", "  错题重做", "  我的收藏", "  学习笔记", "  模拟考场",
                                   "  人机对话", "  试题查找", "  温故知新", "  快速背题", "  学习报告", "  技能实践"};
        for (int id = 0; id < 12; ++id)
            QCOMPARE(host.bar->button(bankPage(id))->text(), captions.at(id));
        // Top to bottom: home, exam bank, skill practice, then 2 to 10.
        QList<int> order;
        for (int id = 0; id < 12; ++id)
            order << id;
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return host.bar->button(bankPage(a))->y() < host.bar->button(bankPage(b))->y(); });
        QCOMPARE(order, QList<int>({0, 1, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCOMPARE(host.bar->width(), 172);
        QCOMPARE(host.bar->button(BankPage::Home)->height(), 46);
    }

    // Before the first skin the buttons have captions but emit nothing; the first skin sets
    // them up and selects the home page (id 0).
    void firstSkinSetsUp()
    {
        Host host;
        QSignalSpy ids(host.bar, &NavigationForm::pageChosen);
        host.bar->button(BankPage::Favourites)->click();
        host.bar->clickHomePage();
        QCOMPARE(ids.size(), 0);
        QVERIFY(!host.bar->selectedPage());
        QVERIFY(host.bar->button(BankPage::Home)->icon().isNull());

        Theme::current().use({QStringLiteral("blue"), kBlue, Theme::current().light()});

        host.bar->initButtons();
        QCOMPARE(chosen(ids), QList<BankPage>{BankPage::Home});
        QCOMPARE(host.bar->selectedPage(), std::optional<BankPage>(BankPage::Home));
        QVERIFY(!host.bar->button(BankPage::Home)->icon().isNull());
        QCOMPARE(seenChosen(host.bar), QList<BankPage>{BankPage::Home});
        // The second skin does not click again.
        Theme::current().use({QStringLiteral("green"), QStringLiteral("39,153,250,255"), Theme::current().light()});
        host.bar->initButtons();
        QCOMPARE(ids.size(), 1);
    }

    void selection()
    {
        Host host;
        Theme::current().use({QStringLiteral("blue"), kBlue, Theme::current().light()});
        host.bar->initButtons();
        QSignalSpy ids(host.bar, &NavigationForm::pageChosen);
        host.bar->button(BankPage::Search)->click();
        host.bar->button(BankPage::Search)->click(); // the selected button emits again
        host.bar->clickExamQuestions();
        QCOMPARE(chosen(ids), QList<BankPage>({BankPage::Search, BankPage::Search, BankPage::ChapterList}));
        QCOMPARE(host.bar->selectedPage(), std::optional<BankPage>(BankPage::ChapterList));
        QCOMPARE(seenChosen(host.bar), QList<BankPage>{BankPage::ChapterList});

        // A new skin recolours every button and keeps the selection.
        Theme::current().use({QStringLiteral("pink"), QStringLiteral("255,127,167,255"), Theme::current().light()});
        host.bar->initButtons();
        QCOMPARE(seenChosen(host.bar), QList<BankPage>{BankPage::ChapterList});
        QVERIFY(SeenColours::mostly(seen(host.bar->button(BankPage::ChapterList)), QColor(255, 127, 167)));
        QCOMPARE(host.bar->selectedPage(), std::optional<BankPage>(BankPage::ChapterList));
        for (int id = 0; id < 12; ++id)
            QCOMPARE(host.bar->button(bankPage(id))->focusPolicy(), Qt::StrongFocus);
    }

    void slideInAndOut()
    {
        Host host;
        QSignalSpy in(host.bar, &NavigationForm::sendHoverIn);
        QSignalSpy out(host.bar, &NavigationForm::sendHoverOut);
        QCOMPARE(host.bar->x(), -172);
        QCOMPARE(host.bar->slideWidth(), 172);
        host.bar->expand();
        QVERIFY(host.bar->isSliding());
        QTRY_COMPARE_WITH_TIMEOUT(host.bar->isSliding(), false, TestSupport::kWaitGuardMs);
        QCOMPARE(host.bar->x(), 1);
        QCOMPARE(steps(in, 1).last(), 3);
        QCOMPARE(steps(in, 0).last(), 1);
        // Three even steps of 57 when no frame was skipped.
        if (in.size() == 3)
            QCOMPARE(steps(in, 0), QList<int>({-115, -58, 1}));

        host.bar->collapse();
        QTRY_COMPARE_WITH_TIMEOUT(host.bar->isSliding(), false, TestSupport::kWaitGuardMs);
        QCOMPARE(host.bar->x(), -160);
        QCOMPARE(steps(out, 1).last(), 3);
        if (out.size() == 3)
            QCOMPARE(steps(out, 0), QList<int>({-56, -113, -160}));
        QVERIFY(!host.bar->isExpanded());

        in.clear();
        host.bar->expand();
        QTRY_COMPARE_WITH_TIMEOUT(host.bar->isSliding(), false, TestSupport::kWaitGuardMs);
        QCOMPARE(host.bar->x(), 1);
        if (in.size() == 3)
            QCOMPARE(steps(in, 0), QList<int>({-103, -46, 1}));
    }

    // The keys stay where they can be seen: a page that folds the bar away (the learning report,
    // opened from its button by Return) leaves the keys on the arrow, the one control of the bar
    // still in view, which slides the bar back in; the keys never stay on a button slid out of
    // sight.
    void keysFollowTheBarOut()
    {
        Host host;
        host.bar->initButtons();
        QApplication::setActiveWindow(&host.widget);
        PushButton *report = host.bar->button(BankPage::LearningReport);
        QVERIFY(report);
        host.bar->expand();
        QVERIFY(TestSupport::waitUntil([&] { return !host.bar->isSliding(); }));
        report->setFocus(Qt::TabFocusReason);
        QCOMPARE(host.widget.focusWidget(), static_cast<QWidget *>(report));

        host.bar->keepHoverButton(true);
        host.bar->collapse();
        QVERIFY(TestSupport::waitUntil([&] { return !host.bar->isSliding(); }));
        QWidget *keys = host.widget.focusWidget();
        QVERIFY(keys);
        const QRect seenAt(keys->mapTo(&host.widget, QPoint(0, 0)), keys->size());
        QVERIFY2(host.widget.rect().contains(seenAt),
                 qPrintable(QStringLiteral("the keys are on %1 at %2,%3, out of sight")
                                .arg(keys->objectName()).arg(seenAt.x()).arg(seenAt.y())));
        QCOMPARE(keys, static_cast<QWidget *>(host.bar->hoverButton()));
        // Tab and Shift+Tab from the arrow land on no button slid out of sight.
        for (const bool back : {false, true}) {
            QTest::keyClick(host.widget.focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *now = host.widget.focusWidget();
            QVERIFY(now);
            const QRect nowAt(now->mapTo(&host.widget, QPoint(0, 0)), now->size());
            QVERIFY2(host.widget.rect().intersects(nowAt),
                     qPrintable(QStringLiteral("Tab put the keys on %1 at %2,%3, out of sight").arg(now->objectName()).arg(nowAt.x()).arg(nowAt.y())));
            host.bar->hoverButton()->setFocus(Qt::TabFocusReason);
        }

        // A press of the arrow by the keys brings the bar back.
        QTest::keyClick(keys, Qt::Key_Space);
        QVERIFY(TestSupport::waitUntil([&] { return !host.bar->isSliding(); }));
        QVERIFY(host.bar->isExpanded());
        QCOMPARE(host.bar->x(), 1);
    }

    // The arrow: a click while the bar slides does nothing; the picture follows skin and
    // position.
    void arrow()
    {
        Host host;
        Theme::current().use({QStringLiteral("blue"), kBlue, Theme::current().light()});
        host.bar->initButtons();
        QCOMPARE(host.bar->hoverButton()->size(), QSize(12, 90));
        QVERIFY(arrowShows(host.bar, "blue_out.png"));
        QSignalSpy in(host.bar, &NavigationForm::sendHoverIn);
        QSignalSpy out(host.bar, &NavigationForm::sendHoverOut);
        host.bar->hoverButton()->click();
        QVERIFY(arrowShows(host.bar, "blue_in.png"));
        host.bar->hoverButton()->click(); // while sliding in
        QTRY_COMPARE_WITH_TIMEOUT(host.bar->isSliding(), false, TestSupport::kWaitGuardMs);
        QVERIFY(host.bar->isExpanded());
        QCOMPARE(out.size(), 0);
        QCOMPARE(host.bar->x(), 1);

        Theme::current().use({QStringLiteral("green"), kBlue, Theme::current().light()});

        host.bar->initButtons();
        QVERIFY(arrowShows(host.bar, "green_in.png"));
        host.bar->hoverButton()->click();
        QVERIFY(arrowShows(host.bar, "green_out.png"));
        host.bar->hoverButton()->click(); // while sliding out
        QTRY_COMPARE_WITH_TIMEOUT(host.bar->isSliding(), false, TestSupport::kWaitGuardMs);
        QVERIFY(!host.bar->isExpanded());
        QCOMPARE(host.bar->x(), -160);
        QCOMPARE(steps(in, 1).count(3), 1);
    }

    // Mouse: the arrow shows when the mouse is over the bar and hides when it leaves unless
    // it is kept; coming back onto the arrow after leaving slides the bar in.
    void mouse()
    {
        Host host;
        Theme::current().use({QStringLiteral("blue"), kBlue, Theme::current().light()});
        host.bar->initButtons();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(host.bar, &leave);
        QVERIFY(host.bar->hoverButton()->isHidden());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(host.bar, &enter);
        QVERIFY(!host.bar->hoverButton()->isHidden());

        host.bar->keepHoverButton(true);
        QApplication::sendEvent(host.bar, &leave);
        QVERIFY(!host.bar->hoverButton()->isHidden());
        host.bar->keepHoverButton(false);
        QVERIFY(host.bar->hoverButton()->isHidden());
        host.bar->keepHoverButton(true);

        // Left the bar: entering the arrow slides it in.
        QApplication::sendEvent(host.bar->hoverButton(), &enter);
        QVERIFY(host.bar->isSliding());
        QTRY_COMPARE_WITH_TIMEOUT(host.bar->isSliding(), false, TestSupport::kWaitGuardMs);
        QCOMPARE(host.bar->x(), 1);
        // A slide-out counts as having left: the arrow brings the bar back; an enter while
        // it slides starts nothing more.
        host.bar->collapse();
        QTRY_COMPARE_WITH_TIMEOUT(host.bar->isSliding(), false, TestSupport::kWaitGuardMs);
        QSignalSpy in(host.bar, &NavigationForm::sendHoverIn);
        QApplication::sendEvent(host.bar->hoverButton(), &enter);
        QVERIFY(host.bar->isSliding());
        QApplication::sendEvent(host.bar->hoverButton(), &enter);
        QTRY_COMPARE_WITH_TIMEOUT(host.bar->isSliding(), false, TestSupport::kWaitGuardMs);
        QVERIFY(host.bar->isExpanded());
        QCOMPARE(steps(in, 1).count(3), 1);
        // The arrow entered while nothing was left: nothing.
        QApplication::sendEvent(host.bar->hoverButton(), &enter);
        QVERIFY(!host.bar->isSliding());
    }
};

QTEST_MAIN(tst_NavigationBar)
#include "tst_navigationbar.moc"
