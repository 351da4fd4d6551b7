#pragma once
// Synchronisation documents and replies for the tests: a document of rows as the service sends
// it, and the rows of an uploaded form body.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace SyncDocuments {

struct Row {
    int lsh = 0;
    int queId = 0;
    QString type = QStringLiteral("001");
    QString status = QStringLiteral("1");
    QString answer = QStringLiteral("A");
    QDateTime time;
    QString note;
    QString fav = QStringLiteral("0");
};

// A document with one "tQueLog" table of the rows (XML-escaped).
QByteArray document(const QList<Row> &rows, const QString &tableName = QStringLiteral("tQueLog"));
// The rows of the "data" value of an upload body.
QList<Row> uploadedRows(const QByteArray &formBody, QString *rawDocument = nullptr);
// "data" and the other values of a form body, fully decoded.
QString formValue(const QByteArray &formBody, const QString &key);

} // namespace SyncDocuments
