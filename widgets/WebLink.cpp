#include "widgets/WebLink.h"

#include <QDebug>

#include "platform/DesktopBrowser.h"
#include "widgets/Logging.h"
#include "widgets/UserNotice.h"

namespace WebLink {

bool open(QWidget *parent, const QUrl &url)
{
    if (!DesktopBrowser::isWebAddress(url)) {
        qCWarning(lcWidgets) << "not a web address, not opened:" << url.toString();
        return false;
    }
    if (DesktopBrowser::open(url))
        return true;
    // The address in a field of its own, which the keys reach too, to copy into a browser.
    UserNotice::Notice notice;
    notice.text = QStringLiteral("没有找到可以打开网页的浏览器，请复制下面的网址到浏览器中打开：");
    notice.parent = parent;
    notice.copyText = url.toString(QUrl::FullyEncoded);
    UserNotice::show(notice);
    return false;
}

bool open(QWidget *parent, const QString &address)
{
    return open(parent, QUrl(address.trimmed(), QUrl::TolerantMode));
}

}
