#include "dataservices/WebRequest.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPair>
#include <QTimer>
#include <QVector>

#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "dataservices/Logging.h"

namespace WebRequest {
namespace {

// Set on a reply before it is aborted: its redirect was refused, or a time-out rule ended it.
const char *const kRefusedRedirect = "sdRefusedRedirect";
const char *const kTimedOut = "sdTimedOut";
// The name of a reply's watch among its children (Qt's own are there too).
const QString kWatchName = QStringLiteral("sdWatch");
// Set on the reply of an upload (a POST).
const char *const kUpload = "sdUpload";

bool isRunning(const QNetworkReply *reply)
{
    return !reply->isFinished() && reply->error() == QNetworkReply::NoError;
}

bool isWeb(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void endAs(QNetworkReply *reply, const char *why)
{
    if (!isRunning(reply))
        return;
    reply->setProperty(why, true);
    reply->abort();
}

// Watches one reply (its child): the whole reply's deadline or the download's least rate, and
// for an upload the redirects that Qt would send on as a GET.
class Watch : public QObject
{
public:
    Watch(QNetworkReply *reply, Reading reading, bool upload)
        : QObject(reply)
        , m_reply(reply)
    {
        setObjectName(kWatchName);
        const int timeout = reply->request().transferTimeout() > 0 ? reply->request().transferTimeout()
                                                                   : WebServices::requestTimeoutMs();
        m_clock.start();
        if (upload)
            connect(reply, &QNetworkReply::metaDataChanged, this, &Watch::checkUploadRedirect);
        connect(reply, &QNetworkReply::finished, this, [this] { m_timer.stop(); });
        if (reading == Reading::Whole) {
            m_timer.setSingleShot(true);
            m_timer.setTimerType(Qt::PreciseTimer); // a deadline: not a little early
            connect(&m_timer, &QTimer::timeout, this, [this] {
                qCDebug(lcServices) << "whole reply not complete in time:" << m_reply->url().adjusted(QUrl::RemoveQuery);
                endAs(m_reply, kTimedOut);
            });
            m_timer.start(kWholeReplyFactor * timeout);
            return;
        }
        m_window = timeout;
        m_samples.append({0, 0});
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) { m_received = received; });
        connect(&m_timer, &QTimer::timeout, this, &Watch::checkRate);
        m_timer.start(qMax(25, timeout / 4));
    }

private:
    // Qt sends a POST on as a GET without its body after 301, 302, 303 and 305; only 307 and
    // 308 keep the method and body. The status and Location arrive before the redirect is
    // followed, and an abort here keeps it from being followed. A redirect that Qt refuses by
    // itself (no usable Location, a target that is not http or https, one hop too many) is
    // left to Qt: it ends the reply with its own error, which an abort would meet a second time.
    void checkUploadRedirect()
    {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 301 && status != 302 && status != 303 && status != 305 && status != 307 && status != 308)
            return;
        ++m_hops;
        if (status == 307 || status == 308)
            return;
        const QUrl location = QUrl::fromEncoded(m_reply->rawHeader("Location"));
        const QUrl target = m_reply->url().resolved(location);
        const bool followedByQt = location.isValid() && isWeb(target.scheme().toLower())
            && m_hops <= m_reply->request().maximumRedirectsAllowed();
        qCDebug(lcServices) << "redirect of an upload refused:" << status << m_reply->url().adjusted(QUrl::RemoveQuery);
        if (followedByQt)
            endAs(m_reply, kRefusedRedirect);
    }

    // Fails the download when it brought less than kMinimumRate over the last stretch of the
    // time-out (measured between samples taken every quarter of it).
    void checkRate()
    {
        const qint64 now = m_clock.elapsed();
        m_samples.append({now, m_received});
        if (now < m_window)
            return;
        // The newest sample at least one time-out old is the start of the stretch.
        int first = 0;
        while (first + 1 < m_samples.size() && m_samples.at(first + 1).first <= now - m_window)
            ++first;
        m_samples.erase(m_samples.begin(), m_samples.begin() + first);
        const qint64 span = now - m_samples.first().first;
        const qint64 brought = m_received - m_samples.first().second;
        if (brought * 1000 < kMinimumRate * span) {
            qCDebug(lcServices) << "download too slow:" << brought << "bytes in" << span << "ms:"
                     << m_reply->url().adjusted(QUrl::RemoveQuery);
            endAs(m_reply, kTimedOut);
        }
    }

    QNetworkReply *m_reply;
    int m_hops = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_window = 0;
    qint64 m_received = 0;
    QVector<QPair<qint64, qint64>> m_samples; // (ms since the start, bytes received then)
};

QNetworkReply *watch(QNetworkReply *reply, Reading reading, bool upload = false)
{
    new Watch(reply, reading, upload);
    return reply;
}

} // namespace

int wholeReplyDeadlineMs()
{
    return kWholeReplyFactor * WebServices::requestTimeoutMs();
}

QNetworkRequest request(const QUrl &url, Headers headers)
{
    QNetworkRequest r(url);
    // Qt follows the redirects itself: the policy refuses https down to http and, like every
    // policy, any target that is not http or https (before the reply tells of the redirect).
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setMaximumRedirectsAllowed(kMaxRedirects);
    r.setTransferTimeout(WebServices::requestTimeoutMs());
    if (headers == Headers::Product)
        PublicData::getPublicData()->setRequestHeaders(r);
    return r;
}

QNetworkReply *get(QNetworkAccessManager &manager, const QNetworkRequest &request, Reading reading)
{
    return watch(manager.get(request), reading);
}

QNetworkReply *head(QNetworkAccessManager &manager, const QNetworkRequest &request)
{
    return watch(manager.head(request), Reading::Whole);
}

QNetworkReply *post(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &body)
{
    QNetworkReply *reply = manager.post(request, body);
    reply->setProperty(kUpload, true);
    return watch(reply, Reading::Whole, true);
}

void discard(QNetworkReply *reply, QObject *receiver)
{
    if (!reply)
        return;
    reply->disconnect(receiver);
    // No abort: an answer's error (an HTTP error status, a broken connection) may already be on
    // its way from Qt's network thread, and an aborted reply meets it as a second end. The
    // deletion stops the transfer; until then nothing of the reply reaches receiver, and no
    // time-out rule of ours ends it.
    qDeleteAll(reply->findChildren<QObject *>(kWatchName, Qt::FindDirectChildrenOnly));
    reply->deleteLater();
}

Outcome failed(Failure failure, int status)
{
    Outcome o;
    o.failure = failure;
    o.status = status;
    return o;
}

Outcome ofStatus(int status)
{
    if (status >= 200 && status <= 299)
        return failed(Failure::None, status);
    if (status >= 500)
        return failed(Failure::ServerFault, status);
    if (status == 404 || status == 410)
        return failed(Failure::NotFound, status);
    if (status < 200 || (status >= 300 && status <= 399))
        return failed(Failure::BadReply, status); // no final answer: a redirect not followed (too many, no target)
    return failed(Failure::Refused, status);
}

Outcome outcome(QNetworkReply *reply)
{
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.isValid() ? statusValue.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    Outcome o;
    o.status = status;
    o.error = error;
    if (reply->property(kRefusedRedirect).toBool()) {
        o.failure = Failure::BadReply;
        return o;
    }
    if (reply->property(kTimedOut).toBool()) {
        o.failure = Failure::TimedOut;
        return o;
    }
    if (reply->property(kUpload).toBool() && reply->operation() != QNetworkAccessManager::PostOperation) {
        // Sent on as another method, without the upload's body: whatever came back is no
        // answer to the upload. (The upload's watch stops such redirects; this holds should
        // Qt ever follow one the watch let pass.)
        o.failure = Failure::BadReply;
        return o;
    }
    switch (error) {
    case QNetworkReply::NoError:
        o = ofStatus(status);
        o.error = error;
        if (status == 0)
            o.failure = Failure::None; // not HTTP (a test's local file): the transport said ok
        return o;
    case QNetworkReply::OperationCanceledError: // the transfer time-out (owners never judge their own abort)
    case QNetworkReply::TimeoutError:
        o.failure = Failure::TimedOut;
        return o;
    case QNetworkReply::RemoteHostClosedError:
        o.failure = status > 0 ? Failure::Interrupted : Failure::NoConnection;
        return o;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownContentError:
        o.failure = Failure::BadReply;
        return o;
    default:
        break;
    }
    if (status > 0 && error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownServerError) {
        o = ofStatus(status);
        o.error = error;
        if (o.failure == Failure::None)
            o.failure = Failure::BadReply;
        return o;
    }
    // Connection refused, host not found, TLS, proxy, temporary network failure, ...
    o.failure = status > 0 ? Failure::Interrupted : Failure::NoConnection;
    return o;
}

QString reason(const Outcome &outcome)
{
    switch (outcome.failure) {
    case Failure::None:
        return QString();
    case Failure::NoConnection:
        return QStringLiteral("无法连接到服务器，请检查网络连接后重试。");
    case Failure::TimedOut:
        return QStringLiteral("服务器长时间没有响应，请检查网络连接后重试。");
    case Failure::Interrupted:
        return QStringLiteral("网络连接中断，数据没有接收完整，请重试。");
    case Failure::ServerFault:
        return QStringLiteral("服务器出现故障（错误 %1），请稍后重试。").arg(outcome.status);
    case Failure::NotFound:
        return QStringLiteral("服务器上没有找到所需的文件（错误 %1），请稍后重试或联系客服。").arg(outcome.status);
    case Failure::Refused:
        return QStringLiteral("服务器拒绝了请求（错误 %1），请稍后重试。").arg(outcome.status);
    case Failure::BadReply:
        return QStringLiteral("服务器返回的内容不正确，请稍后重试。");
    }
    return QString();
}

QString message(const Outcome &outcome, const QString &what)
{
    return what + QStringLiteral("：") + reason(outcome);
}

} // namespace WebRequest
