#pragma once
// The folder scan of the local video library and of the scrambling tool: a worker thread that
// walks one folder (and the sub-folders whose names match) and reports every media file by
// name pattern, and the library's folder records.

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>

// One file of a library folder.
struct FileAndPlayTime {
    QString fileName;
    QString playTime = QStringLiteral("0");
};

// One library folder; it owns its files.
struct DirAndFiles {
    DirAndFiles() = default;
    DirAndFiles(const DirAndFiles &) = delete;
    DirAndFiles &operator=(const DirAndFiles &) = delete;
    ~DirAndFiles() { qDeleteAll(files); }
    QString dirName;
    QString dirPath;
    QList<FileAndPlayTime *> files;
};

class FilesThread : public QThread
{
    Q_OBJECT
public:
    enum Mode { FindFiles = 2 };

    explicit FilesThread(QObject *parent = nullptr);
    // Asks a running walk to stop and waits for it.
    ~FilesThread() override;

    // The next run's task; only while the thread is not running.
    void setTask(int mode, const QString &folder, int firstNumber);
    // Ends a running walk early (the run still reports its end).
    void stop() { m_stop = true; }
    QString message() const { return m_message; }

    static QStringList getNameFilters();

signals:
    void sendFindFiles(QFileInfo fileinfo, int index);
    void sendThread(int ret, QString debug);

protected:
    void run() override;

private:
    int findFiles(const QString &folder);

    int m_mode = 0;
    QString m_folder;
    int m_number = 0;
    QString m_message;
    std::atomic<bool> m_stop{false};
};
