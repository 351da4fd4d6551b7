/*
 * Converts the synchronisation state between table records and JSON text, and reads the upload
 * service's reply. writeJson and readJson are inverses: each record maps to an object with
 * "tableName", "id" (its serial) and "sysTime". readJson clears its output before parsing, so a
 * parse error leaves it empty. readReplyJson turns a reply that is not a JSON object into a user
 * message built through WebRequest.
 */
#include "dataservices/SyncStateJson.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "dataservices/Logging.h"
#include "dataservices/WebRequest.h"

QString SyncStateJson::writeJson(const QVector<SyncTableData> &tables)
{
    QJsonArray array;
    for (const SyncTableData &table : tables) {
        QJsonObject object;
        object.insert(QStringLiteral("tableName"), table.tableName);
        object.insert(QStringLiteral("id"), table.serial);
        object.insert(QStringLiteral("sysTime"), table.sysTime);
        array.append(object);
    }
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    qCDebug(lcSync) << text;
    return text;
}

QString SyncStateJson::readJson(const QString &text, QVector<SyncTableData> &out)
{
    out.clear();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return error.errorString(); // for the log
    if (!document.isArray())
        return QString();
    qCDebug(lcSync) << "jsonDocument.isArray()";
    const QJsonArray array = document.array();
    for (const QJsonValue &item : array) {
        // An array element that is not an object becomes an empty object, so it still adds a
        // record with an empty name, serial 0 and an empty time.
        const QJsonObject object = item.toObject();
        SyncTableData table;
        table.tableName = object.value(QStringLiteral("tableName")).toString();
        const QJsonValue id = object.value(QStringLiteral("id"));
        // A text id is trimmed before conversion, so " 42 " gives 42; text that is not an integer
        // gives 0.
        table.serial = id.isString() ? id.toString().trimmed().toInt() : id.toInt();
        table.sysTime = object.value(QStringLiteral("sysTime")).toString();
        out.append(std::move(table));
    }
    return QString();
}

QString SyncStateJson::readReplyJson(const QString &text, QString *sysTime)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        if (document.isArray())
            qCWarning(lcSync) << "jsonDocument.isArray()";
        qCWarning(lcSync) << "upload reply unreadable:" << error.errorString();
        // The server had the upload whole: it may have stored the records.
        return WebRequest::message(WebRequest::afterUpload(WebRequest::refused(WebRequest::Refusal::Unreadable, 200)),
                                   QStringLiteral("数据同步失败"));
    }
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("status")).toString() == QLatin1String("Y")) {
        if (sysTime)
            *sysTime = object.value(QStringLiteral("sysTime")).toVariant().toString();
        return QString();
    }
    // Any status other than "Y", including a missing one, counts as a refusal; the fixed text
    // below replaces an absent or empty "msg".
    const QString message = object.value(QStringLiteral("msg")).toVariant().toString();
    return message.isEmpty() ? QStringLiteral("同步服务器未接受数据，请稍后重试。") : message;
}
