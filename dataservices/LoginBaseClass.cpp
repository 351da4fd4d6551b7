#include "dataservices/LoginBaseClass.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include "core/PublicIniData.h"
#include "core/BankReader.h"
#include "dataservices/FormQuery.h"
#include "dataservices/Logging.h"
#include "dataservices/WebRequest.h"
#include "widgets/FailureWords.h"

namespace {
const QString kFailed = QStringLiteral("提交失败");
const QString kNoBank = QStringLiteral("提交失败：没有打开的题库，无法说明题目出自哪个科目。");
} // namespace

LoginBaseClass::LoginBaseClass(QObject *parent)
    : QObject(parent)
    , m_signKey(WebServices::signKey())
    , m_source(QStringLiteral("client"))
{
}

LoginBaseClass::~LoginBaseClass()
{
    delete m_manager;
}

QString LoginBaseClass::md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

QString LoginBaseClass::requestKey() const
{
    return md5Hex(m_signKey + m_source);
}

int LoginBaseClass::UserFeedBack(const QString &con, const QString &addTime)
{
    dropPending();
    const QString key = requestKey();
    const QString source = m_source;
    sendWithPhone(QStringLiteral("/other/feedback.php"), [=](const QString &phone) {
        FormQuery query;
        query.add(QStringLiteral("key"), key)
            .add(QStringLiteral("source"), source)
            .add(QStringLiteral("userId"), QString()) // the stored record carries no user id
            .add(QStringLiteral("userTel"), phone)
            .add(QStringLiteral("con"), con)
            .add(QStringLiteral("addTime"), addTime);
        return query;
    });
    return 0;
}

int LoginBaseClass::UserQuestionError(const QString &con, QuestionOrigin conType, const QString &conType2, int queId,
                                      const QString &queText)
{
    dropPending();
    m_subjectRead = BankReader::instance().subjectRows();
    m_subjectRead
        .then(this, [=](const SubjectRows &subject) {
            if (!subject.bankOpen) {
                qCWarning(lcServices) << "error report not sent: no bank is open";
                emit sendUserFinish(FeedbackAnswer::Failed, kNoBank);
                return;
            }
            const QString key = requestKey();
            const QString source = m_source;
            sendWithPhone(QStringLiteral("/other/conError.php"), [=](const QString &phone) {
                FormQuery query;
                query.add(QStringLiteral("key"), key)
                    .add(QStringLiteral("source"), source)
                    .add(QStringLiteral("title"), subject.title)
                    .add(QStringLiteral("sysTypeGoods"), subject.goods)
                    .add(QStringLiteral("sysTypeISN"), subject.isn)
                    .add(QStringLiteral("conType"), QString::number(int(conType)))
                    .add(QStringLiteral("queId"), QString::number(queId))
                    .add(QStringLiteral("queText"), queText)
                    .add(QStringLiteral("userId"), QString())
                    .add(QStringLiteral("userTel"), phone)
                    .add(QStringLiteral("con"), con)
                    .add(QStringLiteral("conType2"), conType2);
                return query;
            });
        })
        .orElse(this, [this](const BankError &error) {
            // Without the subject the report means nothing to the service: nothing is sent.
            qCWarning(lcServices).noquote() << "error report not sent:" << error.text;
            emit sendUserFinish(FeedbackAnswer::Failed, FailureWords::text(FailureWords::Step::ReadSubject, error));
        });
    return 0;
}

void LoginBaseClass::dropPending()
{
    m_subjectRead.drop();
    m_phoneRead.drop();
    if (m_manager) {
        m_manager->disconnect(this);
        delete m_manager;
        m_manager = nullptr;
    }
}

void LoginBaseClass::sendWithPhone(const QString &path, const std::function<FormQuery(const QString &)> &build)
{
    // The phone of the first stored user record; none is sent when none is stored or it
    // cannot be read (the upload goes all the same: the service takes it without one).
    m_phoneRead = BankReader::instance().userRecords();
    m_phoneRead
        .then(this, [this, path, build](const QVector<UserRecord> &users) {
            send(path, build(users.isEmpty() ? QString() : users.first().phone));
        })
        .orElse(this, [this, path, build](const BankError &error) {
            qCWarning(lcServices).noquote() << "stored phone not read:" << error.text;
            send(path, build(QString()));
        });
}

void LoginBaseClass::send(const QString &path, const FormQuery &query)
{
    // The pending upload, if any, is dropped without an answer.
    if (m_manager) {
        m_manager->disconnect(this);
        delete m_manager;
    }
    m_manager = new QNetworkAccessManager;
    connect(m_manager, &QNetworkAccessManager::finished, this, &LoginBaseClass::UserFeedBackFinish);

    QNetworkRequest request = WebRequest::request(query.url(WebServices::address(WebServices::Host::Api, path)),
                                                  WebRequest::Headers::Product);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The query holds the key and the phone number: only the path goes to the log.
    qCDebug(lcServices) << "upload:" << path;
    // Each arrival is stored by the server: Qt does not send it twice.
    QNetworkReply *reply = WebRequest::getOnce(*m_manager, request);
    connect(reply, &QNetworkReply::errorOccurred, this, &LoginBaseClass::slotError);
}

FeedbackAnswer LoginBaseClass::parseReply(const QByteArray &body, QString *msg)
{
    // The body ends at its first NUL byte.
    const int nul = body.indexOf('\0');
    const QByteArray text = nul >= 0 ? body.left(nul) : body;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    const QJsonObject object = document.object();
    const QJsonValue status = object.value(QStringLiteral("status"));
    int code = -1;
    if (status.isDouble() && status.toDouble() == double(status.toInt()))
        code = status.toInt();
    else if (status.isString() && !status.toString().trimmed().isEmpty()) {
        bool ok = false;
        const int value = status.toString().trimmed().toInt(&ok);
        code = ok ? value : -1;
    }
    if (error.error != QJsonParseError::NoError || !document.isObject() || code < 0) {
        if (msg)
            *msg = WebRequest::message(WebRequest::refused(WebRequest::Refusal::Unreadable, 200), kFailed);
        return FeedbackAnswer::Failed;
    }
    if (msg)
        *msg = object.value(QStringLiteral("msg")).toVariant().toString();
    if (code != 0 && code != 1)
        qCWarning(lcServices) << "upload answered with status" << code << "(taken as a refusal)";
    return code == 0 ? FeedbackAnswer::Accepted : FeedbackAnswer::Refused;
}

void LoginBaseClass::UserFeedBackFinish(QNetworkReply *reply)
{
    reply->deleteLater();
    // The manager of a dropped upload was let go: its answers reach no one. (The reply itself
    // belongs to a manager of its own, WebRequest's, whose finished() is m_manager's.)
    if (sender() != m_manager)
        return;
    // A redirect is carried on: its hop's answer comes here in turn.
    if (QNetworkReply *next = WebRequest::nextHop(*m_manager, reply)) {
        connect(next, &QNetworkReply::errorOccurred, this, &LoginBaseClass::slotError);
        return;
    }
    QString msg;
    FeedbackAnswer answer = FeedbackAnswer::Failed;
    const ReplyBody body = WebRequest::takeBody(reply);
    WebRequest::Outcome outcome = WebRequest::outcome(reply);
    // The answer is data: empty, or a web page (a portal's login), it is told as every client
    // tells it.
    if (outcome.ok())
        outcome = WebRequest::ofDataBody(body, outcome.status);
    if (!outcome.ok()) {
        qCWarning(lcServices) << "upload failed:" << reply->error() << outcome.status << int(outcome.refusal);
        msg = WebRequest::message(outcome, kFailed);
    } else {
        answer = parseReply(body.toByteArray(), &msg);
    }
    emit sendUserFinish(answer, msg);
}

void LoginBaseClass::slotError(QNetworkReply::NetworkError error)
{
    qCWarning(lcServices) << "slotError:" << int(error);
}
