#pragma once
// The one way every HTTP request of the program is made and judged: the link list, the subject
// catalogue and packages, the repair's information and package, feedback and error reports, the
// synchronisation and the lesson downloads.
//
// - Time-outs (T = requestTimeoutMs(), Config.ini "WebServices/RequestTimeoutMs", default 30 s):
//   every request fails as timed out when nothing comes (or goes) for T. Once the first byte has
//   moved, a request also fails as too slow when it moves less than kMinimumRate bytes per
//   second (sent and received together) over a stretch of T, the longest pause of that stretch
//   left out (a pause shorter than T is forgiven; a trickle is not). A transfer that keeps
//   moving goes on however long it takes.
// - An upload's body leaves through the system's buffers, which take megabytes at once and tell
//   Qt nothing of what they still hold: its progress is what its server has taken, by the
//   server's acknowledgements on the connection (dataservices/PeerProgress.h), judged by the
//   rules above until the server has taken the last byte (while it holds bytes unacknowledged a
//   silence ends the upload only past kHeldSilenceMs too: its acknowledgements come in steps
//   whatever T is; so does one while it has acknowledged all it was sent and the body is not
//   all handed over: this process owes the next bytes); then its answer is waited for
//   kAnswerWaitTimeouts times T (at least kHeldSilenceMs after such a silence longer than T;
//   onAwaitingAnswer() tells when the wait begins). Where the
//   connection cannot be seen (a proxy), Qt's count stands, and once the last byte was handed
//   over the answer is waited for T plus the time the buffered bytes (at most the body, at most
//   kUploadBufferBytes) take at kMinimumRate. A failure after that hand-over says that the data
//   may have arrived (Outcome::delivered), unless the server was seen not to have taken it all.
//   (A proxy that reads only as fast as its upstream, nginx without request buffering, takes a
//   large body in bursts minutes apart: the synchronisation sends its journal in parts for that,
//   SyncWorker::uploadParts.)
// - Size bounds: the body of a reply read whole is counted as it arrives (announced, chunked
//   or ended by the server's close alike) and the reply ends, as too large, the moment it
//   passes the bound its caller gave (an announced Content-Length is judged before the body
//   comes); the caller takes the body with takeBody(). A download (Reading::Stream) has a read
//   buffer of kStreamBufferBytes: what the disk does not take in time waits on the network
//   instead of in memory.
// - Redirects: the caller hands every finished reply to nextHop(), which carries a redirected
//   request on by our own code (Qt's hand-over asks hops twice now and then and loses an
//   upload's body): each hop a fresh request with the same method, headers (product headers,
//   Range) and body, up to kMaxRedirects hops, only to http or https, never from https down to
//   http, never back to an address of the chain. A 301, 302, 303 or 305 on an upload ends the
//   request (it would go on as a GET without its body). Every refused redirect fails as a reply
//   that is not what was asked for, each kind (Refusal) with its own words.
// - An upload, and a GET carrying data (getOnce), is never sent twice by Qt: a connection that
//   breaks after it went out is told as such (the data may have arrived). It goes on a
//   connection of its own, never on one kept from an earlier answer, which its server may close
//   as the request comes, unread (a moment after a redirect, say). Qt sends a plain GET
//   whose connection broke before its answer again on a new connection, and now and then
//   finishes a reply cut short there (or on a kept connection) without an error: a complete
//   answer whose body came shorter than its Content-Length is told as interrupted. (A chunked
//   body so cut cannot be told from a whole one once Qt has finished it.)
// - Qt 5 passes over an interim answer 100 only: an interim 102 or 103 ends the request there
//   as its answer, and the answer that follows is lost with its connection. It is told as
//   such (Refusal::InterimAnswer); an upload's data may have arrived.
// - A server certificate that is not trusted (self-signed, out of date by the computer's clock,
//   an intercepting proxy's) is refused, never ignored, and told as such (CertificateRefused),
//   not as a missing connection; a connection whose TLS handshake fails otherwise (https to a
//   port without TLS) is a failed secure connection (SecureConnectionFailed), not one either.
// - The product headers ("kestract", "kestraver") go with the requests that send them.
// - outcome() says what happened to a finished reply and message() puts it in the user's words,
//   one text per kind of failure whichever client met it.

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <functional>

#include "dataservices/ReplyBody.h"

class QNetworkAccessManager;

namespace WebRequest {

enum class Failure {
    None,
    NoConnection,   // no connection to the server was made (no network, refused, unknown host)
    CertificateRefused, // the server's certificate is not trusted: the connection was refused by this end
    SecureConnectionFailed, // a connection was made, but no TLS one (https to a port without TLS, a proxy in between)
    ConnectionLost, // the connection broke after the request went out, before any answer came
    TimedOut,       // nothing came for the time-out
    TooSlow,        // data came, but less than kMinimumRate over a stretch of the time-out
    Interrupted,    // the connection broke off before the reply was complete
    ServerFault,    // HTTP 5xx
    NotFound,       // HTTP 404 or 410
    Refused,        // any other HTTP status that is not a success
    BadReply,       // an answer, but not what was asked for (Refusal says which kind)
};

// Why an answer is not what was asked for.
enum class Refusal {
    Unspecified,      // a status that is no answer (1xx, a 3xx not followed)
    RedirectLoop,     // a redirect back to an address of the same chain
    TooManyRedirects, // one hop past kMaxRedirects
    RedirectToFile,   // a redirect to a local file (file://)
    RedirectToOther,  // a redirect to an address that is not http or https (ftp://, ...)
    RedirectDown,     // a redirect from https down to plain http
    UploadRedirected, // an upload redirected by 301, 302, 303 or 305 (it would go on as a GET)
    HtmlPage,         // a web page where a file was asked for
    Unreadable,       // a body the caller cannot read
    Empty,            // a complete answer without a body where one was asked for
    TooLarge,         // a body past the bound of what it carries
    InterimAnswer,    // an interim answer (102 Processing, 103 Early Hints) taken for the answer: the answer is lost
};

struct Outcome {
    Failure failure = Failure::None;
    int status = 0; // the HTTP status, 0 when no answer came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    Refusal refusal = Refusal::Unspecified; // with BadReply
    int retryAfter = -1;    // seconds a 503 asked to wait before another try (Retry-After), -1 when not given
    // The server may have the data: an upload whose whole body was handed over before it
    // failed (and that its server was not seen to leave unread), or a request carrying data
    // whose connection broke after it went out.
    bool delivered = false;
    bool ok() const { return failure == Failure::None; }
};

constexpr int kMaxRedirects = 5;
// The least a transfer must move, in bytes per second, over every stretch of the time-out
// once its first byte moved (its longest pause left out).
constexpr qint64 kMinimumRate = 1024;
// The read buffer of a download: the most of its body held in memory before the disk takes it.
constexpr qint64 kStreamBufferBytes = 4 * 1024 * 1024;
// The most of an upload's body taken to wait in the system's buffers once it was handed over,
// where its server's progress cannot be seen: the answer is waited for the time-out plus this
// much (or the body, when smaller) at kMinimumRate.
constexpr qint64 kUploadBufferBytes = 16 * 1024 * 1024;
// How many time-outs an upload's answer is waited for once its server has taken the whole body
// (a server that stores tens of thousands of rows, a proxy that waits for it): 2 minutes at the
// default time-out.
constexpr int kAnswerWaitTimeouts = 4;
// The least silence that ends an upload while its server's system holds bytes of the body it has
// not acknowledged: the acknowledgements of a server that reads slowly come in steps of what its
// system frees of the receive buffer (on loopback about 93 KiB, 12 to 16 s apart at 8 KiB/s),
// whatever the time-out. A server seen so (held past a time-out) is waited for this long at
// least for its answer too: it still reads what its system took last. The default time-out.
constexpr qint64 kHeldSilenceMs = 30000;
// Size bounds of the replies read whole.
constexpr qint64 kSmallReplyBytes = 1024 * 1024;        // feedback, the synchronisation's upload answer
constexpr qint64 kJsonReplyBytes = 16 * 1024 * 1024;    // link list, subject catalogue, repair information
constexpr qint64 kSyncReplyBytes = 128 * 1024 * 1024;   // the synchronisation's download

enum class Headers { Plain, Product };
// How the caller reads the reply: whole when it has finished (a size bound), or as it arrives
// into a file (a read buffer of kStreamBufferBytes).
enum class Reading { Whole, Stream };

// A request for url with the time-out and the redirect rule (and the product headers when asked).
QNetworkRequest request(const QUrl &url, Headers headers = Headers::Plain);

// Send request through manager and watch its time-outs, size and redirects. The reply belongs to
// the caller; it ends with finished() in every case (a time-out or the size bound aborts it).
// bound: the most bytes of body a reply read whole may bring (ignored for a download). The body
// of a reply read whole is gathered as it arrives: takeBody() gives it, not the reply's read().
QNetworkReply *get(QNetworkAccessManager &manager, const QNetworkRequest &request, Reading reading = Reading::Whole,
                   qint64 bound = kSmallReplyBytes);
// A GET whose every arrival counts on the server (feedback, an error report): Qt never sends it
// a second time on its own (it goes with an empty body, which Qt cannot rewind before an answer).
QNetworkReply *getOnce(QNetworkAccessManager &manager, const QNetworkRequest &request, qint64 bound = kSmallReplyBytes);
QNetworkReply *post(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &body,
                    qint64 bound = kSmallReplyBytes);

// The next hop of a request that finished with a redirect: a fresh request of the same method,
// headers and body to the redirect's target, sent through manager and watched like the first
// (its finished() comes like the first one's), or null when reply is no redirect or the redirect
// is refused (its outcome() then says why). The caller lets go of reply either way.
QNetworkReply *nextHop(QNetworkAccessManager &manager, QNetworkReply *reply);

// Calls handler once, on context's thread while context stands, when the upload of reply (a
// reply of post()) has been taken whole by its server (or, unseen, handed over whole) and its
// answer is waited for, with the most milliseconds it is waited for from then. At once when
// the wait has begun already; never for another request or once the reply was discarded.
void onAwaitingAnswer(QNetworkReply *reply, QObject *context, std::function<void(qint64 waitMs)> handler);

// What the body of a reply read whole brought since the last call (the whole body once it has
// finished); the bound is judged on it too, so a reply may read as too large afterwards. Empty
// for a download and a reply of another kind.
ReplyBody takeBody(QNetworkReply *reply);

// Lets go of a reply the caller no longer wants: no more signals reach receiver and it is
// deleted later, which stops it if it still runs. It is not aborted, so a reply is ended once
// (Qt warns when an aborted reply then meets the error its server had already sent). Null is
// ignored.
void discard(QNetworkReply *reply, QObject *receiver);

// What happened to a finished reply; ok() for a complete 2xx answer. A reply aborted by its
// owner should not be judged (it reads as timed out).
Outcome outcome(QNetworkReply *reply);
// The outcome of a failure seen by the caller (BadReply with its refusal), or of an HTTP status.
Outcome failed(Failure failure, int status = 0);
Outcome refused(Refusal refusal, int status = 0);
Outcome ofStatus(int status);
// The outcome of the HTTP status of an answer whose headers came (its Retry-After with it),
// before the reply has finished.
Outcome ofAnswer(const QNetworkReply *reply);
// A 2xx body that should carry data: empty, or a web page (a portal's login or error page),
// is a reply that is not what was asked for; anything else is ok() here (the caller reads it).
Outcome ofDataBody(const QByteArray &start, qint64 size, int status = 200);
Outcome ofDataBody(const ReplyBody &body, int status = 200);
// The same outcome for an upload that was answered: the server had the whole body.
Outcome afterUpload(Outcome outcome);

// Why, in the user's words (Chinese, a full sentence).
QString reason(const Outcome &outcome);
// "<what>：<reason>", e.g. message(o, "科目列表加载失败").
QString message(const Outcome &outcome, const QString &what);
// True when body starts like a web page (a portal's login or an error page where data was asked for).
bool looksLikeWebPage(const QByteArray &body);

// Called on the reply's thread when a reply read whole is refused as too large, with the bytes
// of its body that had come in by then (0 for an announced length). For tests; empty to stop.
using TooLargeObserver = std::function<void(const QUrl &url, qint64 bodyBytes)>;
void setTooLargeObserverForTesting(TooLargeObserver observer);
// Called on the reply's thread as each request has been made, before control goes back to the
// event loop (a test holds the thread there as a busy machine would). For tests; empty to stop.
using MadeObserver = std::function<void(QNetworkReply *reply)>;
void setMadeObserverForTesting(MadeObserver observer);

} // namespace WebRequest
