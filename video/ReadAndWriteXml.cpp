#include "video/ReadAndWriteXml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

ReadAndWriteXml::ReadAndWriteXml(QObject *parent)
    : QObject(parent)
{
}

int ReadAndWriteXml::readXmlFile(const QString &fileName, QVector<DirAndFiles> &list)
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
    if (file.size() > MaxFileSize) {
        m_error = QStringLiteral("xml file too large");
        return -1;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("open xml file error");
        return -1;
    }
    QXmlStreamReader xml(&file);
    xml.setNamespaceProcessing(false);
    QVector<DirAndFiles> read;
    bool rootSeen = false;
    int depth = 0;
    bool inFolder = false; // the last folder of read takes the files
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            m_error = QStringLiteral("Parse error at line %1, column %2: %3")
                          .arg(xml.lineNumber())
                          .arg(xml.columnNumber())
                          .arg(QStringLiteral("document type declarations are not accepted"));
            return -1;
        }
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = xml.name().toString();
            if (depth == 1) {
                if (name != QLatin1String("root")) {
                    m_error = QStringLiteral("Not a root file");
                    return -1;
                }
                rootSeen = true;
            } else if (depth == 2 && name == m_topLevelItem) {
                DirAndFiles folder;
                folder.dirName = xml.attributes().value(m_dirName).toString();
                folder.dirPath = xml.attributes().value(m_dirPath).toString();
                read.append(std::move(folder));
                inFolder = true;
            } else if (depth == 3 && inFolder && name == m_fileName) {
                FileAndPlayTime file;
                const QString playTime = xml.attributes().value(m_playTime).toString();
                file.playTime = playTime.isEmpty() ? QStringLiteral("0") : playTime;
                file.fileName = xml.readElementText(QXmlStreamReader::SkipChildElements);
                --depth; // readElementText consumed the end element
                read.last().files.append(std::move(file));
            } else {
                xml.skipCurrentElement();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                inFolder = false;
            --depth;
        }
    }
    if (xml.hasError() || !rootSeen) {
        m_error = QStringLiteral("Parse error at line %1, column %2: %3")
                      .arg(xml.lineNumber())
                      .arg(xml.columnNumber())
                      .arg(xml.hasError() ? xml.errorString() : QStringLiteral("no root element"));
        return -1;
    }
    list += read;
    return 0;
}

int ReadAndWriteXml::writeXmlFile(const QString &fileName, const QVector<DirAndFiles> &list)
{
    if (fileName.isEmpty()) {
        m_error = QStringLiteral("xml file name is empty");
        return -1;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("open xml file error");
        return -1;
    }
    if (!list.isEmpty()) {
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(4);
        xml.setCodec("UTF-8");
        xml.writeStartDocument(QStringLiteral("1.0"));
        xml.writeStartElement(QStringLiteral("root"));
        for (const DirAndFiles &folder : list) {
            xml.writeStartElement(m_topLevelItem);
            xml.writeAttribute(m_dirName, folder.dirName);
            xml.writeAttribute(m_dirPath, folder.dirPath);
            for (const FileAndPlayTime &entry : folder.files) {
                xml.writeStartElement(m_fileName);
                xml.writeAttribute(m_playTime, entry.playTime.isEmpty() ? QStringLiteral("0") : entry.playTime);
                xml.writeCharacters(entry.fileName);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndDocument();
        if (xml.hasError()) {
            file.cancelWriting();
            m_error = QStringLiteral("write xml file error");
            return -1;
        }
    }
    if (!file.commit()) {
        m_error = QStringLiteral("write xml file error: %1").arg(file.errorString());
        return -1;
    }
    return 0;
}
