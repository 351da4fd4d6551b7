#include "dataservices/NetworkManager.h"

#include <QDebug>
#include <QNetworkRequest>

#include <utility>

#include "dataservices/Logging.h"
#include "dataservices/WebRequest.h"

NetworkManager::NetworkManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
    connect(this, &QNetworkAccessManager::finished, this, &NetworkManager::replyFinished);
}

NetworkManager::~NetworkManager()
{
    // The pending reply is let go (stopped when deleted); nobody is told any more.
    disconnect(this, &QNetworkAccessManager::finished, this, &NetworkManager::replyFinished);
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    WebRequest::discard(reply, this);
}

void NetworkManager::setNetWorkType(int type, QString url)
{
    m_type = type;
    m_url = QUrl(url, QUrl::TolerantMode);
    // The query carries account values: only the address without it goes to the log.
    qCDebug(lcServices) << "setNetWorkType:encodedUrl:" << m_url.adjusted(QUrl::RemoveQuery).toString();
}

void NetworkManager::setPostData(QString body)
{
    m_postData = body.toUtf8();
}

void NetworkManager::setPostData(const QByteArray &body)
{
    m_postData = body;
}

void NetworkManager::get()
{
    m_errorText.clear();
    m_outcome = WebRequest::Outcome();
    take(WebRequest::get(*this, WebRequest::request(m_url), WebRequest::Reading::Whole, WebRequest::kSyncReplyBytes));
}

void NetworkManager::post()
{
    QNetworkRequest request =
        WebRequest::request(QUrl::fromEncoded(m_url.toEncoded(QUrl::FullyEncoded)), WebRequest::Headers::Product);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_errorText.clear();
    m_outcome = WebRequest::Outcome();
    // A fresh connection: an idle one the server may be closing would break under the upload,
    // which is not sent a second time.
    clearConnectionCache();
    take(WebRequest::post(*this, request, m_postData));
}

void NetworkManager::take(QNetworkReply *reply)
{
    m_reply = reply;
    m_body.clear();
    if (m_type == Post) {
        WebRequest::onAwaitingAnswer(reply, this, [this, reply](qint64 waitMs) {
            if (reply == m_reply)
                emit sendAwaitingAnswer(waitMs);
        });
    }
    // Taken as it comes (counted against its bound as it arrives): the body is held once, in
    // the pieces it came in, not in Qt's buffer and again in a copy.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != m_reply || !reply->isOpen())
            return;
        m_body.append(WebRequest::takeBody(reply));
    });
}

QString NetworkManager::decode(const QByteArray &body)
{
    const int nul = body.indexOf('\0');
    return QString::fromUtf8(body.constData(), nul >= 0 ? nul : body.size());
}

void NetworkManager::replyFinished(QNetworkReply *reply)
{
    if (reply != m_reply) {
        reply->deleteLater(); // a hop already carried on
        return;
    }
    // A redirect goes on to the next address (an upload only by 307 or 308, with its body).
    if (QNetworkReply *next = WebRequest::nextHop(*this, reply)) {
        reply->deleteLater();
        take(next);
        return;
    }
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    m_body.append(WebRequest::takeBody(reply)); // the last piece, counted before the reply is judged
    m_outcome = WebRequest::outcome(reply);
    if (error != QNetworkReply::NoError) {
        qCWarning(lcServices) << "Error:" << reply->errorString();
        m_errorText = reply->errorString(); // for the log
        // A failure of the connection itself (refused, lost, timed out) is no HTTP answer,
        // even when a status line had arrived before the body was cut off.
        if (error < QNetworkReply::ContentAccessDenied)
            status = 0;
    }
    if (!m_outcome.ok() && m_outcome.failure == WebRequest::Failure::BadReply && error == QNetworkReply::NoError)
        status = 0; // a redirect refused: no answer to the request
    ReplyBody body;
    body.append(std::move(m_body));
    m_reply = nullptr;
    reply->deleteLater(); // finished: nothing to stop
    emit sendReplyFinished(status, body);
}
