#include "video/LessonDownloader.h"

#include "core/DurableFile.h"
#include "core/TextEncoding.h"
#include "dataservices/WebRequest.h"
#include "video/VideoLessonData.h"
#include "video/playback/Logging.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <cstdio>

namespace {

const QString kFailed = QStringLiteral("视频下载失败");

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// "bytes a-b/L" → a and L (L -1 for "*"); false when the header is not of that form.
bool parseContentRange(const QByteArray &header, qint64 *first, qint64 *length)
{
    static const QRegularExpression re(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(header));
    if (!m.hasMatch())
        return false;
    *first = m.captured(1).toLongLong();
    *length = m.captured(3) == QLatin1String("*") ? -1 : m.captured(3).toLongLong();
    return true;
}

qint64 contentLength(const QNetworkReply *reply)
{
    const QVariant v = reply->header(QNetworkRequest::ContentLengthHeader);
    return v.isValid() ? v.toLongLong() : -1;
}

} // namespace

LessonDownloader::LessonDownloader(QObject *parent)
    : QObject(parent)
{
}

LessonDownloader::~LessonDownloader()
{
    release();
}

int LessonDownloader::downloadFile(const QString &url, const QString &folder)
{
    m_errorText.clear();
    m_userMessage.clear();
    if (m_busy) {
        m_errorText = QStringLiteral("[Error]busy.");
        m_userMessage = QStringLiteral("正在下载");
        return -1;
    }
    m_url = QUrl(url, QUrl::TolerantMode);
    // Non-ASCII characters of the address travel as escapes of their GB2312 bytes.
    QByteArray encoded;
    TextEncoding::urlEncodeGb2312(url, encoded);
    m_requestUrl = QUrl(QString::fromLatin1(encoded), QUrl::TolerantMode);
    if (!isWebAddress(m_url) || !isWebAddress(m_requestUrl)) {
        m_errorText = QStringLiteral("[Error]url:[%1] is no http or https address.").arg(url);
        m_userMessage = QStringLiteral("视频下载地址无效.");
        return -1;
    }
    m_fileName = VideoFiles::downloadFileName(url);
    QDir().mkpath(folder);
    m_targetPath = folder + QLatin1Char('/') + m_fileName;
    m_partialPath = folder + QLatin1Char('/') + VideoFiles::partialName(m_fileName);

    m_file.setFileName(m_partialPath);
    m_createdPartial = !m_file.exists();
    m_offset = m_createdPartial ? 0 : m_file.size();
    if (!m_file.open(m_createdPartial ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::Append)) {
        m_errorText = QStringLiteral("[Error]open:[%1] fail.").arg(m_partialPath);
        m_userMessage = QStringLiteral("无法写入视频文件:%1").arg(QDir::toNativeSeparators(m_partialPath));
        return -1;
    }
    m_busy = true;
    m_checked = false;
    m_expectedTotal = -1;
    m_queriedLength = -1;
    m_restartPending = false;
    m_rangeComplete = false;

    if (m_offset == 0) {
        sendGet();
        return 0;
    }
    // A resume: ask the full length first.
    m_lengthReply = WebRequest::head(m_manager, WebRequest::request(m_requestUrl, WebRequest::Headers::Product));
    connect(m_lengthReply, &QNetworkReply::finished, this, [this, reply = m_lengthReply.data()] { lengthQueryFinished(reply); });
    return 0;
}

void LessonDownloader::lengthQueryFinished(QNetworkReply *reply)
{
    if (!reply || reply != m_lengthReply)
        return;
    m_lengthReply = nullptr;
    reply->deleteLater();
    if (QNetworkReply *next = WebRequest::nextHop(m_manager, reply)) {
        m_lengthReply = next;
        connect(next, &QNetworkReply::finished, this, [this, next] { lengthQueryFinished(next); });
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const WebRequest::Outcome outcome = WebRequest::outcome(reply);
    if (status >= 400) {
        // Many servers refuse HEAD (403 or 405 for signed addresses): the Range GET asks again,
        // and its answer decides.
        qCDebug(lcMedia) << "video length query refused:" << status << reply->url().adjusted(QUrl::RemoveQuery);
        sendGet();
        return;
    }
    if (!outcome.ok()) {
        qCWarning(lcMedia) << "video length query failed:" << reply->url().adjusted(QUrl::RemoveQuery) << reply->errorString();
        failNetwork(outcome);
        return;
    }
    // A length counts only from an answer that is a file: not a web page (a portal's login),
    // not an empty answer. The .part is never cut on this word: the Range GET's Content-Range
    // says where the file stands.
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    const qint64 length = contentLength(reply);
    if (status < 200 || status > 299 || type.startsWith(QLatin1String("text/html")) || length <= 0) {
        sendGet();
        return;
    }
    m_queriedLength = length;
    if (m_offset == length) {
        m_expectedTotal = length;
        completeDownload();
        return;
    }
    sendGet();
}

void LessonDownloader::sendGet()
{
    QNetworkRequest request = WebRequest::request(m_requestUrl);
    if (m_offset > 0) {
        request.setRawHeader("Connection", "Keep-Alive");
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + "-");
    }
    connectGet(WebRequest::get(m_manager, request, WebRequest::Reading::Stream));
}

void LessonDownloader::connectGet(QNetworkReply *reply)
{
    m_reply = reply;
    // Each handler is told which request spoke: one that is no longer the pending one is ignored.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { httpFinished(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { httpReadyRead(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 current, qint64 total) { updateDataReadProgress(reply, current, total); });
    connect(reply, &QNetworkReply::errorOccurred, this,
            [this, reply](QNetworkReply::NetworkError error) { slotError(reply, error); });
}

bool LessonDownloader::checkAnswer()
{
    if (m_checked)
        return true;
    QNetworkReply *reply = m_reply;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid())
        return true; // no answer yet: the error and finish signals tell the rest
    const int status = statusValue.toInt();
    if (status >= 300 && status <= 399)
        return true; // a redirect Qt refused: the reply's error tells which kind, at its end
    m_checked = true;
    if (status == 416 && m_offset > 0) {
        // Nothing after the .part: the Content-Range tells the file's length.
        qint64 length = -1;
        const QByteArray range = reply->rawHeader("Content-Range").trimmed();
        if (range.startsWith("bytes */"))
            length = range.mid(8).toLongLong();
        if (length == m_offset || (length <= 0 && m_queriedLength == m_offset)) {
            m_expectedTotal = m_offset;
            m_rangeComplete = true;
            return true;
        }
        fail(QStringLiteral("视频下载失败:服务器返回的数据范围不正确."));
        return false;
    }
    if (status < 200 || status >= 300) {
        fail(WebRequest::message(WebRequest::ofStatus(status), kFailed));
        return false;
    }
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    if (type.startsWith(QLatin1String("text/html"))) {
        fail(QStringLiteral("视频下载失败:服务器返回的不是视频文件."));
        return false;
    }
    if (m_offset > 0) {
        if (status == 206) {
            qint64 first = -1, length = -1;
            if (!parseContentRange(reply->rawHeader("Content-Range"), &first, &length) || first != m_offset) {
                fail(QStringLiteral("视频下载失败:服务器返回的数据范围不正确."));
                return false;
            }
            m_expectedTotal = length;
        } else {
            // The server ignores Range and sends the whole file: it replaces the .part once its
            // first bytes show a file (httpReadyRead), not before.
            m_restartPending = true;
            m_expectedTotal = m_queriedLength >= 0 ? m_queriedLength : contentLength(reply);
        }
    } else {
        // Where the length query gave a length, the file must have it, whatever this answer says.
        m_expectedTotal = m_queriedLength >= 0 ? m_queriedLength : contentLength(reply);
    }
    return true;
}

bool LessonDownloader::startsLikeHtml()
{
    // Servers that send an error page as a 200 without saying so in Content-Type.
    if ((m_offset > 0 && !m_restartPending) || m_file.size() > (m_restartPending ? m_offset : 0))
        return false;
    const QByteArray head = m_reply->peek(64).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html");
}

void LessonDownloader::httpReadyRead(QNetworkReply *reply)
{
    if (!m_reply || reply != m_reply)
        return;
    if (!checkAnswer())
        return;
    if (!m_checked || m_reply->bytesAvailable() <= 0)
        return;
    if (m_rangeComplete) {
        m_reply->readAll(); // the 416's own page
        return;
    }
    if (startsLikeHtml()) {
        fail(QStringLiteral("视频下载失败:服务器返回的不是视频文件."));
        return;
    }
    if (m_restartPending) {
        // The whole file came instead of the rest: what was on disk is replaced by it.
        if (!m_file.resize(0) || !m_file.seek(0)) {
            fail(QStringLiteral("无法写入视频文件:%1").arg(QDir::toNativeSeparators(m_partialPath)));
            return;
        }
        m_restartPending = false;
        m_offset = 0;
    }
    const QByteArray data = m_reply->readAll();
    if (!DurableFile::write(m_file, data)) {
        // A full disk keeps what came so far (the .part) for a resume once there is room.
        fail(DurableFile::isDiskFull(DurableFile::lastErrorNumber())
                 ? DurableFile::diskFullMessage(QFileInfo(m_partialPath).absolutePath())
                 : QStringLiteral("无法写入视频文件:%1").arg(QDir::toNativeSeparators(m_partialPath)));
        return;
    }
}

void LessonDownloader::updateDataReadProgress(QNetworkReply *reply, qint64 current, qint64 total)
{
    if (!m_reply || reply != m_reply || !checkAnswer() || !m_checked)
        return;
    emit sendUpdateDataProgress(current, total, m_offset);
}

void LessonDownloader::slotError(QNetworkReply *reply, QNetworkReply::NetworkError error)
{
    if (!m_reply || reply != m_reply)
        return;
    // HTTP errors are told by their status (checkAnswer); here only the network's own.
    if (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownServerError
        && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        if (!m_checked)
            checkAnswer();
        return;
    }
    Q_UNUSED(error)
    failNetwork(WebRequest::outcome(m_reply));
}

void LessonDownloader::httpFinished(QNetworkReply *reply)
{
    if (!m_reply || reply != m_reply)
        return;
    if (QNetworkReply *next = WebRequest::nextHop(m_manager, reply)) {
        // A redirect's own body went nowhere (checkAnswer waits for the final answer).
        reply->disconnect(this);
        reply->deleteLater();
        m_checked = false;
        connectGet(next);
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status <= 399) {
        failNetwork(WebRequest::outcome(m_reply)); // a redirect refused, in its own words
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        // An HTTP error whose status was not looked at yet.
        const bool answered = m_checked || !checkAnswer();
        if (m_busy && m_rangeComplete) {
            completeDownload(); // a 416 saying the .part is the whole file
            return;
        }
        if (!answered || m_busy)
            failNetwork(WebRequest::outcome(m_reply));
        return;
    }
    if (!checkAnswer())
        return;
    if (m_rangeComplete) {
        completeDownload();
        return;
    }
    if (m_reply->bytesAvailable() > 0)
        httpReadyRead(m_reply);
    if (!m_busy)
        return;
    // The content is on the disk before the rename makes it the lesson; otherwise a power cut
    // could leave the lesson's name on an empty file.
    QString why;
    if (!DurableFile::syncFile(m_file, &why)) {
        qCWarning(lcMedia) << "video file not synced:" << m_partialPath << why;
        fail(DurableFile::isDiskFull(DurableFile::lastErrorNumber())
                 ? DurableFile::diskFullMessage(QFileInfo(m_partialPath).absolutePath())
                 : QStringLiteral("无法写入视频文件:%1").arg(QDir::toNativeSeparators(m_partialPath)));
        return;
    }
    if (m_restartPending || m_file.size() == 0) {
        // A complete answer without a body: not a broken connection, and nothing on disk changes.
        qCWarning(lcMedia) << "video download: empty answer:" << m_url.adjusted(QUrl::RemoveQuery);
        fail(WebRequest::message(WebRequest::refused(WebRequest::Refusal::Empty, 200), kFailed));
        return;
    }
    if (m_expectedTotal >= 0 && m_file.size() != m_expectedTotal) {
        qCWarning(lcMedia) << "video download incomplete:" << m_url.adjusted(QUrl::RemoveQuery) << m_file.size() << "of" << m_expectedTotal;
        const qint64 announced = contentLength(m_reply);
        if (m_queriedLength >= 0 && m_file.size() < m_queriedLength && announced >= 0
            && m_file.size() == m_offset + announced) {
            // The answer ended where its own length said, short of the length query's: the
            // prefix stays for a resume.
            fail(WebRequest::message(WebRequest::refused(WebRequest::Refusal::Incomplete, 200), kFailed));
            return;
        }
        // The connection ended before the whole file came (a dropped connection may end the
        // reply without an error): the prefix stays for a resume, as after any network error.
        WebRequest::Outcome cut = WebRequest::failed(WebRequest::Failure::Interrupted, 200);
        cut.error = QNetworkReply::RemoteHostClosedError;
        failNetwork(cut);
        return;
    }
    m_expectedTotal = m_file.size();
    completeDownload();
}

void LessonDownloader::completeDownload()
{
    const qint64 size = m_file.size();
    m_file.close();
    release();
    // The rename replaces an older lesson file in one step (it is never removed first); the
    // folder is synced so the rename survives a power cut, and its parent, as the lesson's
    // folder may be new.
    QString why;
    const QString folder = QFileInfo(m_targetPath).absolutePath();
    if (!DurableFile::replace(m_partialPath, m_targetPath, &why)
        || !DurableFile::syncFolder(QFileInfo(folder).absolutePath(), &why)) {
        m_errorText = QStringLiteral("[Error]rename:[%1] fail: %2").arg(m_targetPath, why);
        m_userMessage = DurableFile::isDiskFull(DurableFile::lastErrorNumber())
                            ? DurableFile::diskFullMessage(folder)
                            : QStringLiteral("无法写入视频文件:%1").arg(QDir::toNativeSeparators(m_targetPath));
        emit sendDownloadFailed(m_userMessage);
        return;
    }
    qCDebug(lcMedia) << "video downloaded:" << m_targetPath << size;
    emit sendDownloadFinished(m_targetPath);
}

void LessonDownloader::fail(const QString &message)
{
    qCWarning(lcMedia) << "video download failed:" << m_url.adjusted(QUrl::RemoveQuery) << message;
    m_errorText = QStringLiteral("[Error]download:[%1] %2").arg(m_url.toString(), message);
    m_userMessage = message;
    release();
    removeEmptyPartial();
    emit sendDownloadFailed(message);
}

void LessonDownloader::failNetwork(const WebRequest::Outcome &outcome)
{
    if (!m_busy)
        return;
    const QNetworkReply::NetworkError error =
        outcome.error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : outcome.error;
    m_errorText = QStringLiteral("[Error]network:%1").arg(int(error));
    m_userMessage = WebRequest::message(outcome, kFailed);
    release();
    removeEmptyPartial();
    emit sendNetworkError(error);
}

void LessonDownloader::stopDownload()
{
    release();
}

void LessonDownloader::release()
{
    // A reply that failed is ended already: it is not aborted again.
    for (QNetworkReply *reply : {m_reply.data(), m_lengthReply.data()})
        WebRequest::discard(reply, this);
    m_reply = nullptr;
    m_lengthReply = nullptr;
    if (m_file.isOpen())
        m_file.close();
    m_busy = false;
}

void LessonDownloader::removeEmptyPartial()
{
    if (!m_partialPath.isEmpty() && QFileInfo(m_partialPath).exists() && QFileInfo(m_partialPath).size() == 0)
        QFile::remove(m_partialPath);
}
