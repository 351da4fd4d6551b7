#include "dataservices/NetworkManager.h"

#include <QDebug>
#include <QNetworkRequest>

#include "core/PublicData.h"

NetworkManager::NetworkManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
    connect(this, &QNetworkAccessManager::finished, this, &NetworkManager::replyFinished);
}

NetworkManager::~NetworkManager()
{
    // The aborted reply finishes at once; nobody is told any more.
    disconnect(this, &QNetworkAccessManager::finished, this, &NetworkManager::replyFinished);
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}

void NetworkManager::setNetWorkType(int type, QString url)
{
    m_type = type;
    m_url = QUrl(url, QUrl::TolerantMode);
    // The query carries account values: only the address without it goes to the log.
    qDebug() << "setNetWorkType:encodedUrl:" << m_url.adjusted(QUrl::RemoveQuery).toString();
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
    QNetworkRequest request(m_url);
    request.setTransferTimeout(kTransferTimeoutMs);
    m_errorText.clear();
    m_reply = QNetworkAccessManager::get(request);
}

void NetworkManager::post()
{
    QNetworkRequest request(QUrl::fromEncoded(m_url.toEncoded(QUrl::FullyEncoded)));
    PublicData::getPublicData()->setRequestHeaders(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTransferTimeoutMs);
    m_errorText.clear();
    m_reply = QNetworkAccessManager::post(request, m_postData);
}

void NetworkManager::replyFinished(QNetworkReply *reply)
{
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        qDebug() << "Error:" << reply->errorString();
        m_errorText = reply->errorString();
        // A failure of the connection itself (refused, lost, timed out) is no HTTP answer,
        // even when a status line had arrived before the body was cut off.
        if (error < QNetworkReply::ContentAccessDenied)
            status = 0;
    }
    QByteArray body = reply->readAll();
    const int nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    if (reply == m_reply)
        m_reply = nullptr;
    reply->abort();
    reply->deleteLater();
    emit sendReplyFinished(status, QString::fromUtf8(body));
}
