#pragma once
// Upload client of the feedback service on the API host: general feedback and error reports
// on one question, each one GET whose parameters travel in the query, signed with a key made
// from the signing constant (setting WebServices/SignKey). The service's answer comes back in
// one signal per upload.
//
// The reply is a JSON object {"status": 0 | 1 | "0" | "1", "msg": "..."}; it is parsed, never
// evaluated. sendUserFinish carries (Accepted, msg) for an accepted upload, (Refused, msg) for a
// refusal with the service's explanation, and (Failed, a message for the user) for every
// failure: a network error or time-out, an HTTP error, an empty body, a web page, a body that is
// not a JSON object or has no status (each in the words every client uses for it).
//
// One upload at a time: a new upload drops the pending one, which then never answers.
//
// The stored facts an upload carries (the user's phone, the subject's rows of sysConfig) are
// read through the bank reader first; the upload goes out when they are here. An error report
// whose subject cannot be read is not sent: sendUserFinish tells (Failed, why in the user's
// words).

#include <QObject>
#include <QNetworkReply>
#include <QString>

#include <functional>

#include "core/BankReader.h"
#include "core/Kinds.h"

class QNetworkAccessManager;
class FormQuery;

// What an upload came to.
enum class FeedbackAnswer {
    Accepted, // the service took it (status 0)
    Refused,  // the service refused it, with its explanation (any other status)
    Failed,   // no answer of the service: the network, the reply, or the bank's subject
};

class LoginBaseClass : public QObject
{
    Q_OBJECT
public:
    explicit LoginBaseClass(QObject *parent = nullptr);
    ~LoginBaseClass() override;

    // General feedback: con the user's text, addTime "yyyy-MM-dd hh:mm:ss". 0: on its way.
    int UserFeedBack(const QString &con, const QString &addTime);
    // Error report on a question: conType where the question comes from (sent as its code),
    // conType2 the ticked reasons joined by ",". 0: on its way (a subject that cannot be read is
    // told through sendUserFinish).
    int UserQuestionError(const QString &con, QuestionOrigin conType, const QString &conType2, int queId,
                          const QString &queText);

    // MD5 of the Latin-1 bytes of text as 32 lower-case hexadecimal digits.
    static QString md5Hex(const QString &text);
    // Reads a reply body: Accepted (status 0), Refused (any other status), Failed (not an answer
    // of the service). msg gets the service's message (or, when Failed, the text to show the
    // user).
    static FeedbackAnswer parseReply(const QByteArray &body, QString *msg);

signals:
    void sendUserFinish(FeedbackAnswer answer, const QString &message);

public slots:
    void UserFeedBackFinish(QNetworkReply *reply);

private slots:
    void slotError(QNetworkReply::NetworkError error);

private:
    // The request key: MD5 of the signing constant followed by the source word.
    QString requestKey() const;
    // Sends the GET of path with the query; the manager of a pending upload is dropped first.
    void send(const QString &path, const FormQuery &query);
    // Reads the stored phone, then sends the query build(phone) makes.
    void sendWithPhone(const QString &path, const std::function<FormQuery(const QString &)> &build);
    // Drops the reads and the reply of a pending upload.
    void dropPending();

    QNetworkAccessManager *m_manager = nullptr;
    BankRequest<SubjectRows> m_subjectRead;
    BankRequest<QVector<UserRecord>> m_phoneRead;
    QString m_signKey;
    QString m_source;
};
