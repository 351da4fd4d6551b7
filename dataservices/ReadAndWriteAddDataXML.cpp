/*
 * Reads the more-functions items from a DOM tree of their file, and writes and reads the
 * synchronisation document with Qt's stream writer and reader. writeSyncXml builds the document
 * twice: with one space per level for getXmlString and with four for the file, saved through
 * QSaveFile. Both readSyncXml overloads share readSyncDocument. It walks the root, Table,
 * TableDataList and field elements, skipping unknown ones, and hands over the tables only once the
 * whole input has proved well-formed. Every failure returns -1 and leaves its text for
 * getErrorString.
 */
#include "dataservices/ReadAndWriteAddDataXML.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "widgets/AddDataItem.h"


ReadAndWriteAddDataXML::ReadAndWriteAddDataXML(QObject *parent)
    : QObject(parent)
{
}

// Items are appended to whatever the vector already holds; every failure happens before the loop,
// so none appends anything. A missing file reports the same text as a wrong root element.
int ReadAndWriteAddDataXML::readAddDataXml(QString fileName, QVector<AddDataItem> &items)
{
    if (fileName.isEmpty()) {
        m_error = QStringLiteral("xml file name is empty");
        return -1;
    }
    QFile file(fileName);
    if (!file.exists()) {
        m_error = QStringLiteral("Not a root file");
        return -1;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("open xml file error");
        return -1;
    }
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // On failure setContent gives the line, column and message, which parseError joins into one
    // text.
    if (!document.setContent(&file, &message, &line, &column)) {
        m_error = parseError(line, column, message);
        return -1;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("root")) {
        m_error = QStringLiteral("Not a root file");
        return -1;
    }
    for (QDomElement e = root.firstChildElement(QStringLiteral("AddData")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("AddData"))) {
        AddDataItem item;
        // IsUrl is true only for the exact text "1"; an Id or AddType that is missing or not a
        // number becomes 0 through toInt.
        item.isUrl = e.attribute(QStringLiteral("IsUrl")) == QLatin1String("1");
        item.id = e.attribute(QStringLiteral("Id")).toInt();
        item.urlPath = e.attribute(QStringLiteral("UrlPath"));
        item.iconPath = e.attribute(QStringLiteral("AddIconPath"));
        item.name = e.attribute(QStringLiteral("AddName"));
        item.loadPath = e.attribute(QStringLiteral("AddLoadPath"));
        item.type = e.attribute(QStringLiteral("AddType")).toInt();
        items.append(std::move(item));
    }
    return 0;
}

QString ReadAndWriteAddDataXML::getErrorString() const
{
    return m_error;
}

// --- the synchronisation document -------------------------------------------------------------

namespace {
// The text elements of a row and where they go; a present but empty state or favourite means "0".
struct SyncField {
    // The element name, compared with the reader's current name.
    const char *element;
    // The SyncRow member the element's text is stored into, applied as row.*member.
    QString SyncRow::*member;
    bool zeroWhenEmpty;
};
// userTimer has no entry here: it becomes a time through SyncTime::parse and is handled before
// this table is searched.
const SyncField kSyncFields[] = {
    {"queId", &SyncRow::queId, false},         {"type", &SyncRow::type, false},
    {"userStatus", &SyncRow::userStatus, true}, {"userAnswer", &SyncRow::userAnswer, false},
    {"userNote", &SyncRow::userNote, false},   {"userFav", &SyncRow::userFav, true},
};
} // namespace

// Each table becomes a Table element and each row a TableDataList whose id attribute is the row's
// lsh; all seven field elements are written even when empty.
QString ReadAndWriteAddDataXML::syncDocument(const QVector<SyncTableData> &tables, int indent)
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(indent);
    // The declaration is written as a processing instruction, so the text carries exactly this
    // version and encoding.
    writer.writeProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\""));
    writer.writeStartElement(QStringLiteral("root"));
    for (const SyncTableData &table : tables) {
        writer.writeStartElement(QStringLiteral("Table"));
        writer.writeAttribute(QStringLiteral("Table_Name"), table.tableName);
        for (const SyncRow &row : table.rows) {
            writer.writeStartElement(QStringLiteral("TableDataList"));
            writer.writeAttribute(QStringLiteral("id"), row.lsh);
            writer.writeTextElement(QStringLiteral("queId"), row.queId);
            writer.writeTextElement(QStringLiteral("type"), row.type);
            writer.writeTextElement(QStringLiteral("userStatus"), row.userStatus);
            writer.writeTextElement(QStringLiteral("userAnswer"), row.userAnswer);
            writer.writeTextElement(QStringLiteral("userTimer"), SyncTime::format(row.time));
            writer.writeTextElement(QStringLiteral("userNote"), row.userNote);
            writer.writeTextElement(QStringLiteral("userFav"), row.userFav);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    // The writer puts a line break before the declaration; it must open the document.
    if (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    return text;
}

int ReadAndWriteAddDataXML::writeSyncXml(QString fileName, const QVector<SyncTableData> &tables)
{
    // The upload text comes from the records, whatever becomes of the file.
    m_xmlString = syncDocument(tables, 1);
    // An empty name fails only after the upload text has been built, so getXmlString still returns
    // the new document.
    if (fileName.isEmpty()) {
        m_error = QStringLiteral("xml file name is empty");
        return -1;
    }
    // QSaveFile writes a temporary file and replaces fileName only on commit; when opening or
    // committing fails, the earlier file stays as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("open xml file error");
        return -1;
    }
    // The file's copy is built again with four spaces per level, so it differs from m_xmlString
    // only in indentation.
    file.write(syncDocument(tables, 4).toUtf8());
    if (!file.commit()) {
        m_error = QStringLiteral("write xml file error");
        return -1;
    }
    return 0;
}

QString ReadAndWriteAddDataXML::getXmlString() const
{
    return m_xmlString;
}

int ReadAndWriteAddDataXML::readSyncXml(QString text, QVector<SyncTableData> &out)
{
    // An empty text is rejected before parsing, and nothing is appended.
    if (text.isEmpty()) {
        m_error = QStringLiteral("xml file name is empty");
        return -1;
    }
    QXmlStreamReader reader(text);
    return readSyncDocument(reader, out);
}

int ReadAndWriteAddDataXML::readSyncXml(QIODevice *device, QVector<SyncTableData> &out)
{
    // A null device or one already at its end fails without reading.
    if (!device || device->atEnd()) {
        m_error = QStringLiteral("xml file name is empty");
        return -1;
    }
    QXmlStreamReader reader(device);
    return readSyncDocument(reader, out);
}

// Tables are gathered in a local vector and reach out only after the whole input parsed without
// error, so a document broken halfway leaves out untouched.
int ReadAndWriteAddDataXML::readSyncDocument(QXmlStreamReader &reader, QVector<SyncTableData> &out)
{
    QVector<SyncTableData> read;
    auto fail = [&](const QString &error) {
        m_error = error;
        return -1;
    };
    // The first start element must exist and be named root: a parse error before it reports its
    // position, and an empty document or another root gets "Not a root file".
    if (!reader.readNextStartElement()) {
        if (reader.hasError())
            return fail(parseError(int(reader.lineNumber()), int(reader.columnNumber()), reader.errorString())); // for the log
        return fail(QStringLiteral("Not a root file"));
    }
    if (reader.name() != QLatin1String("root"))
        return fail(QStringLiteral("Not a root file"));
    // readNextStartElement returns false at the current element's end tag, so each nested loop
    // stops at its parent's closing tag; elements of other names are skipped with their content.
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("Table")) {
            reader.skipCurrentElement();
            continue;
        }
        SyncTableData table;
        table.tableName = reader.attributes().value(QStringLiteral("Table_Name")).toString();
        while (reader.readNextStartElement()) {
            if (reader.name() != QLatin1String("TableDataList")) {
                reader.skipCurrentElement();
                continue;
            }
            SyncRow row;
            row.lsh = reader.attributes().value(QStringLiteral("id")).toString();
            while (reader.readNextStartElement()) {
                const QStringRef name = reader.name();
                if (name == QLatin1String("userTimer")) {
                    row.time = SyncTime::parse(reader.readElementText(QXmlStreamReader::IncludeChildElements));
                    continue;
                }
                const SyncField *field = nullptr;
                // The six entries have distinct names, so at most one matches.
                for (const SyncField &f : kSyncFields) {
                    if (name == QLatin1String(f.element))
                        field = &f;
                }
                if (!field) {
                    reader.skipCurrentElement();
                    continue;
                }
                // IncludeChildElements takes the text of nested elements too, where the default
                // would raise an error.
                QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                // Example: <userFav/> gives "0" while <userNote/> stays empty; an absent element
                // leaves the member at its default.
                if (value.isEmpty() && field->zeroWhenEmpty)
                    value = QStringLiteral("0");
                row.*(field->member) = value;
            }
            table.rows.append(std::move(row));
        }
        read.append(std::move(table));
    }
    // Anything after the root element must still be well-formed.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return fail(parseError(int(reader.lineNumber()), int(reader.columnNumber()), reader.errorString())); // for the log
    // When out is empty the tables are moved in rather than copied.
    if (out.isEmpty())
        out = std::move(read);
    else
        out += read;
    return 0;
}

// The line and column are as the DOM parser or the stream reader reports them; the text goes
// through tr.
QString ReadAndWriteAddDataXML::parseError(int line, int column, const QString &message)
{
    return tr("Parse error at line %1, column %2: %3").arg(line).arg(column).arg(message);
}
