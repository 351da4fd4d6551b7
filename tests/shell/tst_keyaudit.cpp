// Every window by keys alone, checked over every window the programs open.
//
// The audit finds the windows as a user would come to them, without a list of windows of its
// own: studydesk's module pages from the module table, the question-bank module's pages from its
// page table, the commands of the command table (menu entries, tiles), the exam window of every
// exam kind, Jotpad's main window; then every window and every view those open when any of
// their buttons is pressed, any row of their lists opened, a word typed into any of their text
// boxes or any of their painted controls pressed, as far as that opens something not seen
// before. So a new window or page joins the audit by being opened, and a view that exists only
// after typing (the hits of a search) by being typed into.
//
// In each window (or view of a window) it walks the focus chain with Tab from the window's first
// focus (Ctrl+Tab out of a multi-line text box) and checks, for every control a mouse can use
// there (a button, list, tree or table, text box, choice box, slider or tab bar that is shown,
// enabled and not covered, a widget that paints controls of its own, and each kind of control a
// widget or delegate paints: the answer cards' question numbers, the 考点 tree's 考点阅读 and
// 考点标签, the title bar that folds a grid of tiles, the badges of Jotpad's note rows):
//   - it is reached by Tab (a button also by the arrows from a button of its group reached by Tab),
//     or it names in its tool tip the key that does what it does; a painted control is made the
//     one the keys act on by keys;
//   - a control Tab reaches that no mouse reaches (covered by what lies over it, or outside its
//     window) is named, not passed over;
//   - when reached, it shows the focus frame and is scrolled into view;
//   - Tab leaves it (one that goes through its painted parts on Tab, after its last part);
//   - a multi-line text box is left by Ctrl+Tab forwards and by Shift+Tab back to where Tab came
//     from, typing nothing;
//   - Return on a reached push or tool button emits its clicked signal once and changes something
//     a user sees (a framed stop that does nothing is named), and each key a button names (its
//     tool tip, "关闭（Esc）", "上一题（←）") does what a click does;
//   - every entry of a menu a press opens is chosen by keys (the arrows to it, Return);
//   - a reached choice box opens its list by Alt+Down, and Esc closes the list again, leaving
//     the choice and the window as they were;
//   - a reached list moves its current row with Down and shows it chosen, and Return on each of
//     its rows (every row of a short list; in a tree also its first nodes of every depth, branches
//     and leaves) opens what a double click of the mouse opens: judged
//     by what the user sees (a window, or what the window shows), never by the signals the key
//     rule itself emits;
//   - a reached tile or painted control answers Return as a click does;
//   - after a button's press the window's keys rest on no control out of sight (hidden, or
//     clipped away by what it lies in);
// and for the window:
//   - a stop of Tab that is no control (a scroll area) does something with the keys: Down or
//     Up scrolls it, or Return acts;
//   - Esc closes a dialog (or asks first); another window is left by Esc or by Return on a
//     framed button;
//   - its name (title) is the program's words, not a form's placeholder ("Dialog");
//   - every message box or question a press opens (the programs' own and Qt's) opens with the
//     keys on one of its buttons, and a question naming a loss (a note deleted) on the button
//     that keeps all.
// One row per window and control (controls of one kind in one place, the rows of a list say,
// share a row), and one per window. The presses run in a program folder of their own; the
// program's ends (the main window's close, a restart) are stopped so that the audit goes on,
// windows a press opens are closed again after they were noted, and nested event loops (menus,
// file choosers) are ended from inside.

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMetaMethod>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QStyleOptionButton>
#include <QTest>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <QTimeLine>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <optional>

#include <sqlcipher/sqlite3.h>

#include "EventWait.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "WindowKeys.h"
#include "DataFixture.h"
#include "VideoFixture.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "core/PublicData.h"
#include "core/SqliteClass.h"
#include "exam/AnswerCardGrid.h"
#include "exam/ComputerExamForm.h"
#include "exam/ExamWindowFlag.h"
#include "jotpad/CustomizeCalendarWidget.h"
#include "jotpad/FindListViewDelegate.h"
#include "jotpad/JotpadWindow.h"
#include "jotpad/NoteQuestion.h"
#include "papers/TreeWidgetComboBoxCell.h"
#include "platform/FocusFrame.h"
#include "platform/PaintedParts.h"
#include "questionbank/NavigationForm.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/HomePageUpUi.h"
#include "shell/MainCommands.h"
#include "shell/MainWidget.h"
#include "shell/ModulePages.h"
#include "shell/NormalAppForm.h"
#include "video/MediaModule.h"
#include "video/VideoLessonData.h"
#include "widgets/DialogStyles.h"
#include "widgets/MessageDialog.h"
#include "widgets/PushButton.h"
#include "widgets/WaitingForm.h"

using ShellFixtures::ProgramFolder;

namespace {

// --- what a control is ----------------------------------------------------------------------

enum class Kind { Button, List, Text, Choice, Slider, Tabs, Tile, Painted, Stop, Window };

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Button:
        return QStringLiteral("button");
    case Kind::List:
        return QStringLiteral("list");
    case Kind::Text:
        return QStringLiteral("text box");
    case Kind::Choice:
        return QStringLiteral("choice box");
    case Kind::Slider:
        return QStringLiteral("slider");
    case Kind::Tabs:
        return QStringLiteral("tab bar");
    case Kind::Tile:
        return QStringLiteral("tile");
    case Kind::Painted:
        return QStringLiteral("painted control");
    case Kind::Stop:
        return QStringLiteral("stop");
    case Kind::Window:
        return QStringLiteral("window");
    }
    return QString();
}

bool isQtOwn(const QObject *object);
bool paintsControls(const QWidget *w);

// The receivers of an object's signal, for a look at what a press of it can reach.
struct SignalPeek : public QObject {
    int count(const char *signal) const { return receivers(signal); }
    bool connected(const QMetaMethod &signal) const { return isSignalConnected(signal); }
};

// A view whose rows cannot be chosen and whose cells show widgets of their own is a frame for
// those controls (which are the controls); one that shows rows of its own is a list, whether its
// rows can be chosen or not, and so is one whose rows a click opens (a page listens to its
// clicks: the click lands on the row through a cell that takes no mouse press).
bool holdsCellControls(const QAbstractItemView *view)
{
    if (view->selectionMode() != QAbstractItemView::NoSelection)
        return false;
    // (Qt's views of items listen to their own clicks once, to tell of the item clicked; a
    // page listens to those or to the item's signals, cellClicked, itemPressed.)
    const auto *peek = static_cast<const SignalPeek *>(static_cast<const QObject *>(view));
    const int own = qobject_cast<const QTableWidget *>(view) || qobject_cast<const QListWidget *>(view) || qobject_cast<const QTreeWidget *>(view) ? 1 : 0;
    for (const char *signal : {SIGNAL(clicked(QModelIndex)), SIGNAL(doubleClicked(QModelIndex)), SIGNAL(pressed(QModelIndex))}) {
        if (peek->count(signal) > own)
            return false;
    }
    const QMetaObject *meta = view->metaObject();
    for (int i = QAbstractItemView::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray name = method.name();
        if (method.methodType() == QMetaMethod::Signal && (name.endsWith("Clicked") || name.endsWith("Pressed")) && peek->connected(method))
            return false;
    }
    for (const QObject *child : view->viewport()->children()) {
        const auto *cell = qobject_cast<const QWidget *>(child);
        if (cell && !cell->isHidden() && !qobject_cast<const QRubberBand *>(cell) && cell->objectName() != QLatin1String("sd_focusFrame"))
            return true;
    }
    return false;
}

// The kind of control a mouse can use; none for anything else (labels, frames, scroll bars,
// headers, and the parts of a composite control, which is the control).
std::optional<Kind> kindOf(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w) || qobject_cast<const QHeaderView *>(w))
        return std::nullopt;
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) || qobject_cast<const QTabBar *>(p))
            return std::nullopt;
    }
    if (qobject_cast<const QAbstractButton *>(w))
        return Kind::Button;
    if (paintsControls(w))
        return Kind::Painted;
    if (const auto *view = qobject_cast<const QAbstractItemView *>(w)) {
        if (holdsCellControls(view))
            return std::nullopt;
        return Kind::List;
    }
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w))
        return Kind::Text;
    if (qobject_cast<const QComboBox *>(w))
        return Kind::Choice;
    if (qobject_cast<const QAbstractSlider *>(w))
        return Kind::Slider;
    if (qobject_cast<const QTabBar *>(w))
        return Kind::Tabs;
    // A widget of the programs' own that a click gives the focus to and that holds no control
    // of its own: a tile worked like a button (the more-functions page's tiles).
    if ((w->focusPolicy() & Qt::ClickFocus) && !qobject_cast<const QLabel *>(w) && !w->isWindow()
        && !qobject_cast<const QAbstractScrollArea *>(w) && !isQtOwn(w)) {
        // (A control of its own that is not shown, a tile's delete button outside editing, is none.)
        for (const QWidget *child : w->findChildren<const QWidget *>()) {
            if (child->focusPolicy() != Qt::NoFocus && child->isVisibleTo(w))
                return std::nullopt;
        }
        return Kind::Tile;
    }
    return std::nullopt;
}

bool isMultiLineEditable(const QWidget *w)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return !edit->isReadOnly();
    return false;
}

QString textOf(const QWidget *w)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(w))
        return edit->toPlainText();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return edit->toPlainText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    return QString();
}

// A class of Qt itself (its meta-object lives in a Qt library): Qt's own dialogs (a file
// chooser, a print preview) are Qt's keyboard handling, not the programs'.
bool isQtOwn(const QObject *object)
{
    Dl_info info;
    if (dladdr(static_cast<const void *>(object->metaObject()), &info) && info.dli_fname)
        return QByteArray(info.dli_fname).contains("libQt5");
    return false;
}

// A window of the programs that a user works in: not a popup, a tool tip or a window that
// takes no input.
bool isWorkWindow(const QWidget *w)
{
    if (!w->isWindow() || !w->isVisible())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
        return false;
    if (w->windowFlags() & Qt::WindowTransparentForInput)
        return false;
    return !w->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// Its place in the window: the names (or, unnamed, the classes) from the window down.
QString pathIn(const QWidget *w, const QWidget *window)
{
    QStringList parts;
    for (const QWidget *p = w; p && p != window; p = p->parentWidget())
        parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return parts.join(QLatin1Char('/'));
}

// A control a mouse could use where nothing kept it away: shown, enabled, large enough to tell,
// taking the mouse's presses.
bool offeredToMouse(const QWidget *w)
{
    return w->isVisible() && w->isEnabled() && w->width() > 4 && w->height() > 4 && !w->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// What keeps the mouse from the middle of a control: the widget that lies over it there (hit;
// cover, the sibling of the level of the control that holds it), or its middle lying outside its
// window (a page moved aside as another slides over it); neither where a mouse reaches it. A
// part of it scrolled out of its scroll area counts as reachable: the area scrolls.
struct MiddleBlocked {
    QWidget *hit = nullptr;
    QWidget *cover = nullptr;
    bool outside = false;
    QPoint at;   // the middle, in its window
    QSize window;
};
MiddleBlocked middleBlocked(const QWidget *w)
{
    MiddleBlocked blocked;
    QPoint at = w->rect().center();
    const QWidget *level = w;
    while (!level->isWindow()) {
        const QWidget *parent = level->parentWidget();
        at = level->mapToParent(at);
        if (parent->rect().contains(at)) {
            QWidget *hit = parent->childAt(at);
            if (hit && hit != level && !level->isAncestorOf(hit)) {
                blocked.hit = hit;
                blocked.cover = hit;
                while (blocked.cover->parentWidget() && blocked.cover->parentWidget() != parent)
                    blocked.cover = blocked.cover->parentWidget();
                return blocked;
            }
        }
        level = parent;
    }
    blocked.outside = !level->rect().contains(at);
    blocked.at = at;
    blocked.window = level->size();
    return blocked;
}

// A mouse can reach it: at its middle no sibling of it or of an ancestor lies over it, and its
// middle lies inside its window.
bool mouseCanUse(const QWidget *w)
{
    if (!offeredToMouse(w))
        return false;
    const MiddleBlocked blocked = middleBlocked(w);
    return !blocked.hit && !blocked.outside;
}

// Whether a button's press can reach anything: a menu of its own, or a receiver of one of the
// signals of its press. (A press that changed nothing seen, of a button wired to something, may
// act in another view: the current page's own 首页, a skin already worn, 上一题 on the first.)
bool wiredToAnything(const QAbstractButton *button)
{
    if (const auto *push = qobject_cast<const QPushButton *>(button); push && push->menu())
        return true;
    if (const auto *tool = qobject_cast<const QToolButton *>(button); tool && (tool->menu() || tool->defaultAction()))
        return true;
    const auto *peek = static_cast<const SignalPeek *>(static_cast<const QObject *>(button));
    for (const char *signal : {SIGNAL(clicked(bool)), SIGNAL(clicked()), SIGNAL(pressed()), SIGNAL(released()), SIGNAL(toggled(bool))}) {
        if (peek->count(signal) > 0)
            return true;
    }
    return false;
}

// Whether what lies over the control lets it be seen: the window shows the same pixels where the
// control lies with the cover hidden (a clear pane that only takes the mouse's presses).
bool seenThrough(QWidget *cover, const QWidget *control)
{
    QWidget *window = control->window();
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    const QImage with = window->grab(place).toImage();
    cover->hide();
    const QImage without = window->grab(place).toImage();
    cover->show();
    return with == without;
}

// Why a control that is shown and enabled is out of the mouse's reach as mouseCanUse() sees it:
// what lies over its middle (its place in the window) and hides it, or that its middle lies
// outside its window; empty where the mouse reaches it or it is no such control (hidden,
// disabled, too small to tell, or letting the mouse through), or is seen through what lies over it.
QString outOfMouseReach(const QWidget *w)
{
    if (!offeredToMouse(w))
        return QString();
    const MiddleBlocked blocked = middleBlocked(w);
    if (blocked.hit)
        return seenThrough(blocked.cover, w) ? QString() : QStringLiteral("covered by %1").arg(pathIn(blocked.hit, w->window()));
    if (blocked.outside)
        return QStringLiteral("outside its window (its middle at %1,%2 of a window %3×%4)")
            .arg(blocked.at.x()).arg(blocked.at.y()).arg(blocked.window.width()).arg(blocked.window.height());
    return QString();
}

// A panel shown inside the window (a chooser drawn over the page: a dialog that is not a
// window) holds the keys while it is open: its controls are the view's.
QWidget *openPanel(QWidget *window)
{
    QWidget *panel = nullptr;
    for (QDialog *dialog : window->findChildren<QDialog *>()) {
        if (!dialog->isWindow() && dialog->isVisible())
            panel = dialog;
    }
    return panel;
}

QList<QWidget *> controlsOf(QWidget *window)
{
    QWidget *panel = openPanel(window);
    QList<QWidget *> found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !kindOf(w) || !mouseCanUse(w) || (panel && !panel->isAncestorOf(w)))
            continue;
        found << w;
    }
    return found;
}

// The key a control names in its tool tip in place of Tab (a dialog's close button: Esc), as
// the programs mark it ("sd_keyInstead"); empty when none.
QString keyInstead(const QWidget *w)
{
    const QString key = w->property("sd_keyInstead").toString();
    return !key.isEmpty() && w->toolTip().contains(key) ? key : QString();
}

// Whole inside every scroll area it lies in (or, larger than the area, showing part of it).
bool inView(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p);
        if (!area || !area->viewport()->isAncestorOf(w))
            continue;
        const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        const QRect shown = area->viewport()->rect();
        if (!shown.contains(r) && !(r.intersects(shown) && (r.width() > shown.width() || r.height() > shown.height())))
            return false;
    }
    return true;
}

// Seen nowhere in its window: hidden, or wholly clipped away by the widgets it lies in (a column
// slid out of the window, a page scrolled past it).
bool outOfSight(const QWidget *w)
{
    if (!w->isVisible())
        return true;
    QRect seen = w->rect();
    for (const QWidget *c = w; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
        seen = seen.translated(c->pos()) & c->parentWidget()->rect();
        if (seen.isEmpty())
            return true;
    }
    return seen.isEmpty();
}

// A clock's reading ("12:05", "00:03:41") is masked: a clock that ticks changes nothing a key did.
QString withoutClocks(QString text)
{
    static const QRegularExpression clock(QStringLiteral("\\d{1,2}:\\d{2}(:\\d{2})?"));
    return text.replace(clock, QStringLiteral("#:#"));
}

// What a window shows: the texts of its labels, buttons and text boxes, the rows of its lists (a
// tree's rows as far as they are expanded, unless treeRows is false), the number of widgets shown.
// A key that changes none of it opened nothing.
QString viewState(QWidget *window, bool treeRows = true)
{
    QStringList parts;
    int shown = 0;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        ++shown;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            parts << QStringLiteral("at:%1,%2").arg(area->horizontalScrollBar()->value()).arg(area->verticalScrollBar()->value());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            parts << withoutClocks(label->text());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            parts << button->text() + (button->isChecked() ? QStringLiteral("+") : QStringLiteral("-"));
        } else if (auto *tree = qobject_cast<QTreeView *>(w)) {
            int rows = 0;
            if (tree->model() && treeRows) {
                for (QModelIndex at = tree->model()->index(0, 0, tree->rootIndex()); at.isValid() && rows < 10000;
                     at = tree->indexBelow(at))
                    ++rows;
            }
            parts << QStringLiteral("tree:%1").arg(rows);
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            parts << QStringLiteral("rows:%1").arg(view->model() ? view->model()->rowCount(view->rootIndex()) : -1);
        } else if (auto *edit = qobject_cast<QTextEdit *>(w)) {
            parts << withoutClocks(edit->toPlainText());
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            parts << plain->toPlainText();
        } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
            parts << line->text();
        }
    }
    parts << QString::number(shown);
    // The window itself: minimised, maximised or full screen, and its size.
    parts << QStringLiteral("window:%1:%2x%3").arg(int(window->windowState())).arg(window->width()).arg(window->height());
    return parts.join(QLatin1Char('|'));
}

// A list with rows counts apart from the same list empty: the view a search filled is another
// view than the one before the search.
QString controlKey(QWidget *w, QWidget *window)
{
    const QString path = pathIn(w, window);
    const auto *view = qobject_cast<const QAbstractItemView *>(w);
    if (view && view->model() && view->model()->rowCount(view->rootIndex()) > 0)
        return path + QStringLiteral("+rows");
    return path;
}

// The row the keys moved to is shown as chosen: it is selected (drawn in the selection's
// colours), or the view draws the focus frame's colour on it (a grid that frames its day).
bool shownChosen(QAbstractItemView *view, const QModelIndex &index)
{
    const QItemSelectionModel *selection = view->selectionModel();
    if (!selection || !index.isValid())
        return false;
    for (int column = 0; column < view->model()->columnCount(index.parent()); ++column) {
        if (selection->isSelected(view->model()->index(index.row(), column, index.parent())))
            return true;
    }
    const QRect row = view->visualRect(index).intersected(view->viewport()->rect());
    if (row.isEmpty())
        return false;
    const QImage shown = view->viewport()->grab(row).toImage();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixelColor(x, y) == FocusFrame::colour())
                return true;
        }
    }
    return false;
}

// The keys a control names for what it does: the key the programs mark it with in place of Tab
// ("sd_keyInstead", a dialog's close button: Esc) and each key its tool tip names in brackets
// at its end ("上一题（←）", "计算器（2）"). Each with the name the user reads.
QList<QPair<QString, QKeySequence>> namedKeys(const QWidget *w)
{
    QStringList names;
    const QString marked = w->property("sd_keyInstead").toString();
    if (!marked.isEmpty())
        names << marked;
    static const QRegularExpression bracket(QStringLiteral("[（(]([^（）()]{1,20})[）)]\\s*$"));
    const QRegularExpressionMatch match = bracket.match(w->toolTip());
    if (match.hasMatch()) {
        static const QRegularExpression separators(QStringLiteral("\\s*(或|/|、|,|，)\\s*"));
        names << match.captured(1).split(separators, Qt::SkipEmptyParts);
    }
    QList<QPair<QString, QKeySequence>> keys;
    for (const QString &name : qAsConst(names)) {
        static const QHash<QString, int> spelt{{QStringLiteral("←"), Qt::Key_Left},    {QStringLiteral("→"), Qt::Key_Right},
                                               {QStringLiteral("↑"), Qt::Key_Up},      {QStringLiteral("↓"), Qt::Key_Down},
                                               {QStringLiteral("回车"), Qt::Key_Return}, {QStringLiteral("Enter"), Qt::Key_Return},
                                               {QStringLiteral("空格"), Qt::Key_Space}};
        QKeySequence key;
        if (spelt.contains(name))
            key = QKeySequence(spelt.value(name));
        else if (name.size() == 1 && name.at(0).unicode() > 32 && name.at(0).unicode() < 127)
            key = QKeySequence(name);
        else if (name.at(0).unicode() < 127)
            key = QKeySequence::fromString(name);
        if (key.count() == 1 && key[0] != Qt::Key_unknown && !keys.contains({name, key}))
            keys << qMakePair(name, key);
    }
    return keys;
}

// --- painted controls: the seam ------------------------------------------------------------------
// Buttons a widget or a delegate draws itself, with no widget of their own. The audit knows the
// program's painters by their own means (so a painter that does not make its buttons known to the
// keys is still found): the question numbers of the exams' answer cards (AnswerCardGrid), a
// knowledge point's 考点阅读 and 考点标签 in the 考点 tree (TreeWidgetComboBoxCell) and the title
// bar of a foldable grid of tiles (NormalAppForm) and the badges of Jotpad's note rows
// (FindListViewDelegate); and it takes
// the parts any other control makes known (platform/PaintedParts). paintedControlsOf() finds them
// in a window and says where a click lands; reachPaintedByKeys() makes one the part the keys act
// on, by keys alone, through the PaintedParts of its control. Only these functions know painters.

struct PaintedControl {
    QPointer<QWidget> host; // the control that holds them (the grid, the tree)
    QString name;           // its kind among the host's painted controls ("题号", "考点阅读")
    int instance = 0;       // which of its kind
    QString caption;
    QPersistentModelIndex row; // in a list, tree or table: the row it is drawn on
    std::function<bool()> reveal;                   // brings it on screen (rows above it expanded)
    std::function<QPair<QWidget *, QRect>()> place; // the widget a click lands in, and where
};

// A widget that paints controls of its own, which it takes the keys for (a view that paints
// them in its rows is a list as well).
bool paintsControls(const QWidget *w)
{
    if (w->objectName() == QLatin1String("widget_Stretch") && qobject_cast<const NormalAppForm *>(w->parentWidget()))
        return true; // a foldable grid's title bar
    return qobject_cast<const AnswerCardGrid *>(w) || (PaintedParts::of(w) && !qobject_cast<const QAbstractItemView *>(w));
}

// The knowledge points of the tree (rows that hold one), in the order the tree shows them.
QList<QPersistentModelIndex> knowledgePoints(const QAbstractItemModel *model, const QModelIndex &parent, int limit)
{
    QList<QPersistentModelIndex> found;
    for (int row = 0; row < model->rowCount(parent) && found.size() < limit; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (TreeWidgetComboBoxCell::recordOf(index))
            found << index;
        found << knowledgePoints(model, index, limit - found.size());
    }
    return found;
}

QList<PaintedControl> paintedControlsOf(QWidget *window)
{
    QList<PaintedControl> found;
    QSet<QWidget *> known;
    for (AnswerCardGrid *grid : window->findChildren<AnswerCardGrid *>()) {
        known.insert(grid);
        const QPointer<AnswerCardGrid> guarded(grid);
        for (int i = 0; i < grid->count(); ++i) {
            PaintedControl control;
            control.host = grid;
            control.name = QStringLiteral("题号");
            control.instance = i;
            control.caption = QStringLiteral("题号 %1").arg(AnswerCardGrid::shownNumber(grid->number(i)));
            control.reveal = [guarded, i] {
                if (!guarded || !guarded->isVisible())
                    return false;
                for (QWidget *p = guarded->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
                    if (auto *area = qobject_cast<QScrollArea *>(p)) {
                        const QRect r = guarded->buttonRect(i);
                        const QPoint at = guarded->mapTo(area->widget(), r.center());
                        area->ensureVisible(at.x(), at.y(), r.width(), r.height());
                    }
                }
                return true;
            };
            control.place = [guarded, i] {
                return qMakePair(static_cast<QWidget *>(guarded.data()), guarded ? guarded->buttonRect(i) : QRect());
            };
            found << control;
        }
    }
    for (QTreeView *tree : window->findChildren<QTreeView *>()) {
        auto *cell = qobject_cast<TreeWidgetComboBoxCell *>(tree->itemDelegate());
        if (!cell || !tree->model())
            continue;
        known.insert(tree);
        const QPointer<QTreeView> guarded(tree);
        const QPointer<TreeWidgetComboBoxCell> delegate(cell);
        int readings = 0;
        int tags = 0;
        for (const QPersistentModelIndex &index : knowledgePoints(tree->model(), tree->rootIndex(), 3)) {
            const auto reveal = [guarded, index] {
                if (!guarded || !index.isValid())
                    return false;
                for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                    guarded->expand(p);
                guarded->scrollTo(index);
                return guarded->visualRect(index).isValid();
            };
            PaintedControl reading;
            reading.host = tree;
            reading.name = QStringLiteral("考点阅读");
            reading.instance = readings++;
            reading.caption = QStringLiteral("考点阅读 %1").arg(index.data().toString());
            reading.row = index;
            reading.reveal = reveal;
            reading.place = [guarded, delegate, index] {
                if (!guarded || !delegate || !index.isValid())
                    return qMakePair(static_cast<QWidget *>(nullptr), QRect());
                return qMakePair(guarded->viewport(), delegate->readingRect(guarded->visualRect(index)));
            };
            found << reading;
            if (TreeWidgetComboBoxCell::recordOf(index)->tIds.isEmpty())
                continue;
            PaintedControl tag = reading;
            tag.name = QStringLiteral("考点标签");
            tag.instance = tags++;
            tag.caption = QStringLiteral("考点标签 %1").arg(index.data().toString());
            tag.place = [guarded, delegate, index] {
                if (!guarded || !delegate || !index.isValid())
                    return qMakePair(static_cast<QWidget *>(nullptr), QRect());
                return qMakePair(guarded->viewport(), delegate->dropDownRect(guarded->visualRect(index)));
            };
            found << tag;
        }
    }
    // The title bar of a foldable grid of tiles (the 更多 page's): labels over a bar, a click on
    // which folds the grid (the grid takes the mouse's press).
    for (NormalAppForm *grid : window->findChildren<NormalAppForm *>()) {
        QWidget *bar = grid->findChild<QWidget *>(QStringLiteral("widget_Stretch"));
        if (!bar || bar->isHidden())
            continue;
        known.insert(bar);
        const QPointer<QWidget> guardedBar(bar);
        const QPointer<NormalAppForm> guardedGrid(grid);
        const auto *title = bar->findChild<QLabel *>(QStringLiteral("label_appName"));
        PaintedControl fold;
        fold.host = bar;
        fold.name = QStringLiteral("折叠");
        fold.caption = QStringLiteral("折叠 %1").arg(title ? title->text() : QString());
        fold.reveal = [guardedBar] { return guardedBar && guardedBar->isVisible(); };
        fold.place = [guardedBar, guardedGrid] {
            if (!guardedBar || !guardedGrid)
                return qMakePair(static_cast<QWidget *>(nullptr), QRect());
            return qMakePair(static_cast<QWidget *>(guardedGrid.data()),
                             QRect(guardedBar->mapTo(guardedGrid.data(), QPoint(0, 0)), guardedBar->size()));
        };
        found << fold;
    }
    // The badges Jotpad draws on a note's row (未完成, 类别▼, 一般▼): a click on one presses it.
    for (QListView *list : window->findChildren<QListView *>()) {
        if (!qobject_cast<jotpad::FindListViewDelegate *>(list->itemDelegate()) || !list->model())
            continue;
        known.insert(list);
        const QPointer<QListView> guarded(list);
        QHash<QString, int> instances;
        for (int row = 0; row < qMin(list->model()->rowCount(), 3); ++row) {
            const QPersistentModelIndex index(list->model()->index(row, 0));
            const jotpad::NoteRecord note = index.data(Qt::UserRole).value<jotpad::NoteRecord>();
            for (auto badge : {jotpad::FindListViewDelegate::Completion, jotpad::FindListViewDelegate::Category,
                               jotpad::FindListViewDelegate::Level}) {
                const QString text = jotpad::FindListViewDelegate::badgeText(note, badge);
                if (text.isEmpty())
                    continue;
                PaintedControl control;
                control.host = list;
                control.name = text;
                control.instance = instances[text]++;
                control.caption = text;
                control.row = index;
                control.reveal = [guarded, index] {
                    if (!guarded || !index.isValid())
                        return false;
                    guarded->scrollTo(index);
                    return guarded->visualRect(index).isValid();
                };
                control.place = [guarded, index, badge] {
                    if (!guarded || !index.isValid())
                        return qMakePair(static_cast<QWidget *>(nullptr), QRect());
                    return qMakePair(guarded->viewport(), jotpad::FindListViewDelegate::badgeRect(guarded->visualRect(index), badge));
                };
                found << control;
            }
        }
    }
    // Any other control that makes its painted parts known: the parts it has now.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        PaintedParts *parts = PaintedParts::of(w);
        if (!parts || known.contains(w))
            continue;
        const QPointer<QWidget> guarded(w);
        const QPointer<PaintedParts> guardedParts(parts);
        auto *view = qobject_cast<QAbstractItemView *>(w);
        QHash<QString, int> instances; // of each name, in the order of the parts
        for (int i = 0; i < parts->count(); ++i) {
            PaintedControl control;
            control.host = w;
            control.name = parts->text(i);
            control.instance = instances[control.name]++;
            control.caption = parts->text(i);
            if (view) {
                // The row it is drawn on (parts of every row of a short list), else the current one.
                const QRect r = parts->rect(i);
                const QModelIndex drawnOn = r.isValid() ? view->indexAt(view->viewport()->mapFrom(w, r.center())) : QModelIndex();
                control.row = drawnOn.isValid() ? drawnOn : view->currentIndex();
            }
            control.reveal = [guarded] { return guarded && guarded->isVisible(); };
            // A click lands in the widget under the part (a view's viewport), where the mouse's
            // press is handled.
            control.place = [guarded, guardedParts, i] {
                const QRect r = guardedParts ? guardedParts->rect(i) : QRect();
                if (!guarded || !r.isValid())
                    return qMakePair(static_cast<QWidget *>(guarded.data()), r);
                QWidget *under = guarded->childAt(r.center());
                if (!under)
                    return qMakePair(static_cast<QWidget *>(guarded.data()), r);
                return qMakePair(under, r.translated(-under->mapTo(guarded.data(), QPoint(0, 0))));
            };
            found << control;
        }
    }
    return found;
}

// The current row of a list, tree or table moved up by the arrows as far as it goes.
void arrowsToTop(QWidget *window, const QPointer<QAbstractItemView> &view)
{
    for (int i = 0; i < 2000 && view; ++i) {
        const QModelIndex was = view->currentIndex();
        WindowKeys::click(window, Qt::Key_Up);
        TestSupport::drainEvents();
        if (!view || view->currentIndex() == was)
            break;
    }
}

// The current row of a list, tree or table moved to index by the arrows: Up as far as it goes,
// then Down, Right opening a branch that holds it.
bool arrowsToIndex(QWidget *window, QAbstractItemView *view, const QModelIndex &target)
{
    const QPointer<QAbstractItemView> guarded(view);
    const auto rowOf = [](const QModelIndex &index) { return index.sibling(index.row(), 0); };
    const QModelIndex goal = rowOf(target);
    arrowsToTop(window, guarded);
    auto *tree = qobject_cast<QTreeView *>(view);
    for (int i = 0; i < 2000 && guarded; ++i) {
        const QModelIndex now = rowOf(view->currentIndex());
        if (now.isValid() && now == goal)
            return true;
        bool holds = false;
        for (QModelIndex p = goal.parent(); p.isValid(); p = p.parent())
            holds = holds || rowOf(p) == now;
        const bool open = holds && tree && !tree->isExpanded(now);
        WindowKeys::click(window, open ? Qt::Key_Right : Qt::Key_Down);
        TestSupport::drainEvents();
        if (!guarded)
            return false;
        if (open ? !tree->isExpanded(now) : rowOf(view->currentIndex()) == now)
            return false;
    }
    return false;
}

// Keys alone make the painted control the part Return or Space act on: its host takes the keys
// (it is reached by Tab), its row is made the current one by the arrows (in a list, tree or
// table), and the arrows (or Tab, where Tab goes through its parts) move to it. False where its
// host makes no parts known to the keys, or the keys do not come to it.
bool reachPaintedByKeys(QWidget *window, const PaintedControl &control)
{
    const QPointer<QWidget> host = control.host;
    const QPointer<PaintedParts> parts = host ? PaintedParts::of(host) : nullptr;
    if (!parts)
        return false;
    host->setFocus(Qt::TabFocusReason);
    TestSupport::drainEvents();
    if (auto *view = qobject_cast<QAbstractItemView *>(host.data())) {
        if (control.row.isValid() && !arrowsToIndex(window, view, control.row))
            return false;
    }
    if (!host || !parts)
        return false;
    // The part: the one drawn where a click on the control lands.
    const QPair<QWidget *, QRect> place = control.place();
    if (!place.first || !place.second.isValid())
        return false;
    const QPoint at = place.first == host ? place.second.center() : host->mapFromGlobal(place.first->mapToGlobal(place.second.center()));
    int target = -1;
    for (int i = 0; i < parts->count(); ++i) {
        if (parts->rect(i).contains(at))
            target = i;
    }
    if (target < 0)
        return false;
    for (int step = 0; step < 400 && host && parts && parts->focused() != target; ++step) {
        const int was = parts->focused();
        const QPoint from = parts->rect(was).center();
        const QRect to = parts->rect(target);
        Qt::Key key = Qt::Key_Right;
        if (to.top() > from.y())
            key = Qt::Key_Down;
        else if (to.bottom() < from.y())
            key = Qt::Key_Up;
        else if (to.center().x() < from.x())
            key = Qt::Key_Left;
        WindowKeys::click(window, key);
        TestSupport::drainEvents();
        if (host && parts && parts->focused() == was && parts->tabsThrough()) {
            WindowKeys::click(window, Qt::Key_Tab);
            TestSupport::drainEvents();
        }
        if (!host || !parts || parts->focused() == was || host->window()->focusWidget() != host)
            return false;
    }
    return host && parts && parts->focused() == target && host->window()->focusWidget() == host;
}

// --- what is pressed on the way into a window -------------------------------------------------

struct Step {
    // A click, a menu's entry, a click on a list's row, a word typed into a text box (and Return
    // in a one-line box), a key pressed in the window, a painted control clicked.
    enum class Action { Click, MenuEntry, RowClick, Type, Key, PaintedClick };
    QString path;
    int index = 0; // among the controls of the window with that path
    Action action = Action::Click;
    int entry = -1; // the menu's entry, the list's row, the key, the painted control's instance
    QVector<int> node; // in a tree: the rows from its root down to the node clicked (empty: row entry)
    int menuEntry = -1; // the entry of the menu the press opened without a loop of its own (a popup)
    QString text;   // the word typed; the painted control's name
    QString caption;
    QString opens; // the class of the window the press opened when it was found (empty: none)
};

struct StateDef {
    QString name;
    int family = 0; // 0 studydesk, 1 Jotpad
    std::function<QWidget *()> base; // brings the program to where the steps start; its window
    QVector<Step> steps;
    bool optional = false; // a base that may open nothing here (a web page, a page of another edition)
};

QString describe(const StateDef &state)
{
    QStringList parts{state.name};
    for (const Step &step : state.steps)
        parts << step.caption;
    return parts.join(QStringLiteral(" > "));
}

// What a key or a click did, as a user sees it: windows (or menus) it opened, its window gone,
// or what that window shows changed.
struct Effect {
    QStringList opened;
    bool gone = false;
    bool changed = false;
    QString before; // what the window showed before, and after
    QString after;
    bool any() const { return gone || changed || !opened.isEmpty(); }
    QString text() const
    {
        QStringList parts;
        if (!opened.isEmpty())
            parts << QStringLiteral("opens %1").arg(opened.join(QLatin1Char(',')));
        if (gone)
            parts << QStringLiteral("closes its window");
        else if (changed)
            parts << QStringLiteral("changes what it shows");
        return parts.isEmpty() ? QStringLiteral("does nothing") : parts.join(QStringLiteral(", "));
    }
    // The same for the user: the same windows open, and the same view after the same view before
    // (from different views, the same kind of change).
    bool sameAs(const Effect &other) const
    {
        QStringList mine = opened, theirs = other.opened;
        mine.sort();
        theirs.sort();
        if (mine != theirs || gone != other.gone || changed != other.changed)
            return false;
        return gone || before != other.before || after == other.after;
    }
};

// Where two effects changed the same view differently: the first part of their views that differs.
QString viewsApart(const Effect &one, const Effect &other)
{
    if (one.gone || other.gone || !one.changed || !other.changed || one.before != other.before)
        return {};
    const QStringList a = one.after.split(QLatin1Char('|')), b = other.after.split(QLatin1Char('|'));
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i))
            return QStringLiteral(" (part %1 of the view: \"%2\" by the key, \"%3\" by the click)").arg(i).arg(a.value(i).left(120), b.value(i).left(120));
    }
    return {};
}

// What a change changed: the first part of the view that differs before and after.
QString whatChanged(const Effect &effect)
{
    if (effect.gone || !effect.changed)
        return {};
    const QStringList a = effect.before.split(QLatin1Char('|')), b = effect.after.split(QLatin1Char('|'));
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i))
            return QStringLiteral(" (part %1 of the view: \"%2\" before, \"%3\" after)").arg(i).arg(a.value(i).left(120), b.value(i).left(120));
    }
    return QStringLiteral(" (the window's key changed)");
}

// What the audit found about one control (all its instances in every view it was seen in).
struct Record {
    QString window;
    QString path;
    Kind kind = Kind::Button;
    QStringList states;
    QStringList faults;
    int instances = 0;
};

QString captionOf(QWidget *w)
{
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (!button->text().isEmpty())
            return button->text();
    }
    if (!w->toolTip().isEmpty())
        return w->toolTip();
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Stops the programs' ends, so the audit goes on: the main window's close (the exit the user
// confirmed) is refused, as a program that stays would.
class EndStopper : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            event->ignore();
            ++stopped;
            return true;
        }
        return false;
    }
    int stopped = 0;
};

// The offscreen platform's notes on what it cannot do (raise a window, grab the keyboard) come
// with every window the audit opens: not passed on.
QtMessageHandler g_previousHandler = nullptr;
void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// --- the same paper at every opening ---------------------------------------------------------
// The exams of the walk draw their papers at random from the bank; namedKeysInTurn compares the
// clicks of one opening of a window with the keys of another, so both must meet the same
// questions. Before each paper is drawn, the bank's random() becomes a count of the rows as the
// draw reads them, from 0: every draw of the same sections gives the same questions in the same
// order. A draw that could not be so set is counted, and the walk names it.
sqlite3_int64 g_drawnRows = 0;
std::atomic<int> g_drawsLeftRandom{0};

void rowCount(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int64(context, g_drawnRows++);
}

void sameDraw(const char *call)
{
    if (qstrcmp(call, "drawPaper") != 0)
        return;
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    const QSqlDatabase connection = db->database();
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    sqlite3 *bank = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
    g_drawnRows = 0;
    if (!bank || sqlite3_create_function(bank, "random", 0, SQLITE_UTF8, nullptr, rowCount, nullptr, nullptr) != SQLITE_OK)
        ++g_drawsLeftRandom;
}

// --- captions clear of the frame --------------------------------------------------------------
// The frame lies along the inside of the control's edge (platform/FocusFrame.h), so a caption or
// picture that reaches into those 4 px is cut by it while the keys are on the control. What a
// control draws besides its face and border: its caption and picture (a button's text and icon,
// the labels with text or a picture inside a tile or button) and a check or radio box's
// indicator. Found as the pixels where the control grabbed as it is differs from the control
// grabbed without its caption, picture and labels (the frame hidden in both), and the
// indicator's place as the control's style lays it out.

// The part of what the control draws that lies under its frame: where, in words ("its indicator
// at x 0–15, y 2–17"), empty where the frame covers its face and border only.
QString drawnUnderFrame(QWidget *control)
{
    QWidget *frame = control->findChild<QWidget *>(QStringLiteral("sd_focusFrame"), Qt::FindDirectChildrenOnly);
    const bool frameShown = frame && !frame->isHidden();
    if (frameShown)
        frame->hide();
    // The style's own focus line around a box's caption (drawn after a move by keys) is no part
    // of the caption: both grabs are taken without it.
    QWidget *window = control->window();
    const bool keyboardFocus = window->testAttribute(Qt::WA_KeyboardFocusChange);
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    const QImage drawn = control->grab().toImage().convertToFormat(QImage::Format_ARGB32);

    auto *button = qobject_cast<QAbstractButton *>(control);
    const QString text = button ? button->text() : QString();
    const QIcon icon = button ? button->icon() : QIcon();
    if (button) {
        button->setText(QString());
        button->setIcon(QIcon());
    }
    QList<QWidget *> hidden;
    for (QLabel *label : control->findChildren<QLabel *>()) {
        const bool shows = !label->text().isEmpty() || (label->pixmap() && !label->pixmap()->isNull()) || label->movie();
        if (shows && label->isVisibleTo(control)) {
            label->hide();
            hidden << label;
        }
    }
    const QImage face = control->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (QWidget *label : qAsConst(hidden))
        label->show();
    if (button) {
        button->setIcon(icon);
        button->setText(text);
    }
    if (frameShown)
        frame->show();
    window->setAttribute(Qt::WA_KeyboardFocusChange, keyboardFocus);

    QRect indicator;
    if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = icon;
        option.iconSize = button->iconSize();
        option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
        indicator = button->style()->subElementRect(
            qobject_cast<QCheckBox *>(control) ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
    }

    QImage ring(drawn.size(), QImage::Format_ARGB32);
    ring.fill(Qt::transparent);
    {
        QPainter painter(&ring);
        FocusFrame::paint(&painter, ring.rect());
    }
    if (face.size() != drawn.size())
        return QStringLiteral("its size changed while grabbed");
    QRect under;
    QRect underIndicator;
    for (int y = 0; y < ring.height(); ++y) {
        const auto *frameLine = reinterpret_cast<const QRgb *>(ring.constScanLine(y));
        const auto *drawnLine = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        const auto *faceLine = reinterpret_cast<const QRgb *>(face.constScanLine(y));
        for (int x = 0; x < ring.width(); ++x) {
            if (qAlpha(frameLine[x]) == 0)
                continue;
            if (drawnLine[x] != faceLine[x])
                under |= QRect(x, y, 1, 1);
            else if (indicator.contains(x, y))
                underIndicator |= QRect(x, y, 1, 1);
        }
    }
    const auto span = [](const QRect &r) {
        return QStringLiteral("x %1–%2, y %3–%4").arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom());
    };
    QStringList where;
    if (!under.isEmpty())
        where << QStringLiteral("its caption or picture at %1").arg(span(under));
    if (!underIndicator.isEmpty())
        where << QStringLiteral("its indicator at %1").arg(span(underIndicator));
    return where.join(QStringLiteral("; "));
}

// Controls whose caption lies under the frame that are another's to mend: the audit names them
// as left, and fails once they are clear (then their entry goes).
struct KnownCaptionUnderFrame {
    const char *window; // the window's class
    const char *path;   // the control's place in it
    const char *why;
};

const KnownCaptionUnderFrame kKnownCaptionsUnderFrame[] = {
    {nullptr, nullptr, nullptr}, // (the end of the table)
};

const KnownCaptionUnderFrame *knownCaptionUnderFrame(const QString &window, const QString &path)
{
    for (const KnownCaptionUnderFrame &known : kKnownCaptionsUnderFrame) {
        if (known.window && window == QLatin1String(known.window) && path == QString::fromUtf8(known.path))
            return &known;
    }
    return nullptr;
}

// --- dead ends known today ------------------------------------------------------------------------
// Faults of the programs the audit meets that are being mended: a row whose faults are all known
// here is expected to fail (QEXPECT_FAIL), and fails the audit once they are gone (XPASS), so each
// entry goes with its mend. A row's other faults fail it as always.
struct KnownDeadEnd {
    const char *window; // the window's class
    const char *path;   // the control's place in it ("(window)" for the window)
    const char *fault;  // the start of the fault's text
    const char *what;   // the dead end, in a user's words
};

const KnownDeadEnd kKnownDeadEnds[] = {
    {nullptr, nullptr, nullptr, nullptr}, // (the end of the table)
};

QStringList knownDeadEnds(const QString &window, const QString &path)
{
    QStringList found;
    for (const KnownDeadEnd &known : kKnownDeadEnds) {
        if (known.window && window == QLatin1String(known.window) && path == QString::fromUtf8(known.path))
            found << QString::fromUtf8(known.what);
    }
    return found;
}

bool isKnownDeadEnd(const QString &window, const QString &path, const QString &fault)
{
    for (const KnownDeadEnd &known : kKnownDeadEnds) {
        if (known.window && window == QLatin1String(known.window) && path == QString::fromUtf8(known.path)
            && fault.startsWith(QString::fromUtf8(known.fault)))
            return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_KeyAudit : public QObject
{
    Q_OBJECT

    // --- the programs under the audit ------------------------------------------------------

    std::unique_ptr<ProgramFolder> m_program;
    QPointer<MainWidget> m_main;
    std::unique_ptr<QTemporaryDir> m_jotFolder;
    QPointer<jotpad::JotpadWindow> m_jot;
    EndStopper m_endStopper;
    std::unique_ptr<ShellTestTools::FakeLauncher> m_launcher;
    std::unique_ptr<ShellTestTools::UrlCatcher> m_urls;
    QString m_previousFolder;
    QTemporaryDir m_lessonFolder;
    QString m_lessonFile;

    // --- what was found ------------------------------------------------------------------------

    QVector<StateDef> m_queue;
    QSet<QString> m_stateKeys;                // windows and views audited (or queued)
    QHash<QString, QSet<QString>> m_seenPaths; // window class -> control paths seen in it
    QMap<QString, Record> m_records;
    QStringList m_notAudited;                 // Qt's own windows, seen and closed
    QStringList m_stateFaults;                // views that could not be opened again
    QHash<QString, QString> m_expected;       // a view's controls when it was audited (windowKey)
    QSet<QString> m_pressed;                  // controls pressed (window class, place, caption): once each
    QString m_current;                        // the view shown now
    QPointer<QWidget> m_currentWindow;
    int m_restarts = 0;
    QString m_word;                           // what is typed into text boxes: a word of the bank
    QHash<QString, Qt::WindowType> m_windowKinds; // window class -> its type, for each audited
    QSet<QString> m_leftByKeys;               // window classes a key closed (Esc, Return on a button)
    QSet<QString> m_leaveTried;               // window classes Esc was pressed in
    QSet<QString> m_namedKeysChecked;         // window classes whose controls' keys were pressed in turn
    QMap<QString, QString> m_underFrame;      // controls whose caption lies under the frame (window class
                                              // and place -> what, where and in which view)
    QSet<QString> m_clearOfFrame;             // controls looked at (place, caption, size): once each
    qint64 m_underFrameCheckNs = 0;           // time spent looking under the frame
    bool m_crawled = false;                   // the walk ran (crawlAll), and it could set up both programs
    bool m_crawledWhole = false;

    // Shown order of the windows, to tell the newest, and their classes (empty for tool tips).
    QList<QPointer<QWidget>> m_shown;
    QStringList m_shownClasses;
    class ShowWatch : public QObject
    {
    public:
        explicit ShowWatch(tst_KeyAudit *audit)
            : m_audit(audit)
        {
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && watched->isWidgetType()) {
                auto *w = static_cast<QWidget *>(watched);
                if (w->isWindow()) {
                    m_audit->m_shown << QPointer<QWidget>(w);
                    m_audit->m_shownClasses << (w->windowType() == Qt::ToolTip ? QString() : QString::fromLatin1(w->metaObject()->className()));
                }
            }
            return false;
        }
        tst_KeyAudit *m_audit;
    };
    std::unique_ptr<ShowWatch> m_showWatch;

    // A press under way: nested event loops it starts (a menu, a modal chooser) are ended from
    // inside; a menu's entry is chosen there when one is asked for.
    bool m_inPress = false;
    bool m_choosingEntry = false; // a menu's entry is being chosen by keys
    QStringList m_menuKeyFaults;  // what the keys could not do in the menu of the last press
    QSet<QString> m_boxesSeen;    // message boxes looked at (class and message)
    bool m_boxShown = false;      // a message box was shown since this was last cleared
    QSet<QString> m_answeredByBox; // controls (as m_pressed) whose press showed a message box
    QList<QPair<QString, QString>> m_boxFaults; // (box class, what) not yet noted against a press
    int m_boxesLookedAt = 0;
    int m_baseLoopLevel = 0;
    int m_menuEntry = -1;
    QStringList m_menuEntries; // the entries of the last menu a press opened
    QList<QPointer<QWidget>> m_closedInPress;
    QTimer m_watch;

    // --- waiting ------------------------------------------------------------------------------

    static bool animating()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (QAbstractAnimation *a : top->findChildren<QAbstractAnimation *>()) {
                if (a->state() == QAbstractAnimation::Running && a->loopCount() != -1)
                    return true;
            }
            for (QTimeLine *t : top->findChildren<QTimeLine *>()) {
                if (t->state() == QTimeLine::Running && t->loopCount() != 0)
                    return true;
            }
        }
        return false;
    }

    static QString fingerprint()
    {
        QString print;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            print += QString::fromLatin1(top->metaObject()->className());
            int shown = 0;
            qint64 sum = 0;
            for (QWidget *w : top->findChildren<QWidget *>()) {
                if (!w->isVisible())
                    continue;
                ++shown;
                sum += w->x() * 3 + w->y() * 5 + w->width() * 7 + w->height() * 11;
            }
            print += QStringLiteral(":%1:%2:%3;").arg(shown).arg(sum).arg(quintptr(top->focusWidget()));
        }
        return print;
    }

    // A button pressed by its shortcut shows itself down for a moment before it clicks
    // (QAbstractButton::animateClick): its click is still to come.
    static bool buttonDown()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QAbstractButton *b : top->findChildren<QAbstractButton *>()) {
                if (b->isDown() && b->isVisible())
                    return true;
            }
        }
        return false;
    }

    // A Jotpad month being built on its worker (after 上月/下月, say): its days take no keys yet.
    static bool calendarLoading()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (jotpad::CustomizeCalendarWidget *calendar : top->findChildren<jotpad::CustomizeCalendarWidget *>()) {
                if (calendar->isVisible() && calendar->isLoading())
                    return true;
            }
        }
        return false;
    }

    // A page that says it is loading ("正在加载，请稍候……" over what it will show: a report's text
    // handed over and shown a moment later).
    static bool loadingShown()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (WaitingForm *waiting : top->findChildren<WaitingForm *>()) {
                if (waiting->isVisible())
                    return true;
            }
        }
        return false;
    }

    // Until the programs are still: no bank work, no animation, no month being built, no page
    // saying it is loading, nothing new on screen for two rounds of events.
    bool settle()
    {
        const bool quiet = TestSupport::waitUntil([] {
            return BankReader::instance().activeRequests() == 0 && BankWriter::instance().pendingWrites() == 0 && !animating()
                && !ShellTestTools::bankTidying() && !calendarLoading() && !buttonDown();
        });
        if (!quiet)
            return false;
        QString last;
        int still = 0;
        for (int round = 0; round < 200 && still < 2; ++round) {
            bool ticked = false;
            QTimer::singleShot(15, [&ticked] { ticked = true; });
            TestSupport::waitUntil([&ticked] { return ticked; });
            TestSupport::drainEvents();
            const QString now = fingerprint();
            still = now == last && !animating() && BankReader::instance().activeRequests() == 0 && !loadingShown() ? still + 1 : 0;
            last = now;
        }
        return still >= 2;
    }

    // --- windows --------------------------------------------------------------------------------

    QList<QWidget *> workWindows() const
    {
        QList<QWidget *> found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (isWorkWindow(w))
                found << w;
        }
        return found;
    }

    // The work windows there are now, each dropped from the list if it goes.
    QList<QPointer<QWidget>> guardedWorkWindows() const
    {
        QList<QPointer<QWidget>> list;
        for (QWidget *w : workWindows())
            list << w;
        return list;
    }

    QWidget *newestWindow() const
    {
        for (int i = m_shown.size() - 1; i >= 0; --i) {
            QWidget *w = m_shown.at(i);
            if (w && isWorkWindow(w))
                return w;
        }
        return nullptr;
    }

    static void closeWindow(QWidget *w)
    {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        if (w->isVisible())
            w->close();
    }

    // Everything shown besides the programs' main windows goes (a question left open, a dialog).
    void closeOthers()
    {
        for (int round = 0; round < 5; ++round) {
            bool closed = false;
            QList<QPointer<QWidget>> shown;
            for (QWidget *w : QApplication::topLevelWidgets())
                shown << w;
            for (const QPointer<QWidget> &w : shown) {
                if (!w || !w->isVisible() || w == m_main || w == m_jot)
                    continue;
                closeWindow(w);
                closed = true;
            }
            if (!closed)
                break;
            TestSupport::drainEvents();
        }
        // A window that asks before it closes (an exam with answers) goes without its question
        // (deleting one may delete others of the list).
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            left << w;
        for (const QPointer<QWidget> &w : left) {
            if (w && w->isVisible() && w != m_main && w != m_jot && w->testAttribute(Qt::WA_DeleteOnClose))
                delete w.data();
        }
        for (const QPointer<QWidget> &w : left) {
            if (w && w->isVisible() && w != m_main && w != m_jot)
                closeWindow(w);
        }
        TestSupport::drainEvents();
    }

    // From inside a nested event loop of a press: a menu gives its entries (and the one asked
    // for is chosen), a modal window is noted and closed.
    void watchNested()
    {
        // Only inside an event loop the press started (QTest's keys process events themselves).
        if (!m_inPress || QThread::currentThread()->loopLevel() <= m_baseLoopLevel || m_choosingEntry)
            return;
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            m_menuEntries.clear();
            const QList<QAction *> actions = menuActions(menu);
            for (QAction *a : actions)
                m_menuEntries << a->text();
            QAction *chosen = m_menuEntry >= 0 && m_menuEntry < actions.size() ? actions.at(m_menuEntry) : nullptr;
            if (!chosen) {
                menu->close();
                return;
            }
            // Chosen by keys, from a turn of its own (what the entry opens may run a loop of its
            // own, which this watch ends from inside).
            m_choosingEntry = true;
            const QPointer<QMenu> guardedMenu(menu);
            const QPointer<QAction> guardedEntry(chosen);
            QTimer::singleShot(0, this, [this, guardedMenu, guardedEntry] {
                m_choosingEntry = false;
                if (guardedMenu && guardedEntry)
                    chooseByKeys(guardedMenu, guardedEntry);
            });
            return;
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            lookAtBox(modal);
            m_closedInPress << modal;
            if (isQtOwn(modal))
                m_notAudited << QString::fromLatin1(modal->metaObject()->className());
            closeWindow(modal);
        }
    }

    // --- message boxes and questions ------------------------------------------------------------
    // Every message box or question a press opens (the programs' own and Qt's, in a loop of its
    // own or not) opens with the keys on one of its buttons, so that Return answers it; and a
    // question whose yes loses something the user has (a note deleted, the bank replaced) opens
    // on the button that keeps it, so that one Return loses nothing. Looked at once for each
    // message, when it is first shown.

    static bool isBox(const QWidget *w)
    {
        return qobject_cast<const QMessageBox *>(w) || qobject_cast<const MessageDialog *>(w)
            || qobject_cast<const jotpad::NoteQuestion *>(w);
    }

    static QString boxText(const QWidget *w)
    {
        if (const auto *box = qobject_cast<const QMessageBox *>(w))
            return box->text();
        if (const auto *box = qobject_cast<const MessageDialog *>(w))
            return box->message();
        if (const auto *box = qobject_cast<const jotpad::NoteQuestion *>(w))
            return box->message();
        return QString();
    }

    // The buttons that answer it (its close button, which names Esc, aside).
    static QList<QAbstractButton *> answers(QWidget *box)
    {
        QList<QAbstractButton *> found;
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
            if (b->window() == box && b->isVisible() && b->isEnabled() && keyInstead(b).isEmpty())
                found << b;
        }
        return found;
    }

    // The button that keeps what the user has: a message box's rejecting one, else one that says so.
    static bool keepsAll(QWidget *box, QAbstractButton *button)
    {
        if (auto *message = qobject_cast<QMessageBox *>(box)) {
            const QMessageBox::ButtonRole role = message->buttonRole(button);
            if (role == QMessageBox::RejectRole || role == QMessageBox::NoRole)
                return true;
            if (role != QMessageBox::InvalidRole)
                return false;
        }
        static const QRegularExpression keeps(QStringLiteral("^(取消|否|不|关闭|返回|保留|不删除|继续做题)$"));
        return keeps.match(button->text().remove(QLatin1Char(' ')).remove(QLatin1Char('&'))).hasMatch();
    }

    // A question that names a loss: what its yes throws away cannot be had back.
    static bool namesALoss(const QString &text)
    {
        static const QRegularExpression loss(QStringLiteral("删除|清空|清除|覆盖|替换|丢失|不能恢复|无法恢复|放弃|还原|重置|舍弃|未保存"));
        return loss.match(text).hasMatch();
    }

    void lookAtBox(QWidget *box)
    {
        if (!box || !isBox(box) || !box->isVisible())
            return;
        m_boxShown = true;
        const QString cls = QString::fromLatin1(box->metaObject()->className());
        const QString text = boxText(box);
        if (m_boxesSeen.contains(cls + QLatin1Char('|') + text))
            return;
        m_boxesSeen.insert(cls + QLatin1Char('|') + text);
        ++m_boxesLookedAt;
        const QList<QAbstractButton *> buttons = answers(box);
        if (buttons.isEmpty())
            return;
        // The button the keys are on; where they are on none, the one Return presses.
        QAbstractButton *keys = qobject_cast<QAbstractButton *>(box->focusWidget());
        if (keys && !buttons.contains(keys))
            keys = nullptr;
        if (!keys) {
            for (QAbstractButton *b : buttons) {
                auto *push = qobject_cast<QPushButton *>(b);
                if (push && push->isDefault())
                    keys = b;
            }
        }
        const QString shown = QStringLiteral("\"%1\"").arg(text.left(40));
        if (!keys) {
            m_boxFaults << qMakePair(cls, QStringLiteral("%1 opens with the keys on none of its buttons").arg(shown));
            return;
        }
        if (buttons.size() > 1 && namesALoss(text) && !keepsAll(box, keys))
            m_boxFaults << qMakePair(cls, QStringLiteral("%1 names a loss and opens on %2, not on the button that keeps all").arg(shown, keys->text()));
    }

    // What the boxes a press opened showed wrong, noted against the press.
    void noteBoxFaults(const StateDef &state, const Step &step)
    {
        StateDef at = state;
        at.steps << step;
        for (const auto &boxFault : qAsConst(m_boxFaults))
            recordFault(boxFault.first, QStringLiteral("(keys)"), Kind::Window, boxFault.second, at);
        m_boxFaults.clear();
    }

    // --- the programs' start --------------------------------------------------------------------

    QWidget *deskMain()
    {
        if (!m_main) {
            m_main = new MainWidget;
            m_main->installEventFilter(&m_endStopper);
            m_main->initStartUp();
            if (!TestSupport::waitUntil([this] {
                    auto *up = m_main->findChild<HomePageUpUi *>();
                    return up && up->isVisible() && up->geometry().top() == 0;
                }))
                return nullptr;
        }
        if (m_main->isMinimized() || !m_main->isVisible() || m_main->windowOpacity() < 1.0) {
            m_main->setWindowOpacity(1.0);
            m_main->showNormal();
        }
        if (m_main->isMaximized())
            m_main->showNormal();
        settle();
        return m_main;
    }

    QWidget *deskHome()
    {
        if (!deskMain())
            return nullptr;
        if (!m_main->isHomePageShown())
            m_main->showModule(ModuleId::Home);
        settle();
        return m_main;
    }

    QWidget *deskModule(ModuleId module)
    {
        if (!deskMain())
            return nullptr;
        m_main->openModule(module);
        settle();
        // The question bank opens on its home page.
        auto *bank = module == ModuleId::Questions ? m_main->findChild<QuestionsMainUI *>() : nullptr;
        if (bank && bank->navigation() && bank->shownPage() != BankPage::Home) {
            bank->navigation()->clickHomePage();
            settle();
        }
        return m_main;
    }

    QuestionsMainUI *bankModule()
    {
        if (!deskModule(ModuleId::Questions))
            return nullptr;
        auto *bank = m_main->findChild<QuestionsMainUI *>();
        if (!bank || !TestSupport::waitUntil([bank] { return bank->navigation() && bank->navigation()->buttonsReady(); }))
            return nullptr;
        settle();
        return bank;
    }

    QWidget *deskBankPage(BankPage page)
    {
        QuestionsMainUI *bank = bankModule();
        if (!bank)
            return nullptr;
        PushButton *button = bank->navigation()->button(page);
        if (!button || button->isHidden())
            return nullptr;
        button->click();
        settle();
        return m_main;
    }

    QWidget *deskCommand(MainCommand command)
    {
        if (!deskHome())
            return nullptr;
        m_inPress = true;
        m_main->run(command);
        m_inPress = false;
        settle();
        QWidget *top = newestWindow();
        return top && top != m_main ? top : nullptr;
    }

    // The exam window of a kind, opened as its module opens it, past its paper's description.
    QWidget *deskExam(ExamKind kind)
    {
        if (!deskHome())
            return nullptr;
        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> exam = ComputerExamForm::openWindow(refusal);
        if (!exam)
            return nullptr;
        const auto idOf = [](const char *statement) { return DataFixture::scalar(QString::fromUtf8(statement)).toInt(); };
        switch (kind) {
        case ExamKind::ComputerExam:
        case ExamKind::VideoComputerExam:
            exam->startComputerExam(2, kind);
            break;
        case ExamKind::SimulatedRoom: {
            // The simulated exam draws from the chapters ticked in its set-up: all of them here.
            DataFixture::exec(QStringLiteral("update tCate set choose = '1'"));
            QVector<ExamSectionData> sections;
            ExamSectionData section;
            section.queTypeId = 1;
            section.caption = QStringLiteral("A1型题");
            section.count = 5;
            sections << section;
            exam->startSimulatedExam(sections);
            break;
        }
        case ExamKind::PredictedPaper:
            exam->startPaperExam(idOf("select cateId from ytCate where cateName = '考前预测卷（一）'"), kind);
            break;
        case ExamKind::CircledPaper:
            exam->startPaperExam(idOf("select cateId from ytCate where cateName = '考前圈题卷（一）'"), kind);
            break;
        case ExamKind::SecretPaper:
            exam->startSecretPaperExam(idOf("select cateId from mjCate where cateName = '密卷（一）'"), kind);
            break;
        case ExamKind::TestSite:
            exam->startTestSiteExam(idOf("select tId from kTags where tagName = '五行生克乘侮'"), kind);
            break;
        }
        if (!TestSupport::waitUntil([exam] { return !exam || !exam->isLoading(); }) || !exam)
            return nullptr;
        settle();
        // The paper's description (and the part's own, where it shows one) passed by its button.
        for (int i = 0; i < 4 && exam; ++i) {
            QWidget *top = newestWindow();
            if (!top || top == exam || top == m_main)
                break;
            for (QPushButton *b : top->findChildren<QPushButton *>()) {
                if (b->isVisible() && !b->text().isEmpty()) {
                    b->click();
                    break;
                }
            }
            settle();
        }
        return exam;
    }

    // The first lesson of the first category is on this machine, so its row plays it (the player
    // is one of the windows).
    bool installLesson()
    {
        const QString url = DataFixture::scalar(QStringLiteral("select url from vCateList order by cateId, ord limit 1")).toString();
        const QString title = DataFixture::scalar(QStringLiteral("select title from vCateList order by cateId, ord limit 1")).toString();
        const QString path = VideoFiles::videoDataFolder() + QLatin1Char('/') + VideoFiles::safeName(title) + QLatin1Char('/')
            + VideoFiles::downloadFileName(url);
        if (url.isEmpty())
            return false;
        if (m_lessonFile.isEmpty()) {
            m_lessonFile = m_lessonFolder.filePath(QStringLiteral("lesson.mp4"));
            if (!VideoFixture::makeScrambledLesson(m_lessonFile, 8.0))
                return false;
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        if (!QFile::copy(m_lessonFile, path))
            return false;
        const QString size = QString::number(QFileInfo(path).size());
        qInfo().noquote() << "lesson at" << QFileInfo(path).absoluteFilePath();
        return DataFixture::exec(QStringLiteral("update vCateList set choose = '2', VideoSize = ?, PlaybackProgress = '0' where url = ?"),
                                 {size, url});
    }

    // A few questions answered wrong (an answer that is not theirs, so the bank's regrading keeps
    // them wrong), kept and noted, so each record list has rows to walk past the first: the last
    // questions of the bank, which the audit's presses in practice (from the first chapter) leave.
    static bool seedRecords()
    {
        if (!DataFixture::exec(QStringLiteral("update tQue set userStatus = '2', userAnswer = case when answer = 'A' then 'B' else 'A' end, "
                                              "userFav = '1', userNote = '笔记' "
                                              "where queId in (select queId from tQue order by queId desc limit 3)")))
            return false;
        // Three records of the 人机对话 exams in 学习报告, so its list is walked by keys from record to record.
        const QStringList days{QStringLiteral("2024-03-01"), QStringLiteral("2024-04-01"), QStringLiteral("2024-05-01")};
        for (int i = 0; i < days.size(); ++i) {
            const QString day = days.at(i);
            if (!DataFixture::exec(QStringLiteral("insert into ConfigTable (Key,V1,V2,V3,V4,V5) values(?,?,?,?,?,?)"),
                                   {QString(day).remove(QLatin1Char('-')) + QStringLiteral("080000000"), day + QStringLiteral(" 08:00:00"),
                                    QString::number(toStored(ExamKind::ComputerExam)), QStringLiteral("<p>%1的报告</p>").arg(day), QStringLiteral("20/15/3"),
                                    QString::number(i + 2)}))
                return false;
        }
        return true;
    }

    QWidget *jotMain()
    {
        if (!m_jot) {
            m_jot = new jotpad::JotpadWindow;
            m_jot->installEventFilter(&m_endStopper);
            m_jot->resize(650, 450);
            m_jot->show();
            if (!TestSupport::waitUntil([this] { return m_jot->calendar()->cells().size() == 42 && !m_jot->calendar()->isLoading(); }))
                return nullptr;
        }
        if (m_jot->isMinimized() || !m_jot->isVisible()) {
            m_jot->showNormal();
        }
        // Back to the month, as the note book's 返回 brings it.
        if (m_jot->noteBook() && m_jot->noteBook()->isVisible())
            m_jot->showNoteBookWidget(jotpad::JotpadWindow::Page::Calendar);
        settle();
        return m_jot;
    }

    // --- the views ------------------------------------------------------------------------------

    // The window a state shows: the one shown when it is still as it was, else opened afresh
    // (its base, then its steps). A view that a press changed inside (a page's own tab, say)
    // and that its base does not bring back is had by starting its program again. Null when it
    // did not open.
    QWidget *open(const StateDef &state)
    {
        const QString name = describe(state);
        if (m_current == name && m_currentWindow && m_currentWindow->isVisible() && newestWindow() == m_currentWindow
            && windowKey(m_currentWindow) == m_expected.value(name)) {
            activate(m_currentWindow);
            return m_currentWindow;
        }
        QWidget *window = openAfresh(state);
        if (!window && !state.steps.isEmpty()) {
            // What an earlier press left behind (a page of another module over this one, say)
            // goes with a new start.
            qInfo().noquote() << "starts again to open" << name;
            restart(state.family);
            window = openAfresh(state);
        }
        if (window && m_expected.contains(name) && windowKey(window) != m_expected.value(name)) {
            qInfo().noquote() << "starts again for" << name;
            restart(state.family);
            window = openAfresh(state);
        }
        m_current = name;
        m_currentWindow = window;
        return window;
    }

    QWidget *openAfresh(const StateDef &state)
    {
        closeOthers();
        settle();
        QWidget *window = state.base();
        if (!window)
            return nullptr;
        for (const Step &step : state.steps) {
            QWidget *control = find(window, step.path, step.index);
            if (!control) {
                if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                {
                    qInfo().noquote() << "step not found:" << step.path << step.index << "in" << window->metaObject()->className();
                    for (QWidget *w : window->findChildren<QWidget *>()) {
                        if (pathIn(w, window) == step.path)
                            qInfo().noquote() << "  there:" << w->isVisible() << w->isEnabled() << w->isVisibleTo(window) << w->geometry();
                    }
                }
                return nullptr;
            }
            const int before = m_shown.size();
            const QString stepClass = QString::fromLatin1(window->metaObject()->className());
            perform(window, control, step);
            settle();
            noteMenuKeyFaults(stepClass, step, state);
            QWidget *top = newestWindow();
            // The window the step opened when it was found, where it opened more than one (an exam
            // under its paper's description): the ones over it go, as the user would dismiss them.
            if (!step.opens.isEmpty() && top && QString::fromLatin1(top->metaObject()->className()) != step.opens) {
                for (int i = m_shown.size() - 1; i >= before; --i) {
                    QWidget *w = m_shown.at(i);
                    if (w && isWorkWindow(w) && QString::fromLatin1(w->metaObject()->className()) == step.opens) {
                        for (int j = m_shown.size() - 1; j > i; --j) {
                            if (m_shown.at(j) && m_shown.at(j) != w && m_shown.at(j)->isVisible() && m_shown.at(j)->isWindow())
                                closeWindow(m_shown.at(j));
                        }
                        settle();
                        top = w && w->isVisible() ? w : newestWindow();
                        break;
                    }
                }
            }
            if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                qInfo().noquote() << "step" << step.caption << "newest" << (top ? top->metaObject()->className() : "none")
                                  << (top ? m_shown.lastIndexOf(top) : -1) << before << m_shown.size();
            const bool opened = top && top != window && m_shown.lastIndexOf(top) >= before;
            if (!step.opens.isEmpty() && (!opened || QString::fromLatin1(top->metaObject()->className()) != step.opens)) {
                if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                    qInfo().noquote() << "step" << step.caption << "did not open" << step.opens
                                      << (qobject_cast<MessageDialog *>(top) ? static_cast<MessageDialog *>(top)->message() : QString());
                return nullptr;
            }
            if (opened)
                window = top;
            else if (!window->isVisible()) {
                if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                    qInfo().noquote() << "window gone after step" << step.caption;
                return nullptr;
            }
        }
        activate(window);
        return window;
    }

    // The program of the family starts again (in the same program folder).
    void restart(int family)
    {
        closeOthers();
        if (family == 0) {
            delete m_main.data();
            ShellFixtures::cleanUp();
            ShellFixtures::resetPublicData();
            // The fixture's lesson is back on the machine (a press of 重新下载 takes it away), and
            // the records the lists show (presses answer, unmark and clear them).
            if (deskMain()) {
                installLesson();
                seedRecords();
            }
        } else {
            delete m_jot.data();
        }
        TestSupport::drainEvents();
        ++m_restarts;
    }

    static void activate(QWidget *window)
    {
        window->raise();
        QApplication::setActiveWindow(window);
        TestSupport::waitUntil([window] { return !window || QApplication::activeWindow() == window; }, 2000);
        TestSupport::drainEvents();
    }

    static QWidget *find(QWidget *window, const QString &path, int index)
    {
        int at = 0;
        for (QWidget *w : controlsOf(window)) {
            if (pathIn(w, window) == path) {
                if (at == index)
                    return w;
                ++at;
            }
        }
        // A control scrolled away or covered for a moment is still pressed by its place.
        at = 0;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisible() && w->isEnabled() && pathIn(w, window) == path) {
                if (at == index)
                    return w;
                ++at;
            }
        }
        return nullptr;
    }

    // The next stop of the focus chain after the control: what Tab moves to from a control that
    // does not keep Tab.
    static QWidget *nextStop(QWidget *focus)
    {
        for (QWidget *w = focus->nextInFocusChain(); w && w != focus; w = w->nextInFocusChain()) {
            if (w->window() == focus->window() && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
                && !w->focusProxy())
                return w;
        }
        return nullptr;
    }

    // Past a control that keeps the keys, to walk on: the next in the focus chain that takes Tab.
    static bool skipPast(QWidget *focus)
    {
        for (QWidget *w = focus->nextInFocusChain(); w && w != focus; w = w->nextInFocusChain()) {
            if (w->window() == focus->window() && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
                && !w->focusProxy() && !qobject_cast<QScrollBar *>(w)) {
                w->setFocus(Qt::TabFocusReason);
                TestSupport::drainEvents();
                return true;
            }
        }
        return false;
    }

    static int indexOf(QWidget *window, QWidget *control)
    {
        const QString path = pathIn(control, window);
        int at = 0;
        for (QWidget *w : controlsOf(window)) {
            if (w == control)
                return at;
            if (pathIn(w, window) == path)
                ++at;
        }
        return -1;
    }

    // A press as the mouse makes it (a click, a menu's entry, a click on a list's row or on a
    // painted control), a word typed or a key pressed.
    void perform(QWidget *window, QWidget *control, const Step &step)
    {
        m_closedInPress.clear();
        m_menuKeyFaults.clear();
        m_menuEntry = step.action == Step::Action::MenuEntry ? step.entry : -1;
        m_inPress = true;
        if (step.action == Step::Action::RowClick) {
            auto *view = qobject_cast<QAbstractItemView *>(control);
            const QModelIndex index = !view ? QModelIndex() : step.node.isEmpty() ? rowIndex(view, step.entry) : nodeIndex(view, step.node);
            if (index.isValid()) {
                view->scrollTo(index);
                const QPoint at = view->visualRect(index).center();
                const QPointer<QWidget> viewport = view->viewport();
                QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
                // A second click only where the row is still shown (a mouse cannot reach it else).
                if (viewport && viewport->isVisible())
                    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            }
        } else if (step.action == Step::Action::Type) {
            typeInto(window, control, step.text);
        } else if (step.action == Step::Action::Key) {
            pressKey(window, QKeySequence(step.entry));
        } else if (step.action == Step::Action::PaintedClick) {
            for (const PaintedControl &painted : paintedControlsOf(window)) {
                if (painted.host == control && painted.name == step.text && painted.instance == step.entry) {
                    clickPainted(painted);
                    break;
                }
            }
        } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            button->click();
        } else {
            QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        }
        // A menu the press opened without a loop of its own (a popup): its entry, when one is asked for.
        if (step.menuEntry >= 0) {
            TestSupport::drainEvents();
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                QAction *chosen = menuActions(menu).value(step.menuEntry);
                if (chosen)
                    chooseByKeys(menu, chosen);
                else
                    menu->close();
            }
        }
        m_inPress = false;
    }

    // A menu's entry chosen as a user chooses it by keys: the arrows to it, then Return. Where
    // the arrows do not come to it or Return leaves the menu open, that is noted (the press goes
    // on by the entry's action, so the walk goes on).
    void chooseByKeys(QMenu *menu, QAction *entry)
    {
        const QPointer<QMenu> guarded(menu);
        const int entries = menuActions(menu).size();
        // (The menu takes the keys once it is shown and active.)
        TestSupport::waitUntil([guarded] { return !guarded || (guarded->isVisible() && QApplication::activePopupWidget() == guarded); }, TestSupport::kWaitGuardMs);
        for (const Qt::Key arrow : {Qt::Key_Down, Qt::Key_Up}) {
            for (int i = 0; i <= entries * 2 && guarded && menu->isVisible() && menu->activeAction() != entry; ++i) {
                WindowKeys::click(menu, arrow);
                TestSupport::drainEvents();
            }
        }
        if (!guarded)
            return;
        if (!menu->isVisible()) {
            // Something else closed the menu before the arrows came to the entry (a notice of the
            // program's own work shown meanwhile): no answer of the keys to judge, the walk goes on.
            qInfo("the menu closed before the arrows came to its entry %s", qPrintable(entry->text()));
            const QPointer<QAction> chosen(entry);
            if (chosen)
                chosen->trigger();
            return;
        }
        if (menu->activeAction() != entry) {
            m_menuKeyFaults << QStringLiteral("the arrows do not come to its menu's entry %1 (they rest on %2)")
                                   .arg(entry->text(), menu->activeAction() ? menu->activeAction()->text() : QStringLiteral("none"));
        } else {
            WindowKeys::click(menu, Qt::Key_Return);
            TestSupport::drainEvents();
            if (!guarded || !menu->isVisible())
                return;
            m_menuKeyFaults << QStringLiteral("Return on its menu's entry %1 does nothing: the menu stays open").arg(entry->text());
        }
        const QPointer<QAction> chosen(entry);
        menu->close();
        if (chosen)
            chosen->trigger();
    }

    static QList<QAction *> menuActions(QMenu *menu)
    {
        QList<QAction *> actions;
        for (QAction *a : menu->actions()) {
            if (a->isVisible() && !a->isSeparator() && a->isEnabled())
                actions << a;
        }
        return actions;
    }

    static void clickPainted(const PaintedControl &painted)
    {
        if (!painted.reveal || !painted.reveal())
            return;
        TestSupport::drainEvents();
        const QPair<QWidget *, QRect> place = painted.place();
        if (!place.first || !place.second.isValid())
            return;
        const QPointer<QWidget> target = place.first;
        QTest::mouseMove(target, place.second.center());
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, place.second.center());
        if (target)
            QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, place.second.center());
    }

    // A key as the keyboard gives it to the window (a key with a modifier as one chord).
    static void pressKey(QWidget *window, const QKeySequence &key)
    {
        const int code = key[0];
        WindowKeys::click(window, Qt::Key(code & ~Qt::KeyboardModifierMask), Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask));
    }

    // What is typed into a box: the bank's word, a number where the box takes numbers only.
    QString wordFor(QWidget *box) const
    {
        if (qobject_cast<QAbstractSpinBox *>(box))
            return QStringLiteral("2");
        if (auto *line = qobject_cast<QLineEdit *>(box)) {
            QString word = m_word;
            int at = 0;
            if (!line->inputMask().isEmpty() || (line->validator() && line->validator()->validate(word, at) == QValidator::Invalid))
                return QStringLiteral("2");
        }
        return m_word;
    }

    static bool isTypable(const QWidget *w)
    {
        if (const auto *line = qobject_cast<const QLineEdit *>(w))
            return !line->isReadOnly();
        if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
            return !spin->isReadOnly();
        return isMultiLineEditable(w);
    }

    // The box takes the keys, what it held is selected (Ctrl+A) and the word typed over it key by
    // key; Return ends it in a one-line box (a search starts, a form is sent).
    static void typeInto(QWidget *window, QWidget *box, const QString &word)
    {
        box->setFocus(Qt::TabFocusReason);
        TestSupport::drainEvents();
        const QPointer<QWindow> handle = window->windowHandle();
        WindowKeys::click(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : word) {
            if (!handle)
                return;
            const bool digit = c.unicode() >= '0' && c.unicode() <= '9';
            QTest::sendKeyEvent(QTest::Click, handle.data(), digit ? Qt::Key(Qt::Key_0 + (c.unicode() - '0')) : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
        }
        TestSupport::drainEvents();
        if (handle && !isMultiLineEditable(box))
            WindowKeys::click(window, Qt::Key_Return);
    }

    // The node of a tree by its rows from the root down; invalid where the tree has none there.
    static QModelIndex nodeIndex(QAbstractItemView *view, const QVector<int> &rows)
    {
        QAbstractItemModel *model = view->model();
        QModelIndex at = view->rootIndex();
        for (int row : rows) {
            if (!model || row < 0 || row >= model->rowCount(at))
                return QModelIndex();
            at = model->index(row, 0, at);
        }
        return at;
    }

    // The nodes of a tree in the order it shows them all expanded, each by its rows from the
    // root down: the first `limit` of them.
    static QVector<QVector<int>> treeNodes(QAbstractItemModel *model, const QModelIndex &parent, const QVector<int> &above, int limit)
    {
        QVector<QVector<int>> nodes;
        for (int row = 0; model && row < model->rowCount(parent) && nodes.size() < limit; ++row) {
            QVector<int> node = above;
            node << row;
            nodes << node;
            nodes << treeNodes(model, model->index(row, 0, parent), node, limit - nodes.size());
        }
        return nodes;
    }

    static QModelIndex rowIndex(QAbstractItemView *view, int row)
    {
        QAbstractItemModel *model = view->model();
        if (!model)
            return QModelIndex();
        const QModelIndex root = view->rootIndex();
        if (row < 0 || row >= model->rowCount(root))
            return QModelIndex();
        // The first column shown.
        for (int column = 0; column < model->columnCount(root); ++column) {
            const QModelIndex index = model->index(row, column, root);
            if (view->visualRect(index).isValid())
                return index;
        }
        return model->index(row, 0, root);
    }

    QString windowKey(QWidget *window) const
    {
        QStringList paths;
        for (QWidget *w : controlsOf(window))
            paths << controlKey(w, window);
        paths.removeDuplicates();
        paths.sort();
        return QString::fromLatin1(window->metaObject()->className()) + QLatin1Char('|') + paths.join(QLatin1Char(','));
    }

    // After a press in the view of state (on window): what it opened joins the queue when it is
    // new — a window of ours not seen with these controls, or a view of the window that shows a
    // control not seen in it before. Windows opened by the press are closed.
    void discover(const StateDef &state, QWidget *window, const QList<QPointer<QWidget>> &before, const Step &step)
    {
        if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE")) {
            QStringList now;
            for (QWidget *w : workWindows())
                now << QString::fromLatin1(w->metaObject()->className()) + (before.contains(w) ? QString() : QStringLiteral("(new)"))
                        + (qobject_cast<MessageDialog *>(w) ? QStringLiteral("[%1]").arg(static_cast<MessageDialog *>(w)->message()) : QString());
            for (const QPointer<QWidget> &w : m_closedInPress)
                now << QStringLiteral("%1(closed inside)").arg(w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("gone"));
            qInfo().noquote() << "pressed" << describe(state) << ">" << step.caption << ":" << now.join(QLatin1Char(' '));
        }
        const QList<QPointer<QWidget>> closedInside = m_closedInPress;
        for (const QPointer<QWidget> &w : closedInside) {
            if (w && !isQtOwn(w))
                m_stateFaults << QStringLiteral("%1 opens %2 in a loop of its own (not audited)")
                                     .arg(describe(state) + QStringLiteral(" > ") + step.caption,
                                          QString::fromLatin1(w->metaObject()->className()));
        }
        for (QWidget *w : workWindows()) {
            if (before.contains(w) || w == window)
                continue;
            lookAtBox(w);
            if (isQtOwn(w)) {
                m_notAudited << QString::fromLatin1(w->metaObject()->className());
                continue;
            }
            const QString key = windowKey(w);
            if (!m_stateKeys.contains(key)) {
                m_stateKeys.insert(key);
                StateDef next = state;
                next.steps << step;
                next.steps.last().opens = QString::fromLatin1(w->metaObject()->className());
                m_queue << next;
            }
        }
        noteBoxFaults(state, step);
        if (window && window->isVisible() && (newestWindow() == window || !workWindows().contains(newestWindow()))) {
            const QString cls = QString::fromLatin1(window->metaObject()->className());
            QSet<QString> &seen = m_seenPaths[cls];
            bool fresh = false;
            for (QWidget *w : controlsOf(window)) {
                const QString path = controlKey(w, window);
                if (!seen.contains(path)) {
                    seen.insert(path);
                    fresh = true;
                }
            }
            const QString key = windowKey(window);
            if (fresh && !m_stateKeys.contains(key)) {
                m_stateKeys.insert(key);
                StateDef next = state;
                next.steps << step;
                m_queue << next;
            }
        }
        // What the press opened goes again (popups too).
        QList<QPointer<QWidget>> opened;
        for (QWidget *w : workWindows())
            opened << w;
        for (const QPointer<QWidget> &w : opened) {
            if (w && !before.contains(w) && w != window && w != m_main && w != m_jot)
                closeWindow(w);
        }
        while (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            TestSupport::drainEvents();
        }
        TestSupport::drainEvents();
    }

    Record &record(QWidget *window, QWidget *control)
    {
        const QString cls = QString::fromLatin1(window->metaObject()->className());
        const QString path = pathIn(control, window);
        Record &r = m_records[cls + QLatin1Char(' ') + path];
        r.window = cls;
        r.path = path;
        r.kind = *kindOf(control);
        return r;
    }

    // What the keys could not do in a menu the step's press opened: the step's control's.
    void noteMenuKeyFaults(const QString &cls, const Step &step, const StateDef &state)
    {
        for (const QString &what : qAsConst(m_menuKeyFaults))
            recordFault(cls, step.action == Step::Action::PaintedClick ? step.path + QLatin1Char('/') + step.text : step.path,
                        step.action == Step::Action::PaintedClick ? Kind::Painted : Kind::Button, what, state);
        m_menuKeyFaults.clear();
    }

    void recordFault(const QString &cls, const QString &path, Kind kind, const QString &what, const StateDef &state)
    {
        Record &r = m_records[cls + QLatin1Char(' ') + path];
        r.window = cls;
        r.path = path;
        r.kind = kind;
        const QString text = what + QStringLiteral(" (") + describe(state) + QLatin1Char(')');
        if (!r.faults.contains(text)) {
            r.faults << text;
            if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                qInfo().noquote() << "fault" << r.window << r.path << text;
        }
    }

    void fault(QWidget *window, QWidget *control, const QString &what, const StateDef &state)
    {
        Record &r = record(window, control);
        const QString text = what + QStringLiteral(" (") + describe(state) + QLatin1Char(')');
        if (!r.faults.contains(text)) {
            r.faults << text;
            if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                qInfo().noquote() << "fault" << r.window << r.path << text;
        }
    }

    // A framed control that shows its caption, picture or indicator under the frame is noted
    // once (the first view it is seen so in).
    void noteDrawnUnderFrame(QWidget *window, QWidget *control, const StateDef &state)
    {
        const QString cls = QString::fromLatin1(window->metaObject()->className());
        const QString key = cls + QLatin1Char(' ') + pathIn(control, window);
        const QString seen = QStringLiteral("%1|%2|%3x%4").arg(key, captionOf(control)).arg(control->width()).arg(control->height());
        if (m_underFrame.contains(key) || m_clearOfFrame.contains(seen))
            return;
        m_clearOfFrame.insert(seen);
        QElapsedTimer spent;
        spent.start();
        const QString where = drawnUnderFrame(control);
        m_underFrameCheckNs += spent.nsecsElapsed();
        if (where.isEmpty())
            return;
        m_underFrame.insert(key, QStringLiteral("\"%1\" (%2×%3 px): %4 (%5)")
                                     .arg(captionOf(control)).arg(control->width()).arg(control->height()).arg(where, describe(state)));
    }

    // --- the audit of one view --------------------------------------------------------------------

    void auditState(const StateDef &state)
    {
        QPointer<QWidget> window = open(state);
        if (!window) {
            if (state.optional && state.steps.isEmpty())
                qInfo().noquote() << "nothing to audit:" << describe(state);
            else
                m_stateFaults << QStringLiteral("%1 did not open").arg(describe(state));
            return;
        }
        const QString key = windowKey(window);
        if (!state.steps.isEmpty() && m_expected.values().contains(key)) {
            qInfo().noquote() << "seen already:" << describe(state);
            return;
        }
        m_stateKeys.insert(key);
        m_expected.insert(describe(state), key);
        const QString cls = QString::fromLatin1(window->metaObject()->className());
        m_windowKinds.insert(cls, window->windowType());
        // The name the window shows (its title, the task bar's entry) is the program's words, not
        // a form's placeholder.
        static const QRegularExpression placeholder(QStringLiteral("^(Dialog|Form|MainWindow|Widget|Frame)$"));
        if (placeholder.match(window->windowTitle().trimmed()).hasMatch())
            recordFault(cls, QStringLiteral("(window)"), Kind::Window, QStringLiteral("its window's name is \"%1\"").arg(window->windowTitle()), state);
        for (QWidget *w : controlsOf(window))
            m_seenPaths[cls].insert(controlKey(w, window));

        // The controls of the view, by place and order.
        struct Seen {
            QString path;
            int index;
            QPointer<QWidget> widget;
            QString caption;
            bool isList = false;
            bool reached = false;
            QString key; // its place, and whether it shows rows (a list)
        };
        QVector<Seen> controls;
        {
            QHash<QString, int> counts;
            for (QWidget *w : controlsOf(window)) {
                const QString path = pathIn(w, window);
                controls.append({path, counts[path]++, w, captionOf(w), qobject_cast<QAbstractItemView *>(w) != nullptr, false,
                                 controlKey(w, window)});
                Record &r = record(window, w);
                if (!r.states.contains(describe(state)))
                    r.states << describe(state);
                ++r.instances;
            }
        }
        qInfo().noquote() << "view" << describe(state) << "—" << controls.size() << "controls";

        // The walk: Tab from the window's first focus (Ctrl+Tab out of a multi-line box).
        QList<QPointer<QWidget>> order;
        QWidget *first = window->focusWidget();
        if (first && !first->isVisible()) {
            m_stateFaults << QStringLiteral("%1: the keys rest on %2, which is not shown").arg(describe(state), pathIn(first, window));
            first = nullptr;
        }
        if (!first) {
            WindowKeys::click(window, Qt::Key_Tab);
            TestSupport::drainEvents();
            first = window->focusWidget();
        }
        // A control whose painted parts Tab goes through is left after its last part: its parts
        // are steps of the walk.
        const auto partsTabbed = [](QWidget *w) -> PaintedParts * {
            PaintedParts *parts = w ? PaintedParts::of(w) : nullptr;
            return parts && parts->tabsThrough() ? parts : nullptr;
        };
        int limit = controls.size() * 2 + 30;
        for (const Seen &c : qAsConst(controls)) {
            if (PaintedParts *parts = partsTabbed(c.widget))
                limit += parts->count();
        }
        QList<QPointer<QWidget>> stops; // stops of Tab that are no control (a scroll area)
        QPointer<QWidget> previous;
        int previousPart = -1;
        int sameInARow = 0;
        int partsInARow = 0;
        bool leftFirst = false;
        for (int step = 0; step < limit && window && window->isVisible(); ++step) {
            QWidget *focus = window->focusWidget();
            if (!focus || (leftFirst && focus == first))
                break;
            leftFirst = leftFirst || focus != first;
            PaintedParts *parts = partsTabbed(focus);
            const int part = parts ? parts->focused() : -1;
            // Tab that stays in such a control moves on to its next part: no trap while it moves
            // and has not gone past as many parts as there are (a Tab that goes round them is one).
            const bool partMoved = focus == previous && part >= 0 && part != previousPart && ++partsInARow <= parts->count();
            if (focus != previous)
                partsInARow = 0;
            if (focus == previous && !partMoved) {
                if (++sameInARow >= 3) {
                    // (Alone in its window, it is where Tab comes back to.)
                    if (kindOf(focus) && std::count_if(controls.begin(), controls.end(), [](const Seen &c) {
                        return c.widget && keyInstead(c.widget).isEmpty();
                    }) > 1)
                        fault(window, focus, QStringLiteral("Tab stays in it"), state);
                    if (!skipPast(focus))
                        break;
                    sameInARow = 0;
                    continue;
                }
            } else {
                sameInARow = 0;
            }
            if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                qInfo().noquote() << "  walk" << pathIn(focus, window) << focus->isVisible();
            if (!kindOf(focus) && focus->window() == window && focus != window && !stops.contains(focus))
                stops << focus;
            // A control the keys reach that no mouse reaches: covered by what lies over it, or
            // outside its window. The keys act on what the user cannot see.
            if (kindOf(focus) && focus->window() == window && !mouseCanUse(focus)) {
                const QString why = outOfMouseReach(focus);
                if (!why.isEmpty())
                    fault(window, focus, QStringLiteral("takes Tab but is %1").arg(why), state);
            }
            if (!order.contains(focus) && kindOf(focus) && focus->window() == window) {
                order << focus;
                TestSupport::drainEvents();
                if (FocusFrame::framedControl(window) != focus) {
                    if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                        qInfo().noquote() << "no frame:" << pathIn(focus, window) << "framed" << FocusFrame::framedControl(window)
                                          << "active" << QApplication::activeWindow();
                    fault(window, focus, QStringLiteral("reached without the focus frame"), state);
                } else if ((kindOf(focus) == Kind::Button || kindOf(focus) == Kind::Tile) && !PaintedParts::of(focus)) {
                    noteDrawnUnderFrame(window, focus, state);
                }
                if (!inView(focus)) {
                    if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                    {
                        qInfo().noquote() << "not in view:" << pathIn(focus, window) << focus->geometry() << focus->mapTo(window, QPoint(0, 0));
                        for (QWidget *p = focus->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
                            if (auto *area = qobject_cast<QAbstractScrollArea *>(p))
                                qInfo().noquote() << "  area" << pathIn(area, window) << area->viewport()->size() << area->verticalScrollBar()->value()
                                                  << area->verticalScrollBar()->maximum() << QRect(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
                        }
                    }
                    fault(window, focus, QStringLiteral("reached but not scrolled into view"), state);
                }
            }
            const QPointer<QWidget> cameFrom = previous;
            previous = focus;
            previousPart = part;
            if (isMultiLineEditable(focus)) {
                const QString text = textOf(focus);
                // Backwards to the stop Tab came from, forwards to the next stop of the chain.
                QWidget *back = cameFrom && cameFrom != focus && cameFrom->isVisible() ? cameFrom.data() : nullptr;
                QWidget *on = nextStop(focus);
                WindowKeys::click(window, Qt::Key_Backtab, Qt::ShiftModifier);
                TestSupport::drainEvents();
                if (!window)
                    break;
                const bool leftBack = window->focusWidget() != focus;
                if (!leftBack)
                    fault(window, focus, QStringLiteral("Shift+Tab does not leave it"), state);
                else if (back && window->focusWidget() != back)
                    fault(window, focus, QStringLiteral("Shift+Tab goes on to %1, not back to %2")
                                             .arg(pathIn(window->focusWidget(), window), pathIn(back, window)), state);
                focus->setFocus(Qt::TabFocusReason);
                TestSupport::drainEvents();
                WindowKeys::click(window, Qt::Key_Tab, Qt::ControlModifier);
                TestSupport::drainEvents();
                if (!window)
                    break;
                if (window->focusWidget() == focus)
                    fault(window, focus, QStringLiteral("Ctrl+Tab does not leave it"), state);
                else if (on && window->focusWidget() != on)
                    fault(window, focus, QStringLiteral("Ctrl+Tab goes to %1, not on to %2")
                                             .arg(pathIn(window->focusWidget(), window), pathIn(on, window)), state);
                if (textOf(focus) != text)
                    fault(window, focus, QStringLiteral("Ctrl+Tab or Shift+Tab typed into it"), state);
                if (window->focusWidget() == focus && !skipPast(focus))
                    break;
            } else {
                WindowKeys::click(window, Qt::Key_Tab);
                TestSupport::drainEvents();
            }
            // A column that slides in for the keys (the question bank's bar, out of sight until a
            // button of it takes them) is looked at where it comes to rest, as the user sees it.
            TestSupport::waitUntil([] { return !animating(); });
            // Tab opens nothing.
            QWidget *top = newestWindow();
            if (top && window && top != window && !m_shown.isEmpty() && m_shown.last() == top && top->isVisible()
                && !controlsOf(window).isEmpty() && QApplication::activeWindow() == top) {
                m_stateFaults << QStringLiteral("%1: Tab opened %2").arg(describe(state), QString::fromLatin1(top->metaObject()->className()));
                break;
            }
        }
        if (!window) {
            m_stateFaults << QStringLiteral("%1: the window went during the walk").arg(describe(state));
            return;
        }
        for (Seen &c : controls)
            c.reached = c.widget && order.contains(c.widget);

        // A stop of Tab that is no control does something with the keys: Down scrolls it (Up
        // where the walk left it at its end, the keys having been on the controls at its
        // bottom), or Return acts.
        for (const QPointer<QWidget> &stop : qAsConst(stops)) {
            if (!stop || !window || !stop->isVisible())
                continue;
            const QString stopPath = pathIn(stop, window);
            stop->setFocus(Qt::TabFocusReason);
            TestSupport::drainEvents();
            const QList<QPointer<QWidget>> before = guardedWorkWindows();
            bool answered = keyEffect(window, QKeySequence(Qt::Key_Down)).any();
            if (!answered && window && stop && window->focusWidget() == stop) {
                answered = keyEffect(window, QKeySequence(Qt::Key_Up)).any();
            }
            if (!answered && window && stop && window->focusWidget() == stop) {
                answered = keyEffect(window, QKeySequence(Qt::Key_Return)).any();
            }
            if (!answered && qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE")) {
                if (auto *area = qobject_cast<QAbstractScrollArea *>(stop.data()))
                    qInfo().noquote() << "dead stop" << stopPath << "policy" << area->focusPolicy() << "range"
                                      << area->verticalScrollBar()->minimum() << area->verticalScrollBar()->maximum() << "at"
                                      << area->verticalScrollBar()->value() << "focus" << (window && window->focusWidget() ? pathIn(window->focusWidget(), window) : QString());
            }
            if (!answered)
                recordFault(cls, stopPath, Kind::Stop, QStringLiteral("a stop of Tab where Down, Up and Return do nothing"), state);
            closeOpenedBy(window, before);
            if (!window || !window->isVisible())
                window = open(state);
            if (!window)
                return;
        }

        // Buttons of a group reached by the arrows from one reached by Tab.
        for (Seen &c : controls) {
            if (c.reached || !c.widget || !qobject_cast<QAbstractButton *>(c.widget))
                continue;
            for (const Seen &from : qAsConst(controls)) {
                if (!from.reached || !from.widget || from.widget->parentWidget() != c.widget->parentWidget()
                    || !qobject_cast<QAbstractButton *>(from.widget))
                    continue;
                for (Qt::Key arrow : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
                    from.widget->setFocus(Qt::TabFocusReason);
                    for (int i = 0; i < controls.size() && window && window->focusWidget() != c.widget; ++i) {
                        QWidget *was = window->focusWidget();
                        WindowKeys::click(window, arrow);
                        TestSupport::drainEvents();
                        if (!window || window->focusWidget() == was)
                            break;
                    }
                    if (window && c.widget && window->focusWidget() == c.widget) {
                        c.reached = true;
                        break;
                    }
                }
                break;
            }
        }
        if (!window || !window->isVisible()) {
            m_stateFaults << QStringLiteral("%1: the window went during the arrows").arg(describe(state));
            return;
        }
        for (const Seen &c : qAsConst(controls)) {
            if (!c.widget || c.reached)
                continue;
            if (!keyInstead(c.widget).isEmpty())
                continue;
            if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE")) {
                const QPoint at = c.widget->mapTo(window, c.widget->rect().center());
                QWidget *hit = window->childAt(at);
                qInfo().noquote() << "unreached" << c.path << "at" << at << "hit" << (hit ? pathIn(hit, window) : QStringLiteral("none"))
                                  << "policy" << c.widget->focusPolicy();
            }
            fault(window, c.widget, QStringLiteral("not reached by Tab"), state);
        }

        // Painted controls: each kind in each host a row of its own.
        struct PaintedSeen {
            QString hostPath;
            int hostIndex;
            QString name;
            bool reached = false; // its host is reached by Tab
        };
        QVector<PaintedSeen> painted;
        for (const PaintedControl &p : paintedControlsOf(window)) {
            if (!p.host || p.host->window() != window)
                continue;
            // A mouse uses it where a click on it lands (a title bar the mouse passes through to
            // the grid under it that folds: the grid): what the window holds at that point.
            bool clickLands = false;
            if (p.place) {
                const QPair<QWidget *, QRect> place = p.place();
                if (place.first && place.first->isVisible() && place.second.isValid()) {
                    const QPoint at = place.first->mapTo(window, place.second.center());
                    const QWidget *hit = window->rect().contains(at) ? window->childAt(at) : nullptr;
                    clickLands = hit && (hit == place.first || place.first->isAncestorOf(hit));
                }
            }
            if (!mouseCanUse(p.host) && !clickLands)
                continue;
            const QString hostPath = pathIn(p.host, window);
            const int hostIndex = indexOf(window, p.host);
            if (std::any_of(painted.begin(), painted.end(), [&](const PaintedSeen &s) { return s.hostPath == hostPath && s.name == p.name; }))
                continue;
            painted.append({hostPath, qMax(0, hostIndex), p.name, order.contains(p.host)});
            Record &r = m_records[cls + QLatin1Char(' ') + hostPath + QLatin1Char('/') + p.name];
            r.window = cls;
            r.path = hostPath + QLatin1Char('/') + p.name;
            r.kind = Kind::Painted;
            if (!r.states.contains(describe(state)))
                r.states << describe(state);
            ++r.instances;
        }

        // Presses: Return on each reached push or tool button, and each key a button names; every
        // other button clicked; each list's rows opened by keys (clicked where keys do not reach
        // it); the bank's word typed into each text box; each painted control pressed. What a
        // press opens is found and audited in turn.
        // A control is pressed once, where it is first seen: the same button in another view of
        // the window (the title bar's, say) does the same.
        // Buttons first, lists after: a row chosen changes what the view shows (another chapter's
        // sections, another category's lessons) without changing its controls. Typing last: the
        // hits of a search are another view of the window.
        for (const int phase : {0, 1, 2}) {
            for (const Seen &c : qAsConst(controls)) {
                const bool text = c.widget && kindOf(c.widget) == Kind::Text;
                if ((phase == 0 && (c.isList || text)) || (phase == 1 && !c.isList) || (phase == 2 && !text))
                    continue;
                const QString pressKey = cls + QLatin1Char('|') + c.key + QLatin1Char('|') + c.caption;
                // (A button that answered with a message box is pressed again in each new view of
                // its window: what it answers may hang on what the view shows, "nothing chosen"
                // in one, the question before a deletion in another.)
                const QString inThisView = pressKey + QLatin1Char('|') + key;
                if (m_pressed.contains(pressKey) && (!m_answeredByBox.contains(pressKey) || m_pressed.contains(inThisView)))
                    continue;
                m_pressed.insert(pressKey);
                m_pressed.insert(inThisView);
                m_boxShown = false;
                press(state, c.path, c.index, c.reached);
                if (m_boxShown)
                    m_answeredByBox.insert(pressKey);
            }
        }
        for (const PaintedSeen &p : qAsConst(painted)) {
            const QString pressKey = cls + QLatin1Char('|') + p.hostPath + QLatin1Char('|') + p.name;
            if (m_pressed.contains(pressKey))
                continue;
            m_pressed.insert(pressKey);
            pressPainted(state, cls, p.hostPath, p.hostIndex, p.name, p.reached);
        }
        namedKeysInTurn(state);
        leaveByKeys(state);
    }

    // The window of the state opened, and its class in cls, where that class is not among done
    // yet: null where the window does not open or its class is done. (Each check that is made
    // once for each class of window marks its class done itself: Esc is tried once whatever
    // happens, the named keys only once a window of the class names some.)
    QPointer<QWidget> openUnlessDone(const StateDef &state, const QSet<QString> &done, QString &cls)
    {
        QPointer<QWidget> window = open(state);
        if (!window)
            return nullptr;
        cls = QString::fromLatin1(window->metaObject()->className());
        return done.contains(cls) ? nullptr : window;
    }

    // The keys the controls of the window name (in their tool tips, "上一题（←）", "关闭（Esc）"), pressed
    // in turn, do what clicks on those controls do in turn: from the window as it opens, each
    // control clicked, the effect of each noted; then, from the window opened again, each key
    // pressed where the window's keys are. A sequence, so a key is judged where it matters (the
    // "=" of a calculator after digits and an operator). A control whose press closes the window
    // ends a sequence; the next begins with the window opened again. Once for each class of window.
    void namedKeysInTurn(const StateDef &state)
    {
        QString cls;
        QPointer<QWidget> window = openUnlessDone(state, m_namedKeysChecked, cls);
        if (!window)
            return;
        struct Named {
            QString path;
            int index;
            QString caption;
            QString keyName;
            QKeySequence key;
        };
        QVector<Named> named;
        {
            QHash<QString, int> counts;
            for (QWidget *w : controlsOf(window)) {
                const QString path = pathIn(w, window);
                const int index = counts[path]++;
                const auto keys = namedKeys(w);
                if (!keys.isEmpty() && qobject_cast<QAbstractButton *>(w))
                    named.append({path, index, captionOf(w), keys.first().first, keys.first().second});
            }
        }
        if (named.isEmpty())
            return;
        m_namedKeysChecked.insert(cls);
        int from = 0;
        while (from < named.size()) {
            QVector<Effect> byClick;
            for (int i = from; i < named.size(); ++i) {
                QPointer<QWidget> control;
                if (i == from ? !reopenAfresh(state, named.at(i).path, named.at(i).index, window, control)
                              : !(control = find(window, named.at(i).path, named.at(i).index)))
                    break;
                const QList<QPointer<QWidget>> before = guardedWorkWindows();
                const Mark was = mark(window);
                Step step;
                step.path = named.at(i).path;
                step.index = named.at(i).index;
                step.caption = named.at(i).caption;
                perform(window, control, step);
                settle();
                byClick << effectSince(was);
                closeOpenedBy(window, before);
                if (byClick.last().gone)
                    break;
            }
            if (byClick.isEmpty())
                return;
            QPointer<QWidget> control;
            if (!reopenAfresh(state, named.at(from).path, named.at(from).index, window, control))
                return;
            for (int i = from; i < from + byClick.size(); ++i) {
                if (!window || !window->isVisible())
                    break;
                const QList<QPointer<QWidget>> before = guardedWorkWindows();
                const Mark was = mark(window);
                pressInWindow(window, named.at(i).key);
                settle();
                const Effect byKey = effectSince(was);
                closeOpenedBy(window, before);
                const Effect &click = byClick.at(i - from);
                if (!byKey.sameAs(click))
                    recordFault(cls, named.at(i).path, Kind::Button,
                                QStringLiteral("its key %1, pressed in turn, %2; a click %3%4")
                                    .arg(named.at(i).keyName, byKey.text(), click.text(), viewsApart(byKey, click)),
                                state);
                if (byKey.gone)
                    m_leftByKeys.insert(cls);
                if (byKey.gone || click.gone)
                    break;
            }
            from += byClick.size();
        }
    }

    // The window of the state opened anew (the view it shows as it opens: what the state opened
    // before is closed first), the control found in it.
    // startAgain: where the control is not there (a view of the window that an earlier press left
    // behind and its base does not bring back: the 更多 page left on a tile's page), the program
    // starts again and the window is opened anew.
    bool reopenAfresh(const StateDef &state, const QString &path, int index, QPointer<QWidget> &window, QPointer<QWidget> &control,
                      bool startAgain = false)
    {
        window = openAfresh(state);
        control = window ? find(window, path, index) : nullptr;
        if (!control && startAgain) {
            qInfo().noquote() << "starts again to press" << path << "in" << describe(state);
            restart(state.family);
            window = openAfresh(state);
            control = window ? find(window, path, index) : nullptr;
        }
        m_current = window ? describe(state) : QString();
        m_currentWindow = window;
        return !control.isNull();
    }

    // The windows a press opened go again (menus too); the keys go back to the window.
    void closeOpenedBy(QWidget *window, const QList<QPointer<QWidget>> &before)
    {
        while (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            TestSupport::drainEvents();
        }
        for (QWidget *w : workWindows()) {
            if (!before.contains(w) && w != window && w != m_main && w != m_jot)
                closeWindow(w);
        }
        TestSupport::drainEvents();
        if (window && window->isVisible())
            activate(window);
    }

    // Esc in the window, with the keys where they are as it opens: it closes the window (a dialog
    // always; another window may be left by a framed close button instead), or asks first. Once
    // for each class of window.
    void leaveByKeys(const StateDef &state)
    {
        QString cls;
        QPointer<QWidget> window = openUnlessDone(state, m_leaveTried, cls);
        if (!window)
            return;
        m_leaveTried.insert(cls);
        const QList<QPointer<QWidget>> before = guardedWorkWindows();
        const Effect effect = keyEffect(window, QKeySequence(Qt::Key_Escape));
        if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE")) {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->isVisible())
                    qInfo().noquote() << "  after Esc:" << top->metaObject()->className() << top->windowType()
                                      << top->testAttribute(Qt::WA_TransparentForMouseEvents) << top->isModal() << top->windowOpacity();
            }
            qInfo().noquote() << "  Esc:" << effect.text() << "active" << QApplication::activeWindow() << "modal" << QApplication::activeModalWidget();
        }
        if (effect.gone || !effect.opened.isEmpty())
            m_leftByKeys.insert(cls);
        else if (m_windowKinds.value(cls) == Qt::Dialog)
            recordFault(cls, QStringLiteral("(window)"), Kind::Window, QStringLiteral("Esc does not close it: it %1").arg(effect.text()), state);
        Step step;
        step.action = Step::Action::Key;
        step.entry = Qt::Key_Escape;
        step.caption = QStringLiteral("[Esc]");
        if (window && window->isVisible())
            discover(state, window, before, step);
        else
            discover(state, nullptr, before, step);
    }

    // The painted controls of one kind in a host: the keys make each the one Return acts on and
    // Return presses it, where the host offers keys for them; the first ones are pressed (by
    // Return, else clicked) to find what they open.
    void pressPainted(const StateDef &state, const QString &cls, const QString &hostPath, int hostIndex, const QString &name,
                      bool hostReached)
    {
        static constexpr int kPaintedPressed = 2;
        for (int instance = 0; instance < kPaintedPressed; ++instance) {
            // From the window as it opens (where a press leads may hang on where the keys were).
            QPointer<QWidget> window;
            QPointer<QWidget> host;
            // (A view an earlier press left behind, which the window's base does not bring back,
            // goes with a new start: the control is pressed, not passed over.)
            if (!reopenAfresh(state, hostPath, hostIndex, window, host, true)) {
                recordFault(cls, hostPath + QLatin1Char('/') + name, Kind::Painted,
                            QStringLiteral("not found again to be pressed, even after a new start"), state);
                return;
            }
            std::optional<PaintedControl> control;
            for (const PaintedControl &p : paintedControlsOf(window)) {
                if (p.host == host && p.name == name && p.instance == instance)
                    control = p;
            }
            if (!control) {
                // Fewer of its kind than are pressed: the first is always there.
                if (instance == 0)
                    recordFault(cls, hostPath + QLatin1Char('/') + name, Kind::Painted,
                                QStringLiteral("not found again to be pressed"), state);
                return;
            }
            Step step;
            step.path = hostPath;
            step.index = hostIndex;
            step.action = Step::Action::PaintedClick;
            step.entry = instance;
            step.text = name;
            step.caption = control->caption;
            const QList<QPointer<QWidget>> before = guardedWorkWindows();
            const QString path = hostPath + QLatin1Char('/') + name;
            if (hostReached && reachPaintedByKeys(window, *control)) {
                const Effect byKey = keyEffect(window, QKeySequence(Qt::Key_Return));
                if (!byKey.any() && window && window->isVisible()) {
                    const Mark again = mark(window);
                    m_menuEntries.clear();
                    perform(window, host, step);
                    settle();
                    const Effect byClick = effectSince(again);
                    if (byClick.any())
                        recordFault(cls, path, Kind::Painted,
                                    QStringLiteral("Return on %1 does nothing, a click %2").arg(control->caption, byClick.text()), state);
                }
            } else {
                if (instance == 0)
                    recordFault(cls, path, Kind::Painted,
                                hostReached ? QStringLiteral("no key reaches it") : QStringLiteral("its host is not reached by Tab"), state);
                m_menuEntries.clear();
                perform(window, host, step);
                settle();
            }
            // A menu it opened (the tags of a knowledge point): each entry is a step of its own.
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                m_menuEntries.clear();
                for (QAction *a : menuActions(menu))
                    m_menuEntries << a->text();
                queueMenuEntries(state, cls, hostPath, step, true);
            }
            discover(state, window, before, step);
        }
    }

    // --- presses ----------------------------------------------------------------------------------

    // Before a press: the windows shown so far and what the window shows.
    struct Mark {
        QPointer<QWidget> window;
        int shown = 0;
        QString key;
        QString view;
        bool treeRows = true;
        int ends = 0; // the programs' ends stopped so far
        bool quitAsked = false;
    };

    Mark mark(QWidget *window, bool treeRows = true)
    {
        m_closedInPress.clear();
        return {window, m_shown.size(), windowKey(window), viewState(window, treeRows), treeRows, m_endStopper.stopped, quitAsked()};
    }

    // The program asked to end (QApplication::quit, Jotpad's 退出): from then on an event loop
    // returns at once instead of running.
    static bool quitAsked()
    {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
        return probe.exec() != 1;
    }

    Effect effectSince(const Mark &before) const
    {
        Effect effect;
        for (int i = before.shown; i < m_shownClasses.size(); ++i) {
            if (!m_shownClasses.at(i).isEmpty() && !effect.opened.contains(m_shownClasses.at(i)))
                effect.opened << m_shownClasses.at(i);
        }
        effect.before = before.view;
        // (A main window's close is stopped so that the audit goes on: it went as far as the user sees.)
        effect.gone = !before.window || !before.window->isVisible() || m_endStopper.stopped != before.ends
            || (!before.quitAsked && quitAsked());
        if (!effect.gone) {
            effect.after = viewState(before.window, before.treeRows);
            effect.changed = effect.after != before.view || windowKey(before.window) != before.key;
        }
        return effect;
    }

    // The window of the state opened again and the control found in it anew.
    bool reopen(const StateDef &state, const QString &path, int index, QPointer<QWidget> &window, QPointer<QWidget> &control)
    {
        window = open(state);
        control = window ? find(window, path, index) : nullptr;
        if (!control && qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
            qInfo().noquote() << "not found again:" << path << index << "in" << describe(state);
        return !control.isNull();
    }

    // A control about to be pressed: its window, the control, the step that clicks it there (its
    // place and caption) and the class of its window.
    struct PressPlace {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
        Step step;
        QString cls;
    };

    // The window of the state opened again and the control found in it anew, with the step that
    // clicks it; false where it is not found again.
    bool reopenToPress(const StateDef &state, const QString &path, int index, PressPlace &place)
    {
        if (!reopen(state, path, index, place.window, place.control))
            return false;
        place.step.path = path;
        place.step.index = index;
        place.step.caption = captionOf(place.control);
        place.cls = QString::fromLatin1(place.window->metaObject()->className());
        return true;
    }

    // A key pressed while a press is under way (a loop it opens is ended from inside).
    void pressInWindow(QWidget *window, const QKeySequence &key)
    {
        m_closedInPress.clear();
        m_menuEntry = -1;
        m_menuEntries.clear();
        m_inPress = true;
        pressKey(window, key);
        m_inPress = false;
    }

    // A key pressed in the window (a press under way) and what it did there, seen as the user
    // sees it.
    Effect keyEffect(QWidget *window, const QKeySequence &key, bool treeRows = true)
    {
        const Mark was = mark(window, treeRows);
        pressInWindow(window, key);
        settle();
        return effectSince(was);
    }

    // Each control: a button is pressed by Return where Tab reaches it (else clicked); a list
    // opens its rows by keys; a word is typed into a text box; a tile takes Return. What a press
    // opens is found and audited in turn.
    void press(const StateDef &state, const QString &path, int index, bool reached)
    {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
        if (!reopen(state, path, index, window, control))
            return;
        if (qobject_cast<QAbstractButton *>(control))
            pressButton(state, path, index, reached);
        else if (qobject_cast<QAbstractItemView *>(control))
            pressList(state, path, index, reached);
        else if (kindOf(control) == Kind::Text)
            pressText(state, path, index, reached);
        else if (kindOf(control) == Kind::Tile)
            pressTile(state, path, index, reached);
        else if (kindOf(control) == Kind::Choice)
            pressChoice(state, path, index, reached);
    }

    // A choice box the keys reach: Alt+Down opens its list, and Esc closes the list again,
    // leaving the choice as it was and its window open.
    void pressChoice(const StateDef &state, const QString &path, int index, bool reached)
    {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
        if (!reached || !reopen(state, path, index, window, control))
            return;
        const QPointer<QComboBox> box = qobject_cast<QComboBox *>(control.data());
        if (!box || box->count() == 0)
            return;
        const QString cls = QString::fromLatin1(window->metaObject()->className());
        box->setFocus(Qt::TabFocusReason);
        TestSupport::drainEvents();
        const QString was = box->currentText();
        WindowKeys::click(window, Qt::Key_Down, Qt::AltModifier);
        settle();
        QWidget *list = box ? box->view()->window() : nullptr;
        if (!box || !list || !list->isVisible()) {
            if (box)
                fault(window, box, QStringLiteral("Alt+Down opens no list"), state);
            return;
        }
        WindowKeys::click(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : list, Qt::Key_Escape);
        settle();
        if (!window || !window->isVisible()) {
            recordFault(cls, path, Kind::Choice, QStringLiteral("Esc in its open list closes its window"), state);
            return;
        }
        if (box && box->view()->window()->isVisible())
            fault(window, box, QStringLiteral("Esc does not close its open list"), state);
        else if (box && box->currentText() != was)
            fault(window, box, QStringLiteral("Esc in its open list changes the choice from %1 to %2").arg(was, box->currentText()), state);
        while (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            TestSupport::drainEvents();
        }
    }

    void pressButton(const StateDef &state, const QString &path, int index, bool reached)
    {
        PressPlace place;
        if (!reopenToPress(state, path, index, place))
            return;

        auto *button = qobject_cast<QAbstractButton *>(place.control);
        const QList<QPointer<QWidget>> before = guardedWorkWindows();
        const bool pushed = qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button);
        if (reached && pushed) {
            place.control->setFocus(Qt::TabFocusReason);
            TestSupport::drainEvents();
            const bool wired = wiredToAnything(button); // (before the spy's own connection)
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            const Mark was = mark(place.window);
            const int outside = outsideEffects();
            const QImage seen = place.window->grab().toImage();
            pressInWindow(place.window, QKeySequence(Qt::Key_Return));
            settle();
            const Effect byKey = effectSince(was);
            const bool closed = byKey.gone;
            // A stop of the keys that does nothing a user sees: no window opens or closes, the
            // window shows what it showed (to the pixel: a skin, an alignment), no page or program
            // is opened outside.
            if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE") && place.window && place.control)
                qInfo().noquote() << "  Return on" << pathIn(place.control, place.window) << "clicked" << clicked.count() << byKey.text()
                                  << "outside" << (outsideEffects() - outside) << "same pixels" << (place.window->grab().toImage() == seen)
                                  << "wired" << wired;
            if (clicked.count() == 1 && !byKey.any() && outsideEffects() == outside && place.window && place.control
                && place.window->grab().toImage() == seen && !wired)
                fault(place.window, place.control, QStringLiteral("Return on it (a click) changes nothing a user sees: its press is wired to nothing"), state);
            if (clicked.count() != 1) {
                if (place.window && place.control)
                    fault(place.window, place.control, QStringLiteral("Return emits clicked %1 times").arg(clicked.count()), state);
                // What it opens is found by a click instead.
                if (!reopen(state, path, index, place.window, place.control))
                    return;
                m_menuEntries.clear();
                perform(place.window, place.control, place.step);
                settle();
            } else if (closed) {
                m_leftByKeys.insert(place.cls);
            }
        } else {
            if (reached)
                returnOnABox(state, path, index);
            if (!reopen(state, path, index, place.window, place.control))
                return;
            m_menuEntries.clear();
            perform(place.window, place.control, place.step);
            settle();
        }
        keysInSight(state, place.window, place.control, place.step.caption);
        discover(state, place.window, before, place.step);
        queueMenuEntries(state, place.window ? QString::fromLatin1(place.window->metaObject()->className()) : place.cls, path, place.step);
    }

    // Pages and programs opened outside the programs (a web page, a calculator of the desktop).
    int outsideEffects() const { return (m_urls ? m_urls->urls.size() : 0) + (m_launcher ? m_launcher->starts.size() : 0); }

    // After a press the keys of the window rest on no control out of sight (one that went with
    // a column sliding out, a page scrolled on).
    void keysInSight(const StateDef &state, QWidget *window, QWidget *control, const QString &caption)
    {
        QWidget *keys = window && window->isVisible() ? window->focusWidget() : nullptr;
        if (!keys || keys == window || !outOfSight(keys))
            return;
        const QString what = QStringLiteral("after a press of %1 the keys rest on %2, out of sight").arg(caption, pathIn(keys, window));
        if (control && control->window() == window)
            fault(window, control, what, state);
        else
            m_stateFaults << QStringLiteral("%1: %2").arg(describe(state), what);
    }

    // The default button of the dialog or panel that holds the control: the nearest one up from
    // it (shown and enabled, in its window).
    static QPushButton *defaultButtonFor(QWidget *control)
    {
        for (QWidget *holder = control->parentWidget(); holder; holder = holder->parentWidget()) {
            for (QPushButton *b : holder->findChildren<QPushButton *>()) {
                if (b->isDefault() && b->window() == control->window() && b->isVisible() && b->isEnabled())
                    return b;
            }
            if (holder->isWindow())
                break;
        }
        return nullptr;
    }

    // Return on a radio or check box that the keys reached presses the default button of its
    // dialog or panel, where there is one (as a click on that button does).
    void returnOnABox(const StateDef &state, const QString &path, int index)
    {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
        if (!reopenAfresh(state, path, index, window, control) || qobject_cast<QPushButton *>(control.data())
            || qobject_cast<QToolButton *>(control.data()))
            return;
        QPushButton *defaultButton = defaultButtonFor(control);
        if (!defaultButton)
            return;
        const QString cls = QString::fromLatin1(window->metaObject()->className());
        const QString defaultPath = pathIn(defaultButton, window);
        const QString defaultCaption = captionOf(defaultButton);
        const int defaultIndex = indexOf(window, defaultButton);
        control->setFocus(Qt::TabFocusReason);
        TestSupport::drainEvents();
        const QList<QPointer<QWidget>> before = guardedWorkWindows();
        const Effect byKey = keyEffect(window, QKeySequence(Qt::Key_Return));
        closeOpenedBy(window, before);
        QPointer<QWidget> pressed;
        if (!reopenAfresh(state, defaultPath, qMax(0, defaultIndex), window, pressed))
            return;
        const QList<QPointer<QWidget>> again = guardedWorkWindows();
        const Mark byClickMark = mark(window);
        Step click;
        click.path = defaultPath;
        perform(window, pressed, click);
        settle();
        const Effect byClick = effectSince(byClickMark);
        closeOpenedBy(window, again);
        if (!byKey.sameAs(byClick))
            recordFault(cls, path, Kind::Button,
                        QStringLiteral("Return on it %1; its default button %2 %3").arg(byKey.text(), defaultCaption, byClick.text()),
                        state);
    }

    // A menu's entries (a menu the press opened): each is a step of its own.
    void queueMenuEntries(const StateDef &state, const QString &cls, const QString &path, const Step &step, bool popup = false)
    {
        const QStringList entries = m_menuEntries;
        for (int i = 0; i < entries.size(); ++i) {
            Step entry = step;
            if (popup) {
                entry.menuEntry = i;
            } else {
                entry.action = Step::Action::MenuEntry;
                entry.entry = i;
            }
            entry.caption = step.caption + QStringLiteral(" › ") + entries.at(i);
            StateDef next = state;
            next.steps << entry;
            const QString key = QStringLiteral("menu|%1|%2|%3|%4|%5").arg(cls, path, step.text).arg(step.entry).arg(i);
            if (!m_stateKeys.contains(key)) {
                m_stateKeys.insert(key);
                m_queue << next;
            }
        }
    }

    void pressTile(const StateDef &state, const QString &path, int index, bool reached)
    {
        PressPlace place;
        if (!reopenToPress(state, path, index, place))
            return;
        const QList<QPointer<QWidget>> before = guardedWorkWindows();
        if (reached) {
            place.control->setFocus(Qt::TabFocusReason);
            TestSupport::drainEvents();
            const Effect byKey = keyEffect(place.window, QKeySequence(Qt::Key_Return));
            if (byKey.any()) {
                discover(state, place.window, before, place.step);
                return;
            }
            if (!reopen(state, path, index, place.window, place.control))
                return;
            const Mark again = mark(place.window);
            perform(place.window, place.control, place.step);
            settle();
            const Effect byClick = effectSince(again);
            if (byClick.any())
                recordFault(place.cls, path, Kind::Tile, QStringLiteral("Return does nothing, a click %1").arg(byClick.text()), state);
            discover(state, place.window, before, place.step);
            return;
        }
        perform(place.window, place.control, place.step);
        settle();
        discover(state, place.window, before, place.step);
    }

    // The bank's word typed into the box (Return after it in a one-line box): a search lists its
    // hits, a form its next step; what that shows is audited as a view of its own.
    void pressText(const StateDef &state, const QString &path, int index, bool reached)
    {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
        if (!reached || !reopen(state, path, index, window, control) || !isTypable(control))
            return;
        Step step;
        step.path = path;
        step.index = index;
        step.action = Step::Action::Type;
        step.text = wordFor(control);
        step.caption = QStringLiteral("%1 ⌨ %2").arg(captionOf(control), step.text);
        const QList<QPointer<QWidget>> before = guardedWorkWindows();
        perform(window, control, step);
        settle();
        discover(state, window, before, step);
    }

    // Moves the list's current row to row (of its root) by keys: Up as far as it goes, then Down.
    bool keysToRow(QWidget *window, QAbstractItemView *view, int row)
    {
        const QPointer<QAbstractItemView> guarded(view);
        const QModelIndex root = view->rootIndex();
        arrowsToTop(window, guarded);
        for (int i = 0; i < 2000 && guarded; ++i) {
            const QModelIndex now = view->currentIndex();
            if (now.isValid() && now.parent() == root && now.row() == row)
                return true;
            WindowKeys::click(window, Qt::Key_Down);
            TestSupport::drainEvents();
            if (!guarded || view->currentIndex() == now)
                return false;
        }
        return false;
    }

    // Lists of up to this many rows have every row opened; longer ones their first rows.
    static constexpr int kShortList = 12;
    static constexpr int kRowsOfALongList = 2;

    // A list the keys reach: Down moves its current row and shows it chosen, and Return on each
    // row opens what a double click of the mouse opens (seen by what the user sees: a window, or
    // what the page shows). A list the keys do not reach has its rows clicked, to find what they
    // open.
    void pressList(const StateDef &state, const QString &path, int index, bool reached)
    {
        PressPlace place;
        if (!reopenToPress(state, path, index, place))
            return;
        QPointer<QAbstractItemView> view = qobject_cast<QAbstractItemView *>(place.control);
        QAbstractItemModel *model = view->model();
        const int rows = model ? model->rowCount(view->rootIndex()) : 0;
        const int opened = rows <= kShortList ? rows : kRowsOfALongList;
        const auto rowStep = [&place](int row) {
            Step rowStep = place.step;
            rowStep.action = Step::Action::RowClick;
            rowStep.entry = row;
            rowStep.caption = QStringLiteral("%1 row %2").arg(place.step.caption).arg(row + 1);
            return rowStep;
        };
        if (!reached || rows == 0) {
            for (int row = 0; row < opened; ++row) {
                if (!reopen(state, path, index, place.window, place.control))
                    return;
                const QList<QPointer<QWidget>> before = guardedWorkWindows();
                perform(place.window, place.control, rowStep(row));
                settle();
                discover(state, place.window, before, rowStep(row));
            }
            return;
        }

        view->setFocus(Qt::TabFocusReason);
        TestSupport::drainEvents();
        const QModelIndex was = view->currentIndex();
        WindowKeys::click(place.window, Qt::Key_Down);
        settle();
        if (!place.window || !view)
            return;
        const QModelIndex now = view->currentIndex();
        if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
            qInfo().noquote() << "  list" << path << "rows" << rows << "Down from" << was << "to" << now << "chosen" << shownChosen(view, now);
        const bool roomToMove = rows > 1 || (qobject_cast<QTreeView *>(view.data()) && model->hasChildren(model->index(0, 0, view->rootIndex())));
        if (!now.isValid() || (was.isValid() && now == was && roomToMove))
            recordFault(place.cls, path, Kind::List, QStringLiteral("Down moves no row"), state);
        else if (now != was && !shownChosen(view, now))
            recordFault(place.cls, path, Kind::List, QStringLiteral("Down moves to a row not shown as chosen"), state);

        // The rows opened: the first rows of the list; in a tree besides them its first nodes as
        // it shows them all expanded, branches and leaves of every depth (a page that shows a
        // chapter, a section or a leaf).
        const bool isTree = qobject_cast<QTreeView *>(view.data());
        QVector<QVector<int>> nodes;
        for (int row = 0; row < opened; ++row)
            nodes << QVector<int>{row};
        if (isTree) {
            for (const QVector<int> &node : treeNodes(model, view->rootIndex(), {}, kShortList)) {
                if (!nodes.contains(node))
                    nodes << node;
            }
        }
        const auto nodeName = [](const QVector<int> &node) {
            QStringList rows;
            for (int row : node)
                rows << QString::number(row + 1);
            return rows.join(QLatin1Char('.'));
        };
        const auto nodeStep = [&rowStep, &nodeName](const QVector<int> &node) {
            Step nodeStep = rowStep(node.first());
            if (node.size() > 1) {
                nodeStep.node = node;
                nodeStep.caption = QStringLiteral("%1 row %2").arg(nodeStep.caption.section(QStringLiteral(" row "), 0, 0), nodeName(node));
            }
            return nodeStep;
        };
        for (const QVector<int> &node : qAsConst(nodes)) {
            if (!reopen(state, path, index, place.window, place.control))
                return;
            view = qobject_cast<QAbstractItemView *>(place.control.data());
            view->setFocus(Qt::TabFocusReason);
            TestSupport::drainEvents();
            const QModelIndex target = nodeIndex(view, node);
            if (!target.isValid())
                continue; // (the tree shows other rows now)
            if (isTree ? !arrowsToIndex(place.window, view, target) : !keysToRow(place.window, view, node.first())) {
                if (place.window && place.control)
                    recordFault(place.cls, path, Kind::List, QStringLiteral("the arrows do not reach row %1").arg(nodeName(node)), state);
                continue;
            }
            settle();
            if (!place.window || !place.control)
                return;
            // Return is pressed with the keys on the row: where the page moved them while it
            // settled (its list read again late, say), they are brought back once.
            const QModelIndex keysAt = view->currentIndex();
            if (place.window->focusWidget() != view || keysAt.sibling(keysAt.row(), 0) != nodeIndex(view, node)) {
                if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                    qInfo().noquote() << "  keys left row" << nodeName(node) << "of" << path << "while it settled: on"
                                      << (place.window->focusWidget() ? pathIn(place.window->focusWidget(), place.window) : QString())
                                      << "row" << view->currentIndex().row();
                view->setFocus(Qt::TabFocusReason);
                TestSupport::drainEvents();
                const QModelIndex again = nodeIndex(view, node);
                if (!again.isValid() || (isTree ? !arrowsToIndex(place.window, view, again) : !keysToRow(place.window, view, node.first())))
                    continue;
                settle();
                if (!place.window || !place.control)
                    return;
            }
            const QList<QPointer<QWidget>> before = guardedWorkWindows();
            // A tree's rows expanded by a double click are expanded by the arrows too: what the
            // page does with the row is what counts.
            const bool tree = isTree;
            const QString row = nodeName(node);
            const Step clickStep = nodeStep(node);
            // Where the keys were when Return was pressed, told with a fault.
            QWidget *keysOn = place.window->focusWidget();
            const QString keysWhere = QStringLiteral("the keys on %1, row %2 current")
                                          .arg(keysOn ? pathIn(keysOn, place.window) : QStringLiteral("nothing"))
                                          .arg(view ? view->currentIndex().row() + 1 : 0);
            const Effect byKey = keyEffect(place.window, QKeySequence(Qt::Key_Return), !tree);
            if (!byKey.any() && place.window && place.window->isVisible() && place.control) {
                // Nothing happened: a double click of the mouse on the same row, to compare.
                const Mark beforeClick = mark(place.window, !tree);
                perform(place.window, place.control, clickStep);
                settle();
                const Effect byMouse = effectSince(beforeClick);
                if (byMouse.any())
                    recordFault(place.cls, path, Kind::List,
                                QStringLiteral("Return on row %1 opens nothing, a double click %2%3; %4").arg(row, byMouse.text(), whatChanged(byMouse), keysWhere), state);
            }
            if (place.window)
                discover(state, place.window, before, clickStep);
        }
    }

    void crawl()
    {
        while (!m_queue.isEmpty()) {
            const StateDef state = m_queue.takeFirst();
            auditState(state);
        }
    }

    // --- the starting points ----------------------------------------------------------------------

    void queueDesk()
    {
        queueDeskStarts();
        // SD_KEYAUDIT_START=<name> keeps the starts whose name begins so, to look at them by hand.
        const QString only = qEnvironmentVariable("SD_KEYAUDIT_START");
        if (!only.isEmpty())
            m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [&only](const StateDef &s) { return !s.name.startsWith(only); }),
                          m_queue.end());
    }

    void queueDeskStarts()
    {
        m_queue << StateDef{QStringLiteral("首页"), 0, [this] { return deskHome(); }, {}};
        for (ModuleId module : ModuleIds::all) {
            if (!ModulePages::hasPage(module))
                continue;
            const QString caption = QString::fromUtf8(ModulePages::button(module).text);
            m_queue << StateDef{caption, 0, [this, module] { return deskModule(module); }, {}};
        }
        for (BankPage page : QuestionsMainUI::pages()) {
            m_queue << StateDef{QStringLiteral("题库 页面 %1").arg(BankPages::toButtonIndex(page)), 0,
                                [this, page] { return deskBankPage(page); }, {}, true};
        }
        for (int c = 0;; ++c) {
            const auto command = MainCommand(c);
            const QString name = MainCommands::name(command);
            if (name == QLatin1String("None")) {
                if (c > 0)
                    break;
                continue;
            }
            m_queue << StateDef{QStringLiteral("命令 ") + name, 0, [this, command] { return deskCommand(command); }, {}, true};
        }
        for (int code = 0;; ++code) {
            const std::optional<ExamKind> kind = examKindFromStored(code);
            if (!kind)
                break;
            m_queue << StateDef{QStringLiteral("考试窗口 ") + ComputerExamForm::windowTitleOf(*kind) + QStringLiteral(" (%1)").arg(code), 0,
                                [this, k = *kind] { return deskExam(k); }, {}};
        }
    }

    void queueJotpad()
    {
        m_queue << StateDef{QStringLiteral("便签"), 1, [this] { return jotMain(); }, {}};
    }

    // The whole walk, once: studydesk's windows, then Jotpad's; false where a program could not
    // be set up.
    bool crawlAll()
    {
        if (m_crawled)
            return m_crawledWhole;
        m_crawled = true;
        // studydesk, on the demo subject. (SD_KEYAUDIT_ONLY=jotpad leaves it out, to look at
        // Jotpad alone by hand.)
        if (qEnvironmentVariable("SD_KEYAUDIT_ONLY") != QLatin1String("jotpad")) {
            ShellFixtures::resetPublicData();
            m_program.reset(new ProgramFolder);
            if (!ShellFixtures::makeDemoProgram(*m_program))
                return false;
            if (!deskMain())
                return false;
            // The exam's calculator is the program's own window (a calculator of the desktop would
            // be another program, out of the audit's reach).
            PublicData::getPublicData()->setConfigValue(QStringLiteral("Exam/Calculators"), QStringLiteral("sd-keyaudit-no-such-calculator"));
            if (!installLesson())
                return false;
            if (!seedRecords())
                return false;
            // A word the bank's questions hold, so a search typed has hits.
            m_word = QStringLiteral("五行");
            if (DataFixture::scalar(QStringLiteral("select count(*) from tQue where queText like ?"), {QStringLiteral("%五行%")}).toInt() <= 1)
                return false;
            queueDesk();
            crawl();
            if (const int left = g_drawsLeftRandom.load())
                m_stateFaults << QStringLiteral("%1 papers of the exams were drawn at random: the clicks and the keys of a window "
                                                "may have met other questions").arg(left);
            delete m_main.data();
            closeOthers();
            ShellFixtures::cleanUp();
            m_program.reset();
        }

        // Jotpad, in a folder of its own.
        if (m_word.isEmpty())
            m_word = QStringLiteral("五行");
        Q_INIT_RESOURCE(jotpad_resources);
        m_jotFolder.reset(new QTemporaryDir);
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_jotFolder->path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_jotFolder->path() + QStringLiteral("/xdg")));
        queueJotpad();
        crawl();

        // Every window is left by keys: a dialog by Esc (checked where it was pressed), another
        // window by Esc or by Return on a framed button that closes it.
        for (auto it = m_windowKinds.cbegin(); it != m_windowKinds.cend(); ++it) {
            if (!m_leftByKeys.contains(it.key()) && it.value() != Qt::Dialog)
                recordFault(it.key(), QStringLiteral("(window)"), Kind::Window,
                            QStringLiteral("no key leaves it: Esc does nothing and no framed button closes it"), StateDef{});
        }

        // A known dead end whose control the audit no longer meets goes from the table too.
        for (const KnownDeadEnd &known : kKnownDeadEnds) {
            if (known.window && !m_records.contains(QString::fromLatin1(known.window) + QLatin1Char(' ') + QString::fromUtf8(known.path)))
                recordFault(QString::fromLatin1(known.window), QString::fromUtf8(known.path), Kind::Window,
                            QStringLiteral("a known dead end not met any more: %1").arg(QString::fromUtf8(known.what)), StateDef{});
        }
        m_crawledWhole = true;
        return true;
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        DialogStyles::applyFocusFrame();
        g_previousHandler = qInstallMessageHandler(quietPlatform);
        QLoggingCategory::setFilterRules(QStringLiteral("sd.*.debug=false"));
        m_showWatch.reset(new ShowWatch(this));
        qApp->installEventFilter(m_showWatch.get());
        connect(&m_watch, &QTimer::timeout, this, [this] { watchNested(); });
        m_baseLoopLevel = QThread::currentThread()->loopLevel();
        m_watch.start(20);
        m_launcher.reset(new ShellTestTools::FakeLauncher);
        m_launcher->result = false; // a restart is refused: the program goes on
        m_urls.reset(new ShellTestTools::UrlCatcher);
        BankReader::beforeWorkForTests = &sameDraw;
        // The player loads the media engine module from the build's program folder; loaded here
        // (as after a first play), a press of a lesson's row opens the player in its own turn.
        MediaModule::setFolder(qEnvironmentVariable("SD_APP_DIR"));
        bool answered = false;
        QString moduleReason;
        MediaModule::load(this, [&](const QString &reason) {
            answered = true;
            moduleReason = reason;
        });
        QVERIFY(TestSupport::waitUntil([&answered] { return answered; }));
        QVERIFY2(moduleReason.isEmpty(), qPrintable(moduleReason));
    }

    void cleanupTestCase()
    {
        BankReader::beforeWorkForTests = nullptr;
        m_watch.stop();
        delete m_main.data();
        delete m_jot.data();
        closeOthers();
        ShellFixtures::cleanUp();
        m_program.reset();
        if (!m_previousFolder.isEmpty())
            QDir::setCurrent(m_previousFolder);
        m_jotFolder.reset();
    }

    // Rows: window × control, found by the crawl (see the top of the file).
    void everyControlByKeys_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QStringList>("states");

        QVERIFY(crawlAll());

        for (const Record &r : qAsConst(m_records)) {
            QTest::newRow(qPrintable(r.window + QLatin1Char(' ') + r.path))
                << r.window << r.path << kindName(r.kind) << r.faults << r.states;
        }
        int view = 0;
        for (const QString &f : qAsConst(m_stateFaults))
            QTest::newRow(qPrintable(QStringLiteral("view %1").arg(++view))) << QString() << QString() << QStringLiteral("view")
                                                                             << QStringList{f} << QStringList();
        m_notAudited.removeDuplicates();
        qInfo().noquote() << "Qt's own windows seen (not audited):" << m_notAudited.join(QStringLiteral(", "));
        qInfo().noquote() << "main window closes stopped:" << m_endStopper.stopped;
        qInfo().noquote() << "message boxes and questions looked at:" << m_boxesLookedAt;
    }

    void everyControlByKeys()
    {
        QFETCH(QString, window);
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QStringList, faults);
        QFETCH(QStringList, states);
        QStringList known;
        QStringList others;
        for (const QString &f : qAsConst(faults))
            (isKnownDeadEnd(window, path, f) ? known : others) << f;
        QVERIFY2(others.isEmpty(), qPrintable(QStringLiteral("%1 %2: %3").arg(kind, path, others.join(QStringLiteral("; ")))));
        const QStringList deadEnds = knownDeadEnds(window, path);
        if (!deadEnds.isEmpty()) {
            // Passes once mended: then the entry of kKnownDeadEnds goes.
            QEXPECT_FAIL("", qPrintable(QStringLiteral("known dead end: ") + deadEnds.join(QStringLiteral("; "))), Continue);
            QVERIFY2(known.isEmpty(), qPrintable(QStringLiteral("%1 %2: %3").arg(kind, path, known.join(QStringLiteral("; ")))));
        }
    }

    // No caption, picture or indicator of a control the keys reach lies under the frame: over the
    // whole walk, each control framed by the keys, grabbed without its frame, shows only its face
    // and border where the frame lies. Every offender is listed at once; those that are another's
    // to mend stand in kKnownCaptionsUnderFrame and fail this once they are clear.
    void captionsClearOfTheFrame_data()
    {
        // (The walk runs here, as with everyControlByKeys_data, where no function's time limit
        // applies; it runs once for both.)
        QTest::addColumn<bool>("walked");
        QTest::newRow("the whole walk") << crawlAll();
    }
    void captionsClearOfTheFrame()
    {
        QFETCH(bool, walked);
        QVERIFY(walked);
        QStringList offenders;
        QStringList mended;
        for (auto it = m_underFrame.cbegin(); it != m_underFrame.cend(); ++it) {
            const QString cls = it.key().section(QLatin1Char(' '), 0, 0);
            const QString path = it.key().section(QLatin1Char(' '), 1);
            if (const KnownCaptionUnderFrame *known = knownCaptionUnderFrame(cls, path))
                qInfo().noquote() << "left under the frame:" << it.key() << it.value() << "—" << QString::fromUtf8(known->why);
            else
                offenders << it.key() + QLatin1Char(' ') + it.value();
        }
        // (A control the walk did not meet, in a walk of one program, is not judged.)
        for (const KnownCaptionUnderFrame &known : kKnownCaptionsUnderFrame) {
            const QString cls = QString::fromLatin1(known.window ? known.window : "");
            const QString path = QString::fromUtf8(known.path ? known.path : "");
            if (known.window && m_seenPaths.value(cls).contains(path) && !m_underFrame.contains(cls + QLatin1Char(' ') + path))
                mended << QStringLiteral("%1 %2").arg(cls, path);
        }
        qInfo().noquote() << QStringLiteral("looked under the frame of %1 controls in %2 ms")
                                 .arg(m_clearOfFrame.size())
                                 .arg(m_underFrameCheckNs / 1000000);
        // (The list in the log: a failure's message is cut at a length.)
        for (const QString &offender : qAsConst(offenders))
            qInfo().noquote() << "under the frame:" << offender;
        QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("%1 controls show their caption, picture or indicator under the frame "
                                                                "(each listed above): %2")
                                                     .arg(offenders.size())
                                                     .arg(offenders.join(QStringLiteral("\n")))));
        QVERIFY2(mended.isEmpty(), qPrintable(QStringLiteral("clear of the frame now, their entry of kKnownCaptionsUnderFrame goes: ")
                                              + mended.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(tst_KeyAudit)
#include "tst_keyaudit.moc"
