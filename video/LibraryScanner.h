#pragma once
// The folder scan of the local video library and of the scrambling tool: a worker thread that
// walks one folder (and the sub-folders whose names match) and reports the media files by name
// pattern in batches, and the library's folder records.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QObject>
#include <QVector>
#include <atomic>

// One file of a library folder.
struct FileAndPlayTime {
    QString fileName;
    QString playTime = QStringLiteral("0");
};

// One library folder with its files, a value.
struct DirAndFiles {
    QString dirName;
    QString dirPath;
    QVector<FileAndPlayTime> files;
};

class BackgroundJob;
class WakeQueue;

// The walk runs as a job of its own BackgroundJob: its batches and its end (sendThread, with the
// walk's result, after its last batch) are handed to this object's thread in the order the walk
// made them and told there.
class LibraryScanner : public QObject
{
    Q_OBJECT
public:
    enum class Task { None, FindFiles };

    explicit LibraryScanner(QObject *parent = nullptr);
    // Asks a running walk to stop and waits for it.
    ~LibraryScanner() override;

    // The next run's task; only while the thread is not running.
    void setTask(Task task, const QString &folder, int firstNumber);
    // Starts the task (nothing while a walk runs). The stop flag is cleared here, before the
    // thread runs, so a stop asked for right after this call is kept.
    void start();
    // From start() until the walk's end is told (in sendThread it is over).
    bool isRunning() const;
    // Waits for the walk to end (msecs at most); false when it still runs then.
    bool wait(int msecs = -1);
    // Ends a running or starting walk early (the run still reports its end).
    void stop() { m_stop = true; }
    // The last walk's message, set when its result arrives.
    QString message() const { return m_message; }

    // The media files of the video library (the default patterns of a walk).
    static QStringList getNameFilters();
    // Patterns of the files the next walks report (the scrambling tool lists only what it
    // takes); only while the thread is not running.
    void setNameFilters(const QStringList &patterns);

    // A batch is sent when it holds this many files, or when the walk has found files for this
    // long without sending them (a slow disk still shows its files as they come).
    static constexpr int BatchFiles = 256;
    static constexpr int BatchMs = 100;

signals:
    // Files found, in walk order; the first has the number firstIndex, the next ones follow.
    void sendFindFiles(QFileInfoList files, int firstIndex);
    // The walk's end, after its last batch.
    void sendThread(int ret, QString debug);

private:
    // What one walk keeps while it runs, on its thread only; its result is ret and message.
    struct Walk {
        QStringList nameFilters;
        int number = 0;
        QString message;
        QFileInfoList batch;
        QElapsedTimer batchClock;
    };
    int findFiles(Walk &walk, const QString &folder);
    void sendBatch(Walk &walk);

    Task m_task = Task::None;
    QString m_folder;
    QStringList m_nameFilters = getNameFilters();
    int m_number = 0;
    QString m_message; // written on this object's thread only
    std::atomic<bool> m_stop{false};
    bool m_running = false; // this object's thread only
    BackgroundJob *m_job;
    // The walk's batches and end on their way here (a child: what still waits when this object
    // goes is freed with it, on its thread, untold).
    WakeQueue *m_handOver;
};
