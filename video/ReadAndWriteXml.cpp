#include "video/ReadAndWriteXml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

ReadAndWriteXml::ReadAndWriteXml(QObject *parent)
    : QObject(parent)
{
}

int ReadAndWriteXml::readXmlFile(const QString &fileName, QList<DirAndFiles *> &list)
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
    std::vector<std::unique_ptr<DirAndFiles>> read;
    bool rootSeen = false;
    int depth = 0;
    DirAndFiles *current = nullptr;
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
                read.push_back(std::make_unique<DirAndFiles>());
                current = read.back().get();
                current->dirName = xml.attributes().value(m_dirName).toString();
                current->dirPath = xml.attributes().value(m_dirPath).toString();
            } else if (depth == 3 && current && name == m_fileName) {
                auto file = std::make_unique<FileAndPlayTime>();
                const QString playTime = xml.attributes().value(m_playTime).toString();
                file->playTime = playTime.isEmpty() ? QStringLiteral("0") : playTime;
                file->fileName = xml.readElementText(QXmlStreamReader::SkipChildElements);
                --depth; // readElementText consumed the end element
                current->files.append(file.release());
            } else {
                xml.skipCurrentElement();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                current = nullptr;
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
    for (auto &folder : read)
        list.append(folder.release());
    return 0;
}

int ReadAndWriteXml::writeXmlFile(const QString &fileName, const QList<DirAndFiles *> &list)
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
        for (const DirAndFiles *folder : list) {
            xml.writeStartElement(m_topLevelItem);
            xml.writeAttribute(m_dirName, folder->dirName);
            xml.writeAttribute(m_dirPath, folder->dirPath);
            for (const FileAndPlayTime *entry : folder->files) {
                xml.writeStartElement(m_fileName);
                xml.writeAttribute(m_playTime, entry->playTime.isEmpty() ? QStringLiteral("0") : entry->playTime);
                xml.writeCharacters(entry->fileName);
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
