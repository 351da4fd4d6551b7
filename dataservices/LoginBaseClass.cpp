#include "dataservices/LoginBaseClass.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "dataservices/FormQuery.h"
#include "dataservices/Logging.h"
#include "dataservices/WebRequest.h"

namespace {
const QString kFailed = QStringLiteral("提交失败");
const QString kBadReply = QStringLiteral("提交失败:服务器的回复无法识别,请联系客服.");

// Phone of the first stored user record (empty when none is stored or the read fails).
QString storedPhone()
{
    QVector<UserRecord> users;
    SqliteClass::getSqliteClass()->loadUserData(users);
    return users.isEmpty() ? QString() : users.first().phone;
}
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
    FormQuery query;
    query.add(QStringLiteral("key"), requestKey())
        .add(QStringLiteral("source"), m_source)
        .add(QStringLiteral("userId"), QString()) // the stored record carries no user id
        .add(QStringLiteral("userTel"), storedPhone())
        .add(QStringLiteral("con"), con)
        .add(QStringLiteral("addTime"), addTime);
    send(QStringLiteral("/other/feedback.php"), query);
    return 0;
}

int LoginBaseClass::UserQuestionError(const QString &con, QuestionOrigin conType, const QString &conType2, int queId,
                                      const QString &queText)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    // Both rows deliver their memo into the title: that of "sysTypeISN" wins when it exists.
    QString goods, isn, title;
    if (db->getSysConfig(QStringLiteral("sysTypeGoods"), goods, title) < 0
        || db->getSysConfig(QStringLiteral("sysTypeISN"), isn, title) < 0) {
        qCWarning(lcServices) << db->lastErrorText();
        return -1;
    }
    FormQuery query;
    query.add(QStringLiteral("key"), requestKey())
        .add(QStringLiteral("source"), m_source)
        .add(QStringLiteral("title"), title)
        .add(QStringLiteral("sysTypeGoods"), goods)
        .add(QStringLiteral("sysTypeISN"), isn)
        .add(QStringLiteral("conType"), QString::number(int(conType)))
        .add(QStringLiteral("queId"), QString::number(queId))
        .add(QStringLiteral("queText"), queText)
        .add(QStringLiteral("userId"), QString())
        .add(QStringLiteral("userTel"), storedPhone())
        .add(QStringLiteral("con"), con)
        .add(QStringLiteral("conType2"), conType2);
    send(QStringLiteral("/other/conError.php"), query);
    return 0;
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

int LoginBaseClass::parseReply(const QByteArray &body, QString *msg)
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
            *msg = kBadReply;
        return -1;
    }
    if (msg)
        *msg = object.value(QStringLiteral("msg")).toVariant().toString();
    return code;
}

void LoginBaseClass::UserFeedBackFinish(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->manager() != m_manager)
        return; // an answer of a dropped upload
    // A redirect is carried on: its hop's answer comes here in turn.
    if (QNetworkReply *next = WebRequest::nextHop(*m_manager, reply)) {
        connect(next, &QNetworkReply::errorOccurred, this, &LoginBaseClass::slotError);
        return;
    }
    QString msg;
    int status = -1;
    const WebRequest::Outcome outcome = WebRequest::outcome(reply);
    if (!outcome.ok()) {
        qCWarning(lcServices) << "upload failed:" << reply->error() << outcome.status;
        msg = WebRequest::message(outcome, kFailed);
    } else {
        status = parseReply(reply->readAll(), &msg);
    }
    emit sendUserFinish(status, msg, QString());
}

void LoginBaseClass::slotError(QNetworkReply::NetworkError error)
{
    qCWarning(lcServices) << "slotError:" << int(error);
}
