#pragma once
// The one way every HTTP request of the program is made and judged: the link list, the subject
// catalogue and packages, the repair's information and package, feedback and error reports, the
// synchronisation and the lesson downloads.
//
// - Time-outs (T = requestTimeoutMs(), Config.ini "WebServices/RequestTimeoutMs", default 30 s):
//   every request fails as timed out when no data comes for T. A reply that is read whole
//   (Reading::Whole: the JSON answers, the synchronisation, feedback, a lesson's length query)
//   must also be complete within wholeReplyDeadlineMs() = kWholeReplyFactor × T from the
//   request's start, so a server that trickles a byte now and then cannot hold it. A file
//   download (Reading::Stream) goes on as long as it keeps bringing data, but fails when it
//   brings less than kMinimumRate bytes per second over any stretch of T.
// - Redirects: Qt follows them (one request per hop, with the headers and Range of the first
//   request; 307 and 308 with the same method and body) up to kMaxRedirects hops, only to http
//   or https, and never from https down to http; an upload (POST) is never sent on as a GET:
//   a 301, 302, 303 or 305 on it ends the request. Every refused redirect, and a chain longer
//   than kMaxRedirects, fails as a reply that is not what was asked for.
// - The product headers ("kestract", "kestraver") go with the requests that send them.
// - outcome() says what happened to a finished reply and message() puts it in the user's words.

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace WebRequest {

enum class Failure {
    None,
    NoConnection, // the server could not be reached (no network, refused, unknown host, TLS)
    TimedOut,     // no data for the time-out, a whole reply past its deadline, a download too slow
    Interrupted,  // the connection broke off before the reply was complete
    ServerFault,  // HTTP 5xx
    NotFound,     // HTTP 404 or 410
    Refused,      // any other HTTP status that is not a success
    BadReply,     // an answer, but not what was asked for (a refused redirect, or found so by the caller)
};

struct Outcome {
    Failure failure = Failure::None;
    int status = 0; // the HTTP status, 0 when no answer came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool ok() const { return failure == Failure::None; }
};

constexpr int kMaxRedirects = 5;
// A whole reply's deadline in time-outs.
constexpr int kWholeReplyFactor = 4;
// The least a file download must bring, in bytes per second, over every stretch of the time-out.
constexpr qint64 kMinimumRate = 1024;

// The deadline of a whole reply in milliseconds (kWholeReplyFactor × requestTimeoutMs()).
int wholeReplyDeadlineMs();

enum class Headers { Plain, Product };
// How the caller reads the reply (which time-out rule holds beside the one for no data).
enum class Reading { Whole, Stream };

// A request for url with the time-out and the redirect rule (and the product headers when asked).
QNetworkRequest request(const QUrl &url, Headers headers = Headers::Plain);

// Send request through manager and watch its time-outs and redirects. The reply belongs to the
// caller; it ends with finished() in every case (a time-out aborts it).
QNetworkReply *get(QNetworkAccessManager &manager, const QNetworkRequest &request, Reading reading = Reading::Whole);
QNetworkReply *head(QNetworkAccessManager &manager, const QNetworkRequest &request);
QNetworkReply *post(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &body);

// Lets go of a reply the caller no longer wants: no more signals reach receiver and it is
// deleted later, which stops it if it still runs. It is not aborted, so a reply is ended once
// (Qt warns when an aborted reply then meets the error its server had already sent). Null is
// ignored.
void discard(QNetworkReply *reply, QObject *receiver);

// What happened to a finished reply; ok() for a complete 2xx answer. A reply aborted by its
// owner should not be judged (it reads as timed out).
Outcome outcome(QNetworkReply *reply);
// The outcome of a failure seen by the caller (BadReply), or of an HTTP status.
Outcome failed(Failure failure, int status = 0);
Outcome ofStatus(int status);

// Why, in the user's words (Chinese, a full sentence).
QString reason(const Outcome &outcome);
// "<what>：<reason>", e.g. message(o, "科目列表加载失败").
QString message(const Outcome &outcome, const QString &what);

} // namespace WebRequest
