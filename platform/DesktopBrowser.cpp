#include "platform/DesktopBrowser.h"

#include <QDebug>
#include <QDesktopServices>

namespace DesktopBrowser {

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
        qDebug() << "not a web address, not opened:" << url.toString();
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool open(const QString &address)
{
    return open(QUrl(address.trimmed(), QUrl::TolerantMode));
}

}
