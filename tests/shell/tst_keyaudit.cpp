// Every window by keys alone, checked over every window the programs open.
//
// The audit finds the windows as a user would come to them, without a list of windows of its
// own: studydesk's module pages from the module table, the question-bank module's pages from its
// page table, the commands of the command table (menu entries, tiles), the exam window of every
// exam kind, Jotpad's main window; then every window and every view those open when any of
// their buttons is pressed or any row of their lists is clicked, as far as a press opens
// something not seen before. So a new window or page joins the audit by being opened.
//
// In each window (or view of a window) it walks the focus chain with Tab from the window's first
// focus (Ctrl+Tab out of a multi-line text box) and checks, for every control a mouse can use
// there (a button, list, tree or table, text box, choice box, slider or tab bar that is shown,
// enabled and not covered):
//   - it is reached by Tab (a button also by the arrows from a button of its group reached by Tab),
//     or it names in its tool tip the key that does what it does;
//   - when reached, it shows the focus frame and is scrolled into view;
//   - a multi-line text box is left by Ctrl+Tab and by Shift+Tab, typing nothing;
//   - Return on a reached push or tool button emits its clicked signal once;
//   - a reached list with rows moves its current row with Down and answers Return (a click or
//     double click of its row, or what that opens).
// One row per window and control (controls of one kind in one place, the rows of a list say,
// share a row). The presses run in a program folder of their own; the program's ends (the
// main window's close, a restart) are stopped so that the audit goes on, windows a press opens
// are closed again after they were noted, and nested event loops (menus, file choosers) are
// ended from inside.

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTabBar>
#include <QTextEdit>
#include <QThread>
#include <QTimeLine>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <optional>

#include "EventWait.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "WindowKeys.h"
#include "DataFixture.h"
#include "VideoFixture.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "exam/ComputerExamForm.h"
#include "exam/ExamWindowFlag.h"
#include "jotpad/CustomizeCalendarWidget.h"
#include "jotpad/JotpadWindow.h"
#include "platform/FocusFrame.h"
#include "questionbank/NavigationForm.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/HomePageUpUi.h"
#include "shell/MainCommands.h"
#include "shell/MainWidget.h"
#include "shell/ModulePages.h"
#include "video/MediaModule.h"
#include "video/VideoLessonData.h"
#include "widgets/DialogStyles.h"
#include "widgets/MessageDialog.h"
#include "widgets/PushButton.h"

using ShellFixtures::ProgramFolder;

namespace {

// --- what a control is ----------------------------------------------------------------------

enum class Kind { Button, List, Text, Choice, Slider, Tabs, Tile };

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
    }
    return QString();
}

bool isQtOwn(const QObject *object);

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
    if (const auto *view = qobject_cast<const QAbstractItemView *>(w)) {
        // A view whose rows cannot be chosen is a frame for the controls in its cells.
        if (view->selectionMode() == QAbstractItemView::NoSelection)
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

// A mouse can reach it: at its middle no sibling of it or of an ancestor lies over it (a part
// of it scrolled out of its scroll area counts as reachable: the area scrolls).
bool mouseCanUse(const QWidget *w)
{
    if (!w->isVisible() || !w->isEnabled() || w->width() <= 4 || w->height() <= 4)
        return false;
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    QPoint at = w->rect().center();
    const QWidget *level = w;
    while (!level->isWindow()) {
        const QWidget *parent = level->parentWidget();
        at = level->mapToParent(at);
        if (parent->rect().contains(at)) {
            const QWidget *hit = parent->childAt(at);
            if (hit && hit != level && !level->isAncestorOf(hit))
                return false;
        }
        level = parent;
    }
    return true;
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

// What a window shows: the texts of its labels and buttons, the rows of its lists (a tree's rows
// as far as they are expanded), the number of widgets shown. A key that changes none of it
// opened nothing.
QString viewState(QWidget *window)
{
    QStringList parts;
    int shown = 0;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        ++shown;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            parts << label->text();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            parts << button->text() + (button->isChecked() ? QStringLiteral("+") : QStringLiteral("-"));
        } else if (auto *tree = qobject_cast<QTreeView *>(w)) {
            int rows = 0;
            if (tree->model()) {
                for (QModelIndex at = tree->model()->index(0, 0, tree->rootIndex()); at.isValid() && rows < 10000;
                     at = tree->indexBelow(at))
                    ++rows;
            }
            parts << QStringLiteral("tree:%1").arg(rows);
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            parts << QStringLiteral("rows:%1").arg(view->model() ? view->model()->rowCount(view->rootIndex()) : -1);
        }
    }
    parts << QString::number(shown);
    return parts.join(QLatin1Char('|'));
}

// --- what is pressed on the way into a window -------------------------------------------------

struct Step {
    enum class Action { Click, MenuEntry, RowClick };
    QString path;
    int index = 0; // among the controls of the window with that path
    Action action = Action::Click;
    int entry = -1; // the menu's entry, the list's row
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

// Sees whether Return came up to the window (no control took it).
class ReturnWatch : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            reached = reached || key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        return false;
    }
    bool reached = false;
};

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

    // Shown order of the windows, to tell the newest.
    QList<QPointer<QWidget>> m_shown;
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
                if (w->isWindow())
                    m_audit->m_shown << QPointer<QWidget>(w);
            }
            return false;
        }
        tst_KeyAudit *m_audit;
    };
    std::unique_ptr<ShowWatch> m_showWatch;

    // A press under way: nested event loops it starts (a menu, a modal chooser) are ended from
    // inside; a menu's entry is chosen there when one is asked for.
    bool m_inPress = false;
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

    // Until the programs are still: no bank work, no animation, no month being built, nothing new
    // on screen for two rounds of events.
    bool settle()
    {
        const bool quiet = TestSupport::waitUntil([] {
            return BankReader::instance().activeRequests() == 0 && BankWriter::instance().pendingWrites() == 0 && !animating()
                && !ShellTestTools::bankTidying() && !calendarLoading();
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
            still = now == last && !animating() && BankReader::instance().activeRequests() == 0 ? still + 1 : 0;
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
        if (!m_inPress || QThread::currentThread()->loopLevel() <= m_baseLoopLevel)
            return;
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            m_menuEntries.clear();
            QList<QAction *> actions;
            for (QAction *a : menu->actions()) {
                if (a->isVisible() && !a->isSeparator() && a->isEnabled()) {
                    actions << a;
                    m_menuEntries << a->text();
                }
            }
            QAction *chosen = m_menuEntry >= 0 && m_menuEntry < actions.size() ? actions.at(m_menuEntry) : nullptr;
            if (chosen)
                menu->setActiveAction(chosen);
            menu->close();
            if (chosen)
                QTimer::singleShot(0, chosen, &QAction::trigger);
            return;
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            m_closedInPress << modal;
            if (isQtOwn(modal))
                m_notAudited << QString::fromLatin1(modal->metaObject()->className());
            closeWindow(modal);
        }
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

    // A few questions answered wrong, kept and noted, so the record lists have rows to walk.
    static bool seedRecords()
    {
        return DataFixture::exec(QStringLiteral("update tQue set userStatus = '2', userAnswer = 'A', userFav = '1', userNote = '笔记' "
                                                "where queId in (select queId from tQue order by queId limit 3)"));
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
            perform(window, control, step);
            settle();
            QWidget *top = newestWindow();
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
            // The fixture's lesson is back on the machine (a press of 重新下载 takes it away).
            if (deskMain())
                installLesson();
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

    // A press as the mouse makes it (a click, a menu's entry, a click on a list's row).
    void perform(QWidget *window, QWidget *control, const Step &step)
    {
        Q_UNUSED(window);
        m_closedInPress.clear();
        m_menuEntry = step.action == Step::Action::MenuEntry ? step.entry : -1;
        m_inPress = true;
        if (step.action == Step::Action::RowClick) {
            auto *view = qobject_cast<QAbstractItemView *>(control);
            const QModelIndex index = view ? rowIndex(view, step.entry) : QModelIndex();
            if (index.isValid()) {
                view->scrollTo(index);
                const QPoint at = view->visualRect(index).center();
                const QPointer<QWidget> viewport = view->viewport();
                QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
                // A second click only where the row is still shown (a mouse cannot reach it else).
                if (viewport && viewport->isVisible())
                    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            }
        } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            button->click();
        } else {
            QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        }
        m_inPress = false;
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
            paths << pathIn(w, window);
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
        if (window && window->isVisible() && (newestWindow() == window || !workWindows().contains(newestWindow()))) {
            const QString cls = QString::fromLatin1(window->metaObject()->className());
            QSet<QString> &seen = m_seenPaths[cls];
            bool fresh = false;
            for (QWidget *w : controlsOf(window)) {
                const QString path = pathIn(w, window);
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

    void fault(QWidget *window, QWidget *control, const QString &what, const StateDef &state)
    {
        Record &r = record(window, control);
        const QString text = what + QStringLiteral(" (") + describe(state) + QLatin1Char(')');
        if (!r.faults.contains(text))
            r.faults << text;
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
        for (QWidget *w : controlsOf(window))
            m_seenPaths[cls].insert(pathIn(w, window));

        // The controls of the view, by place and order.
        struct Seen {
            QString path;
            int index;
            QPointer<QWidget> widget;
            QString caption;
            bool isList = false;
            bool reached = false;
        };
        QVector<Seen> controls;
        {
            QHash<QString, int> counts;
            for (QWidget *w : controlsOf(window)) {
                const QString path = pathIn(w, window);
                controls.append({path, counts[path]++, w, captionOf(w), qobject_cast<QAbstractItemView *>(w) != nullptr});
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
        const int limit = controls.size() * 2 + 30;
        QPointer<QWidget> previous;
        int sameInARow = 0;
        bool leftFirst = false;
        for (int step = 0; step < limit && window && window->isVisible(); ++step) {
            QWidget *focus = window->focusWidget();
            if (!focus || (leftFirst && focus == first))
                break;
            leftFirst = leftFirst || focus != first;
            if (focus == previous) {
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
            if (!order.contains(focus) && kindOf(focus) && focus->window() == window) {
                order << focus;
                TestSupport::drainEvents();
                if (FocusFrame::framedControl(window) != focus) {
                    if (qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE"))
                        qInfo().noquote() << "no frame:" << pathIn(focus, window) << "framed" << FocusFrame::framedControl(window)
                                          << "active" << QApplication::activeWindow();
                    fault(window, focus, QStringLiteral("reached without the focus frame"), state);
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
            previous = focus;
            if (isMultiLineEditable(focus)) {
                const QString text = textOf(focus);
                WindowKeys::click(window, Qt::Key_Backtab, Qt::ShiftModifier);
                TestSupport::drainEvents();
                if (!window)
                    break;
                const bool leftBack = window->focusWidget() != focus;
                if (!leftBack)
                    fault(window, focus, QStringLiteral("Shift+Tab does not leave it"), state);
                focus->setFocus(Qt::TabFocusReason);
                TestSupport::drainEvents();
                WindowKeys::click(window, Qt::Key_Tab, Qt::ControlModifier);
                TestSupport::drainEvents();
                if (!window)
                    break;
                if (window->focusWidget() == focus)
                    fault(window, focus, QStringLiteral("Ctrl+Tab does not leave it"), state);
                if (textOf(focus) != text)
                    fault(window, focus, QStringLiteral("Ctrl+Tab or Shift+Tab typed into it"), state);
                if (window->focusWidget() == focus && !skipPast(focus))
                    break;
            } else {
                WindowKeys::click(window, Qt::Key_Tab);
                TestSupport::drainEvents();
            }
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

        // Presses: Return on each reached push or tool button; every other button clicked and
        // each list's first rows clicked, to find what they open.
        // A control is pressed once, where it is first seen: the same button in another view of
        // the window (the title bar's, say) does the same.
        // Buttons first, lists after: a row chosen changes what the view shows (another chapter's
        // sections, another category's lessons) without changing its controls.
        for (const bool lists : {false, true}) {
            for (const Seen &c : qAsConst(controls)) {
                if (c.isList != lists)
                    continue;
                const QString pressKey = cls + QLatin1Char('|') + c.path + QLatin1Char('|') + c.caption;
                if (m_pressed.contains(pressKey))
                    continue;
                m_pressed.insert(pressKey);
                press(state, c.path, c.index, c.reached);
            }
        }
    }

    // Return on a reached button (with its clicked counted), a click on any other; a reached
    // list takes Down and Return; a list's first row is clicked. What the press opens is found.
    void press(const StateDef &state, const QString &path, int index, bool reached)
    {
        const bool trace = qEnvironmentVariableIsSet("SD_KEYAUDIT_TRACE");
        QPointer<QWidget> window = open(state);
        if (!window) {
            if (trace)
                qInfo().noquote() << "not opened again:" << describe(state) << "for" << path;
            return;
        }
        QPointer<QWidget> control = find(window, path, index);
        if (!control) {
            if (trace)
                qInfo().noquote() << "not found:" << path << index << "in" << describe(state);
            return;
        }
        const QList<QPointer<QWidget>> before = guardedWorkWindows();
        // The window opened again from its state and the control found in it anew.
        const auto reopen = [&] {
            window = open(state);
            control = window ? find(window, path, index) : nullptr;
            return !control.isNull();
        };
        Step step;
        step.path = path;
        step.index = index;
        step.caption = captionOf(control);
        auto *button = qobject_cast<QAbstractButton *>(control);
        auto *view = qobject_cast<QAbstractItemView *>(control);
        if (button) {
            const bool pushed = qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button);
            if (reached && pushed) {
                control->setFocus(Qt::TabFocusReason);
                TestSupport::drainEvents();
                QSignalSpy clicked(button, &QAbstractButton::clicked);
                m_closedInPress.clear();
                m_menuEntry = -1;
                m_menuEntries.clear();
                m_inPress = true;
                WindowKeys::click(window, Qt::Key_Return);
                m_inPress = false;
                settle();
                if (clicked.count() != 1) {
                    if (window && control)
                        fault(window, control, QStringLiteral("Return emits clicked %1 times").arg(clicked.count()), state);
                    // What it opens is found by a click instead.
                    if (!reopen())
                        return;
                    perform(window, control, step);
                    settle();
                }
            } else {
                m_menuEntries.clear();
                perform(window, control, step);
                settle();
            }
            discover(state, window, before, step);
            // A menu's entries: each is a step of its own.
            const QStringList entries = m_menuEntries;
            for (int i = 0; i < entries.size(); ++i) {
                Step entry = step;
                entry.action = Step::Action::MenuEntry;
                entry.entry = i;
                entry.caption = step.caption + QStringLiteral(" › ") + entries.at(i);
                StateDef next = state;
                next.steps << entry;
                const QString key = QStringLiteral("menu|%1|%2|%3").arg(QString::fromLatin1(window ? window->metaObject()->className() : "?"), path).arg(i);
                if (!m_stateKeys.contains(key)) {
                    m_stateKeys.insert(key);
                    m_queue << next;
                }
            }
            return;
        }
        if (!button && !view && kindOf(control) == Kind::Tile) {
            if (reached) {
                control->setFocus(Qt::TabFocusReason);
                TestSupport::drainEvents();
                const QString keyBefore = windowKey(window);
                const QString stateBefore = viewState(window);
                ReturnWatch returnWatch;
                window->installEventFilter(&returnWatch);
                const int shownBefore = m_shown.size();
                m_closedInPress.clear();
                m_inPress = true;
                WindowKeys::click(window, Qt::Key_Return);
                m_inPress = false;
                settle();
                const bool answered = m_shown.size() > shownBefore || !window || windowKey(window) != keyBefore
                    || viewState(window) != stateBefore || !m_closedInPress.isEmpty() || !returnWatch.reached;
                if (window)
                    window->removeEventFilter(&returnWatch);
                if (!answered && window && control)
                    fault(window, control, QStringLiteral("Return does nothing"), state);
                else if (window) {
                    discover(state, window, before, step);
                    return;
                }
                if (!reopen())
                    return;
            }
            perform(window, control, step);
            settle();
            discover(state, window, before, step);
            return;
        }
        if (view) {
            QAbstractItemModel *model = view->model();
            const int rows = model ? model->rowCount(view->rootIndex()) : 0;
            if (reached && rows > 0) {
                view->setFocus(Qt::TabFocusReason);
                TestSupport::drainEvents();
                const QModelIndex was = view->currentIndex();
                WindowKeys::click(window, Qt::Key_Down);
                settle();
                if (!window || !view)
                    return;
                const QModelIndex now = view->currentIndex();
                const bool roomToMove = rows > 1 || (qobject_cast<QTreeView *>(view) && model->hasChildren(model->index(0, 0, view->rootIndex())));
                if (!now.isValid() || (was.isValid() && now == was && roomToMove))
                    fault(window, control, QStringLiteral("Down moves no row"), state);
                const QString keyBefore = windowKey(window);
                const QString stateBefore = viewState(window);
                // A page that takes Return in its list itself keeps it from the window.
                ReturnWatch returnWatch;
                window->installEventFilter(&returnWatch);
                QSignalSpy clicked(view, &QAbstractItemView::clicked);
                QSignalSpy doubleClicked(view, &QAbstractItemView::doubleClicked);
                const int shownBefore = m_shown.size();
                m_inPress = true;
                WindowKeys::click(window, Qt::Key_Return);
                m_inPress = false;
                settle();
                const bool answered = clicked.count() > 0 || doubleClicked.count() > 0 || m_shown.size() > shownBefore
                    || !window || windowKey(window) != keyBefore || viewState(window) != stateBefore || !m_closedInPress.isEmpty()
                    || !returnWatch.reached;
                if (window)
                    window->removeEventFilter(&returnWatch);
                if (!answered && window && control)
                    fault(window, control, QStringLiteral("Return opens nothing"), state);
                if (window && now.isValid()) {
                    step.action = Step::Action::RowClick;
                    step.entry = now.row();
                    step.caption = QStringLiteral("%1 row %2").arg(captionOf(control)).arg(now.row() + 1);
                    discover(state, window, before, step);
                }
            }
            // The first rows clicked, to find what they open.
            for (int row = 0; row < qMin(rows, 2); ++row) {
                if (!reopen())
                    return;
                Step rowStep = step;
                rowStep.action = Step::Action::RowClick;
                rowStep.entry = row;
                rowStep.caption = QStringLiteral("%1 row %2").arg(captionOf(control)).arg(row + 1);
                const QList<QPointer<QWidget>> shownBefore = guardedWorkWindows();
                perform(window, control, rowStep);
                settle();
                discover(state, window, shownBefore, rowStep);
            }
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

        // studydesk, on the demo subject. (SD_KEYAUDIT_ONLY=jotpad leaves it out, to look at
        // Jotpad alone by hand.)
        if (qEnvironmentVariable("SD_KEYAUDIT_ONLY") != QLatin1String("jotpad")) {
            ShellFixtures::resetPublicData();
            m_program.reset(new ProgramFolder);
            QVERIFY(ShellFixtures::makeDemoProgram(*m_program));
            QVERIFY(deskMain());
            QVERIFY(installLesson());
            QVERIFY(seedRecords());
            queueDesk();
            crawl();
            delete m_main.data();
            closeOthers();
            ShellFixtures::cleanUp();
            m_program.reset();
        }

        // Jotpad, in a folder of its own.
        Q_INIT_RESOURCE(jotpad_resources);
        m_jotFolder.reset(new QTemporaryDir);
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_jotFolder->path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_jotFolder->path() + QStringLiteral("/xdg")));
        queueJotpad();
        crawl();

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
    }

    void everyControlByKeys()
    {
        QFETCH(QString, window);
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QStringList, faults);
        QFETCH(QStringList, states);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 %2: %3").arg(kind, path, faults.join(QStringLiteral("; ")))));
    }
};

QTEST_MAIN(tst_KeyAudit)
#include "tst_keyaudit.moc"
