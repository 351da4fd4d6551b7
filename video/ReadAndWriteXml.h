#pragma once
// Reader and writer of the local video library's list file "config.xml": the folders the user
// gathered and their files.
//
// <root>
//     <TopLevelItem DirName="name" DirPath="path">
//         <Filename PlayTime="0">file name</Filename>
//     </TopLevelItem>
// </root>
//
// Reading refuses what is not such a file without touching it: not XML, another root, a
// document type declaration (so no entities are expanded) or more than MaxFileSize bytes.
// Writing replaces the file in one step (platform/DurableFile.h: a temporary file beside it, synced,
// renamed over it, its folder synced), so a failed write leaves the previous list and a write
// that returns 0 survives a power cut. An empty list is written as an empty file.
//
// getErrorString() is the reader's own detail, for the log; failure() is what the user is told
// of (widgets/FailureWords.h words it): a list that is no such file is Damaged, one that cannot
// be opened or replaced has the cause the file system gives at that moment.

#include "core/FailureCause.h"
#include "video/LibraryScanner.h"

#include <QObject>
#include <QString>
#include <QVector>

class ReadAndWriteXml : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    explicit ReadAndWriteXml(QObject *parent = nullptr);

    // Appends the folders of the file to list; 0, or -1 with getErrorString() and failure()
    // (list unchanged).
    int readXmlFile(const QString &fileName, QVector<DirAndFiles> &list);
    // Replaces the file with the list; 0, or -1 with getErrorString() and failure().
    int writeXmlFile(const QString &fileName, const QVector<DirAndFiles> &list);
    QString getErrorString() const { return m_error; }
    // Why the last read or write failed, with the file or folder it was met on.
    FileFailure failure() const { return m_failure; }

private:
    int failRead(const QString &fileName, FailureCause cause, const QString &detail);
    int failWrite(const QString &fileName, const QString &detail, bool diskFull);

    QString m_error;
    FileFailure m_failure;
    const QString m_topLevelItem = QStringLiteral("TopLevelItem");
    const QString m_dirName = QStringLiteral("DirName");
    const QString m_dirPath = QStringLiteral("DirPath");
    const QString m_fileName = QStringLiteral("Filename");
    const QString m_playTime = QStringLiteral("PlayTime");
};
