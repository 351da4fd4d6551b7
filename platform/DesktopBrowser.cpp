/*
 * Hands an address to the browser only after checking that it is an http or https URL with a host.
 * String addresses are trimmed and parsed leniently first; anything else is logged and refused.
 */
#include "platform/DesktopBrowser.h"

#include <QDebug>
#include <QDesktopServices>

#include "platform/Logging.h"

namespace DesktopBrowser {
namespace {
std::function<bool(const QUrl &)> g_opener;
}

void setOpenerForTests(std::function<bool(const QUrl &)> opener)
{
    g_opener = std::move(opener);
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool isWebAddress(const QString &address)
{
    return isWebAddress(QUrl(address.trimmed(), QUrl::TolerantMode));
}

bool open(const QUrl &url)
{
    if (!isWebAddress(url)) {
        qCWarning(lcPlatform) << "not a web address, not opened:" << url.toString();
        return false;
    }
    // When a test opener is set, it takes the place of QDesktopServices and its answer is returned
    // as is.
    return g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
}

bool open(const QString &address)
{
    return open(QUrl(address.trimmed(), QUrl::TolerantMode));
}

}
