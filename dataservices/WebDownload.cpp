#include "dataservices/WebDownload.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>

#include "platform/DurableFile.h"
#include "dataservices/ContentDecoder.h"
#include "dataservices/Logging.h"
#include "dataservices/WebRequest.h"

WebDownload::WebDownload(QObject *parent)
    : QObject(parent)
{
}

WebDownload::~WebDownload()
{
    abandonPending();
    delete m_manager;
}

QNetworkAccessManager *WebDownload::manager()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    return m_manager;
}

QString WebDownload::getErrorString() const
{
    return m_error;
}

bool WebDownload::isBusy() const
{
    return m_reply != nullptr;
}

void WebDownload::takeReply(QNetworkReply *reply)
{
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &WebDownload::updateDataReadProgress);
}

QNetworkReply *WebDownload::releaseReply()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (reply) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    return reply;
}

void WebDownload::abandonPending()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    WebRequest::discard(reply, this);
    if (m_file) {
        m_file->cancelWriting();
        delete m_file; // never committed: the target name is untouched
        m_file = nullptr;
    }
}

QString WebDownload::fileFolder() const
{
    return QFileInfo(m_filePath).absolutePath();
}

QString WebDownload::userMessage(const QString &what) const
{
    if (m_writeFailed && m_diskFull)
        return what + QStringLiteral("：%1。").arg(DurableFile::diskFullMessage(QFileInfo(m_filePath).absolutePath()));
    if (m_writeFailed)
        return what + QStringLiteral("：无法保存下载的文件，请检查磁盘空间和权限。");
    return WebRequest::message(m_outcome, what);
}

int WebDownload::getJson(QString url)
{
    abandonPending();
    m_outcome = WebRequest::Outcome();
    m_writeFailed = false;
    m_diskFull = false;
    m_url = QUrl(url, QUrl::TolerantMode);
    takeReply(WebRequest::get(*manager(), WebRequest::request(m_url, WebRequest::Headers::Product),
                              WebRequest::Reading::Whole, WebRequest::kJsonReplyBytes));
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply] { receiveGetJsonFinish(reply); });
    return 0;
}

bool WebDownload::followRedirect(QNetworkReply *reply, bool toFile)
{
    QNetworkReply *next = WebRequest::nextHop(*manager(), reply);
    if (!next)
        return false;
    releaseReply();
    takeReply(next);
    if (toFile)
        connect(next, &QNetworkReply::readyRead, this, &WebDownload::httpReadyRead);
    connect(next, &QNetworkReply::finished, this, [this, next, toFile] {
        if (toFile)
            httpFinished(next);
        else
            receiveGetJsonFinish(next);
    });
    return true;
}

void WebDownload::receiveGetJsonFinish(QNetworkReply *reply)
{
    if (!reply || reply != m_reply)
        return;
    if (followRedirect(reply, false))
        return;
    const ReplyBody body = WebRequest::takeBody(reply);
    m_outcome = WebRequest::outcome(reply);
    // An answer of the web services is data: an empty one, or a web page (a portal's login),
    // is told as such by every caller alike.
    if (m_outcome.ok() && m_refusesNonData)
        m_outcome = WebRequest::ofDataBody(body, m_outcome.status);
    releaseReply();
    if (!m_outcome.ok()) {
        slotError(errorOf(m_outcome));
        return;
    }
    emit sendGetJsonFinish(body.toByteArray());
}

int WebDownload::downloadFile(QString url, QString folder)
{
    abandonPending();
    m_outcome = WebRequest::Outcome();
    m_writeFailed = false;
    m_diskFull = false;
    m_url = QUrl(url, QUrl::TolerantMode);
    m_refusal = false;
    m_decoder.reset();
    m_head.clear();
    m_fileName = m_url.fileName(QUrl::FullyDecoded);

    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.isEmpty() && !QFileInfo(base).isDir())
        QDir().mkpath(base);
    m_filePath = (base.isEmpty() ? QStringLiteral(".") : base) + QLatin1Char('/') + m_fileName;

    // The name comes from the server's address: it may only name a file inside the folder.
    const bool usableName = !m_fileName.isEmpty() && m_fileName != QLatin1String(".") && m_fileName != QLatin1String("..")
        && !m_fileName.contains(QLatin1Char('/')) && !QFileInfo(m_filePath).isDir();
    m_file = new QSaveFile(m_filePath);
    m_file->setDirectWriteFallback(false);
    if (!usableName || !m_file->open(QIODevice::WriteOnly)) {
        delete m_file;
        m_file = nullptr;
        m_error = QStringLiteral("[Error]open:[%1] fail.").arg(m_filePath);
        return -1;
    }
    m_writeFailed = false;
    m_diskFull = false;

    qCDebug(lcServices).noquote() << QStringLiteral("访问地址encodedUrl：") << '"' + m_url.toString() + '"';
    QNetworkRequest request = WebRequest::request(m_url, WebRequest::Headers::Product);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    takeReply(WebRequest::get(*manager(), request, WebRequest::Reading::Stream));
    connect(m_reply, &QNetworkReply::readyRead, this, &WebDownload::httpReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply] { httpFinished(reply); });
    return 0;
}

void WebDownload::httpReadyRead()
{
    if (!m_reply || !m_file || !m_reply->isOpen()) // an aborted reply is closed
        return;
    // Only the body of a successful answer goes into the file.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        m_reply->readAll();
        return;
    }
    if (!m_decoder)
        m_decoder.reset(new ContentDecoder(m_reply->rawHeader("Content-Encoding")));
    // A compressed body a piece at a time: what it decodes to is written before the next.
    while (m_reply && !m_refusal && !m_writeFailed && m_reply->isOpen() && m_reply->bytesAvailable() > 0)
        writePiece(m_decoder->isEncoded() ? m_reply->read(ContentDecoder::kPieceBytes) : m_reply->readAll());
}

void WebDownload::writePiece(const QByteArray &encoded)
{
    QByteArray chunk;
    if (!m_decoder->decode(encoded, &chunk)) {
        // An encoding that cannot be read, or a body that is not of its encoding.
        qCWarning(lcServices) << "download not readable in its encoding:" << m_reply->rawHeader("Content-Encoding")
                              << m_url.adjusted(QUrl::RemoveQuery);
        refuse(WebRequest::Refusal::Unreadable);
        return;
    }
    if (m_head.size() < kHeadBytes) {
        // A web page where a file was asked for (a network's login page, an error page sent
        // as a 200): told as such, not handed on as the file.
        m_head += chunk.left(kHeadBytes - m_head.size());
        if (m_head.size() >= kHeadBytes && isWebPage())
            return;
    }
    if (!m_writeFailed && !DurableFile::write(*m_file, chunk)) {
        m_writeFailed = true;
        m_diskFull = DurableFile::isDiskFull(DurableFile::lastErrorNumber());
        m_error = QStringLiteral("[Error]write:[%1] fail.").arg(m_filePath);
        qCWarning(lcServices).noquote() << m_error;
        m_reply->abort(); // finishes the request at once
    }
}

bool WebDownload::isWebPage()
{
    const QByteArray type = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().trimmed().toLower();
    if (!WebRequest::looksLikeWebPage(m_head) && !(type.startsWith("text/html") && !m_head.startsWith("PK")))
        return false;
    qCWarning(lcServices) << "a web page where a file was asked for:" << m_url.adjusted(QUrl::RemoveQuery);
    refuse(WebRequest::Refusal::HtmlPage);
    return true;
}

void WebDownload::refuse(WebRequest::Refusal refusal)
{
    m_refusal = true;
    m_outcome = WebRequest::refused(refusal, m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    if (!m_reply->isFinished())
        m_reply->abort(); // finishes the request at once
}

void WebDownload::httpFinished(QNetworkReply *reply)
{
    if (!reply || reply != m_reply)
        return;
    if (followRedirect(reply, true))
        return; // a redirect's own body went nowhere (httpReadyRead keeps only a 2xx answer's)
    if (!m_writeFailed && !m_refusal)
        httpReadyRead();
    if (!m_writeFailed && !m_refusal && m_head.size() < kHeadBytes && !m_head.isEmpty())
        isWebPage(); // a short body
    if (!m_refusal) {
        m_outcome = WebRequest::outcome(reply);
        if (m_outcome.ok() && m_decoder && !m_decoder->ended()) {
            // A compressed body that stopped before its own end: cut off.
            qCWarning(lcServices) << "compressed download ended before its end:" << m_url.adjusted(QUrl::RemoveQuery);
            m_outcome = WebRequest::failed(WebRequest::Failure::Interrupted, m_outcome.status);
            m_outcome.error = QNetworkReply::RemoteHostClosedError;
        }
    }
    QNetworkReply::NetworkError error = m_writeFailed ? QNetworkReply::UnknownContentError : errorOf(m_outcome);
    releaseReply();

    QSaveFile *file = m_file;
    m_file = nullptr;
    // What is still buffered is written first, so a full disk is told as one. The download is
    // told finished only once it would survive a power cut: its content synced before it takes
    // its name, the folder synced after.
    const bool synced = error != QNetworkReply::NoError || DurableFile::syncFile(*file);
    if (error == QNetworkReply::NoError
        && (!synced || !file->commit() || !DurableFile::syncFolder(QFileInfo(m_filePath).absolutePath()))) {
        m_writeFailed = true;
        m_diskFull = !synced && DurableFile::isDiskFull(DurableFile::lastErrorNumber());
        m_error = QStringLiteral("[Error]write:[%1] fail.").arg(m_filePath);
        qCWarning(lcServices).noquote() << m_error;
        error = QNetworkReply::UnknownContentError;
    }
    if (error != QNetworkReply::NoError)
        file->cancelWriting();
    delete file;

    if (error != QNetworkReply::NoError) {
        slotError(error);
        return;
    }
    emit sendDownFileFinish(m_filePath);
}

QNetworkReply::NetworkError WebDownload::errorOf(const WebRequest::Outcome &outcome)
{
    if (outcome.ok())
        return QNetworkReply::NoError;
    if (outcome.error != QNetworkReply::NoError)
        return outcome.error;
    return QNetworkReply::ProtocolFailure; // an answer that is no success, e.g. a status 1xx or 3xx
}

void WebDownload::updateDataReadProgress(qint64 current, qint64 total)
{
    emit sendUpdateDataProgress(current, total);
}

void WebDownload::slotError(QNetworkReply::NetworkError error)
{
    qCWarning(lcServices) << "slotError:" << int(error);
    emit sendNetworkError(error);
}
