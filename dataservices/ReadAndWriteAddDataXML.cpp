#include "dataservices/ReadAndWriteAddDataXML.h"

#include <QDomDocument>
#include <QFile>

#include "dataservices/AddDataItem.h"

ReadAndWriteAddDataXML::ReadAndWriteAddDataXML(QObject *parent)
    : QObject(parent)
{
}

int ReadAndWriteAddDataXML::readAddDataXml(QString fileName, QList<AddDataItem *> &items)
{
    if (fileName.isEmpty()) {
        m_error = QStringLiteral("xml file name is empty");
        return -1;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("open xml file error");
        return -1;
    }
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, &message, &line, &column)) {
        m_error = QStringLiteral("Parse error at line %1, column %2: %3").arg(line).arg(column).arg(message);
        return -1;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("root")) {
        m_error = QStringLiteral("Not a root file");
        return -1;
    }
    for (QDomElement e = root.firstChildElement(QStringLiteral("AddData")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("AddData"))) {
        auto *item = new AddDataItem;
        item->isUrl = e.attribute(QStringLiteral("IsUrl")) == QLatin1String("1");
        item->id = e.attribute(QStringLiteral("Id")).toInt();
        item->urlPath = e.attribute(QStringLiteral("UrlPath"));
        item->iconPath = e.attribute(QStringLiteral("AddIconPath"));
        item->name = e.attribute(QStringLiteral("AddName"));
        item->loadPath = e.attribute(QStringLiteral("AddLoadPath"));
        item->type = e.attribute(QStringLiteral("AddType")).toInt();
        items.append(item);
    }
    return 0;
}

QString ReadAndWriteAddDataXML::getErrorString() const
{
    return m_error;
}
