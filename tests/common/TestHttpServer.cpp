/*
 * Runs a test HTTP or HTTPS server on a thread of its own. TestHttpServer owns that thread and a
 * context object living on it, and runOnServerThread posts every action on the listening server
 * there. Each accepted socket gets a Connection, which parses keep-alive requests out of its
 * buffer, records each one, asks replyFor for the Reply of the matching route and writes it. The
 * Reply decides how the answer is shaped: ranges, chunks, pauses, cuts, made filler bodies or
 * resets. Routes, the fallback, the recorded requests and the read pace sit behind one mutex,
 * because tests change them from their own thread while connections read them on the server
 * thread.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <condition_variable>

#include <zlib.h>

#include <sys/socket.h>

namespace {

// Statuses not listed get the generic phrase, so a reply of 418 still writes a well-formed line,
// "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// One client connection: parses requests (keep-alive) and writes the replies.
class Connection : public QObject
{
public:
    // The Connection is created on the server thread and parented to its socket, so the socket's
    // deleteLater also deletes the Connection and every timer it owns.
    Connection(QTcpSocket *socket, TestHttpServer *server)
        : QObject(socket)
        , m_socket(socket)
        , m_server(server)
    {
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        // Once the peer is gone the socket deletes itself, and with it this Connection; nothing
        // else frees either.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A slow reader's pace holds from its first read: the socket reads whatever the system
        // holds when it is first told of data, and a server thread that comes late to it would
        // take megabytes at once.
        pace();
    }

private:
    // A slow reader: a piece now, the next after the pace's delay; the system buffers little of
    // what waits (as over a slow link, not megabytes as on loopback).
    int pace()
    {
        // The pace is read under the server's lock on every call, so setReadPace also changes
        // connections already open. The buffer is resized only when the pace differs from its
        // size, so repeated calls cost only the lookup.
        const int pace = m_server->readPaceBytes();
        if (pace > 0 && m_socket->readBufferSize() != pace) {
            m_socket->setReadBufferSize(pace);
            // Shrinking the system receive buffer as well keeps unread data waiting at the sender,
            // not in this host's buffers.
            if (m_server->readPaceSmallBuffer())
                m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, pace);
        }
        return pace;
    }

    // With a pace, at most one piece is read per timer turn. For example, a pace of 1024 bytes
    // with a 50 ms delay takes about 20 KiB a second, however many readyRead signals come in
    // between. Without a pace everything available is taken. Either way, as many whole requests as
    // the buffer holds are then parsed, one at a time.
    void onReadyRead()
    {
        const int pace = this->pace();
        if (pace > 0) {
            // A readyRead that comes while a paced read waits is ignored; the timer reads again,
            // and the capped read buffer keeps the rest in the socket meanwhile.
            if (m_readScheduled)
                return;
            const QByteArray piece = m_socket->read(pace);
            // An empty read schedules nothing, so the next readyRead resumes the pace.
            if (!piece.isEmpty()) {
                m_buffer += piece;
                m_readScheduled = true;
                QTimer::singleShot(m_server->readPaceDelayMs(), this, [this] {
                    m_readScheduled = false;
                    onReadyRead();
                });
            }
        } else {
            m_buffer += m_socket->readAll();
        }
        // This is checked only before the first answer: 0x16 is the TLS handshake record type. A
        // client speaking TLS to the plain server gets a 400, and finish then closes the
        // connection.
        if (m_answered == 0 && !m_buffer.isEmpty() && m_buffer.at(0) == '\x16') {
            // A TLS hello: https to this plain server. Answered as a web server answers what is
            // not HTTP.
            m_busy = true;
            m_socket->write("HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
                            "Connection: close\r\n\r\n");
            finish(true, false);
            return;
        }
        // The loop stops while a reply is in progress; finish clears m_busy and re-enters for any
        // pipelined request.
        while (!m_busy) {
            // Partial headers stay in m_buffer until the blank line arrives.
            const int headerEnd = m_buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            // Lines are split on LF and trimmed, which drops the CR. For example, "GET /a?b=1
            // HTTP/1.1" gives method "GET" and raw target "/a?b=1".
            const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
            TestHttpServer::Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.rawTarget = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const int colon = line.indexOf(':');
                // Names are lowercased, so lookups such as header("range") use lower case; a line
                // with no name before its colon is skipped.
                if (colon > 0)
                    request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            // A missing or unreadable Content-Length counts as 0; a body is taken only by that
            // length.
            const int length = request.headers.value("content-length").toInt();
            // For example, headers ending at offset 100 with a length of 10 need 114 bytes
            // buffered (100 + 4 + 10).
            if (m_buffer.size() < headerEnd + 4 + length)
                return;
            request.body = m_buffer.mid(headerEnd + 4, length);
            // Only this request is removed, so a pipelined request behind it stays for the next
            // turn.
            m_buffer.remove(0, headerEnd + 4 + length);

            // The target is resolved against a placeholder host only so that QUrl splits path and
            // query.
            const QUrl target(QString::fromLatin1("http://localhost") + QString::fromLatin1(request.rawTarget));
            request.path = target.path();
            request.query = QUrlQuery(target);
            // The request is recorded before the reply is chosen, so a test sees it even when the
            // reply drops the connection.
            m_server->record(request);
            const TestHttpServer::Reply reply = m_server->replyFor(request);
            // Set before answering; replies that close the connection or stay silent never clear
            // it, so nothing more is parsed.
            m_busy = true;
            // This acts only on a reused connection (m_answered > 0); the first request on a fresh
            // connection is answered normally.
            if (reply.dropOnKeptConnection && m_answered > 0) {
                // The server drops its idle connection just as the request comes.
                m_socket->disconnectFromHost();
                return;
            }
            // The timer belongs to this, so it dies with the connection; m_busy ends the loop
            // meanwhile.
            if (reply.delayMs > 0) {
                QPointer<Connection> self(this);
                QTimer::singleShot(reply.delayMs, this, [this, request, reply] { answer(request, reply); });
            } else {
                answer(request, reply);
            }
        }
    }

    void answer(const TestHttpServer::Request &request, const TestHttpServer::Reply &reply)
    {
        // With reset the peer sees a reset (see resetNow); otherwise the socket is aborted. The
        // request still counts among those recorded.
        if (reply.dropWithoutReply) {
            if (reply.reset)
                resetNow();
            else
                m_socket->abort();
            return;
        }
        if (reply.silent)
            return; // busy for good: nothing more is read or written on this connection
        // Each call takes the first interim status and schedules the rest. For example, interim
        // {102, 103} writes 102 now, 103 20 ms later, and the final answer 20 ms after that; only
        // a 103 carries a Link header.
        if (!reply.interim.isEmpty()) {
            // An interim answer now, the next (or the answer) a moment later.
            TestHttpServer::Reply rest = reply;
            const int status = rest.interim.takeFirst();
            m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n"
                            + (status == 103 ? QByteArray("Link: </style.css>; rel=preload; as=style\r\n") : QByteArray())
                            + "\r\n");
            m_socket->flush();
            QTimer::singleShot(20, this, [this, request, rest] { answer(request, rest); });
            return;
        }
        int status = reply.status;
        // Any non-empty contentEncoding means gzip, applied before ranges are cut, so ranges count
        // bytes of the compressed body.
        QByteArray body = reply.contentEncoding.isEmpty() ? reply.body : TestHttpServer::Reply::gzip(reply.body);
        QList<QPair<QByteArray, QByteArray>> headers = reply.headers;
        const QByteArray range = request.header("range");
        // If-Range: the range holds only for the same file (its ETag, else its Last-Modified).
        const QByteArray ifRange = request.header("if-range");
        // Without If-Range the range always holds. With it, the value must equal the reply's ETag
        // or Last-Modified exactly; otherwise the whole 200 body is sent.
        const bool sameFile = ifRange.isEmpty() || (!reply.etag.isEmpty() && ifRange == reply.etag)
            || (!reply.lastModified.isEmpty() && ifRange == reply.lastModified);
        // Only 200 replies that honour ranges are cut; any other status ignores the Range header.
        if (!range.isEmpty() && reply.honourRange && status == 200 && sameFile) {
            // Only one "bytes=from-" or "bytes=from-to" range is understood. Suffix forms such as
            // "bytes=-500" and lists fail to match, so they get the full body.
            static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
            const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(range));
            if (m.hasMatch()) {
                const qint64 total = body.size();
                const qint64 from = m.captured(1).toLongLong();
                qint64 to = m.captured(2).isEmpty() ? total - 1 : m.captured(2).toLongLong();
                if (from >= total) {
                    status = 416;
                    headers << qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(total));
                    body.clear();
                } else {
                    to = qMin(to, total - 1);
                    status = 206;
                    headers << qMakePair(QByteArray("Content-Range"),
                                         "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                                             + QByteArray::number(total));
                    body = body.mid(int(from), int(to - from + 1));
                }
            }
        }
        if (!reply.location.isEmpty())
            headers << qMakePair(QByteArray("Location"), reply.location);
        // A 416 carries neither ETag nor Last-Modified.
        if (!reply.etag.isEmpty() && status != 416)
            headers << qMakePair(QByteArray("ETag"), reply.etag);
        if (!reply.lastModified.isEmpty() && status != 416)
            headers << qMakePair(QByteArray("Last-Modified"), reply.lastModified);

        if (!reply.contentEncoding.isEmpty())
            headers << qMakePair(QByteArray("Content-Encoding"), reply.contentEncoding);
        QByteArray out = (reply.http10 ? "HTTP/1.0 " : "HTTP/1.1 ") + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        // Chunked wins over closeDelimited, and a close-delimited reply sends no length.
        // Content-Length counts fillSize too, although fill writes those bytes later.
        if (reply.chunked)
            out += "Transfer-Encoding: chunked\r\n";
        else if (!reply.closeDelimited)
            out += "Content-Length: " + QByteArray::number(body.size() + reply.fillSize) + "\r\n";
        if (!reply.honourRange)
            out += "Accept-Ranges: none\r\n";
        else
            out += "Accept-Ranges: bytes\r\n";
        for (const auto &h : headers)
            out += h.first + ": " + h.second + "\r\n";
        // For example, a 1000-byte body with cutAfter 300 declares 1000 bytes, sends 300, then
        // closes.
        const bool cut = reply.cutAfter >= 0 && reply.cutAfter < body.size();
        // A body ended by the close: the connection goes once it is sent, whole or not.
        const bool close = cut || (reply.closeDelimited && request.method != "HEAD");
        if (close)
            out += "Connection: close\r\n";
        out += "\r\n";
        // A connection that goes once answered, said or not.
        const bool ends = close || reply.closeAfterMs == 0;
        // Here the reply goes out in one write and the connection closes closeAfterMs later;
        // m_busy stays set, so requests pipelined behind it are never answered.
        if (reply.closeAfterMs > 0 && !close) {
            // Busy for good: what comes is left unread until the close.
            m_socket->write(out + (request.method == "HEAD" ? QByteArray() : body));
            m_socket->flush();
            QTimer::singleShot(reply.closeAfterMs, this, [this] { m_socket->disconnectFromHost(); });
            return;
        }
        // HEAD sends headers only; a cut body is shortened to cutAfter bytes before any chunk
        // framing.
        QByteArray sent = request.method == "HEAD" ? QByteArray() : (cut ? body.left(reply.cutAfter) : body);
        if (reply.chunked && request.method != "HEAD") {
            // Pieces of the chunk size (or 64 KiB) each framed as a chunk; a cut body lacks the
            // last, empty chunk.
            const int size = reply.chunkSize > 0 ? reply.chunkSize : 64 * 1024;
            QByteArray framed;
            // The reserve allows for a hex size line and two CRLFs per chunk, plus the final
            // chunk.
            framed.reserve(sent.size() + sent.size() / size * 12 + 16);
            for (int at = 0; at < sent.size(); at += size) {
                const int n = qMin(size, sent.size() - at);
                framed += QByteArray::number(n, 16) + "\r\n";
                framed.append(sent.constData() + at, n);
                framed += "\r\n";
            }
            // With a fill, fill writes the terminating chunk after the made spaces; a cut body
            // never gets it.
            if (!cut && reply.fillSize == 0)
                framed += "0\r\n\r\n";
            sent = framed;
        }
        // Header and body go now, then fill keeps writing from bytesWritten until fillSize spaces
        // are out; finish runs only after the last one.
        if (reply.fillSize > 0 && request.method != "HEAD") {
            // A body too large to hold: its spaces are made as the connection takes them.
            m_socket->write(out + sent);
            m_fillLeft = reply.fillSize;
            m_fillChunked = reply.chunked;
            m_fillClose = ends;
            m_fillReset = reply.reset;
            QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { fill(); });
            fill();
            return;
        }
        // A chunk size without chunked encoding still paces the body: the header goes at once and
        // the body follows in pieces via sendPiece.
        if (reply.chunkSize > 0 && !sent.isEmpty()) {
            m_socket->write(out);
            m_socket->flush();
            // ends is passed as the cut argument, so the connection closes after the last piece
            // when the reply ends it.
            sendPiece(sent, 0, reply.chunkSize, reply.chunkDelayMs, ends, reply.pauseAfter, reply.pauseMs, reply.reset);
            return;
        }
        // Everything goes in one write, and finish decides whether the connection stays for
        // another request.
        m_socket->write(out + sent);
        finish(ends, reply.reset);
    }

    // Sends body from offset on, one piece per turn, then finishes the reply; once pauseAfter
    // bytes went out the next piece waits pauseMs (once).
    void sendPiece(const QByteArray &body, int offset, int size, int delayMs, bool cut, int pauseAfter, int pauseMs,
                   bool reset)
    {
        // The body is copied into each timer lambda. For example, a 10-byte body with size 4 and
        // pauseAfter 4 writes bytes 0–3, waits pauseMs, writes 4–7, waits delayMs, writes 8–9 and
        // finishes.
        m_socket->write(body.mid(offset, size));
        m_socket->flush();
        const int next = offset + size;
        if (next >= body.size()) {
            finish(cut, reset);
            return;
        }
        int wait = delayMs;
        if (pauseAfter >= 0 && next >= pauseAfter) {
            wait = pauseMs;
            pauseAfter = -1;
        }
        QTimer::singleShot(wait, this, [this, body, next, size, delayMs, cut, pauseAfter, pauseMs, reset] {
            sendPiece(body, next, size, delayMs, cut, pauseAfter, pauseMs, reset);
        });
    }

    // Writes the next spaces of a made body while the connection holds less than a megabyte.
    void fill()
    {
        // Called once directly and then on every bytesWritten; it returns at once when nothing is
        // left.
        if (m_fillLeft <= 0)
            return;
        static const QByteArray spaces(64 * 1024, ' ');
        // Less than 1 MiB stays queued in the socket, so a fill of gigabytes never sits in memory;
        // writing stops once the socket is no longer connected.
        while (m_fillLeft > 0 && m_socket->bytesToWrite() < 1024 * 1024 && m_socket->state() == QAbstractSocket::ConnectedState) {
            const int n = int(qMin<qint64>(spaces.size(), m_fillLeft));
            if (m_fillChunked)
                m_socket->write(QByteArray::number(n, 16) + "\r\n" + spaces.left(n) + "\r\n");
            else
                m_socket->write(spaces.constData(), n);
            m_fillLeft -= n;
        }
        if (m_fillLeft == 0) {
            if (m_fillChunked)
                m_socket->write("0\r\n\r\n");
            // This drops every bytesWritten connection to this object; at this point only fill's
            // is registered.
            QObject::disconnect(m_socket, &QTcpSocket::bytesWritten, this, nullptr);
            finish(m_fillClose, m_fillReset);
        }
    }

    // Ends the connection with a reset: what it holds unsent is dropped.
    void resetNow()
    {
        // Linger on with a zero timeout makes the close send a reset instead of the usual ending.
        const struct linger now = {1, 0};
        ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        m_socket->abort();
    }

    // cut means the connection ends. With reset, the reset waits until the socket holds nothing
    // unwritten, so the peer receives every byte before it. Without reset, the close is graceful.
    // Otherwise the answer is counted and the connection is freed for the next request.
    void finish(bool cut, bool reset)
    {
        if (cut && reset) {
            // Reset once what was written has gone to the system (a reset drops what this
            // socket still holds).
            m_socket->flush();
            if (m_socket->bytesToWrite() == 0) {
                resetNow();
                return;
            }
            QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
                if (m_socket->bytesToWrite() == 0)
                    resetNow();
            });
            return;
        }
        if (cut) {
            m_socket->flush();
            m_socket->disconnectFromHost();
            return;
        }
        ++m_answered;
        m_busy = false;
        // Posted, not called, so this answer's call stack unwinds before the next request is
        // parsed.
        if (!m_buffer.isEmpty())
            QTimer::singleShot(0, this, [this] { onReadyRead(); });
    }

    QTcpSocket *m_socket;
    TestHttpServer *m_server;
    QByteArray m_buffer;
    // Set while a reply is under way or after the connection has been given up; it stops the parse
    // loop.
    bool m_busy = false;
    // True while a paced read waits on its timer.
    bool m_readScheduled = false;
    qint64 m_fillLeft = 0; // spaces of a made body still to send
    bool m_fillChunked = false;
    // Whether the connection ends once the made body is out; with m_fillReset it ends with a
    // reset.
    bool m_fillClose = false;
    bool m_fillReset = false;
    int m_answered = 0; // replies answered whole on this connection (it was kept for the next)
};

// Hands every accepted connection over as a server-side TLS socket (encrypted before the
// request is read; a Connection sees only the plain bytes).
class TlsServer : public QTcpServer
{
public:
    TlsServer(const QSslCertificate &certificate, const QSslKey &key)
        : m_certificate(certificate)
        , m_key(key)
    {
    }

protected:
    // readyRead on the QSslSocket delivers decrypted bytes, so Connection handles TLS and plain
    // sockets alike. If the descriptor cannot be adopted, the connection is dropped. VerifyNone
    // asks the client for no certificate.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// Runs openssl with arguments in folder; false with its output on failure.
bool openssl(const QString &folder, const QStringList &arguments, QString *error)
{
    // Error output is merged, so the failure message carries what openssl printed.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A run fails on any of three conditions: it takes more than 30 s, it crashes, or it exits
    // non-zero.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2 %3")
                     .arg(arguments.join(QLatin1Char(' ')), process.errorString(), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// Returns an empty array when the file cannot be opened; the certificate or key built from it is
// then null, which the callers check.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool TestTls::make(QString *error)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Unencrypted P-256 keys (-nodes), which is why the key is read below as QSsl::Ec with no
    // passphrase.
    const QStringList newKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile extensions(dir.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                            "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
               < 0) {
        *error = QStringLiteral("cannot write %1").arg(extensions.fileName());
        return false;
    }
    extensions.close();
    if (!openssl(dir.path(),
                 QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey
                     + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                   QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("30"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=studydesk test authority"),
                                   QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                   QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                 error)
        || !openssl(dir.path(),
                    QStringList{QStringLiteral("req")} + newKey
                        + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                      QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                    error)
        || !openssl(dir.path(),
                    {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                     QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                     QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                    error))
        return false;
    authority = QSslCertificate(readAll(dir.filePath(QStringLiteral("ca.pem"))), QSsl::Pem);
    certificate = QSslCertificate(readAll(dir.filePath(QStringLiteral("server.pem"))), QSsl::Pem);
    key = QSslKey(readAll(dir.filePath(QStringLiteral("server.key"))), QSsl::Ec, QSsl::Pem);
    if (authority.isNull() || certificate.isNull() || key.isNull()) {
        *error = QStringLiteral("the certificates made by openssl cannot be read");
        return false;
    }
    return true;
}

// Makes one certificate that signs itself, with the same key type and IP name as make. authority
// is cleared, so there is no separate authority to trust.
bool TestTls::makeSelfSigned(QString *error)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!openssl(dir.path(),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-keyout"), QStringLiteral("self.key"), QStringLiteral("-out"), QStringLiteral("self.pem"),
                  QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                  QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")},
                 error))
        return false;
    authority = QSslCertificate();
    certificate = QSslCertificate(readAll(dir.filePath(QStringLiteral("self.pem"))), QSsl::Pem);
    key = QSslKey(readAll(dir.filePath(QStringLiteral("self.key"))), QSsl::Ec, QSsl::Pem);
    if (certificate.isNull() || key.isNull()) {
        *error = QStringLiteral("the certificate made by openssl cannot be read");
        return false;
    }
    return true;
}

// Adds the authority to the process-wide default SSL configuration, so QSslSockets that take the
// default configuration afterwards accept certificates it signed.
void TestTls::trust() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(authority);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// contentType is left at the Reply default; json and file only replace it.
TestHttpServer::Reply TestHttpServer::Reply::text(const QByteArray &body, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    return r;
}

TestHttpServer::Reply TestHttpServer::Reply::json(const QByteArray &body, int status)
{
    Reply r = text(body, status);
    r.contentType = "application/json; charset=utf-8";
    return r;
}

TestHttpServer::Reply TestHttpServer::Reply::file(const QByteArray &body)
{
    Reply r = text(body);
    r.contentType = "application/octet-stream";
    return r;
}

// The redirect carries an empty body plus a Location header, which answer writes.
TestHttpServer::Reply TestHttpServer::Reply::redirect(const QByteArray &location, int status)
{
    Reply r = text(QByteArray(), status);
    r.location = location;
    return r;
}

// Window bits of 16 + MAX_WBITS select the gzip wrapper. deflateBound sizes the output for one
// Z_FINISH call, so one deflate suffices; any other result gives an empty array.
QByteArray TestHttpServer::Reply::gzip(const QByteArray &body)
{
    z_stream z = {};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&z, uLong(body.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    z.avail_in = uInt(body.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : QByteArray();
}

TestHttpServer::Reply TestHttpServer::Reply::silence()
{
    Reply r;
    r.silent = true;
    return r;
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
}

// The server and its sockets live on the server thread, so they are deleted there before the
// thread is quit and joined; a server never started owns nothing.
TestHttpServer::~TestHttpServer()
{
    if (m_thread) {
        runOnServerThread([this] { delete m_server; });
        m_thread->quit();
        m_thread->wait();
        delete m_context;
        delete m_thread;
    }
}

// If already started, it starts nothing and reports whether that server uses TLS. The certificate
// and key are copied before start, because start's work reads them on the server thread.
bool TestHttpServer::startTls(const TestTls &tls)
{
    if (m_thread)
        return m_tls;
    m_tls = true;
    m_certificate = tls.certificate;
    m_key = tls.key;
    return start();
}

// A second call does nothing. Listening on port 0 lets the system choose a free port; m_port is
// read inside the work, and the lock in runOnServerThread makes it visible to the caller.
bool TestHttpServer::start()
{
    if (m_thread)
        return true;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("TestHttpServer"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    bool ok = false;
    runOnServerThread([this, &ok] {
        m_server = m_tls ? new TlsServer(m_certificate, m_key) : new QTcpServer;
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
            // Each socket is a child of the server, so deleting m_server also deletes every
            // Connection.
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                new Connection(socket, this);
        });
        ok = m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
    });
    return ok;
}

// Blocks until work has run on the server thread. Called from that thread itself, it would wait
// forever, because the posted work runs only from its event loop.
void TestHttpServer::runOnServerThread(const std::function<void()> &work)
{
    // Not a blocking queued call: that waits under Qt's own lock, which ThreadSanitizer does
    // not see. This lock is held from before the call is posted until the wait, and by the
    // server thread while it runs the work, so both hand-overs are seen. It is a global one:
    // the server thread takes it before it reads anything of the call.
    static std::mutex lock;
    static std::condition_variable ended;
    bool done = false;
    // Holding the lock while posting means the server thread cannot run the work, or set done,
    // before the caller waits; wait releases the lock to let it in.
    std::unique_lock<std::mutex> caller(lock);
    QMetaObject::invokeMethod(m_context, [&] {
        std::lock_guard<std::mutex> server(lock);
        work();
        done = true;
        ended.notify_all();
    }, Qt::QueuedConnection);
    ended.wait(caller, [&] { return done; });
}

// Negative values become 0, and 0 bytes turns pacing off; open connections take the new pace on
// their next read.
void TestHttpServer::setReadPace(int bytes, int delayMs, bool smallBuffer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_readPaceBytes = qMax(0, bytes);
    m_readPaceDelayMs = qMax(0, delayMs);
    m_readPaceSmallBuffer = smallBuffer;
}

// Returns at once; the posted sleep stops all reads, writes and timers of every connection for ms.
// It does nothing before start.
void TestHttpServer::holdThread(int ms)
{
    if (m_context)
        QMetaObject::invokeMethod(m_context, [ms] { QThread::msleep(ulong(ms)); }, Qt::QueuedConnection);
}

bool TestHttpServer::readPaceSmallBuffer() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_readPaceSmallBuffer;
}

int TestHttpServer::readPaceBytes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_readPaceBytes;
}

int TestHttpServer::readPaceDelayMs() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_readPaceDelayMs;
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
}

// pathAndQuery is appended unchanged, so it must begin with "/".
QUrl TestHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(baseUrl() + pathAndQuery);
}

void TestHttpServer::route(const QByteArray &method, const QString &path, const Reply &reply)
{
    // Each request gets its own copy of the fixed reply.
    route(method, path, Handler([reply](const Request &) { return reply; }));
}

void TestHttpServer::route(const QByteArray &method, const QString &path, const Handler &handler)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A newer route for the same method and path takes the place of the older one.
    for (int i = m_routes.size() - 1; i >= 0; --i) {
        if (m_routes.at(i).method == method && m_routes.at(i).path == path)
            m_routes.removeAt(i);
    }
    m_routes.append({method, path, handler});
}

void TestHttpServer::clearRoutes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_routes.clear();
}

void TestHttpServer::setFallback(const Handler &handler)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_fallback = handler;
}

// The first matching route in insertion order wins, and "*" matches any method; with no match the
// fallback is used, else a 404 "not found". The handler runs outside the lock, so it may call
// route or record without blocking on the mutex.
TestHttpServer::Reply TestHttpServer::replyFor(const Request &request)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Route &r : qAsConst(m_routes)) {
            if ((r.method == "*" || r.method == request.method) && r.path == request.path) {
                handler = r.handler;
                break;
            }
        }
        if (!handler)
            handler = m_fallback;
    }
    if (handler)
        return handler(request);
    return Reply::text("not found", 404);
}

void TestHttpServer::record(const Request &request)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.append(request);
}

// Returns a copy taken under the lock, so the list cannot change while a test reads it.
QList<TestHttpServer::Request> TestHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

// Matches on path only; the query plays no part.
QList<TestHttpServer::Request> TestHttpServer::requestsTo(const QString &path) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

void TestHttpServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.clear();
}
