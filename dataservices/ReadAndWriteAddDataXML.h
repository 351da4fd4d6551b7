#pragma once
// Reader of "MoreData.xml", the optional extra items of the more-functions page (the writer
// joins with the rest of data maintenance).

#include <QList>
#include <QObject>
#include <QString>

class AddDataItem;

class ReadAndWriteAddDataXML : public QObject
{
    Q_OBJECT
public:
    explicit ReadAndWriteAddDataXML(QObject *parent = nullptr);

    // Appends one new item per "AddData" element (data in its attributes); 0, or -1 with getErrorString().
    int readAddDataXml(QString fileName, QList<AddDataItem *> &items);
    QString getErrorString() const;

private:
    QString m_error;
};
