#include "video/LessonDownloader.h"

#include "platform/DurableFile.h"
#include "core/TextEncoding.h"
#include "dataservices/ContentDecoder.h"
#include "dataservices/WebRequest.h"
#include "video/VideoLessonData.h"
#include "video/playback/Logging.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <cstring>

namespace {

const QString kFailed = QStringLiteral("视频下载失败");
// Why a .part cannot be continued; the download starts over.
const QString kOtherVersion =
    QStringLiteral("已下载的部分与服务器上的视频文件不一致（文件可能已经更新），不能接着下载，将重新下载整个文件。");
const QString kLongerThanFile = QStringLiteral("已下载的部分比服务器上的视频文件还长，不能接着下载，将重新下载整个文件。");
const QString kCompressedRange =
    QStringLiteral("服务器以压缩的形式发送视频文件，已下载的部分不能接着下载，将重新下载整个文件。");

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

// "bytes */L" of a 416 → L; -1 when the header is not of that form.
qint64 unsatisfiedLength(const QByteArray &header)
{
    static const QRegularExpression re(QStringLiteral("^\\s*bytes\\s+\\*/(\\d+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(header));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// A web page (a portal's login or error page) where the lesson was asked for, in the words
// every client uses for it.
QString webPageMessage()
{
    return WebRequest::message(WebRequest::refused(WebRequest::Refusal::HtmlPage, 200), kFailed);
}

// A body in an encoding that cannot be read here, or not of its encoding.
QString unreadableMessage()
{
    return WebRequest::message(WebRequest::refused(WebRequest::Refusal::Unreadable, 200), kFailed);
}

quint64 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// True when the file at path is a whole ISO base media file (MP4, the lessons' container) by its
// own structure: boxes from its start ('ftyp' first) whose sizes cover the file exactly, its
// movie ('moov') and its media data ('mdat') among them. A file cut anywhere but between two
// top-level boxes ends inside one; cut between two, it lacks what the boxes after the cut
// hold (the media data, or the movie that most files put at either end). A box "to the end of
// the file" (size 0) proves nothing.
bool wholeByItsBoxes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    qint64 at = 0;
    bool movie = false, media = false;
    for (int boxes = 0; at < size; ++boxes) {
        if (boxes >= 100000 || !file.seek(at))
            return false;
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            return false;
        const QByteArray type = head.mid(4, 4);
        for (const char c : type) {
            if (c < 0x20 || c > 0x7e)
                return false;
        }
        if (boxes == 0 && type != "ftyp")
            return false;
        quint64 length = bigEndian(head, 0, 4);
        if (length == 1)
            length = head.size() == 16 ? bigEndian(head, 8, 8) : 0;
        if (length < 8 || length > quint64(size - at))
            return false;
        movie = movie || type == "moov";
        media = media || type == "mdat";
        at += qint64(length);
    }
    return at == size && movie && media;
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

QString LessonDownloader::validatorPath(const QString &partialPath)
{
    return partialPath + QStringLiteral(".validator");
}

QString LessonDownloader::freshPath(const QString &partialPath)
{
    return partialPath + QStringLiteral(".new");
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
        m_userMessage = QStringLiteral("视频下载地址无效。");
        return -1;
    }
    m_fileName = VideoFiles::downloadFileName(url);
    QDir().mkpath(folder);
    m_targetPath = folder + QLatin1Char('/') + m_fileName;
    m_partialPath = folder + QLatin1Char('/') + VideoFiles::partialName(m_fileName);

    // A whole body left by a run that ended before it replaced the .part was shorter than it.
    QFile::remove(freshPath(m_partialPath));
    m_file.setFileName(m_partialPath);
    m_createdPartial = !m_file.exists();
    m_partSize = m_createdPartial ? 0 : m_file.size();
    if (!m_file.open(m_createdPartial ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::Append)) {
        m_errorText = QStringLiteral("[Error]open:[%1] fail.").arg(m_partialPath);
        m_userMessage = QStringLiteral("无法写入视频文件：%1").arg(QDir::toNativeSeparators(m_partialPath));
        return -1;
    }
    m_busy = true;
    m_target = Target::Part;
    m_checked = false;
    m_rangeSent = false;
    m_expectedTotal = -1;
    m_rangeComplete = false;
    m_overlap.clear();
    m_overlapSeen = 0;
    m_taken = 0;
    m_answered = Validator();
    m_kept = Validator();

    if (m_partSize == 0) {
        m_offset = 0;
        sendGet(QByteArray(), QByteArray());
        return 0;
    }
    // A resume of the file the .part began with (its validator, and its last bytes).
    m_kept = readValidator();
    sendRangeGet();
    return 0;
}

LessonDownloader::Validator LessonDownloader::validatorOf(const QNetworkReply *reply)
{
    // A weak ETag ("W/...") may stand for other bytes: If-Range takes only a strong one.
    const QByteArray etag = reply->rawHeader("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return Validator{"ETag", etag};
    const QByteArray modified = reply->rawHeader("Last-Modified").trimmed();
    if (!modified.isEmpty())
        return Validator{"Last-Modified", modified};
    return Validator();
}

LessonDownloader::Validator LessonDownloader::readValidator() const
{
    QFile file(validatorPath(m_partialPath));
    if (!file.exists())
        return Validator();
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096) {
        qCWarning(lcMedia) << "video validator not read:" << file.fileName() << file.errorString();
        return Validator();
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    const Validator kept{lines.value(0).trimmed(), lines.value(1).trimmed()};
    if ((kept.header != "ETag" && kept.header != "Last-Modified") || kept.value.isEmpty()) {
        qCWarning(lcMedia) << "video validator not understood:" << file.fileName();
        return Validator();
    }
    return kept;
}

bool LessonDownloader::storeValidator(const Validator &validator)
{
    // Replaced whole, synced, renamed and the folder synced: it survives a power cut as the
    // .part does, or is the one before.
    const QString path = validatorPath(m_partialPath);
    QFile temp(path + QStringLiteral(".tmp"));
    QString why;
    const bool written = temp.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && DurableFile::write(temp, validator.header + '\n' + validator.value + '\n', &why)
        && DurableFile::syncFile(temp, &why);
    temp.close();
    if (!written || !DurableFile::replace(temp.fileName(), path, &why)) {
        qCWarning(lcMedia) << "video validator not stored:" << path << (why.isEmpty() ? temp.errorString() : why);
        QFile::remove(temp.fileName());
        return false;
    }
    return true;
}

bool LessonDownloader::removeValidator()
{
    const QString path = validatorPath(m_partialPath);
    if (!QFileInfo::exists(path))
        return true;
    QString why;
    if (!QFile::remove(path) || !DurableFile::syncFolder(QFileInfo(path).absolutePath(), &why)) {
        qCWarning(lcMedia) << "video validator not removed:" << path << why;
        return false;
    }
    return true;
}

void LessonDownloader::sendRangeGet()
{
    m_overlap.clear();
    m_overlapSeen = 0;
    // The last bytes of the .part are asked again and compared before anything is appended:
    // they tell whether the server still has the same file where no validator does (none was
    // kept, or the server ignores If-Range and its 206 carries none). With a validator the
    // server sends the rest only while it has the same file; another one comes whole.
    const qint64 overlap = qMin<qint64>(kOverlapBytes, m_partSize);
    QFile part(m_partialPath);
    if (part.open(QIODevice::ReadOnly) && part.seek(m_partSize - overlap))
        m_overlap = part.read(overlap);
    if (m_overlap.size() != overlap) {
        qCWarning(lcMedia) << "video part not read:" << m_partialPath << part.errorString();
        fail(QStringLiteral("无法读取视频文件：%1").arg(QDir::toNativeSeparators(m_partialPath)));
        return;
    }
    m_offset = m_partSize - overlap;
    sendGet("bytes=" + QByteArray::number(m_offset) + '-', m_kept.isValid() ? m_kept.value : QByteArray());
}

void LessonDownloader::startOver(const QString &reason)
{
    if (m_reply) {
        WebRequest::discard(m_reply, this);
        m_reply = nullptr;
    }
    if (m_fresh.isOpen())
        m_fresh.close();
    QFile::remove(freshPath(m_partialPath));
    m_overlap.clear();
    m_overlapSeen = 0;
    m_target = m_partSize > 0 ? Target::Fresh : Target::Part;
    m_offset = 0;
    qCWarning(lcMedia) << "video download starts over:" << m_url.adjusted(QUrl::RemoveQuery) << reason;
    emit sendDownloadRestarted(reason);
    if (!m_busy)
        return; // stopped meanwhile
    sendGet(QByteArray(), QByteArray());
}

void LessonDownloader::sendGet(const QByteArray &range, const QByteArray &ifRange)
{
    QNetworkRequest request = WebRequest::request(m_requestUrl);
    m_rangeSent = !range.isEmpty();
    if (m_rangeSent) {
        request.setRawHeader("Range", range);
        if (!ifRange.isEmpty())
            request.setRawHeader("If-Range", ifRange);
    }
    connectGet(WebRequest::get(m_manager, request, WebRequest::Reading::Stream));
}

void LessonDownloader::connectGet(QNetworkReply *reply)
{
    m_reply = reply;
    m_checked = false;
    m_rangeComplete = false;
    m_answered = Validator();
    m_decoder.reset();
    m_taken = 0;
    // Each handler is told which request spoke: one that is no longer the pending one is ignored.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { httpFinished(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { httpReadyRead(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 current, qint64 total) { updateDataReadProgress(reply, current, total); });
    // A failure of the connection is told at the end (httpFinished), where a GET whose
    // connection broke before its answer is asked again.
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
    m_answered = validatorOf(reply);
    // A lesson is asked for as its bytes are; a server that compresses it all the same has it
    // decoded as it comes (the .part holds the lesson's own bytes).
    m_decoder.reset(new ContentDecoder(reply->rawHeader("Content-Encoding")));
    if (status >= 200 && status <= 299 && !m_decoder->isSupported()) {
        qCWarning(lcMedia) << "video download in an encoding not read:" << reply->rawHeader("Content-Encoding");
        fail(unreadableMessage());
        return false;
    }
    if (m_rangeSent)
        return checkRangeAnswer(status);
    if (status < 200 || status >= 300) {
        fail(WebRequest::message(WebRequest::ofAnswer(reply), kFailed));
        return false;
    }
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    if (type.startsWith(QLatin1String("text/html"))) {
        fail(webPageMessage());
        return false;
    }
    // The length of a compressed body is that of what travelled, which the request's own end
    // judges (dataservices/WebRequest.h); the lesson is whole at the body's own end.
    m_expectedTotal = m_decoder->isEncoded() ? -1 : contentLength(reply);
    if (m_target == Target::Part) {
        // The first answer of a new .part: its validator is kept before any of the body comes,
        // so a resume can tell whether the server still has the same file.
        if (m_answered.isValid() ? !storeValidator(m_answered) : !removeValidator()) {
            failWrite(validatorPath(m_partialPath));
            return false;
        }
    }
    return true;
}

bool LessonDownloader::checkRangeAnswer(int status)
{
    QNetworkReply *reply = m_reply;
    if (status == 416) {
        // Nothing after the range asked for: the Content-Range tells the file's length. Only
        // the .part's own length makes it the whole file.
        const qint64 length = unsatisfiedLength(reply->rawHeader("Content-Range"));
        if (length == m_partSize) {
            m_expectedTotal = m_partSize;
            m_rangeComplete = true;
            return true;
        }
        startOver(length >= 0 && length < m_partSize ? kLongerThanFile : kOtherVersion);
        return false;
    }
    if (status < 200 || status >= 300) {
        fail(WebRequest::message(WebRequest::ofAnswer(reply), kFailed));
        return false;
    }
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    if (type.startsWith(QLatin1String("text/html"))) {
        fail(webPageMessage());
        return false;
    }
    if (status == 206 && m_decoder->isEncoded()) {
        // A range of the compressed bytes cannot continue the lesson's own bytes.
        startOver(kCompressedRange);
        return false;
    }
    if (status == 206) {
        qint64 first = -1, length = -1;
        if (!parseContentRange(reply->rawHeader("Content-Range"), &first, &length) || first != m_offset) {
            fail(QStringLiteral("视频下载失败：服务器返回的数据范围不正确。"));
            return false;
        }
        // A part of another file (a server that does not heed If-Range: its own validator, or
        // failing that the bytes asked again, tell) or of a shorter one cannot continue the .part.
        const QByteArray now = m_kept.isValid() ? reply->rawHeader(m_kept.header).trimmed() : QByteArray();
        if (!now.isEmpty() && now != m_kept.value) {
            startOver(kOtherVersion);
            return false;
        }
        if (length >= 0 && length < m_partSize) {
            startOver(kLongerThanFile);
            return false;
        }
        m_expectedTotal = length;
        return true;
    }
    // The whole file came instead of the rest (a server that ignores Range, or If-Range found
    // another file): it goes to a file of its own and replaces the .part only once it is
    // longer or complete.
    const QByteArray now = m_kept.isValid() ? reply->rawHeader(m_kept.header).trimmed() : QByteArray();
    if (!now.isEmpty() && now != m_kept.value) {
        qCWarning(lcMedia) << "video changed on the server:" << m_url.adjusted(QUrl::RemoveQuery);
        emit sendDownloadRestarted(kOtherVersion);
        if (!m_busy || reply != m_reply)
            return false;
    }
    m_target = Target::Fresh;
    m_offset = 0;
    m_overlap.clear();
    m_expectedTotal = m_decoder->isEncoded() ? -1 : contentLength(reply);
    return true;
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
    // A compressed body a piece at a time: what it decodes to is written before the next.
    while (m_reply == reply && m_busy && m_reply->isOpen() && m_reply->bytesAvailable() > 0) {
        QByteArray data;
        if (!m_decoder->decode(m_decoder->isEncoded() ? m_reply->read(ContentDecoder::kPieceBytes) : m_reply->readAll(), &data)) {
            qCWarning(lcMedia) << "video download not of its encoding:" << m_reply->rawHeader("Content-Encoding")
                               << m_url.adjusted(QUrl::RemoveQuery);
            fail(unreadableMessage());
            return;
        }
        if (data.isEmpty())
            continue;
        // The first bytes of a body that begins the file: servers that send an error page as a
        // 200 without saying so in Content-Type.
        if (m_offset == 0 && m_taken == 0 && WebRequest::looksLikeWebPage(data)) {
            fail(webPageMessage());
            return;
        }
        if (!take(data))
            return;
    }
}

bool LessonDownloader::take(QByteArray data)
{
    m_taken += data.size();
    if (m_overlapSeen < m_overlap.size()) {
        // The bytes asked again: the .part continues only when they are its own.
        const int n = qMin(data.size(), m_overlap.size() - m_overlapSeen);
        if (memcmp(data.constData(), m_overlap.constData() + m_overlapSeen, size_t(n)) != 0) {
            startOver(kOtherVersion);
            return false;
        }
        m_overlapSeen += n;
        data.remove(0, n);
        if (data.isEmpty())
            return true;
    }
    if (m_target == Target::Fresh && !m_fresh.isOpen()) {
        m_fresh.setFileName(freshPath(m_partialPath));
        if (!m_fresh.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            failWrite(m_fresh.fileName());
            return false;
        }
    }
    QFile &file = m_target == Target::Fresh ? m_fresh : m_file;
    if (!DurableFile::write(file, data)) {
        // A full disk keeps what came so far (the .part) for a resume once there is room.
        failWrite(file.fileName());
        return false;
    }
    if (m_target == Target::Fresh && m_taken > m_partSize)
        return promoteFresh();
    return true;
}

bool LessonDownloader::promoteFresh()
{
    // The whole body is synced before it takes the .part's name; the .part loses its validator
    // first, so a power cut leaves either file without one (then checked by its bytes), never
    // with the other file's.
    QString why;
    if (!DurableFile::syncFile(m_fresh, &why)) {
        qCWarning(lcMedia) << "video file not synced:" << m_fresh.fileName() << why;
        failWrite(m_fresh.fileName());
        return false;
    }
    m_fresh.close();
    if (!removeValidator()) {
        failWrite(validatorPath(m_partialPath));
        return false;
    }
    m_file.close();
    if (!DurableFile::replace(freshPath(m_partialPath), m_partialPath, &why)) {
        qCWarning(lcMedia) << "video file not replaced:" << m_partialPath << why;
        failWrite(m_partialPath);
        return false;
    }
    m_target = Target::Part;
    m_partSize = 0;
    m_file.setFileName(m_partialPath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        failWrite(m_partialPath);
        return false;
    }
    if (m_answered.isValid() && !storeValidator(m_answered)) {
        failWrite(validatorPath(m_partialPath));
        return false;
    }
    return true;
}

void LessonDownloader::updateDataReadProgress(QNetworkReply *reply, qint64 current, qint64 total)
{
    if (!m_reply || reply != m_reply || !checkAnswer() || !m_checked || reply != m_reply)
        return;
    emit sendUpdateDataProgress(current, total, m_offset);
}

void LessonDownloader::httpFinished(QNetworkReply *reply)
{
    if (!m_reply || reply != m_reply)
        return;
    if (QNetworkReply *next = WebRequest::nextHop(m_manager, reply)) {
        // A redirect's own body went nowhere (checkAnswer waits for the final answer).
        reply->disconnect(this);
        reply->deleteLater();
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
        if (m_reply != reply)
            return; // started over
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
    if (!m_busy || m_reply != reply)
        return;
    const WebRequest::Outcome ended = WebRequest::outcome(m_reply);
    if (!ended.ok()) {
        // A body that ended short of its length: what came stays for a resume.
        failNetwork(ended);
        return;
    }
    if (m_overlapSeen < m_overlap.size()) {
        // The answer ended inside the bytes asked again: cut off before the rest.
        WebRequest::Outcome cut = WebRequest::failed(WebRequest::Failure::Interrupted, 200);
        cut.error = QNetworkReply::RemoteHostClosedError;
        failNetwork(cut);
        return;
    }
    // What the file holds once this body is in: the .part, or the whole body beside it.
    const qint64 size = m_target == Target::Fresh ? m_taken : m_file.size();
    if (size == 0) {
        // A complete answer without a body: not a broken connection, and nothing on disk changes.
        qCWarning(lcMedia) << "video download: empty answer:" << m_url.adjusted(QUrl::RemoveQuery);
        fail(WebRequest::message(WebRequest::refused(WebRequest::Refusal::Empty, 200), kFailed));
        return;
    }
    const bool encoded = m_decoder && m_decoder->isEncoded();
    if (encoded && !m_decoder->ended()) {
        // A compressed body that stopped before its own end: cut off.
        qCWarning(lcMedia) << "compressed video download ended before its end:" << m_url.adjusted(QUrl::RemoveQuery) << size;
        WebRequest::Outcome cut = WebRequest::failed(WebRequest::Failure::Interrupted, 200);
        cut.error = QNetworkReply::RemoteHostClosedError;
        failNetwork(cut);
        return;
    }
    if (m_expectedTotal < 0 && !encoded && !m_reply->rawHeader("Transfer-Encoding").toLower().contains("chunked")
        && !wholeByItsBoxes(writtenFile())) {
        // No length of the file (none announced, or a 206 of a length unknown "*"), not
        // chunked and not compressed: the body ended with the connection, as a cut connection
        // ends it too. Only the protocol's own end (a chunked body's last chunk, a compressed
        // body's), a length or the lesson's own structure makes it the whole file; what came
        // stays for a resume, whose answer may tell the length.
        qCWarning(lcMedia) << "video download without a length ended with the connection:" << m_url.adjusted(QUrl::RemoveQuery)
                           << size;
        WebRequest::Outcome cut = WebRequest::failed(WebRequest::Failure::Interrupted, 200);
        cut.error = QNetworkReply::RemoteHostClosedError;
        failNetwork(cut);
        return;
    }
    if (m_expectedTotal >= 0 && size != m_expectedTotal) {
        qCWarning(lcMedia) << "video download incomplete:" << m_url.adjusted(QUrl::RemoveQuery) << size << "of" << m_expectedTotal;
        // The connection ended before the whole file came (a dropped connection may end the
        // reply without an error): the prefix stays for a resume, as after any network error.
        WebRequest::Outcome cut = WebRequest::failed(WebRequest::Failure::Interrupted, 200);
        cut.error = QNetworkReply::RemoteHostClosedError;
        failNetwork(cut);
        return;
    }
    // A complete whole body not longer than the .part is the file all the same.
    if (m_target == Target::Fresh && !promoteFresh())
        return;
    // The content is on the disk before the rename makes it the lesson; otherwise a power cut
    // could leave the lesson's name on an empty file.
    QString why;
    if (!DurableFile::syncFile(m_file, &why)) {
        qCWarning(lcMedia) << "video file not synced:" << m_partialPath << why;
        failWrite(m_partialPath);
        return;
    }
    m_expectedTotal = m_file.size();
    completeDownload();
}

QString LessonDownloader::writtenFile()
{
    QFile &file = m_target == Target::Fresh ? m_fresh : m_file;
    file.flush();
    return file.fileName();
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
                            : QStringLiteral("无法写入视频文件：%1").arg(QDir::toNativeSeparators(m_targetPath));
        emit sendDownloadFailed(m_userMessage);
        return;
    }
    // The validator went with the .part (one left over is replaced by the next download's).
    QFile::remove(validatorPath(m_partialPath));
    qCDebug(lcMedia) << "video downloaded:" << m_targetPath << size;
    emit sendDownloadFinished(m_targetPath);
}

void LessonDownloader::failWrite(const QString &path)
{
    fail(DurableFile::isDiskFull(DurableFile::lastErrorNumber())
             ? DurableFile::diskFullMessage(QFileInfo(m_partialPath).absolutePath())
             : QStringLiteral("无法写入视频文件：%1").arg(QDir::toNativeSeparators(path)));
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
    WebRequest::discard(m_reply, this);
    m_reply = nullptr;
    if (m_file.isOpen())
        m_file.close();
    if (m_fresh.isOpen())
        m_fresh.close();
    // A whole body that did not get past the .part goes; the .part stays as it was.
    if (m_target == Target::Fresh && !m_partialPath.isEmpty())
        QFile::remove(freshPath(m_partialPath));
    m_target = Target::Part;
    m_busy = false;
}

void LessonDownloader::removeEmptyPartial()
{
    if (!m_partialPath.isEmpty() && QFileInfo(m_partialPath).exists() && QFileInfo(m_partialPath).size() == 0) {
        QFile::remove(m_partialPath);
        QFile::remove(validatorPath(m_partialPath));
    }
}
