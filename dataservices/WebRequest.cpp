#include "dataservices/WebRequest.h"

#include <QDebug>
#include <QNetworkAccessManager>

#include "core/PublicData.h"
#include "core/PublicIniData.h"

namespace WebRequest {
namespace {

// Set on a reply whose redirect was refused, before it is aborted.
const char *const kRefusedRedirect = "sdRefusedRedirect";

bool isWeb(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QNetworkReply *watch(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        const QString from = reply->url().scheme().toLower();
        const QString to = target.scheme().toLower();
        if (isWeb(to) && !(from == QLatin1String("https") && to == QLatin1String("http"))) {
            emit reply->redirectAllowed();
            return;
        }
        qDebug() << "redirect refused:" << reply->url().adjusted(QUrl::RemoveQuery) << "to" << target.scheme();
        reply->setProperty(kRefusedRedirect, true);
        reply->abort();
    });
    return reply;
}

} // namespace

QNetworkRequest request(const QUrl &url, Headers headers)
{
    QNetworkRequest r(url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    r.setMaximumRedirectsAllowed(kMaxRedirects);
    r.setTransferTimeout(WebServices::requestTimeoutMs());
    if (headers == Headers::Product)
        PublicData::getPublicData()->setRequestHeaders(r);
    return r;
}

QNetworkReply *get(QNetworkAccessManager &manager, const QNetworkRequest &request)
{
    return watch(manager.get(request));
}

QNetworkReply *head(QNetworkAccessManager &manager, const QNetworkRequest &request)
{
    return watch(manager.head(request));
}

QNetworkReply *post(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &body)
{
    return watch(manager.post(request, body));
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
