#pragma once
// Downloads one lesson video over HTTP into a folder and resumes a partial download with a
// byte-range request. It works through Qt's network access
// manager on the GUI thread and never blocks.
//
// The bytes grow in "<name>.part" beside the lesson file "<name>" (the last element of the
// address); only a complete, checked download is renamed to the lesson file, so an error page,
// a cut transfer or a server's wrong answer never becomes a lesson. A stopped or failed
// download keeps its ".part" and the next downloadFile() of the same address continues it, but
// only when the server still has the same file:
//
// - The validator of the answer that began the ".part" (its strong ETag, else its
//   Last-Modified; a weak ETag is none) is kept beside it in "<name>.part.validator", written
//   durably before any of the body. A resume is one GET, no length query: it asks again for the
//   last kOverlapBytes of the ".part" ("Range: bytes=<N-overlap>-", with
//   "If-Range: <validator>" when one was kept) and appends only once they came as the same
//   bytes and the 206 is of the same file (its Content-Range starts there, its validator, if it
//   gives one, is the kept one, its length is not shorter than the ".part"): the bytes compared
//   tell the version where neither the kept validator nor the server's 206 does.
// - A lesson is asked for as its bytes are ("Accept-Encoding: identity"); a server that
//   compresses it all the same (gzip, deflate) has it decoded as it comes, so the ".part" holds
//   the lesson's own bytes, and a 206 of compressed bytes cannot continue it (the download
//   starts over).
// - A lesson is whole after a complete body of a known length (its Content-Length, or the
//   Content-Range of a 206), a chunked body that ended with its last chunk, or a compressed
//   body that reached its own end (gzip's trailer verified), or after a 416 whose
//   Content-Range "bytes */L" gives the ".part"'s own length. A body without a length (none
//   announced, or a 206 of the length "*") ends with the connection's close, as a cut one
//   does: it is whole only by the lesson's own structure, an MP4 file whose top-level boxes
//   cover it exactly with its movie and media data; else it stays in the ".part", told as an
//   interruption, and the next resume's answer may tell the length.
// - A ".part" of another version (a new validator, bytes that differ, a 206 of another file) or
//   longer than the file (a 416 of a shorter length) cannot be continued: the download starts
//   over and sendDownloadRestarted() tells why.
// - A whole body (a 200 to the Range request, or the start over) goes to "<name>.part.new" and
//   replaces the ".part" (synced, renamed, the folder synced, the new validator kept) only once
//   it is longer than the ".part" or complete; a whole body cut short before that leaves the
//   ".part" as it was.
// A complete answer without a body is told as empty, not as a broken connection. A GET whose
// connection broke before its answer is asked again once (dataservices/WebRequest.h).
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

#include <memory>

class ContentDecoder;

class LessonDownloader : public QObject
{
    Q_OBJECT
public:
    // The bytes before a ".part"'s end asked for again, to see that it is the same file, when
    // no validator was kept.
    static constexpr int kOverlapBytes = 16 * 1024;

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
    // The files that go with a partial file: the kept validator and a whole body being fetched.
    static QString validatorPath(const QString &partialPath);
    static QString freshPath(const QString &partialPath);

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
    // The ".part" cannot be continued (another version of the file, or longer than it): the
    // download goes on from the start; the message says why, in the user's words.
    void sendDownloadRestarted(const QString &message);

private:
    // Where a validator comes from: a strong ETag, else Last-Modified.
    struct Validator {
        QByteArray header; // "ETag" or "Last-Modified"; empty: none
        QByteArray value;
        bool isValid() const { return !header.isEmpty() && !value.isEmpty(); }
    };
    static Validator validatorOf(const QNetworkReply *reply);
    Validator readValidator() const;
    bool storeValidator(const Validator &validator);
    bool removeValidator();

    // The handlers of a request's signals, told which request spoke: one that is no longer the
    // pending request is ignored.
    void httpReadyRead(QNetworkReply *reply);
    void httpFinished(QNetworkReply *reply);
    void updateDataReadProgress(QNetworkReply *reply, qint64 current, qint64 total);

    // The GET that continues the .part (Range with the overlap, and If-Range).
    void sendRangeGet();
    // The GET of the whole file; reason (when not empty) is told: the .part cannot be continued.
    void startOver(const QString &reason);
    void sendGet(const QByteArray &range, const QByteArray &ifRange);
    // Makes reply the pending GET (a first request or a redirect's next hop).
    void connectGet(QNetworkReply *reply);
    // Looks at the status and headers of the GET once; false when the download was failed or
    // started over.
    bool checkAnswer();
    bool checkRangeAnswer(int status);
    // The file the body went to (flushed): the .part, or the whole body beside it.
    QString writtenFile();
    // Writes what came to where it goes; false when the download was failed or started over.
    bool take(QByteArray data);
    // The whole body replaces the .part (it is longer, or complete).
    bool promoteFresh();
    void completeDownload();
    void failWrite(const QString &path);
    void fail(const QString &message);
    void failNetwork(const WebRequest::Outcome &outcome);
    // Drops the replies without signals, closes the files (keeping the .part); busy is cleared.
    void release();
    void removeEmptyPartial();

    enum class Target { Part, Fresh }; // where the body goes: after the .part, or a file of its own

    QUrl m_url;
    QUrl m_requestUrl;
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_busy = false;
    QString m_fileName;
    QString m_targetPath;
    QString m_partialPath;
    QFile m_file;  // the .part, open for appending while the body goes there
    QFile m_fresh; // a whole body while it is shorter than the .part
    Target m_target = Target::Part;
    bool m_createdPartial = false;
    bool m_checked = false;
    QString m_errorText;
    QString m_userMessage;
    qint64 m_partSize = 0;  // the .part's length when the download began
    qint64 m_offset = 0;    // where the pending GET's body starts in the file
    bool m_rangeSent = false;
    Validator m_kept;       // the validator kept beside the .part
    Validator m_answered;   // the validator of the pending GET's answer
    QByteArray m_overlap;   // the .part's last bytes, to be sent again first
    int m_overlapSeen = 0;  // how many of them came and matched
    qint64 m_taken = 0;     // bytes of the pending GET's body taken so far (decoded)
    std::unique_ptr<ContentDecoder> m_decoder; // the pending answer's encoding, once it came
    qint64 m_expectedTotal = -1;
    bool m_rangeComplete = false; // a 416 whose Content-Range says the .part is the whole file
};
