// The designer forms as a user meets them: at the smallest size of their window every button
// shown lies inside it, apart from the others and showing what it is, and Tab reaches every
// control that takes focus; the texts, object names and pictures the classes rely on; the
// compiled-in pictures every form and shell source names.

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTableWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "widgets/NavigateButton.h"
#include "widgets/PushButton.h"
#include "widgets/SheetPictures.h"
#include "EventWait.h"
#include "SeenColours.h"
#include "ShellFixtures.h"
#include "TestSupport.h"
#include "ui_AboutApp.h"
#include "ui_AddDataCell.h"
#include "ui_AddNormalCell.h"
#include "ui_ChoiceDialog.h"
#include "ui_HomePageDownUi.h"
#include "ui_HomePageUpUi.h"
#include "ui_MainWidget.h"
#include "ui_MoreFunctionsPage.h"
#include "ui_MyMessageBox.h"
#include "ui_NormalAppForm.h"
#include "ui_SkinDialog.h"
#include "ui_WaitingForm.h"
#include "ui_WelcomeWidget.h"

// Fails with the list when it is not empty.
#define EXPECT_NONE(list)                                                                                                \
    do {                                                                                                                 \
        const QStringList found = (list);                                                                                \
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));                                         \
    } while (false)

namespace {
QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// A widget's rectangle in the coordinates of the window.
QRect rectIn(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The smallest size of a form that lives in a window the user resizes (the main window and its
// pages): what its layout allows. A dialog without a system frame cannot be resized: it is
// seen at the size it is made at.
QSize smallestSize(const QWidget *form)
{
    return form->layout() ? form->layout()->totalMinimumSize().expandedTo(form->minimumSize()) : form->size();
}

// Shows the window at the size, laid out as the user sees it.
bool showAt(QWidget *window, const QSize &size)
{
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    if (window->layout())
        window->layout()->activate();
    QCoreApplication::sendPostedEvents();
    return true;
}

QList<QAbstractButton *> shownButtons(QWidget *window)
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        // The form's own buttons (not the parts of a table or scroll bar).
        if (b->isVisibleTo(window) && !b->objectName().isEmpty())
            buttons << b;
    }
    return buttons;
}

// Whether the button, given a menu, is drawn as without it: no arrow of the menu.
bool drawsNoMenuArrow(QPushButton *button)
{
    const QImage plain = SeenColours::grab(button);
    QMenu menu;
    menu.addAction(QStringLiteral("项"));
    button->setMenu(&menu);
    const QImage withMenu = SeenColours::grab(button);
    button->setMenu(nullptr);
    return withMenu == plain;
}

// Whether the button shows what it is: a text, an icon or a picture of its style sheet (its
// own, or a rule of a widget around it that names it).
bool showsSomething(const QAbstractButton *b)
{
    if (!b->text().trimmed().isEmpty() || !b->icon().isNull() || b->styleSheet().contains(QLatin1String("image")))
        return true;
    for (const QWidget *p = b->parentWidget(); p; p = p->parentWidget()) {
        if (p->styleSheet().contains(b->objectName()) && p->styleSheet().contains(QLatin1String("image")))
            return true;
    }
    return false;
}

// What keeps a user from a button of the window: one that lies (partly) outside the window or
// outside a widget around it (a scroll area's contents scroll, so they count as reachable),
// that covers another or that shows nothing to tell what it is. Empty when every shown button
// can be seen and clicked.
QStringList unreachableButtons(QWidget *window)
{
    QStringList problems;
    const QList<QAbstractButton *> buttons = shownButtons(window);
    for (QAbstractButton *b : buttons) {
        const QRect r = rectIn(b, window);
        if (r.isEmpty())
            problems << nameOf(b) + QStringLiteral(": no size");
        for (QWidget *p = b->parentWidget(); p; p = p->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
                break;
            if (!rectIn(p, window).contains(r)) {
                problems << QStringLiteral("%1 at %2,%3 %4x%5 outside %6").arg(nameOf(b)).arg(r.x()).arg(r.y()).arg(r.width())
                                .arg(r.height()).arg(p == window ? QStringLiteral("the window") : nameOf(p));
                break;
            }
            if (p == window)
                break;
        }
        if (!showsSomething(b))
            problems << nameOf(b) + QStringLiteral(": shows nothing");
    }
    for (int i = 0; i < buttons.size(); ++i) {
        for (int j = i + 1; j < buttons.size(); ++j) {
            if (rectIn(buttons.at(i), window).intersects(rectIn(buttons.at(j), window)))
                problems << nameOf(buttons.at(i)) + QStringLiteral(" covers ") + nameOf(buttons.at(j));
        }
    }
    return problems;
}

// The controls of the window that take focus with Tab and that Tab, pressed round the window
// from its first control, never reaches, and a control that keeps the Tab key to itself.
QStringList notReachedByTab(QWidget *window)
{
    QList<QWidget *> expected;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            expected << w;
    }
    if (expected.isEmpty())
        return {};
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("the window is not active")};
    expected.first()->setFocus(Qt::TabFocusReason);
    QSet<QWidget *> reached;
    QStringList missed;
    for (int i = 0; i < 2 * expected.size() + 2; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        reached << focus;
        QTest::keyClick(focus, Qt::Key_Tab);
        if (expected.size() > 1 && QApplication::focusWidget() == focus) {
            missed << nameOf(focus) + QStringLiteral(" keeps the Tab key");
            break;
        }
    }
    for (QWidget *w : expected) {
        if (!reached.contains(w))
            missed << nameOf(w);
    }
    return missed;
}

// Whether the widgets lie left to right in this order on one line, none over the next.
// A label of the window that shows the text.
bool shownLabel(QWidget *window, const QString &text)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(window) && window->rect().contains(rectIn(label, window)))
            return true;
    }
    return false;
}

bool inOneRow(const QList<QWidget *> &widgets, const QWidget *window)
{
    for (int i = 1; i < widgets.size(); ++i) {
        const QRect before = rectIn(widgets.at(i - 1), window);
        const QRect after = rectIn(widgets.at(i), window);
        if (after.left() <= before.right() || after.center().y() != before.center().y())
            return false;
    }
    return true;
}
} // namespace

class tst_Forms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }

    // The main window's form at its smallest: the navigation buttons in their order in one row of
    // the title band, the window buttons in theirs at its top right, the synchronisation box
    // and button, every one inside the window and apart.
    void mainWindowForm()
    {
        QWidget window;
        Ui::MainWidget ui;
        ui.setupUi(&window);
        QCOMPARE(window.windowTitle(), QStringLiteral("明题灯"));
        QVERIFY(showAt(&window, smallestSize(&window)));
        EXPECT_NONE(unreachableButtons(&window));

        const QList<QPair<NavigateButton *, QString>> buttons = {
            {ui.button_HomePage, "首页"}, {ui.button_Questions, "题库"}, {ui.button_predictedPaper, "押题"},
            {ui.button_circledPaper, "圈题"}, {ui.button_Video, "视频"}, {ui.button_secretPaper, "密卷"},
            {ui.button_ReadTestSites, "考点阅读"}, {ui.button_moreFunctions, "更多功能"}};
        QList<QWidget *> navigation;
        for (int i = 0; i < buttons.size(); ++i) {
            NavigateButton *b = buttons.at(i).first;
            QCOMPARE(b->text(), buttons.at(i).second);
            QVERIFY2(rectIn(ui.widget_title, &window).contains(rectIn(b, &window)), qPrintable(nameOf(b)));
            navigation << b;
        }
        // Left to right in their order, right of the logos' band.
        QVERIFY(inOneRow(navigation, &window));
        QVERIFY(rectIn(navigation.first(), &window).left() > rectIn(ui.widget_user, &window).right());
        // The navigation buttons after the first are alike; the first takes what room is left.
        for (QWidget *b : navigation.mid(1))
            QCOMPARE(b->size(), navigation.at(1)->size());
        QVERIFY(ui.button_HomePage->width() >= navigation.at(1)->width());

        // The window buttons left to right in their order, right of the navigation buttons.
        const QList<QWidget *> windowButtons = {ui.pushButton_skin, ui.pushButton_config, ui.pushButton_min,
                                                ui.pushButton_max, ui.pushButton_exit};
        QVERIFY(inOneRow(windowButtons, &window));
        QVERIFY(rectIn(windowButtons.first(), &window).left() > rectIn(navigation.last(), &window).right());
        const QRect exit = rectIn(ui.pushButton_exit, &window);
        QVERIFY2(exit.right() > window.width() - 60 && exit.top() < 40, "the close button is not at the top right");
        QCOMPARE(ui.pushButton_exit->shortcut(), QKeySequence(Qt::Key_Escape));
        QVERIFY(drawsNoMenuArrow(ui.pushButton_config));

        // The logos lie in the user band at the left of the title.
        for (QLabel *logo : {ui.label_onlymylogo, ui.label_proxy, ui.label_mylogo})
            QVERIFY2(QRect(QPoint(0, 0), ui.widget_user->size()).contains(logo->geometry()), qPrintable(nameOf(logo)));

        // The synchronisation box and button: in the title band, under the window buttons, the
        // box above the button, both flush right.
        QCOMPARE(ui.checkBox_autoSynchronise->text(), QStringLiteral("自动同步"));
        QVERIFY(!ui.checkBox_autoSynchronise->isChecked());
        for (const char *line : {"自动同步会在每次", "打开和关闭的同时", "自动备份答题记录"})
            QVERIFY(ui.checkBox_autoSynchronise->toolTip().contains(QString::fromUtf8(line)));
        QCOMPARE(ui.pushButton_synchronise->text(), QStringLiteral("数据同步"));
        QVERIFY(!ui.pushButton_synchronise->iconSize().isEmpty());
        QCOMPARE(ui.pushButton_synchronise->cursor().shape(), Qt::PointingHandCursor);
        const QRect box = rectIn(ui.checkBox_autoSynchronise, &window);
        const QRect sync = rectIn(ui.pushButton_synchronise, &window);
        for (const QRect &r : {box, sync}) {
            QVERIFY(rectIn(ui.widget_title, &window).contains(r));
            QVERIFY(r.top() > exit.bottom());
            QVERIFY(r.left() > rectIn(navigation.last(), &window).right());
        }
        QVERIFY(box.bottom() <= sync.top());
        QVERIFY(qAbs(box.right() - sync.right()) <= 2);
        // The title band lies above the page area.
        const QRect pageArea = ui.verticalLayout_Main->geometry().translated(ui.verticalLayout_Main->parentWidget()->mapTo(&window, QPoint(0, 0)));
        QVERIFY(pageArea.top() > rectIn(ui.widget_title, &window).bottom());
        EXPECT_NONE(notReachedByTab(&window));
    }

    // The confirmation: the title above the message, the message above its two buttons, the
    // buttons and the close button apart inside it; Tab reaches both answers.
    void choiceDialogForm()
    {
        QDialog dialog;
        Ui::ChoiceDialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("提示"));
        QVERIFY(showAt(&dialog, dialog.size()));
        EXPECT_NONE(unreachableButtons(&dialog));
        QCOMPARE(ui.label_message->alignment(), Qt::AlignCenter);
        QCOMPARE(ui.pushButton_save->text(), QStringLiteral("确  定"));
        QCOMPARE(ui.pushButton_cancel->text(), QStringLiteral("取消"));
        QVERIFY(ui.label_title->text().contains("提示"));
        QVERIFY(qobject_cast<PushButton *>(ui.pushButton_exit));
        QVERIFY(ui.label_title->geometry().bottom() < ui.label_message->geometry().top());
        QVERIFY(ui.label_message->geometry().bottom() <= ui.pushButton_save->geometry().top());
        QVERIFY(inOneRow({ui.pushButton_save, ui.pushButton_cancel}, &dialog));
        QVERIFY(dialog.rect().contains(ui.label_message->geometry()));
        EXPECT_NONE(notReachedByTab(&dialog));
    }

    // The message box: its message wraps above the one button, which stands in the middle.
    void messageBoxForm()
    {
        QDialog dialog;
        Ui::MyMessageBox ui;
        ui.setupUi(&dialog);
        QVERIFY(showAt(&dialog, dialog.size()));
        EXPECT_NONE(unreachableButtons(&dialog));
        QVERIFY(ui.label_message->wordWrap());
        QCOMPARE(ui.label_message->text(), QStringLiteral("提醒"));
        const QRect button = rectIn(ui.pushButton_save, &dialog);
        QVERIFY(qAbs(button.center().x() - dialog.rect().center().x()) <= 2);
        QVERIFY(rectIn(ui.label_message, &dialog).bottom() <= button.top());
        QVERIFY(button.width() >= dialog.width() / 2);
        EXPECT_NONE(notReachedByTab(&dialog));
    }

    void waitingForm()
    {
        QWidget w;
        Ui::WaitingForm ui;
        ui.setupUi(&w);
        QVERIFY(showAt(&w, w.size()));
        QVERIFY(ui.label_gif->isVisibleTo(&w));
        QVERIFY(w.rect().contains(rectIn(ui.label_gif, &w)));
        QVERIFY(w.rect().contains(rectIn(ui.label_text, &w)));
        QCOMPARE(ui.label_text->text(), QStringLiteral("正在加载，请稍候……"));
        // What lies under the form shows through it, darkened: white under it is seen grey
        // (black at 80 of 255 over it).
        const QColor seen = SeenColours::over(ui.widget, Qt::white).pixelColor(2, 2);
        QVERIFY2(SeenColours::alike(seen, QColor(175, 175, 175), 2), qPrintable(seen.name()));
    }

    // The skin chooser: its eight colours in two rows of four, alike, each with its frame, all
    // apart inside it. The custom colour button, which lies under the first colour, is hidden
    // by the chooser.
    void skinDialogForm()
    {
        QDialog dialog;
        Ui::SkinDialog ui;
        ui.setupUi(&dialog);
        QVERIFY(ui.pushButton_skinBlue->geometry().intersects(ui.pushButton_custom->geometry()));
        ui.pushButton_custom->hide();
        QVERIFY(showAt(&dialog, dialog.size()));
        EXPECT_NONE(unreachableButtons(&dialog));
        const QList<QWidget *> top = {ui.pushButton_skinBlue, ui.pushButton_skinGreen, ui.pushButton_skin5, ui.pushButton_skin7};
        const QList<QWidget *> bottom = {ui.pushButton_skinPink, ui.pushButton_skinBack, ui.pushButton_skin6, ui.pushButton_skin8};
        QVERIFY(inOneRow(top, &dialog));
        QVERIFY(inOneRow(bottom, &dialog));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(bottom.at(i)->x(), top.at(i)->x());
            QVERIFY(bottom.at(i)->y() > top.at(i)->geometry().bottom());
        }
        for (QWidget *preset : top + bottom) {
            QCOMPARE(preset->size(), ui.pushButton_skinBlue->size());
            // Framed in pink under the pointer.
            const QImage hover = SeenColours::hovered(preset);
            const QColor pink(255, 85, 127);
            QVERIFY2(SeenColours::alike(hover.pixelColor(hover.width() / 2, 0), pink)
                         && SeenColours::alike(hover.pixelColor(0, hover.height() / 2), pink)
                         && SeenColours::alike(hover.pixelColor(hover.width() / 2, hover.height() - 1), pink)
                         && SeenColours::alike(hover.pixelColor(hover.width() - 1, hover.height() / 2), pink),
                     qPrintable(nameOf(preset)));
            QCOMPARE(SeenColours::count(SeenColours::grab(preset), pink), 0);
        }
        QCOMPARE(ui.pushButton_custom->text(), QStringLiteral("自定义"));
        EXPECT_NONE(notReachedByTab(&dialog));
    }

    void aboutForm()
    {
        QDialog dialog;
        Ui::AboutApp ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("关于软件"));
        QVERIFY(showAt(&dialog, dialog.size()));
        EXPECT_NONE(unreachableButtons(&dialog));
        // As designed it shows the about picture (the edition's own), not the logo with the text.
        QVERIFY(ui.label->isVisibleTo(&dialog));
        QVERIFY(!ui.label_logo->isVisibleTo(&dialog));
        QVERIFY(!ui.label_message->isVisibleTo(&dialog));
        QCOMPARE(ui.label_V->text(), QStringLiteral("版本号：V13.055"));
        QVERIFY(ui.label_message->wordWrap());
        QVERIFY(ui.label_message->text().contains("题库"));
        // The logo and the page shown lie whole inside the dialog.
        QVERIFY(dialog.rect().contains(rectIn(ui.label_logo, &dialog)));
        QVERIFY(dialog.rect().contains(rectIn(ui.stackedWidget, &dialog)));
        EXPECT_NONE(notReachedByTab(&dialog));
    }

    void moreFunctionsForm()
    {
        QWidget page;
        Ui::MoreFunctionsPage ui;
        ui.setupUi(&page);
        QVERIFY(showAt(&page, smallestSize(&page)));
        EXPECT_NONE(unreachableButtons(&page));
        // The tiles' area first, the contact line under it.
        QVERIFY(rectIn(ui.widget_Normal, &page).bottom() < rectIn(ui.label_Contactus, &page).top());
        // The tiles scroll inside the page, which keeps its width.
        QVERIFY(ui.scrollArea->widgetResizable());
        QVERIFY(page.rect().contains(rectIn(ui.scrollArea, &page)));
        QVERIFY(ui.label_Contactus);
        QVERIFY(page.rect().contains(rectIn(ui.label_Contactus, &page)));
        EXPECT_NONE(notReachedByTab(&page));
    }

    // The home screen's upper part: window buttons that take no focus, the module pictures in
    // their order, alike, each with its normal and hover picture, in one row.
    void homeUpperForm()
    {
        QWidget w;
        Ui::HomePageUpUi ui;
        ui.setupUi(&w);
        QVERIFY(showAt(&w, smallestSize(&w)));
        EXPECT_NONE(unreachableButtons(&w));
        for (QPushButton *b : {ui.pushButton_skin, ui.pushButton_config, ui.pushButton_min, ui.pushButton_max, ui.pushButton_exit})
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(drawsNoMenuArrow(ui.pushButton_config));
        // As designed, the edition's new logos show (not the logos of the old editions).
        QVERIFY(ui.label_proxy_new->isVisibleTo(&w));
        QVERIFY(!ui.label_proxy->isVisibleTo(&w));
        QVERIFY(shownLabel(&w, QStringLiteral("您当前选择的是：")));
        QCOMPARE(ui.pushButton_setExamTime->text(), QStringLiteral("设置考试时间"));
        QVERIFY(!ui.pushButton_setExamTime->iconSize().isEmpty());
        const QList<QPushButton *> pictures{ui.pushButton_questionBank, ui.pushButton_predictedPapers, ui.pushButton_circledPapers, ui.pushButton_video, ui.pushButton_secretPapers,
                                            ui.pushButton_testSites, ui.pushButton_website, ui.pushButton_about, ui.pushButton_beifen,
                                            ui.pushButton_moreFunctions};
        const QStringList names{"tiku", "yati", "quanTi", "video", "mijuan", "readtestsites", "shujuxiufu_2", "about", "beifeng", "morefuntions"};
        QList<QWidget *> row;
        for (int i = 0; i < pictures.size(); ++i) {
            QCOMPARE(pictures.at(i)->size(), ui.pushButton_questionBank->size());
            // Its picture.
            const QString folder = QStringLiteral(":/MainHomePage/images/MainHomePage/");
            QVERIFY2(SeenColours::showsPictureExactly(SeenColours::grab(pictures.at(i)), QImage(folder + names.at(i) + "_normal.png")),
                     qPrintable(names.at(i)));
            // Its picture under the pointer.
            QVERIFY2(SeenColours::showsPictureExactly(SeenColours::hovered(pictures.at(i)), QImage(folder + names.at(i) + "_hover.png")),
                     qPrintable(names.at(i)));
            row << pictures.at(i);
        }
        QVERIFY(inOneRow(row, &w));
        EXPECT_NONE(notReachedByTab(&w));
    }

    void homeLowerForm()
    {
        QWidget w;
        Ui::HomePageDownUi ui;
        ui.setupUi(&w);
        QVERIFY(showAt(&w, smallestSize(&w)));
        EXPECT_NONE(unreachableButtons(&w));
        QCOMPARE(ui.stackedWidget->count(), 3);
        const QList<QToolButton *> links{ui.toolButton_link1, ui.toolButton_link2, ui.toolButton_link3, ui.toolButton_link4,
                                         ui.toolButton_link5, ui.toolButton_link6, ui.toolButton_link7, ui.toolButton_link8};
        const QStringList captions{"中国卫计委", "国家医学考试网", "世界卫生组织", "丁香园", "中华医学会", "中国卫生人才网", "中国药学会", "万方医学网"};
        for (int i = 0; i < links.size(); ++i)
            QCOMPARE(links.at(i)->text(), captions.at(i));
        // The course page of the stack says what it offers.
        ui.stackedWidget->setCurrentWidget(ui.pushButton_1384url1->parentWidget());
        QVERIFY(shownLabel(&w, QStringLiteral("精彩课程推荐：")));
        EXPECT_NONE(notReachedByTab(&w));
    }

    void tileForms()
    {
        QWidget grid;
        Ui::NormalAppForm g;
        g.setupUi(&grid);
        QVERIFY(showAt(&grid, smallestSize(&grid)));
        EXPECT_NONE(unreachableButtons(&grid));
        QVERIFY(!g.tableWidget->showGrid());
        QVERIFY(grid.rect().contains(rectIn(g.label_icon, &grid)));
        QVERIFY(grid.rect().contains(rectIn(g.label_label, &grid)));
        EXPECT_NONE(notReachedByTab(&grid));

        // A tile takes drops; its delete button sits on the corner of its picture.
        QWidget tile;
        Ui::AddDataCell t;
        t.setupUi(&tile);
        QVERIFY(showAt(&tile, smallestSize(&tile)));
        EXPECT_NONE(unreachableButtons(&tile));
        QVERIFY(tile.acceptDrops());
        // The picture's frame: what holds the tile's icon.
        const QRect picture = rectIn(t.label_addicon->parentWidget(), &tile);
        const QRect remove = rectIn(t.pushButton_delete, &tile);
        QVERIFY(picture.contains(remove));
        QCOMPARE(remove.topRight(), picture.topRight());
        QVERIFY(picture.contains(rectIn(t.label_addicon, &tile)));
        QCOMPARE(t.label_addname->text(), QStringLiteral("添加"));

        QWidget add;
        Ui::AddNormalCell a;
        a.setupUi(&add);
        QVERIFY(showAt(&add, smallestSize(&add)));
        EXPECT_NONE(unreachableButtons(&add));
        // The add button's picture, and its own under the pointer (the other forms' windows,
        // shown at the same place, taken away from under it).
        grid.hide();
        tile.hide();
        QVERIFY(TestSupport::waitUntil([&] { return !grid.windowHandle()->isExposed() && !tile.windowHandle()->isExposed(); }));
        const QImage addNormal(":/MoveFuntions/images/MoveFuntions/addData_normal.png");
        const QImage addHover(":/MoveFuntions/images/MoveFuntions/addData_hover.png");
        const QImage addSeen = SeenColours::grab(a.pushButton);
        const QImage addHovered = SeenColours::hovered(a.pushButton);
        const QSize addSize = a.pushButton->size();
        QVERIFY(SeenColours::showsPictureExactly(addSeen, SeenColours::stretched(addNormal, addSize)));
        QVERIFY(!SeenColours::showsPictureExactly(addSeen, SeenColours::stretched(addHover, addSize)));
        QVERIFY(SeenColours::showsPictureExactly(addHovered, SeenColours::stretched(addHover, addSize)));
    }

    // The start screen: its close button in the top right corner, the logo in the middle,
    // the loading text and the contact line inside it.
    void welcomeForm()
    {
        QWidget w;
        Ui::WelcomeWidget ui;
        ui.setupUi(&w);
        QVERIFY(showAt(&w, w.size()));
        EXPECT_NONE(unreachableButtons(&w));
        const QRect exit = rectIn(ui.pushButton_exit, &w);
        QVERIFY(exit.right() > w.width() - 40 && exit.top() < 40);
        QVERIFY(qAbs(rectIn(ui.label_logo, &w).center().x() - w.rect().center().x()) <= 10);
        for (QLabel *label : {ui.label_logo, ui.label_title, ui.label_ContactUs, ui.label_text})
            QVERIFY2(w.rect().contains(rectIn(label, &w)), qPrintable(nameOf(label)));
        QCOMPARE(ui.label_text->text(), QStringLiteral("正在加载……"));
        // Its background picture, stretched over it.
        const QString background = SeenColours::bareFault(ui.widget, SeenColours::grab(ui.widget),
                                                          SeenColours::stretched(QImage(":/Welcome/images/Welcome/beijing.jpg"), ui.widget->size()));
        QVERIFY2(background.isEmpty(), qPrintable(background));
    }

    // Every compiled-in file that a form or a shell source names is there.
    void namedResourcesExist()
    {
        const QString source = TestSupport::sourceDir();
        QVERIFY(!source.isEmpty());
        const QRegularExpression named(QStringLiteral(":/[A-Za-z0-9_/]+\\.(png|jpg|gif|qm)"));
        QStringList missing;
        int checked = 0;
        for (const char *folder : {"forms", "shell", "core", "practice", "papers", "video", "bankhome", "dataservices"}) {
            QDirIterator it(source + "/" + QLatin1String(folder), {"*.ui", "*.cpp", "*.h"}, QDir::Files);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(file.readAll());
                auto matches = named.globalMatch(text);
                while (matches.hasNext()) {
                    const QString name = matches.next().captured(0);
                    ++checked;
                    if (!QFile::exists(name))
                        missing << QFileInfo(file).fileName() + ": " + name;
                }
            }
        }
        for (int i = 1; i <= 8; ++i) {
            const QString strip = QStringLiteral(":/images/NavigationLabel/OneNavigation_%1_Animation.png").arg(i);
            QImage image(strip);
            QVERIFY2(!image.isNull(), qPrintable(strip));
            QCOMPARE(image.width() % 25, 0);
        }
        QVERIFY(checked > 30);
        QCOMPARE(missing, QStringList());
    }

    // Every compiled-in picture a style sheet of a form or a source names that Qt would convert on
    // its thread pool when it makes the pixmap (straight alpha with pixels not opaque, 128 KiB or
    // more) is one that widgets/SheetPictures keeps premultiplied.
    void poolConvertedSheetPicturesKept()
    {
        const QString source = TestSupport::sourceDir();
        QVERIFY(!source.isEmpty());
        const QRegularExpression named(QStringLiteral("url\\((:/[A-Za-z0-9_/]+\\.(png|jpg|gif))\\)"));
        QSet<QString> pictures;
        // The folders of studydesk (not the build folders, the tests' or the benchmarks', nor
        // Jotpad's, whose pictures are compiled into Jotpad).
        const QStringList folders = QDir(source).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &folder : folders) {
            if (folder.startsWith("build") || folder == "tests" || folder == "bench" || folder.startsWith('.')
                || folder == "jotpad")
                continue;
            QDirIterator it(source + "/" + folder, {"*.ui", "*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.contains("/jotpad/"))
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                auto matches = named.globalMatch(QString::fromUtf8(file.readAll()));
                while (matches.hasNext())
                    pictures.insert(matches.next().captured(1));
            }
        }
        QVERIFY(pictures.size() > 30);
        QStringList notKept;
        int converted = 0;
        for (const QString &name : qAsConst(pictures)) {
            const QImage picture(name);
            QVERIFY2(!picture.isNull(), qPrintable(name));
            if (picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_RGB32
                || !picture.hasAlphaChannel() || picture.sizeInBytes() < 2 * 65536)
                continue;
            bool opaque = true;
            const QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; opaque && y < straight.height(); ++y) {
                const auto *row = reinterpret_cast<const QRgb *>(straight.constScanLine(y));
                for (int x = 0; opaque && x < straight.width(); ++x)
                    opaque = qAlpha(row[x]) == 255;
            }
            if (opaque)
                continue;
            ++converted;
            if (!SheetPictures::files().contains(name))
                notKept << name;
        }
        QVERIFY(converted > 20);
        notKept.sort();
        EXPECT_NONE(notKept);
    }
};

QTEST_MAIN(tst_Forms)
#include "tst_forms.moc"
