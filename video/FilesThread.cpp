/*
 * Walks a folder tree on a background job and reports the files matching the name patterns,
 * numbered on from the first number given. Files are gathered into batches that go out through
 * sendFindFiles once BatchFiles have gathered or BatchMs have passed, and once more at the end.
 * sendThread then reports the result and any message. setTask and setNameFilters take effect only
 * while no walk runs.
 */
#include "video/FilesThread.h"

#include <QDebug>
#include <QDir>
#include <QMetaType>

#include "core/BackgroundJob.h"
#include "video/playback/Logging.h"

FilesThread::FilesThread(QObject *parent)
    : QObject(parent)
    , m_job(new BackgroundJob(this))
{
    // Registered so these types can travel through signals queued from the job's thread.
    qRegisterMetaType<QFileInfo>("QFileInfo");
    qRegisterMetaType<QFileInfoList>("QFileInfoList");
    qRegisterMetaType<DirAndFiles *>("DirAndFiles*");
}

FilesThread::~FilesThread()
{
    // Set before waiting so a running walk breaks out at its next entry.
    m_stop = true;
    m_job->wait(); // before the walk's data goes
}

void FilesThread::setTask(Task task, const QString &folder, int firstNumber)
{
    if (isRunning())
        return;
    m_task = task;
    m_folder = folder;
    m_number = firstNumber;
}

QStringList FilesThread::getNameFilters()
{
    return {"*.avi", "*.wmv", "*.wmp", "*.wm",  "*.asf", "*.rm",  "*.ram", "*.rmvb", "*.ra",  "*.mpg", "*.mpeg",
            "*.mpe", "*.m1v", "*.mpv2", "*.mp2v", "*.dat", "*.mp4", "*.m4v", "*.m4p",  "*.vob", "*.ac3", "*.dts",
            "*.mov", "*.3gp", "*.3g2", "*.3gp2", "*.swf", "*.ogg", "*.wma", "*.wav",  "*.mp3", "*.mkv", "*.mts"};
}

void FilesThread::setNameFilters(const QStringList &patterns)
{
    if (!isRunning())
        m_nameFilters = patterns;
}

void FilesThread::start()
{
    if (isRunning())
        return;
    m_stop = false;
    m_job->run([this](JobControl &) { run(); });
}

bool FilesThread::isRunning() const
{
    return m_job->isBusy();
}

bool FilesThread::wait(int msecs)
{
    return m_job->wait(msecs);
}

void FilesThread::run()
{
    m_message.clear();
    m_batch.clear();
    m_batchClock.start();
    // Any task other than FindFiles reports 0 and no files.
    const int result = m_task == Task::FindFiles ? findFiles(m_folder) : 0;
    sendBatch();
    // Reported even when the walk was stopped early.
    emit sendThread(result, m_message);
}

void FilesThread::sendBatch()
{
    if (!m_batch.isEmpty()) {
        // Index of the batch's first file: with a first number of 5 and three files batched,
        // m_number is 8 and first is 5.
        const int first = m_number - m_batch.size();
        emit sendFindFiles(m_batch, first);
        m_batch.clear();
    }
    // Restarted even when nothing was sent, so BatchMs counts from the last send.
    m_batchClock.restart();
}

int FilesThread::findFiles(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists()) {
        m_message = QStringLiteral("[error]:dir.exists(%1)").arg(folder);
        return -1;
    }
    // Sub-folders first, then files, each by name; the patterns apply to both, and links are
    // not followed (no walking in circles).
    const QFileInfoList entries = dir.entryInfoList(m_nameFilters, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                    QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (m_stop)
            break;
        qCDebug(lcMedia) << QStringLiteral("%1 %2 %3").arg(entry.size(), 10).arg(entry.fileName(), 10).arg(entry.path());
        if (entry.isDir()) {
            // A sub-folder's result is dropped, so only a missing top folder makes the run report
            // -1.
            findFiles(entry.filePath());
        } else {
            m_batch.append(entry);
            ++m_number;
            if (m_batch.size() >= BatchFiles || m_batchClock.elapsed() >= BatchMs)
                sendBatch();
        }
    }
    return 0;
}
