#include "dataservices/WebRequest.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPair>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QVector>

#include <utility>

#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "dataservices/Logging.h"
#include "dataservices/PeerProgress.h"

namespace WebRequest {
namespace {

// Set on a reply before it is aborted: its redirect was refused (the Refusal), or a rule of
// progress or size ended it.
const char *const kRefusal = "sdRefusal";
const char *const kTooSlow = "sdTooSlow";
const char *const kSilent = "sdSilent";
// Set on a reply whose server certificate was refused (the handshake then fails).
const char *const kCertificate = "sdCertificateRefused";
// Set on an upload once its whole body was handed over to the system.
const char *const kDelivered = "sdDelivered";
// Set on an upload ended by a rule of progress while its server had not taken the whole body
// (seen by the server's acknowledgements): it cannot have the data.
const char *const kNotTaken = "sdNotTaken";
// The name of a reply's watch among its children (Qt's own are there too).
const QString kWatchName = QStringLiteral("sdWatch");
// Set on every reply, for its next hop: an upload's body, the hops so far, the addresses of the
// chain, the size bound of the answer (and below, what the request is and how it is read).
const char *const kUploadBody = "sdUploadBody";
const char *const kHops = "sdHops";
const char *const kChain = "sdChain";
const char *const kBound = "sdBound";
// The time-out of a request whose silence the watch judges itself (an upload: Qt's transfer
// time-out would end it while its last bytes wait in the system's buffers).
const QNetworkRequest::Attribute kWindowAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 7);
// The read buffer of a reply read whole: Qt holds at most this much of the body that was not
// counted yet, so a reply past its bound is refused before much more than the bound came in.
constexpr qint64 kWholeReadBufferBytes = 768 * 1024;

TooLargeObserver &tooLargeObserver()
{
    static TooLargeObserver observer;
    return observer;
}

MadeObserver &madeObserver()
{
    static MadeObserver observer;
    return observer;
}

// What a request is, for its next hop.
enum Kind { GetKind, GetOnceKind, UploadKind };
const char *const kKind = "sdKind";
const char *const kReading = "sdReading";

bool isRunning(const QNetworkReply *reply)
{
    return !reply->isFinished() && reply->error() == QNetworkReply::NoError;
}

bool isWeb(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void endAs(QNetworkReply *reply, const char *why, const QVariant &value = true)
{
    if (!isRunning(reply))
        return;
    reply->setProperty(why, value);
    reply->abort();
}

// An address as the chain of a reply remembers it (without the fragment).
QString chainKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

// Seconds to wait that a 503's Retry-After asks for (delay-seconds or an HTTP date), -1 when
// it gives none in the future.
int retryAfterOf(const QNetworkReply *reply)
{
    const QByteArray value = reply->rawHeader("Retry-After").trimmed();
    if (value.isEmpty())
        return -1;
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    if (number)
        return seconds > 0 ? int(qMin<qint64>(seconds, 7 * 24 * 3600)) : -1;
    QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(value), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!when.isValid())
        return -1;
    when.setTimeSpec(Qt::UTC);
    const qint64 left = QDateTime::currentDateTimeUtc().secsTo(when);
    return left > 0 ? int(qMin<qint64>(left, 7 * 24 * 3600)) : -1;
}

// "在 30 秒后", "在 5 分钟后", "在 2 小时后": a wait in the user's words, rounded up; past a day,
// the day and the hour from which on (local time, the hour rounded up): "在12月23日 17时后".
QString waitText(int seconds)
{
    if (seconds < 120)
        return QStringLiteral("在 %1 秒后").arg(seconds);
    if (seconds < 2 * 3600)
        return QStringLiteral("在 %1 分钟后").arg((seconds + 59) / 60);
    if (seconds <= 24 * 3600)
        return QStringLiteral("在 %1 小时后").arg((seconds + 3599) / 3600);
    QDateTime at = QDateTime::currentDateTime().addSecs(seconds);
    if (at.time().minute() > 0 || at.time().second() > 0 || at.time().msec() > 0)
        at = QDateTime(at.date(), QTime(at.time().hour(), 0)).addSecs(3600);
    return QStringLiteral("在%1月%2日 %3时后").arg(at.date().month()).arg(at.date().day()).arg(at.time().hour());
}

// The body of an upload, which Qt's network code may read once: Qt cannot send it a second
// time on its own. (It would resend a request whose connection broke before any answer came,
// and the server may have taken the first one.) A rewind is allowed before anything was read,
// and once the answer came (Qt rewinds the body when a 307 or 308 arrives; its next hop is ours
// and carries a body of its own). The answer's status is known here by then: the reply's meta
// data reach this thread before Qt's call to rewind.
class OneShotBody : public QIODevice
{
public:
    // strict: no rewind before the answer even when nothing was read (an empty body, which
    // makes a GET Qt cannot send a second time).
    explicit OneShotBody(const QByteArray &data, bool strict = false)
        : m_data(data)
        , m_read(strict)
    {
        open(QIODevice::ReadOnly);
    }
    void setReply(QNetworkReply *reply) { m_reply = reply; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return mayRewind() && QIODevice::reset(); }
    bool seek(qint64 position) override { return (position == pos() || mayRewind()) && QIODevice::seek(position); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_data.size()) - pos());
        if (n <= 0)
            return 0;
        memcpy(data, m_data.constData() + pos(), size_t(n));
        m_read = true;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool mayRewind() const
    {
        if (!m_read)
            return true;
        const bool answered = m_reply && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (!answered)
            qCWarning(lcServices) << "upload not sent a second time:" << (m_reply ? m_reply->url().adjusted(QUrl::RemoveQuery) : QUrl());
        return answered;
    }

    QByteArray m_data;
    QPointer<QNetworkReply> m_reply;
    bool m_read = false;
};

// Watches one reply (its child): progress (a rate floor once the first byte moved, its longest
// pause forgiven), the size bound of a reply read whole (its body counted and gathered as it
// arrives), an upload's progress as its server takes it and the wait for its answer, a refused
// certificate, and the addresses of its redirects.
class Watch : public QObject
{
public:
    Watch(QNetworkReply *reply, Kind kind, Reading reading, qint64 bound, qint64 window, qint64 uploadSize)
        : QObject(reply)
        , m_reply(reply)
        , m_bound(reading == Reading::Whole ? bound : -1)
        , m_window(window)
        , m_ownSilence(kind == UploadKind)
        , m_uploadSize(kind == UploadKind ? uploadSize : -1)
    {
        setObjectName(kWatchName);
        m_clock.start();
        const qint64 readBuffer = reading == Reading::Stream ? kStreamBufferBytes : m_bound >= 0 ? kWholeReadBufferBytes : 0;
        if (readBuffer > 0) {
            // Qt's network thread learns of a read buffer only once the request has started, and
            // Qt leaves the start of a request with a body (an upload, a GET sent once) for the
            // event loop's next turn: that start is made here (made once; a GET has made it
            // already), and the buffer given at once. Given in a later turn, the network thread
            // went on without it while a busy machine kept this thread away, and a whole reply
            // came in past its bound. (Only the start: a failure Qt has queued for the reply is
            // still told in a later turn, once its owner listens.)
            const bool startable = reply->metaObject()->indexOfMethod("_q_startOperation()") >= 0;
            if (startable)
                QMetaObject::invokeMethod(reply, "_q_startOperation", Qt::DirectConnection);
            reply->setReadBufferSize(readBuffer);
            if (!startable) // a reply Qt starts otherwise: given again in the next turn too
                QMetaObject::invokeMethod(
                    this, [this, readBuffer] { m_reply->setReadBufferSize(readBuffer); }, Qt::QueuedConnection);
        }
        if (!reply->property(kChain).isValid())
            reply->setProperty(kChain, QStringList{chainKey(reply->url())});
        connect(reply, &QNetworkReply::redirected, this, [this](const QUrl &url) {
            QStringList chain = m_reply->property(kChain).toStringList();
            chain.append(chainKey(url));
            m_reply->setProperty(kChain, chain);
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, &Watch::answerCame);
        if (m_bound >= 0)
            connect(reply, &QNetworkReply::readyRead, this, &Watch::drain);
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            m_received = qMax(m_received, received);
            moved();
        });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            m_sent = qMax(m_sent, sent);
            if (!m_peerSeen)
                samplePeer(); // its connection is there now: judged by what the server takes from here on
            moved();
            if (m_uploadSize > 0 && m_sent >= m_uploadSize && m_handedAt < 0)
                handedOver();
        });
        if (kind == UploadKind)
            findPeer();
#ifndef QT_NO_SSL
        connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
            // Never ignored: the handshake fails after this, and is told as a refused certificate.
            QStringList why;
            for (const QSslError &e : errors)
                why << e.errorString(); // for the log
            qCWarning(lcServices).noquote() << "server certificate refused:" << m_reply->url().adjusted(QUrl::RemoveQuery).toString()
                                            << why.join(QStringLiteral("; "));
            m_reply->setProperty(kCertificate, true);
        });
#endif
        connect(reply, &QNetworkReply::finished, this, [this] { m_timer.stop(); });
        connect(&m_timer, &QTimer::timeout, this, &Watch::check);
        m_timer.start(qMax<qint64>(25, m_window / 4));
    }

    // The body gathered since the last call, with what the reply still holds.
    ReplyBody take()
    {
        drain();
        ReplyBody body;
        body.append(std::move(m_body));
        return body;
    }
    // Counts what the reply still holds (a finished reply's last piece), so it is judged.
    void settle() { drain(); }
    // The bytes of body the reply brought.
    qint64 received() const { return qMax(m_received, m_bodyBytes); }
    // No rule of this watch ends the reply any more (its owner let go of it).
    void retire()
    {
        m_timer.stop();
        m_reply->disconnect(this);
        m_awaiting.clear();
    }
    void onAwaitingAnswer(QObject *context, const std::function<void(qint64)> &handler)
    {
        if (m_awaitFrom >= 0) {
            handler(qMax<qint64>(0, m_awaitLimit - (m_clock.elapsed() - m_awaitFrom)));
            return;
        }
        m_awaiting.append({QPointer<QObject>(context), handler});
    }

private:
    void drain()
    {
        if (m_bound < 0 || !m_reply->isOpen())
            return;
        const QByteArray piece = m_reply->readAll();
        if (piece.isEmpty())
            return;
        m_bodyBytes += piece.size();
        m_body.append(piece);
        if (m_bodyBytes > m_bound && !m_reply->property(kRefusal).isValid()) {
            qCWarning(lcServices) << "reply past its bound:" << m_bodyBytes << "of" << m_bound
                                  << m_reply->url().adjusted(QUrl::RemoveQuery);
            m_body.clear();
            if (tooLargeObserver())
                tooLargeObserver()(m_reply->url(), m_bodyBytes);
            if (isRunning(m_reply))
                endAs(m_reply, kRefusal, int(Refusal::TooLarge)); // its owner hears of it now: nothing more here
            else
                m_reply->setProperty(kRefusal, int(Refusal::TooLarge));
        }
    }

    // The headers of an answer came: one read whole that announces more than its bound ends
    // before its body comes; an upload's answer is judged from here on like any transfer.
    void answerCame()
    {
        const QVariant statusValue = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid())
            return;
        if (!m_answered) {
            m_answered = true;
            if (m_handedAt >= 0) {
                // The rate is judged from the answer on, not over the wait for it.
                m_samples.clear();
                m_firstAt = -1;
                m_moved = m_received + uploadMeasure();
                m_lastMovedAt = m_clock.elapsed();
            }
        }
        const int status = statusValue.toInt();
        if (m_bound < 0 || status < 200 || status > 299)
            return;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_bound) {
            qCWarning(lcServices) << "reply announced past its bound:" << length.toLongLong()
                                  << m_reply->url().adjusted(QUrl::RemoveQuery);
            if (tooLargeObserver())
                tooLargeObserver()(m_reply->url(), m_bodyBytes);
            endAs(m_reply, kRefusal, int(Refusal::TooLarge));
        }
    }

    // The upload's server, found among the process's connections by its address and port.
    void findPeer()
    {
        const QUrl url = m_reply->url();
        const quint16 port = quint16(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
        const QHostAddress literal(url.host());
        if (!literal.isNull()) {
            m_peer.setPeer({literal}, port);
            return;
        }
        // Qt has looked the name up (or does so now): the answer comes from its cache.
        QHostInfo::lookupHost(url.host(), this, [this, port](const QHostInfo &info) {
            if (!info.addresses().isEmpty() && !m_answered)
                m_peer.setPeer(info.addresses(), port);
        });
    }

    // What the upload's server has taken, by its acknowledgements (once its connection is seen).
    void samplePeer()
    {
        if (!m_peer.hasPeer())
            return;
        const PeerProgress::Reading reading = m_peer.read();
        if (!reading.seen)
            return;
        if (!m_peerSeen) {
            // From here on the body's progress is the server's: what Qt counted so far stays.
            m_peerSeen = true;
            m_sentAtPeer = m_sent;
            m_takenAtPeer = reading.taken;
        }
        m_peerTaken = reading.taken;
        m_peerWaiting = reading.waiting;
        moved();
    }

    // The bytes of the upload that moved: what its server acknowledged once its connection is
    // seen, else what Qt handed over to the system.
    qint64 uploadMeasure() const { return m_peerSeen ? m_sentAtPeer + (m_peerTaken - m_takenAtPeer) : m_sent; }

    // The last byte of an upload went to the system. Where the server's acknowledgements are
    // seen, its progress is judged by them until it has taken all, and then its answer is waited
    // for; else what the system's buffers may still hold is waited for too.
    void handedOver()
    {
        m_handedAt = m_clock.elapsed();
        m_reply->setProperty(kDelivered, true);
        if (!m_peerSeen) {
            m_allowance = m_window + qMin(m_uploadSize, kUploadBufferBytes) * 1000 / kMinimumRate;
            awaitAnswer(m_allowance);
        }
    }

    void awaitAnswer(qint64 limit)
    {
        m_awaitFrom = m_clock.elapsed();
        m_awaitLimit = limit;
        qCDebug(lcServices) << "upload taken whole, its answer is waited for" << limit << "ms"
                            << m_reply->url().adjusted(QUrl::RemoveQuery);
        const auto handlers = std::exchange(m_awaiting, {});
        for (const auto &h : handlers) {
            if (h.first)
                h.second(limit);
        }
    }

    void moved()
    {
        const qint64 total = m_received + uploadMeasure();
        if (total <= m_moved)
            return;
        const qint64 now = m_clock.elapsed();
        if (m_samples.isEmpty())
            m_firstAt = now;
        m_samples.append({now, total});
        m_moved = total;
        m_lastMovedAt = now;
    }

    // Ends an upload by a rule of progress; one whose server has not taken the whole body
    // cannot have the data.
    void endUpload(const char *why)
    {
        if (m_peerSeen && m_peerWaiting > 0 && !m_answered)
            m_reply->setProperty(kNotTaken, true);
        endAs(m_reply, why);
    }

    void check()
    {
        if (m_ownSilence) {
            if (!m_answered)
                samplePeer();
            const qint64 now = m_clock.elapsed();
            if (m_handedAt >= 0 && !m_answered) {
                if (m_peerSeen && m_awaitFrom < 0 && m_peerWaiting == 0) {
                    // A server seen to read slower than its system takes the body still reads
                    // what its system took last, at its own pace, before it answers.
                    awaitAnswer(m_heldLong ? qMax(kAnswerWaitTimeouts * m_window, kHeldSilenceMs)
                                           : kAnswerWaitTimeouts * m_window);
                }
                if (m_awaitFrom >= 0) {
                    // The server has (or, unseen, may be reading) the whole body: its answer is
                    // waited for, and no rate is judged meanwhile (nothing moves).
                    if (now - m_awaitFrom >= m_awaitLimit) {
                        qCWarning(lcServices) << "no answer" << now - m_awaitFrom << "ms after the upload was taken"
                                              << m_reply->url().adjusted(QUrl::RemoveQuery);
                        endAs(m_reply, kSilent);
                    }
                    return;
                }
            }
            // While the server's system holds bytes of the body it has not acknowledged, its
            // acknowledgements come in steps of what it frees of its receive buffer, whatever
            // the time-out: on loopback about 93 KiB, 12 to 16 s apart for a server reading
            // 8 KiB/s. Nothing has moved only when no step came for kHeldSilenceMs then.
            // Where the server has acknowledged all it was sent while part of the body is still
            // to go, the silence is this program's own (its network thread asks this thread for
            // each piece of the body, and a busy machine may hold either of them), not the
            // server's: it is borne as long.
            const bool held = m_peerSeen && m_peerWaiting > 0 && !m_answered;
            const bool owed = m_peerSeen && m_peerWaiting == 0 && !m_answered && m_uploadSize > 0 && m_handedAt < 0;
            const qint64 silence = now - m_lastMovedAt;
            if (held && silence >= m_window)
                m_heldLong = true;
            if (silence >= (held || owed ? qMax(m_window, kHeldSilenceMs) : m_window)) {
                qCWarning(lcServices) << "nothing moved for" << silence << "ms"
                                      << m_reply->url().adjusted(QUrl::RemoveQuery);
                endUpload(kSilent);
                return;
            }
        }
        checkRate();
    }

    // Fails the transfer when, over the last stretch of the time-out (not before one has passed
    // since its first byte), it moved less than kMinimumRate per second of the stretch's time
    // without its longest pause. Qt's transfer time-out (the watch's own for an upload) ends a
    // pause of a whole time-out.
    void checkRate()
    {
        if (m_samples.isEmpty())
            return;
        const qint64 now = m_clock.elapsed();
        if (now - m_firstAt < m_window)
            return;
        const qint64 from = now - m_window;
        // The newest sample at or before the stretch's start is its base.
        int first = 0;
        while (first + 1 < m_samples.size() && m_samples.at(first + 1).first <= from)
            ++first;
        m_samples.erase(m_samples.begin(), m_samples.begin() + first);
        qint64 longestPause = 0;
        qint64 last = from;
        for (int i = 1; i < m_samples.size(); ++i) {
            longestPause = qMax(longestPause, m_samples.at(i).first - last);
            last = m_samples.at(i).first;
        }
        longestPause = qMax(longestPause, now - last);
        const qint64 moving = m_window - longestPause;
        const qint64 brought = m_moved - m_samples.first().second;
        if (brought * 1000 < kMinimumRate * moving) {
            qCWarning(lcServices) << "transfer too slow:" << brought << "bytes in" << moving << "ms of" << m_window
                                  << m_reply->url().adjusted(QUrl::RemoveQuery);
            if (m_ownSilence)
                endUpload(kTooSlow);
            else
                endAs(m_reply, kTooSlow);
        }
    }

    QNetworkReply *m_reply;
    const qint64 m_bound; // -1: a reply not read whole (nothing gathered here)
    const qint64 m_window;
    const bool m_ownSilence;   // an upload: Qt's transfer time-out is off, the watch ends a silence of m_window
    const qint64 m_uploadSize; // -1 but for an upload
    QElapsedTimer m_clock;
    QTimer m_timer;
    ReplyBody m_body;          // gathered, not taken yet
    qint64 m_bodyBytes = 0;    // gathered in all
    qint64 m_received = 0;
    qint64 m_sent = 0;
    qint64 m_moved = 0;
    qint64 m_firstAt = -1;
    qint64 m_lastMovedAt = 0;
    qint64 m_handedAt = -1;    // when the upload's last byte was handed over
    qint64 m_allowance = 0;    // how long its answer is waited for from then, its server unseen
    bool m_answered = false;
    QVector<QPair<qint64, qint64>> m_samples; // (ms since the start, bytes moved then)
    // The upload's server as its connection tells (PeerProgress).
    PeerProgress m_peer;
    bool m_peerSeen = false;
    qint64 m_sentAtPeer = 0;   // Qt's count when the connection was first seen
    qint64 m_takenAtPeer = 0;  // and the server's
    qint64 m_peerTaken = 0;
    qint64 m_peerWaiting = 0;  // sent and not acknowledged yet
    bool m_heldLong = false;   // the server's system held bytes unacknowledged for a time-out or more
    qint64 m_awaitFrom = -1;   // when the wait for the answer began
    qint64 m_awaitLimit = 0;
    QVector<QPair<QPointer<QObject>, std::function<void(qint64)>>> m_awaiting;
};

Watch *watchOf(const QNetworkReply *reply)
{
    return reply ? static_cast<Watch *>(reply->findChild<QObject *>(kWatchName, Qt::FindDirectChildrenOnly)) : nullptr;
}

// One hop of a request's chain: every redirect is followed by nextHop() (Qt's own hand-over of
// a redirect asks hops twice now and then, and loses the body of an upload).
QNetworkReply *send(QNetworkAccessManager &manager, QNetworkRequest request, Kind kind, Reading reading, qint64 bound,
                    const QByteArray &body, int hops, const QStringList &chain)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qint64 window = request.attribute(kWindowAttribute).toLongLong();
    if (window <= 0)
        window = request.transferTimeout() > 0 ? request.transferTimeout() : WebServices::requestTimeoutMs();
    if (kind == UploadKind) {
        // Qt's time-out counts the silence of the system's buffers against the upload: the
        // watch judges it instead.
        request.setAttribute(kWindowAttribute, window);
        request.setTransferTimeout(0);
    }
    // A download is bytes: asked for as they are, so that its length is that of what travels
    // (Qt would inflate a compressed body and drop its length, and a cut one could not be told
    // from a whole one). A server that compresses it all the same is decoded by its reader
    // (dataservices/ContentDecoder.h).
    if (reading == Reading::Stream && request.rawHeader("Accept-Encoding").isEmpty())
        request.setRawHeader("Accept-Encoding", "identity");
    // A request carrying data goes on a connection of its own (a manager of its own, whose
    // finished() is the caller's manager's), never on one kept from an earlier answer: a server
    // may close a kept connection just as the request comes, as many do a moment after a
    // redirect without saying so, and leave it unread; Qt would send it again on a new
    // connection, which it may not (it cannot tell that case from a server that took the request
    // and then closed), and the request would fail as one that may have arrived. On a connection
    // of its own, a close before any byte of the answer means what it says.
    QNetworkAccessManager *via = &manager;
    if (kind != GetKind) {
        via = new QNetworkAccessManager(&manager); // its replies go with the caller's manager too
        via->setProxy(manager.proxy());
        via->setStrictTransportSecurityEnabled(manager.isStrictTransportSecurityEnabled());
        QObject::connect(via, &QNetworkAccessManager::finished, &manager,
                         [&manager](QNetworkReply *finished) { emit manager.finished(finished); });
    }
    QNetworkReply *reply = nullptr;
    OneShotBody *device = nullptr;
    switch (kind) {
    case UploadKind:
        // Qt would resend the body itself on a broken connection.
        device = new OneShotBody(body);
        reply = via->post(request, device);
        break;
    case GetOnceKind:
        device = new OneShotBody(QByteArray(), true);
        reply = via->sendCustomRequest(request, "GET", device);
        break;
    case GetKind:
        reply = manager.get(request);
        break;
    }
    if (via != &manager)
        QObject::connect(reply, &QObject::destroyed, via, &QObject::deleteLater); // with its reply
    if (device) {
        device->setParent(reply); // read by Qt until the reply has finished
        device->setReply(reply);
    }
    reply->setProperty(kKind, int(kind));
    reply->setProperty(kReading, int(reading));
    if (kind == UploadKind)
        reply->setProperty(kUploadBody, body);
    reply->setProperty(kHops, hops);
    reply->setProperty(kBound, bound);
    reply->setProperty(kChain, chain + QStringList{chainKey(request.url())});
    new Watch(reply, kind, reading, bound, window, body.size());
    if (madeObserver())
        madeObserver()(reply);
    return reply;
}

// The detail of a failed transfer for the log (the user's words carry none of it): the HTTP
// status, the address without its query, the kind of failure and the network error.
void logFailure(const QNetworkReply *reply, const Outcome &o)
{
    if (o.ok())
        return;
    qCWarning(lcServices).noquote().nospace()
        << "transfer failed: status " << o.status << ", " << reply->url().adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString()
        << ", failure " << int(o.failure) << ", refusal " << int(o.refusal) << ", network error " << int(reply->error())
        << (o.retryAfter > 0 ? QStringLiteral(", retry after %1 s").arg(o.retryAfter) : QString())
        << (o.delivered ? QStringLiteral(", the upload may have arrived") : QString());
}

} // namespace

QNetworkRequest request(const QUrl &url, Headers headers)
{
    QNetworkRequest r(url);
    // The redirects are followed by nextHop(); should Qt ever follow one, the policy refuses
    // https down to http and any target that is not http or https.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setMaximumRedirectsAllowed(kMaxRedirects);
    r.setTransferTimeout(WebServices::requestTimeoutMs());
    if (headers == Headers::Product) {
        // The two product headers every web request of ours carries.
        r.setRawHeader("kestract", "client");
        r.setRawHeader("kestraver", PublicData::getPublicData()->version.toLatin1());
    }
    return r;
}

QNetworkReply *get(QNetworkAccessManager &manager, const QNetworkRequest &request, Reading reading, qint64 bound)
{
    return send(manager, request, GetKind, reading, bound, QByteArray(), 0, QStringList());
}

QNetworkReply *getOnce(QNetworkAccessManager &manager, const QNetworkRequest &request, qint64 bound)
{
    return send(manager, request, GetOnceKind, Reading::Whole, bound, QByteArray(), 0, QStringList());
}

QNetworkReply *post(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &body, qint64 bound)
{
    return send(manager, request, UploadKind, Reading::Whole, bound, body, 0, QStringList());
}

QNetworkReply *nextHop(QNetworkAccessManager &manager, QNetworkReply *reply)
{
    if (!reply || !reply->property(kKind).isValid() || reply->error() != QNetworkReply::NoError)
        return nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 301 && status != 302 && status != 303 && status != 305 && status != 307 && status != 308)
        return nullptr;
    const Kind kind = Kind(reply->property(kKind).toInt());
    const auto refuse = [reply, status](Refusal refusal) -> QNetworkReply * {
        qCWarning(lcServices) << "redirect refused:" << status << int(refusal) << reply->url().adjusted(QUrl::RemoveQuery);
        reply->setProperty(kRefusal, int(refusal));
        return nullptr;
    };
    // An upload goes on only with its method and body (307, 308); a 305 (use a proxy) is not
    // followed by any request.
    if (kind == UploadKind && status != 307 && status != 308)
        return refuse(Refusal::UploadRedirected);
    if (status == 305)
        return refuse(Refusal::Unspecified);
    const QByteArray location = reply->rawHeader("Location");
    const QUrl target = reply->url().resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme().toLower();
    if (location.isEmpty() || !target.isValid())
        return refuse(Refusal::Unspecified);
    if (scheme == QLatin1String("file"))
        return refuse(Refusal::RedirectToFile);
    if (!isWeb(scheme) || target.host().isEmpty())
        return refuse(Refusal::RedirectToOther);
    if (reply->url().scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        return refuse(Refusal::RedirectDown);
    const QStringList chain = reply->property(kChain).toStringList();
    if (chain.contains(chainKey(target)))
        return refuse(Refusal::RedirectLoop);
    const int hops = reply->property(kHops).toInt() + 1;
    if (hops > kMaxRedirects)
        return refuse(Refusal::TooManyRedirects);
    QNetworkRequest request = reply->request();
    request.setUrl(target);
    return send(manager, request, kind, Reading(reply->property(kReading).toInt()), reply->property(kBound).toLongLong(),
                reply->property(kUploadBody).toByteArray(), hops, chain);
}

void onAwaitingAnswer(QNetworkReply *reply, QObject *context, std::function<void(qint64 waitMs)> handler)
{
    if (Watch *watch = watchOf(reply))
        watch->onAwaitingAnswer(context, std::move(handler));
}

ReplyBody takeBody(QNetworkReply *reply)
{
    Watch *watch = watchOf(reply);
    return watch ? watch->take() : ReplyBody();
}

void discard(QNetworkReply *reply, QObject *receiver)
{
    if (!reply)
        return;
    reply->disconnect(receiver);
    // No abort: an answer's error (an HTTP error status, a broken connection) may already be on
    // its way from Qt's network thread, and an aborted reply meets it as a second end. The
    // deletion stops the transfer; until then nothing of the reply reaches receiver, and no
    // rule of ours ends it. (The watch goes with the reply: it may be on the stack now.)
    if (Watch *watch = watchOf(reply))
        watch->retire();
    reply->deleteLater();
}

Outcome failed(Failure failure, int status)
{
    Outcome o;
    o.failure = failure;
    o.status = status;
    return o;
}

Outcome refused(Refusal refusal, int status)
{
    Outcome o = failed(Failure::BadReply, status);
    o.refusal = refusal;
    return o;
}

Outcome ofStatus(int status)
{
    if (status >= 200 && status <= 299)
        return failed(Failure::None, status);
    if (status >= 102 && status <= 199)
        return refused(Refusal::InterimAnswer, status); // Qt took it for the answer
    if (status >= 500)
        return failed(Failure::ServerFault, status);
    if (status == 404 || status == 410)
        return failed(Failure::NotFound, status);
    if (status < 200 || (status >= 300 && status <= 399))
        return failed(Failure::BadReply, status); // no final answer: a redirect not followed (no target)
    return failed(Failure::Refused, status);
}

Outcome ofAnswer(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Outcome o = ofStatus(status);
    if (status == 503)
        o.retryAfter = retryAfterOf(reply);
    logFailure(reply, o);
    return o;
}

Outcome ofDataBody(const QByteArray &start, qint64 size, int status)
{
    if (size == 0)
        return refused(Refusal::Empty, status);
    if (looksLikeWebPage(start))
        return refused(Refusal::HtmlPage, status);
    return failed(Failure::None, status);
}

Outcome ofDataBody(const ReplyBody &body, int status)
{
    return ofDataBody(body.first(512), body.size(), status);
}

Outcome afterUpload(Outcome outcome)
{
    outcome.delivered = true;
    return outcome;
}

namespace {

// A complete answer whose body came shorter than the length it announced: the connection ended
// before the rest, and Qt told no error (it finishes a reply whose connection it finds closed
// as complete now and then, most often after it sent the request a second time on a new
// connection). A body that Qt inflated (a request that did not say which encodings it takes)
// is counted unpacked and its length dropped: it is not compared. One that came as the server
// encoded it (a download asks for the bytes as they are) is counted as it travelled.
bool endedShort(QNetworkReply *reply)
{
    const Watch *watch = watchOf(reply);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool inflatedByQt =
        !encoding.isEmpty() && encoding != "identity" && reply->request().rawHeader("Accept-Encoding").isEmpty();
    if (!watch || !length.isValid() || inflatedByQt || watch->received() >= length.toLongLong())
        return false;
    qCWarning(lcServices) << "answer ended at" << watch->received() << "of its" << length.toLongLong() << "bytes"
                          << reply->url().adjusted(QUrl::RemoveQuery);
    return true;
}

// What a finished reply's error, status and the marks of its watch say.
Outcome judged(QNetworkReply *reply)
{
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.isValid() ? statusValue.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    Outcome o;
    o.status = status;
    o.error = error;
    const QVariant refusal = reply->property(kRefusal);
    if (refusal.isValid()) {
        o.failure = Failure::BadReply;
        o.refusal = Refusal(refusal.toInt());
        return o;
    }
    if (reply->property(kTooSlow).toBool()) {
        o.failure = Failure::TooSlow;
        return o;
    }
    switch (error) {
    case QNetworkReply::NoError:
        o = ofStatus(status);
        o.error = error;
        if (status == 0) {
            o.failure = Failure::None; // not HTTP (a test's local file): the transport said ok
        } else if (o.ok() && status != 204 && status != 205 && endedShort(reply)) {
            o.failure = Failure::Interrupted;
            o.error = QNetworkReply::RemoteHostClosedError;
        }
        return o;
    case QNetworkReply::OperationCanceledError: // the transfer time-out (owners never judge their own abort)
    case QNetworkReply::TimeoutError:
        o.failure = Failure::TimedOut;
        return o;
    case QNetworkReply::RemoteHostClosedError:
        // The server closed a connection that was made: before its answer the request may
        // have reached it.
        o.failure = status > 0 ? Failure::Interrupted : Failure::ConnectionLost;
        return o;
    case QNetworkReply::ContentReSendError: // an upload Qt would have sent again on a new connection
        o.failure = Failure::ConnectionLost;
        return o;
    case QNetworkReply::TooManyRedirectsError: {
        QStringList chain = reply->property(kChain).toStringList();
        o.failure = Failure::BadReply;
        o.refusal = chain.removeDuplicates() > 0 ? Refusal::RedirectLoop : Refusal::TooManyRedirects;
        return o;
    }
    case QNetworkReply::InsecureRedirectError:
        o.failure = Failure::BadReply;
        o.refusal = Refusal::RedirectDown;
        return o;
    case QNetworkReply::ProtocolUnknownError: {
        // A redirect to an address Qt does not fetch over the web.
        const QUrl target = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        o.failure = Failure::BadReply;
        o.refusal = target.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0 ? Refusal::RedirectToFile
                                                                                               : Refusal::RedirectToOther;
        return o;
    }
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownContentError:
        o.failure = Failure::BadReply;
        o.refusal = Refusal::Unreadable;
        return o;
    case QNetworkReply::SslHandshakeFailedError:
        // A connection was made, but no secure one: a refused certificate, or a server that
        // does not speak TLS there (https to a plain port), or something between that spoils it.
        o.failure = reply->property(kCertificate).toBool() ? Failure::CertificateRefused : Failure::SecureConnectionFailed;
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
    // Connection refused, host not found, proxy, temporary network failure, ...
    o.failure = status > 0 ? Failure::Interrupted : Failure::NoConnection;
    return o;
}

} // namespace

Outcome outcome(QNetworkReply *reply)
{
    if (Watch *watch = watchOf(reply))
        watch->settle(); // the last piece of a body read whole counts too
    Outcome o = judged(reply);
    const Kind kind = Kind(reply->property(kKind).toInt());
    const bool carriesData = reply->property(kKind).isValid() && (kind == UploadKind || kind == GetOnceKind);
    // An upload handed over whole (unless its server was seen not to take all of it), and a
    // request carrying data whose connection broke after it went out, or that its server
    // answered with an interim answer, may have reached the server.
    o.delivered = (reply->property(kDelivered).toBool() && !reply->property(kNotTaken).toBool())
        || (carriesData && (o.failure == Failure::ConnectionLost || o.refusal == Refusal::InterimAnswer));
    if (o.failure == Failure::ServerFault && o.status == 503)
        o.retryAfter = retryAfterOf(reply);
    logFailure(reply, o);
    return o;
}

namespace {

// Why, for a failure that says nothing of an upload's body.
QString plainReason(const Outcome &outcome)
{
    switch (outcome.failure) {
    case Failure::None:
        return QString();
    case Failure::NoConnection:
        return QStringLiteral("无法连接到服务器，请检查网络连接后重试。");
    case Failure::CertificateRefused:
        return QStringLiteral("服务器的安全证书不被信任，连接已被拒绝，请检查电脑的日期和时间是否正确，或网络的代理是否拦截了加密连接。");
    case Failure::SecureConnectionFailed:
        return QStringLiteral("无法与服务器建立加密连接，服务器可能不支持加密连接，或网络的代理干扰了加密连接，请联系客服。");
    case Failure::ConnectionLost:
        return QStringLiteral("与服务器的连接在回答之前断开了，请稍后重试。");
    case Failure::TimedOut:
        return QStringLiteral("服务器长时间没有响应，请检查网络连接后重试。");
    case Failure::TooSlow:
        return QStringLiteral("网络传输太慢，传输没有完成，请检查网络连接后重试。");
    case Failure::Interrupted:
        return QStringLiteral("网络连接中断，数据没有接收完整，请重试。");
    case Failure::ServerFault:
        if (outcome.retryAfter > 0)
            return QStringLiteral("服务器出现故障，请%1重试。").arg(waitText(outcome.retryAfter));
        return QStringLiteral("服务器出现故障，请稍后重试。");
    case Failure::NotFound:
        return QStringLiteral("服务器上没有找到所需的文件，请联系客服。");
    case Failure::Refused:
        // Too many requests, or one the server did not wait for: another try may go through.
        if (outcome.status == 408 || outcome.status == 429)
            return QStringLiteral("服务器暂时拒绝了请求，请稍后重试。");
        return QStringLiteral("服务器拒绝了请求，请联系客服。");
    case Failure::BadReply:
        break;
    }
    switch (outcome.refusal) {
    case Refusal::Unspecified:
        break;
    case Refusal::RedirectLoop:
        return QStringLiteral("服务器的转向地址形成了循环，请联系客服。");
    case Refusal::TooManyRedirects:
        return QStringLiteral("服务器转向的次数超过了 %1 次，请联系客服。").arg(kMaxRedirects);
    case Refusal::RedirectToFile:
        return QStringLiteral("服务器转向了本机的文件，已拒绝，请联系客服。");
    case Refusal::RedirectToOther:
        return QStringLiteral("服务器转向了不能使用的地址，已拒绝，请联系客服。");
    case Refusal::RedirectDown:
        return QStringLiteral("服务器从加密连接转向了不加密的连接，已拒绝，请联系客服。");
    case Refusal::UploadRedirected:
        return QStringLiteral("服务器把上传转向了别处，数据没有上传，请联系客服。");
    case Refusal::HtmlPage:
        return QStringLiteral("服务器返回的是网页而不是所需的文件，网络可能需要先登录。");
    case Refusal::Unreadable:
        return QStringLiteral("服务器返回的内容无法读取，请联系客服。");
    case Refusal::Empty:
        return QStringLiteral("服务器返回的内容是空的，请稍后重试。");
    case Refusal::TooLarge:
        return QStringLiteral("服务器返回的数据超过了允许的大小，已停止接收，请联系客服。");
    case Refusal::InterimAnswer:
        return QStringLiteral("服务器只回答了正在处理，没有给出结果，请联系客服。");
    }
    return QStringLiteral("服务器返回的内容不正确，请联系客服。");
}

// True when the failure leaves open whether the server took an upload that it had whole: no
// answer, one that did not arrive whole or cannot be read, or a fault of the server or of a
// proxy before it, which may come after the data were stored (500, 502, 504). Another HTTP
// status is the server's own word, a refused redirect went nowhere.
bool mayHaveArrived(const Outcome &outcome)
{
    switch (outcome.failure) {
    case Failure::TimedOut:
    case Failure::TooSlow:
    case Failure::Interrupted:
    case Failure::ConnectionLost:
        return true;
    case Failure::ServerFault:
        return outcome.status == 500 || outcome.status == 502 || outcome.status == 504;
    case Failure::BadReply:
        return outcome.refusal == Refusal::HtmlPage || outcome.refusal == Refusal::Unreadable
            || outcome.refusal == Refusal::Empty || outcome.refusal == Refusal::TooLarge
            || outcome.refusal == Refusal::InterimAnswer;
    default:
        return false;
    }
}

} // namespace

QString reason(const Outcome &outcome)
{
    if (!outcome.delivered || !mayHaveArrived(outcome))
        return plainReason(outcome);
    if (outcome.failure == Failure::TimedOut)
        return QStringLiteral("服务器收到数据后长时间没有回答，发出的数据可能已经送达服务器，请稍后重试。");
    const QString plain = plainReason(outcome);
    // "<what happened>，<advice>。" becomes "<what happened>，<that>，<advice>。".
    const int advice = plain.lastIndexOf(QStringLiteral("，"));
    return plain.left(advice + 1) + QStringLiteral("发出的数据可能已经送达服务器，") + plain.mid(advice + 1);
}

bool looksLikeWebPage(const QByteArray &body)
{
    const QByteArray head = body.left(256).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html");
}

QString message(const Outcome &outcome, const QString &what)
{
    return what + QStringLiteral("：") + reason(outcome);
}

void setMadeObserverForTesting(MadeObserver observer)
{
    madeObserver() = std::move(observer);
}

void setTooLargeObserverForTesting(TooLargeObserver observer)
{
    tooLargeObserver() = std::move(observer);
}

} // namespace WebRequest
