#pragma once
// Downloads one lesson video over HTTP into a folder and resumes a partial download with a
// byte-range request. It works through Qt's network access
// manager on the GUI thread and never blocks.
//
// The bytes grow in "<name>.part" beside the lesson file "<name>" (the last element of the
// address); only a complete, checked download is renamed to the lesson file, so an error page,
// a cut transfer or a server's wrong answer never becomes a lesson. A stopped or failed
// download keeps its ".part" and the next downloadFile() of the same address continues behind
// it ("Range: bytes=N-"; a 206 whose Content-Range starts at N is appended, a 416 whose
// Content-Range gives N as the length finishes it, a 200 from a server that ignores Range
// replaces the prefix once its first bytes show a file, anything else fails and keeps the
// prefix). Before a resume a HEAD asks the full length (with the product headers), so a finished
// ".part" is not fetched again. The ".part" is never cut on the HEAD's word: its length counts
// only from an answer that is a file (not a web page, not empty), and a refused HEAD (403, 405)
// goes on with the Range GET. Where the length query gave a length, the finished file must
// have it. A complete answer without a body is told as empty, not as a broken connection.
//
// Every download ends with exactly one of sendDownloadFinished, sendNetworkError or
// sendDownloadFailed, or with stopDownload() (no signal). Only http and https addresses are
// fetched; time-out and redirects are those of every request (dataservices/WebRequest.h): a GET
// that receives nothing for the time-out, or too little (a download's least rate), fails as a
// network error and keeps its ".part".

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "dataservices/WebRequest.h"

class LessonDownloader : public QObject
{
    Q_OBJECT
public:
    explicit LessonDownloader(QObject *parent = nullptr);
    ~LessonDownloader() override;

    // Starts (or resumes) the download of url into folder (created when missing). 0 when it
    // runs; -1 when it cannot start (busy, not an http or https address, the file cannot be
    // written), with getErrorString() and userMessage(); nothing is then left busy.
    int downloadFile(const QString &url, const QString &folder);
    // Ends the running download; the received bytes stay in the ".part" file.
    void stopDownload();
    bool isBusy() const { return m_busy; }
    QString getErrorString() const { return m_errorText; }
    // The last failure in the user's words (Chinese), network failures included.
    QString userMessage() const { return m_userMessage; }

    // Path of the lesson file and of its partial file for the last downloadFile().
    QString targetPath() const { return m_targetPath; }
    QString partialPath() const { return m_partialPath; }

signals:
    // Bytes received by the running reply, bytes it will send (-1 unknown), and the bytes
    // that were on disk before it (the received count adds to them).
    void sendUpdateDataProgress(qlonglong current, qlonglong total, qlonglong filesize);
    void sendNetworkError(QNetworkReply::NetworkError error);
    // The server answered, but not with the lesson (status, content, range); the message is
    // in the user's words.
    void sendDownloadFailed(const QString &message);
    // The lesson file is complete at path.
    void sendDownloadFinished(const QString &path);

private:
    // The handlers of a request's signals, told which request spoke (the length query, the
    // GET): one that is no longer the pending request is ignored.
    void lengthQueryFinished(QNetworkReply *reply);
    void httpReadyRead(QNetworkReply *reply);
    void httpFinished(QNetworkReply *reply);
    void updateDataReadProgress(QNetworkReply *reply, qint64 current, qint64 total);
    void slotError(QNetworkReply *reply, QNetworkReply::NetworkError error);

    void sendGet();
    // Makes reply the pending GET (a first request or a redirect's next hop).
    void connectGet(QNetworkReply *reply);
    // Looks at the status and headers of the GET once; false when the download was failed.
    bool checkAnswer();
    bool startsLikeHtml();
    void completeDownload();
    void fail(const QString &message);
    void failNetwork(const WebRequest::Outcome &outcome);
    // Drops the replies without signals, closes the file (keeping it); busy is cleared.
    void release();
    void removeEmptyPartial();

    QUrl m_url;
    QUrl m_requestUrl;
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    QPointer<QNetworkReply> m_lengthReply;
    bool m_busy = false;
    QString m_fileName;
    QString m_targetPath;
    QString m_partialPath;
    QFile m_file;
    bool m_createdPartial = false;
    bool m_checked = false;
    QString m_errorText;
    QString m_userMessage;
    qint64 m_offset = 0;
    qint64 m_expectedTotal = -1;
    qint64 m_queriedLength = -1; // the length query's answer (-1: none that is a file's)
    bool m_restartPending = false; // a 200 to a Range GET: its body replaces the .part once it shows a file
    bool m_rangeComplete = false;  // a 416 whose Content-Range says the .part is the whole file
};
