#pragma once
// Reader of "MoreData.xml", the optional extra items of the more-functions page, and writer and
// reader of the synchronisation document:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <root>
//    <Table Table_Name="tQueLog">
//     <TableDataList id="lsh">
//      <queId/> <type/> <userStatus/> <userAnswer/> <userTimer/> <userNote/> <userFav/>
//     </TableDataList> ...
//    </Table>
//   </root>
//
// "userTimer" is "yyyy-MM-dd hh:mm:ss:zzz". The document is written as a stream (no tree in
// memory), one space per level for the upload and four in the file that keeps a copy.

#include <QObject>
#include <QString>
#include <QVector>

#include "core/SyncTableState.h"
#include "widgets/AddDataItem.h"

class QIODevice;
class QXmlStreamReader;

class ReadAndWriteAddDataXML : public QObject
{
    Q_OBJECT
public:
    explicit ReadAndWriteAddDataXML(QObject *parent = nullptr);

    // Appends one item per "AddData" element (data in its attributes); 0, or -1 with getErrorString().
    int readAddDataXml(QString fileName, QVector<AddDataItem> &items);
    QString getErrorString() const;

    // Builds the document of the tables (kept for getXmlString, also when the file fails) and
    // writes it to fileName (replaced whole). 0, or -1 with getErrorString().
    int writeSyncXml(QString fileName, const QVector<SyncTableData> &tables);
    // Appends the tables of a document text to out; nothing is appended when the text is empty,
    // not well-formed or has no "root" element: -1 with getErrorString().
    int readSyncXml(QString text, QVector<SyncTableData> &out);
    // The same from a device, read a few kilobytes at a time (its encoding is the document's own).
    int readSyncXml(QIODevice *device, QVector<SyncTableData> &out);
    // The document of the last writeSyncXml (one space per level).
    QString getXmlString() const;
    // The document of the tables with the given indentation per level.
    static QString syncDocument(const QVector<SyncTableData> &tables, int indent);

private:
    static QString parseError(int line, int column, const QString &message);
    int readSyncDocument(QXmlStreamReader &reader, QVector<SyncTableData> &out);

    QString m_error;
    QString m_xmlString;
};
