#include "ShellTestTools.h"

#include "bankhome/RemoveExtraDataDialog.h"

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
    starts << Start{program, arguments, workingDirectory};
    return result;
}

UrlCatcher::UrlCatcher()
{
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
    if (g_catchers++ == 0) {
        g_lines.clear();
        g_previous = qInstallMessageHandler(collect);
    }
}

LogCatcher::~LogCatcher()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (--g_catchers == 0)
        qInstallMessageHandler(g_previous);
}

QStringList LogCatcher::lines() const
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_lines;
}

void LogCatcher::clear()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_lines.clear();
}

bool bankTidying()
{
    return !topLevels<RemoveExtraDataDialog>().isEmpty();
}

} // namespace ShellTestTools
