#pragma once
// Downloads on the GUI thread's event loop: a GET whose whole body comes back in one signal (the
// JSON answers of the web services) and a GET streamed into a file with progress. Copying and
// removing folders is core/FileOps.
//
// A request ends with exactly one signal: sendGetJsonFinish / sendDownFileFinish when the
// server answered with a 2xx status and the body arrived whole (for a JSON answer: neither
// empty nor a web page, unless setRefusesNonData(false)), else sendNetworkError. A
// download is written to a temporary file beside its target and put under its final name only
// when it is complete, so a failed or abandoned download never leaves a partial file under that
// name (and an older file of that name stays as it was). Time-out, redirects and the product
// headers are those of every request of the program (dataservices/WebRequest.h): a JSON answer
// is read whole (its deadline), a file is a download (its least rate). A file is asked for as
// its bytes are: one that its server compresses all the same is decoded as it comes, and is
// whole only at its own end; one that is a web page (a network's login page, an error page sent
// as a 200) is refused as such, in the words every client uses for it.
// One request at a time: starting another abandons the pending one without a signal.

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include "dataservices/WebRequest.h"

#include <memory>

class ContentDecoder;
class QNetworkAccessManager;
class QSaveFile;

class WebDownload : public QObject
{
    Q_OBJECT
public:
    explicit WebDownload(QObject *parent = nullptr);
    ~WebDownload() override;

    // Starts a GET; 0.
    int getJson(QString url);
    // Whether a JSON answer that is empty or a web page ends as a failure (the default, for the
    // callers that tell the user why in the words of every client) or is handed on as it came,
    // for a caller whose own reading of the reply decides (the home screen's link list).
    void setRefusesNonData(bool refuses) { m_refusesNonData = refuses; }
    // Starts a GET whose body goes to folder + "/" + the last element of the URL's decoded path;
    // the folder is created when missing. 0, or -1 (nothing sent) when the file cannot be
    // written there, with getErrorString().
    int downloadFile(QString url, QString folder);
    QString getErrorString() const;
    // True while a request is pending.
    bool isBusy() const;
    // The last download failed because its file could not be written (diskFull: for want of
    // space); the folder it was written into.
    bool fileNotWritten() const { return m_writeFailed; }
    bool diskWasFull() const { return m_writeFailed && m_diskFull; }
    QString fileFolder() const;
    // What the last request that ended came to, in the user's words after what failed
    // ("<what>：<why>"); a file that could not be written is told as such.
    QString userMessage(const QString &what) const;

signals:
    void sendUpdateDataProgress(qint64 received, qint64 total);
    void sendGetJsonFinish(QByteArray body);
    void sendDownFileFinish(QString path);
    void sendNetworkError(QNetworkReply::NetworkError error);

private slots:
    // reply: the request that finished; one that is no longer the pending one is ignored.
    void httpFinished(QNetworkReply *reply);
    void httpReadyRead();
    void updateDataReadProgress(qint64 current, qint64 total);
    void receiveGetJsonFinish(QNetworkReply *reply);
    void slotError(QNetworkReply::NetworkError error);

private:
    QNetworkAccessManager *manager();
    // Stops and forgets the pending request and its file, without a signal.
    void abandonPending();
    // The error reported for a failed outcome (an HTTP status without a network error: ProtocolFailure).
    static QNetworkReply::NetworkError errorOf(const WebRequest::Outcome &outcome);
    void takeReply(QNetworkReply *reply);
    // Carries a redirected request on (the pending one becomes the next hop); false when reply
    // is no redirect or the redirect was refused.
    bool followRedirect(QNetworkReply *reply, bool toFile);
    QNetworkReply *releaseReply();
    // Decodes a piece of the body and writes it to the file.
    void writePiece(const QByteArray &encoded);
    // Ends the pending download as an answer that is not the file asked for.
    void refuse(WebRequest::Refusal refusal);
    // Refuses a download whose first bytes (or type) are a web page's; true when it did.
    bool isWebPage();
    // The first bytes of a download's body that tell a web page.
    static constexpr int kHeadBytes = 64;

    QUrl m_url;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    QString m_fileName;
    QString m_filePath;
    QSaveFile *m_file = nullptr;
    bool m_writeFailed = false;
    bool m_diskFull = false; // the write failed for want of space
    bool m_refusesNonData = true;
    WebRequest::Outcome m_outcome;
    QString m_error;
    bool m_refusal = false; // the download was ended as not the file (m_outcome says why)
    std::unique_ptr<ContentDecoder> m_decoder; // the body's encoding, once its first bytes came
    QByteArray m_head; // the first kHeadBytes of the body, decoded
};
