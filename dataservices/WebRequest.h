#pragma once
// The one way every HTTP request of the program is made and judged: the link list, the subject
// catalogue and packages, the repair's information and package, feedback and error reports, the
// synchronisation and the lesson downloads.
//
// - Time-out: a request that receives no data for requestTimeoutMs() (Config.ini
//   "WebServices/RequestTimeoutMs", default 30 s) fails as timed out; a slow transfer that keeps
//   bringing data goes on.
// - Redirects: followed up to kMaxRedirects times, only to http or https, and never from https
//   down to http; any other redirect fails as a reply that is not what was asked for.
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
    TimedOut,     // no data for the time-out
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

enum class Headers { Plain, Product };

// A request for url with the time-out and the redirect rule (and the product headers when asked).
QNetworkRequest request(const QUrl &url, Headers headers = Headers::Plain);

// Send request through manager and watch its redirects. The reply belongs to the caller.
QNetworkReply *get(QNetworkAccessManager &manager, const QNetworkRequest &request);
QNetworkReply *head(QNetworkAccessManager &manager, const QNetworkRequest &request);
QNetworkReply *post(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &body);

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
