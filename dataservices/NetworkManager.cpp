#include "dataservices/NetworkManager.h"

#include <QDebug>
#include <QNetworkRequest>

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
    m_reply = WebRequest::get(*this, WebRequest::request(m_url));
}

void NetworkManager::post()
{
    QNetworkRequest request =
        WebRequest::request(QUrl::fromEncoded(m_url.toEncoded(QUrl::FullyEncoded)), WebRequest::Headers::Product);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_errorText.clear();
    m_outcome = WebRequest::Outcome();
    m_reply = WebRequest::post(*this, request, m_postData);
}

void NetworkManager::replyFinished(QNetworkReply *reply)
{
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    m_outcome = WebRequest::outcome(reply);
    if (error != QNetworkReply::NoError) {
        qCDebug(lcServices) << "Error:" << reply->errorString();
        m_errorText = reply->errorString();
        // A failure of the connection itself (refused, lost, timed out) is no HTTP answer,
        // even when a status line had arrived before the body was cut off.
        if (error < QNetworkReply::ContentAccessDenied)
            status = 0;
    }
    // An aborted reply (a time-out, a refused redirect) is closed: it has no body to read.
    QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const int nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    if (reply == m_reply)
        m_reply = nullptr;
    reply->deleteLater(); // finished: nothing to stop
    emit sendReplyFinished(status, QString::fromUtf8(body));
}
