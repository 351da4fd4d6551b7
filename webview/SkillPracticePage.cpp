/*
 * Keeps the skill-practice view on one web origin. Two checks work together. The page's own access
 * manager refuses every request that is neither http, https nor data:. acceptNavigationRequest
 * lets a frame load only what isAllowed accepts, plus about:blank, and hands clicked links
 * elsewhere to the host. The constructor sets the manager and the settings once, and m_allowed is
 * read from the host there.
 */
#include "webview/SkillPracticePage.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebSettings>

#include "platform/SkillWebHost.h"

// The module links nothing of ours: its category is its own.
Q_LOGGING_CATEGORY(lcWebView, "sd.webview")

namespace {

// Case-insensitive scheme test, shared by the access manager and isAllowed.
bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int effectivePort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// Every request of the page goes out over http or https (or is a data: address); file, qrc and
// any other scheme is answered with an error, whatever a page asks for.
class WebOnlyAccess : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    // Every request of the page's frames passes here; http, https and data: go through unchanged.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        const QString scheme = request.url().scheme().toLower();
        if (isHttp(request.url()) || scheme == QLatin1String("data"))
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        qCWarning(lcWebView) << "skill practice: request refused:" << request.url().toString();
        // The refused request keeps its operation, headers and body but points at a scheme with no
        // handler, so the page gets an error reply instead of content.
        QNetworkRequest refused(request);
        refused.setUrl(QUrl(QStringLiteral("refused:")));
        return QNetworkAccessManager::createRequest(op, refused, outgoingData);
    }
};

} // namespace

SkillPracticePage::SkillPracticePage(SkillWebHost *host, QObject *parent)
    : QWebPage(parent)
    , m_host(host)
    , m_allowed(host->allowedHost())
{
    // The page is the parent and owns the manager.
    setNetworkAccessManager(new WebOnlyAccess(this));
    setLinkDelegationPolicy(QWebPage::DontDelegateLinks);
    QWebSettings *s = settings();
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebSettings::JavascriptCanCloseWindows, false);
    s->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebSettings::DeveloperExtrasEnabled, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebSettings::XSSAuditingEnabled, true);
}

bool SkillPracticePage::isAllowed(const QUrl &url) const
{
    return url.isValid() && isHttp(url) && !m_allowed.host().isEmpty()
        && url.scheme().compare(m_allowed.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(m_allowed.host(), Qt::CaseInsensitive) == 0 && effectivePort(url) == effectivePort(m_allowed);
}

bool SkillPracticePage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    const QUrl url = request.url();
    if (isAllowed(url)) {
        // A null frame is a request for a new window. The address is loaded into the main frame
        // instead; that load comes back here with a frame and is accepted.
        if (frame)
            return true;
        // A link that asks for a new window opens in this view.
        mainFrame()->load(request);
        return false;
    }
    // The view is first pointed at about:blank, so that address must load.
    if (url == QUrl(QStringLiteral("about:blank")))
        return true;
    // Only a user's click is handed to the host; any other navigation off the host is simply
    // refused.
    if (type == NavigationTypeLinkClicked)
        m_host->openElsewhere(view(), url);
    qCDebug(lcWebView) << "skill practice: not shown in the view:" << url.toString();
    emit navigationRefused(url);
    return false;
}

// Returning null opens no new page for any window request.
QWebPage *SkillPracticePage::createWindow(WebWindowType type)
{
    Q_UNUSED(type)
    return nullptr;
}
