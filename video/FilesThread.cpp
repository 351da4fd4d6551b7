#include "video/FilesThread.h"

#include <QDebug>
#include <QDir>
#include <QMetaType>

FilesThread::FilesThread(QObject *parent)
    : QThread(parent)
{
    qRegisterMetaType<QFileInfo>("QFileInfo");
    qRegisterMetaType<DirAndFiles *>("DirAndFiles*");
}

FilesThread::~FilesThread()
{
    m_stop = true;
    wait();
}

void FilesThread::setTask(int mode, const QString &folder, int firstNumber)
{
    if (isRunning())
        return;
    m_mode = mode;
    m_folder = folder;
    m_number = firstNumber;
}

QStringList FilesThread::getNameFilters()
{
    return {"*.avi", "*.wmv", "*.wmp", "*.wm",  "*.asf", "*.rm",  "*.ram", "*.rmvb", "*.ra",  "*.mpg", "*.mpeg",
            "*.mpe", "*.m1v", "*.mpv2", "*.mp2v", "*.dat", "*.mp4", "*.m4v", "*.m4p",  "*.vob", "*.ac3", "*.dts",
            "*.mov", "*.3gp", "*.3g2", "*.3gp2", "*.swf", "*.ogg", "*.wma", "*.wav",  "*.mp3", "*.mkv", "*.mts"};
}

void FilesThread::run()
{
    m_stop = false;
    const int result = m_mode == FindFiles ? findFiles(m_folder) : 0;
    emit sendThread(result, m_message);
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
    const QFileInfoList entries = dir.entryInfoList(getNameFilters(), QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                    QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (m_stop)
            break;
        qDebug() << QStringLiteral("%1 %2 %3").arg(entry.size(), 10).arg(entry.fileName(), 10).arg(entry.path());
        if (entry.isDir()) {
            findFiles(entry.filePath());
        } else {
            emit sendFindFiles(entry, m_number);
            ++m_number;
        }
    }
    return 0;
}
