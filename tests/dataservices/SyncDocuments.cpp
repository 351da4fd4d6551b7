/*
 * Writes synchronisation XML documents of Row values and reads rows back out of an uploaded form
 * body. document() emits root, one Table named by tableName and one TableDataList per row, with
 * the serial as its id attribute and the other fields as child elements; uploadedRows() takes the
 * form's "data" value and parses the same shape. Both use kFormat, so a row's time survives the
 * round trip to the millisecond.
 */
#include "SyncDocuments.h"

#include <QUrlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace SyncDocuments {

namespace {
// A time text not in exactly this form parses to an invalid QDateTime.
const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz");
}

QByteArray document(const QList<Row> &rows, const QString &tableName)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("root"));
    w.writeStartElement(QStringLiteral("Table"));
    w.writeAttribute(QStringLiteral("Table_Name"), tableName);
    for (const Row &r : rows) {
        w.writeStartElement(QStringLiteral("TableDataList"));
        w.writeAttribute(QStringLiteral("id"), QString::number(r.lsh));
        w.writeTextElement(QStringLiteral("queId"), QString::number(r.queId));
        w.writeTextElement(QStringLiteral("type"), r.type);
        w.writeTextElement(QStringLiteral("userStatus"), r.status);
        w.writeTextElement(QStringLiteral("userAnswer"), r.answer);
        w.writeTextElement(QStringLiteral("userTimer"), r.time.toString(kFormat));
        w.writeTextElement(QStringLiteral("userNote"), r.note);
        w.writeTextElement(QStringLiteral("userFav"), r.fav);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QString formValue(const QByteArray &formBody, const QString &key)
{
    // Percent escapes in the value are decoded; a key that is absent gives an empty string.
    return QUrlQuery(QString::fromLatin1(formBody)).queryItemValue(key, QUrl::FullyDecoded);
}

QList<Row> uploadedRows(const QByteArray &formBody, QString *rawDocument)
{
    const QString text = formValue(formBody, QStringLiteral("data"));
    if (rawDocument)
        *rawDocument = text;
    QList<Row> rows;
    QXmlStreamReader r(text);
    // Points at the row being filled. It is set again after each append, so growth of the list
    // never leaves it dangling, and field elements met before the first TableDataList are skipped.
    Row *row = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        // Elements not named below, such as root and Table, are passed over; a row keeps Row's
        // defaults for any field missing from it.
        const QString name = r.name().toString();
        if (name == QLatin1String("TableDataList")) {
            rows.append(Row());
            row = &rows.last();
            // A missing or non-numeric id gives 0.
            row->lsh = r.attributes().value(QStringLiteral("id")).toInt();
        } else if (row && name == QLatin1String("queId")) {
            row->queId = r.readElementText().toInt();
        } else if (row && name == QLatin1String("type")) {
            row->type = r.readElementText();
        } else if (row && name == QLatin1String("userStatus")) {
            row->status = r.readElementText();
        } else if (row && name == QLatin1String("userAnswer")) {
            row->answer = r.readElementText();
        } else if (row && name == QLatin1String("userNote")) {
            row->note = r.readElementText();
        } else if (row && name == QLatin1String("userFav")) {
            row->fav = r.readElementText();
        } else if (row && name == QLatin1String("userTimer")) {
            row->time = QDateTime::fromString(r.readElementText(), kFormat);
        }
    }
    return rows;
}

} // namespace SyncDocuments
