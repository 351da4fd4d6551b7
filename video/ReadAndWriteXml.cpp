/*
 * Parses the library list file with a streaming reader into DirAndFiles records, and writes
 * records back through a durable scratch file. Each public call first clears m_error and
 * m_failure. Every failure goes through failRead or failWrite, which set both and return -1.
 * Reading collects into a local vector and appends it to the caller's list only after the whole
 * document has parsed. The element and attribute names come from const members that reading and
 * writing share.
 */
#include "video/ReadAndWriteXml.h"

#include "platform/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

ReadAndWriteXml::ReadAndWriteXml(QObject *parent)
    : QObject(parent)
{
}

// The cause is recorded with the file's absolute path; detail goes only to m_error for the log.
int ReadAndWriteXml::failRead(const QString &fileName, FailureCause cause, const QString &detail)
{
    m_error = detail;
    m_failure = {cause, QFileInfo(fileName).absoluteFilePath()};
    return -1;
}

int ReadAndWriteXml::failWrite(const QString &fileName, const QString &detail, bool diskFull)
{
    m_error = detail;
    const QFileInfo file(fileName);
    // A full disk is reported against the folder (absolutePath), every other write error against
    // the file.
    if (diskFull) {
        m_failure = {FailureCause::DiskFull, file.absolutePath()};
        return -1;
    }
    // The file system is asked for the cause at this moment; if it reports nothing known, Unknown
    // is recorded against the file.
    const FileFailure found = FailureCauses::ofWrite(file.absoluteFilePath());
    m_failure = found.isKnown() ? found : FileFailure{FailureCause::Unknown, file.absoluteFilePath()};
    return -1;
}

int ReadAndWriteXml::readXmlFile(const QString &fileName, QVector<DirAndFiles> &list)
{
    m_error.clear();
    m_failure = FileFailure();
    // An empty name counts as Missing, and the disk is not touched.
    if (fileName.isEmpty())
        return failRead(fileName, FailureCause::Missing, QStringLiteral("xml file name is empty"));
    QFile file(fileName);
    if (!file.exists())
        return failRead(fileName, FailureCause::Missing, QStringLiteral("Not a root file"));
    // The size is checked before opening, so an oversized file is never parsed; for example, a 5
    // MiB file exceeds the limit of 4194304 bytes.
    if (file.size() > MaxFileSize)
        return failRead(fileName, FailureCause::Damaged, QStringLiteral("xml file too large"));
    if (!file.open(QIODevice::ReadOnly)) {
        // Unlike a parse failure, an open failure takes its cause from the file system instead of
        // Damaged.
        const FileFailure found = FailureCauses::ofRead(QFileInfo(fileName).absoluteFilePath());
        return failRead(fileName, found.cause, QStringLiteral("open xml file error: %1").arg(file.errorString())); // for the log
    }
    QXmlStreamReader xml(&file);
    xml.setNamespaceProcessing(false);
    QVector<DirAndFiles> read;
    bool rootSeen = false;
    // Counts the elements open at this point: 1 is root, 2 a folder element, 3 a file element.
    int depth = 0;
    bool inFolder = false; // the last folder of read takes the files
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // The whole file is refused as Damaged as soon as a DTD or entity reference token appears.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            return failRead(fileName, FailureCause::Damaged,
                            QStringLiteral("Parse error at line %1, column %2: %3")
                                .arg(xml.lineNumber())
                                .arg(xml.columnNumber())
                                .arg(QStringLiteral("document type declarations are not accepted")));
        }
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = xml.name().toString();
            // The first element must be root; any other name ends the read.
            if (depth == 1) {
                if (name != QLatin1String("root"))
                    return failRead(fileName, FailureCause::Damaged, QStringLiteral("Not a root file"));
                rootSeen = true;
            } else if (depth == 2 && name == m_topLevelItem) {
                DirAndFiles folder;
                // A missing attribute gives an empty string.
                folder.dirName = xml.attributes().value(m_dirName).toString();
                folder.dirPath = xml.attributes().value(m_dirPath).toString();
                read.append(std::move(folder));
                inFolder = true;
            } else if (depth == 3 && inFolder && name == m_fileName) {
                FileAndPlayTime file;
                const QString playTime = xml.attributes().value(m_playTime).toString();
                // A missing or empty PlayTime is stored as "0", the same default that writing
                // uses.
                file.playTime = playTime.isEmpty() ? QStringLiteral("0") : playTime;
                // Any elements nested inside a Filename are skipped, and only its text is kept.
                file.fileName = xml.readElementText(QXmlStreamReader::SkipChildElements);
                --depth; // readElementText consumed the end element
                read.last().files.append(std::move(file));
            } else {
                // skipCurrentElement reads past the element's end, so the EndElement branch never
                // sees it and depth is lowered here.
                xml.skipCurrentElement();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Leaving a folder element stops later depth-3 elements from being taken as its files.
            if (depth == 2)
                inFolder = false;
            --depth;
        }
    }
    // rootSeen catches a document that ends without any element; an empty file also ends here.
    if (xml.hasError() || !rootSeen) {
        return failRead(fileName, FailureCause::Damaged,
                        QStringLiteral("Parse error at line %1, column %2: %3")
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber())
                            .arg(xml.hasError() ? xml.errorString() : QStringLiteral("no root element"))); // for the log
    }
    // This is the only change to list, so every earlier return leaves it as it was.
    list += read;
    return 0;
}

int ReadAndWriteXml::writeXmlFile(const QString &fileName, const QVector<DirAndFiles> &list)
{
    m_error.clear();
    m_failure = FileFailure();
    if (fileName.isEmpty())
        return failWrite(fileName, QStringLiteral("xml file name is empty"), false);
    QByteArray text;
    // With an empty list no XML is produced, not even root; readXmlFile refuses such an empty file
    // as Damaged.
    if (!list.isEmpty()) {
        QXmlStreamWriter xml(&text);
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(4);
        // The declaration written by writeStartDocument names this encoding.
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
    }
    // Written beside the list, synced, renamed over it and its folder synced: the list on disk
    // is the old one or the new one, and the new one survives a power cut once this returns.
    // Only this panel writes the list, so the temporary file is never awaited.
    DurableFile::ScratchFile scratch(fileName, QStringLiteral(".saving"));
    QString why;
    const DurableFile::ScratchFile::Outcome opened = scratch.open(0, &why);
    // A full disk is checked only for a Failed outcome; any other outcome that is not Done is
    // reported with the file's cause.
    if (opened != DurableFile::ScratchFile::Done)
        return failWrite(fileName, QStringLiteral("open xml file error: %1").arg(why), // for the log
                         opened == DurableFile::ScratchFile::Failed && DurableFile::isDiskFull(DurableFile::lastErrorNumber()));
    // Because of the short-circuit, commit runs only after the whole text was written to the
    // scratch file.
    if (!DurableFile::write(scratch.file(), text, &why) || !scratch.commit(&why))
        return failWrite(fileName, QStringLiteral("write xml file error: %1").arg(why), // for the log
                         DurableFile::isDiskFull(DurableFile::lastErrorNumber()));
    return 0;
}
