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

#include <QList>
#include <QObject>
#include <QString>

#include "core/SyncTableState.h"

class AddDataItem;
class QXmlStreamReader;

class ReadAndWriteAddDataXML : public QObject
{
    Q_OBJECT
public:
    explicit ReadAndWriteAddDataXML(QObject *parent = nullptr);

    // Appends one new item per "AddData" element (data in its attributes); 0, or -1 with getErrorString().
    int readAddDataXml(QString fileName, QList<AddDataItem *> &items);
    QString getErrorString() const;

    // Builds the document of the tables (kept for getXmlString, also when the file fails) and
    // writes it to fileName (replaced whole). 0, or -1 with getErrorString().
    int writeSyncXml(QString fileName, const QList<SyncTableData *> &tables);
    // Appends the tables of a document text to out (the caller owns them); nothing is appended
    // when the text is empty, not well-formed or has no "root" element: -1 with getErrorString().
    int readSyncXml(QString text, QList<SyncTableData *> &out);
    // The document of the last writeSyncXml (one space per level).
    QString getXmlString() const;
    // The document of the tables with the given indentation per level.
    static QString syncDocument(const QList<SyncTableData *> &tables, int indent);

private:
    static QString parseError(int line, int column, const QString &message);

    QString m_error;
    QString m_xmlString;
};
