#include "ShellTestTools.h"

#include "bankhome/HomePageWidget.h"
#include "bankhome/RemoveExtraDataDialog.h"
#include "shell/HomePageUpUi.h"
#include "shell/MainWidget.h"
#include "EventWait.h"

#include <QApplication>
#include <QDesktopServices>
#include <mutex>

namespace ShellTestTools {

FakeLauncher::FakeLauncher()
{
    ProcessLauncher::setInstance(this);
}

FakeLauncher::~FakeLauncher()
{
    ProcessLauncher::setInstance(nullptr);
}

bool FakeLauncher::startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    // Nothing is started; setting `result` to false lets a test act out a failed start.
    starts << Start{program, arguments, workingDirectory};
    return result;
}

UrlCatcher::UrlCatcher()
{
    // QDesktopServices::openUrl then invokes the open slot by name instead of handing the address
    // to the browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void UrlCatcher::open(const QUrl &url)
{
    urls << url;
}

namespace {
std::mutex g_lock;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
int g_catchers = 0;

// Logging may come from any thread, hence the lock; the previous handler is called after the lock
// is released, so the lock is held only for the append.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_lines << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

LogCatcher::LogCatcher()
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Only the first of nested catchers clears the lines and installs the handler, so two catchers
    // alive at once both see every message.
    if (g_catchers++ == 0) {
        g_lines.clear();
        g_previous = qInstallMessageHandler(collect);
    }
}

LogCatcher::~LogCatcher()
{
    std::lock_guard<std::mutex> lock(g_lock);
    // The last catcher to go restores the handler that was in place before the first one was made.
    if (--g_catchers == 0)
        qInstallMessageHandler(g_previous);
}

QStringList LogCatcher::lines() const
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Returns a copy taken under the lock, so the caller may read it while logging goes on.
    return g_lines;
}

void LogCatcher::clear()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_lines.clear();
}

bool bankTidying()
{
    if (!topLevels<RemoveExtraDataDialog>().isEmpty())
        return true;
    // A bank home page that is still checking whether the maintenance is due.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<HomePageWidget *> pages = top->findChildren<HomePageWidget *>();
        // findChildren does not include `top` itself, so a page that is itself a top-level window
        // is added separately.
        if (auto *page = qobject_cast<HomePageWidget *>(top))
            pages << page;
        for (HomePageWidget *page : qAsConst(pages)) {
            if (page->isMaintaining())
                return true;
        }
    }
    return false;
}

bool startUp(MainWidget &window)
{
    window.initStartUp();
    // When initStartUp leaves the window hidden, there is no home screen to wait for, and the
    // start counts as done.
    if (!window.isVisible())
        return true; // the subject catalogue instead
    return TestSupport::waitUntil([&window] { return window.findChild<HomePageUpUi *>() != nullptr; });
}

} // namespace ShellTestTools
