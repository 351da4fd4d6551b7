#include "video/LibraryScanner.h"

#include <QDebug>
#include <QDir>
#include <QMetaType>

#include <functional>
#include <memory>
#include <utility>

#include "core/BackgroundJob.h"
#include "platform/WakeQueue.h"
#include "video/playback/Logging.h"

LibraryScanner::LibraryScanner(QObject *parent)
    : QObject(parent)
    , m_job(new BackgroundJob(this))
    , m_handOver(new WakeQueue(this))
{
    qRegisterMetaType<QFileInfo>("QFileInfo");
    qRegisterMetaType<QFileInfoList>("QFileInfoList");
}

LibraryScanner::~LibraryScanner()
{
    m_stop = true;
    m_job->wait(); // before the walk's data goes
}

void LibraryScanner::setTask(Task task, const QString &folder, int firstNumber)
{
    if (isRunning())
        return;
    m_task = task;
    m_folder = folder;
    m_number = firstNumber;
}

QStringList LibraryScanner::getNameFilters()
{
    return {"*.avi", "*.wmv", "*.wmp", "*.wm",  "*.asf", "*.rm",  "*.ram", "*.rmvb", "*.ra",  "*.mpg", "*.mpeg",
            "*.mpe", "*.m1v", "*.mpv2", "*.mp2v", "*.dat", "*.mp4", "*.m4v", "*.m4p",  "*.vob", "*.ac3", "*.dts",
            "*.mov", "*.3gp", "*.3g2", "*.3gp2", "*.swf", "*.ogg", "*.wma", "*.wav",  "*.mp3", "*.mkv", "*.mts"};
}

void LibraryScanner::setNameFilters(const QStringList &patterns)
{
    if (!isRunning())
        m_nameFilters = patterns;
}

void LibraryScanner::start()
{
    if (isRunning())
        return;
    m_stop = false;
    m_running = true;
    // The walk gets its own copy of the task; its batches and then its end come back to this
    // thread on one queue, in the order the walk made them.
    auto walk = std::make_shared<Walk>();
    walk->nameFilters = m_nameFilters;
    walk->number = m_number;
    const Task task = m_task;
    const QString folder = m_folder;
    m_job->run([this, walk, task, folder](JobControl &) {
        walk->batchClock.start();
        const int ret = task == Task::FindFiles ? findFiles(*walk, folder) : 0;
        sendBatch(*walk);
        m_handOver->post([this, ret, message = walk->message] {
            m_running = false;
            m_message = message;
            emit sendThread(ret, message);
        });
    });
}

bool LibraryScanner::isRunning() const
{
    return m_running;
}

bool LibraryScanner::wait(int msecs)
{
    return m_job->wait(msecs);
}

void LibraryScanner::sendBatch(Walk &walk)
{
    if (!walk.batch.isEmpty()) {
        const int first = walk.number - walk.batch.size();
        // The batch goes to this object's thread on the queue of the walk's end (so it comes
        // before it; the race checker follows that queue, not Qt's) and is told there unless
        // the walk was stopped meanwhile: a walk stopped at one batch tells no other. It is
        // freed untold, on this object's thread, if the object goes first.
        m_handOver->post([this, files = std::exchange(walk.batch, {}), first] {
            if (!m_stop)
                emit sendFindFiles(files, first);
        });
    }
    walk.batchClock.restart();
}

int LibraryScanner::findFiles(Walk &walk, const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists()) {
        walk.message = QStringLiteral("[error]:dir.exists(%1)").arg(folder);
        return -1;
    }
    // Sub-folders first, then files, each by name; the patterns apply to both, and links are
    // not followed (no walking in circles).
    const QFileInfoList entries = dir.entryInfoList(walk.nameFilters, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                    QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (m_stop)
            break;
        qCDebug(lcMedia) << QStringLiteral("%1 %2 %3").arg(entry.size(), 10).arg(entry.fileName(), 10).arg(entry.path());
        if (entry.isDir()) {
            findFiles(walk, entry.filePath());
        } else {
            walk.batch.append(entry);
            ++walk.number;
            if (walk.batch.size() >= BatchFiles || walk.batchClock.elapsed() >= BatchMs)
                sendBatch(walk);
        }
    }
    return 0;
}
