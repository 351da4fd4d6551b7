#pragma once
// HTTP client of the answer-record synchronisation: one request at a time, a plain GET
// (kind 3) or a form POST (kind 4, with the product headers), and one signal per finished
// request with the HTTP status and the body as it came, in the pieces it came in (a download of
// a hundred megabytes is never copied into one block: the import reads it piece by piece and
// lets go of each; decode() makes a small one text, up to a first NUL byte).
//
// Status 0 stands for every failure below HTTP: no connection, a connection lost mid-way
// (a cut-off body), a time-out, or an upload redirected by a status that would make it a GET;
// outcome() then says what happened. Time-outs, size bounds and redirects are those of every
// request (dataservices/WebRequest.h): the GET's body is read as it arrives, up to
// WebRequest::kSyncReplyBytes; the POST's answer up to WebRequest::kSmallReplyBytes. The POST
// goes on a fresh connection and is never sent twice by Qt; its 307 and 308 hops are sent by
// this client, each with the same body. Callers percent-encode the values they put into the
// address or body.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include "dataservices/ReplyBody.h"
#include "dataservices/WebRequest.h"

class NetworkManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    enum Kind { Get = 3, Post = 4 };
    explicit NetworkManager(QObject *parent = nullptr);
    ~NetworkManager() override;

    // The request kind and the address (already encoded).
    void setNetWorkType(int type, QString url);
    void setPostData(QString body);
    // The body as bytes (a large encoded body is not converted once more).
    void setPostData(const QByteArray &body);
    void get();
    void post();
    // The network error of the last finished request (empty when there was none).
    QString networkErrorText() const { return m_errorText; }
    // What happened to the last finished request (WebRequest::message puts it in words).
    WebRequest::Outcome outcome() const { return m_outcome; }

    // A body as text: UTF-8 up to its first NUL byte.
    static QString decode(const QByteArray &body);

signals:
    void sendReplyFinished(int status, ReplyBody body);
    // The POST's body has been taken whole by the server and its answer is waited for, waitMs
    // at most (WebRequest::onAwaitingAnswer); sendReplyFinished follows in every case.
    void sendAwaitingAnswer(qint64 waitMs);

public slots:
    void replyFinished(QNetworkReply *reply);

private:
    // Reads the body of reply (the pending one) as it arrives.
    void take(QNetworkReply *reply);

    QUrl m_url;
    QNetworkReply *m_reply = nullptr;
    int m_type = 0;
    QByteArray m_postData;
    ReplyBody m_body; // of the pending reply, so far
    QString m_errorText;
    WebRequest::Outcome m_outcome;
};
