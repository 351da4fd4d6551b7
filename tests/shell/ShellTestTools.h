#pragma once
// Stand-ins the shell tests put in place of the desktop: a process launcher that records what
// would have been started, a catcher of the addresses handed to the browser, a collector of the
// debug output, finders of top-level windows and a test of a skin colour's reach.

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMenu>
#include <QPainter>
#include <QObject>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "platform/ProcessLauncher.h"
#include "SeenColours.h"

class MainWidget;

namespace ShellTestTools {

// Installed for its lifetime; each start is recorded and answered with `result`.
class FakeLauncher : public ProcessLauncher
{
public:
    struct Start {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    FakeLauncher();
    ~FakeLauncher() override;
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory) override;

    QList<Start> starts;
    bool result = true;
};

// Takes every http and https address handed to the desktop's browser for its lifetime.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url);
};

// Collects the debug output for its lifetime (and passes it on).
class LogCatcher
{
public:
    LogCatcher();
    ~LogCatcher();
    QStringList lines() const;
    bool contains(const QString &line) const { return lines().contains(line); }
    void clear();
};

// Runs take in the turn after the first paint of one of the window's widgets, before anything
// else is painted (the filter is installed last, so it sees the paint before the application's
// own filters do). A take that returns false (what it reads was not there yet) is run again in the
// turn after the next paint; taken tells that one returned true.
class AtFirstPaint : public QObject
{
public:
    AtFirstPaint(QWidget *window, std::function<bool()> take)
        : m_window(window)
        , m_take(std::move(take))
    {
        qApp->installEventFilter(this);
    }
    bool taken = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window && m_window->isVisible()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                taken = m_take();
                if (!taken)
                    qApp->installEventFilter(this);
            });
        }
        return false;
    }

private:
    QWidget *const m_window;
    const std::function<bool()> m_take;
};

// The window's first paint as it reached the screen: the window's pixels taken in the turn after
// the first paint of one of its widgets. A paint that reached no screen (a widget rendered into a
// picture before the window is exposed) does not count: the next one is taken.
class FirstPaint : public AtFirstPaint
{
public:
    explicit FirstPaint(QWidget *window)
        : AtFirstPaint(window, [this, window] {
            picture = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
            return !picture.isNull();
        })
    {
    }
    QImage picture;
};

// Counts the paint events of one widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// True when `root` or a widget inside it has a style sheet naming `colour` (a skin's "r,g,b,a").
inline bool styledWith(QWidget *root, const QString &colour)
{
    if (root->styleSheet().contains(colour))
        return true;
    for (QWidget *child : root->findChildren<QWidget *>())
        if (child->styleSheet().contains(colour))
            return true;
    return false;
}

// What is wrong with the title bar's look where none of its parts lies over it: it shows the
// skin's colour under the bar's picture (a faint white sheen, grey at its foot). Empty when
// every such point looks so.
inline QString titleBarFault(QWidget *bar, const QColor &colour)
{
    const QImage seen = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32); // as it paints itself
    QImage expected(bar->size(), QImage::Format_ARGB32);
    expected.fill(colour);
    QPainter(&expected).drawImage(expected.rect(), QImage(QStringLiteral(":/images/NavigationLabel/OneNavigation_BK_Normal.png")));
    const QList<QPoint> points = SeenColours::bare(bar);
    if (points.size() < 50)
        return QStringLiteral("only %1 points of the bar are bare").arg(points.size());
    int wrong = 0;
    QString first;
    for (const QPoint &p : points) {
        if (!SeenColours::alike(seen.pixelColor(p), expected.pixelColor(p), 4)) {
            if (!wrong)
                first = QStringLiteral("%1,%2 is %3, not %4").arg(p.x()).arg(p.y()).arg(seen.pixelColor(p).name(), expected.pixelColor(p).name());
            ++wrong;
        }
    }
    return wrong > points.size() / 20 ? QStringLiteral("%1 of %2 points: %3").arg(wrong).arg(points.size()).arg(first) : QString();
}

// What is wrong with the home screen's background widget where none of its parts lies over
// it: it shows the skin's colour under its background picture, stretched over it. Empty when
// it looks so.
inline QString homeBackgroundFault(QWidget *background, const QColor &colour)
{
    const QImage seen = background->grab().toImage().convertToFormat(QImage::Format_ARGB32); // as it paints itself
    const QImage picture(QStringLiteral(":/MainHomePage/images/MainHomePage/mainhomepage_bk.png"));
    return SeenColours::bareFault(background, seen, SeenColours::stretched(picture, background->size(), colour));
}

// The menu as the user sees it dropped open with its entry chosen by the arrow keys: the
// menu's image, and the entry's place in it in `place`. Null when the menu did not come up or
// the keys did not reach the entry. The menu is closed again.
inline QImage menuChosenAt(QMenu *menu, int entry, QRect *place)
{
    QAction *action = menu->actions().value(entry);
    if (!action)
        return QImage();
    menu->popup(QPoint(0, 0));
    if (!QTest::qWaitForWindowExposed(menu))
        return QImage();
    for (int i = 0; i <= entry; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QCoreApplication::sendPostedEvents();
    *place = menu->actionGeometry(action);
    const QImage image = menu->activeAction() == action ? menu->grab().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    menu->hide();
    return image;
}

// What is wrong with the menu's look in the skin's colour: the chosen entry is filled with the
// colour, the entry beside it not. Empty when it looks so.
inline QString menuFault(QMenu *menu, const QColor &colour)
{
    if (menu->actions().size() < 2)
        return QStringLiteral("the menu has %1 entries").arg(menu->actions().size());
    QRect pointed, other;
    const QImage first = menuChosenAt(menu, 0, &pointed);
    const QImage second = menuChosenAt(menu, 1, &other);
    if (first.isNull() || second.isNull())
        return QStringLiteral("the keys did not reach the menu's entries");
    if (!SeenColours::mostly(first, colour, 4, pointed))
        return QStringLiteral("the chosen entry is %1, not %2").arg(SeenColours::average(first, pointed).name(), colour.name());
    if (SeenColours::mostly(first, colour, 4, other))
        return QStringLiteral("the entry beside the chosen one is filled with %1 too").arg(colour.name());
    if (!SeenColours::mostly(second, colour, 4, other))
        return QStringLiteral("the second entry chosen is %1, not %2").arg(SeenColours::average(second, other).name(), colour.name());
    return QString();
}

template<typename T>
QList<T *> topLevels(bool visibleOnly = true)
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w)) {
            if (!visibleOnly || t->isVisible())
                found << t;
        }
    }
    return found;
}

// The first opening of the question bank tidies a new bank as a job of a modal dialog of its
// own, shown until the job has ended, once the bank home page has found it due: true while the
// page checks or the dialog is shown (tests wait until it is false).
bool bankTidying();

// Starts the window as the program does (initStartUp). Where it shows the window, the home
// screen is made in the turn after the window's first paint: this waits for it. False when
// the window was shown and its home screen never came.
bool startUp(MainWidget &window);

} // namespace ShellTestTools
