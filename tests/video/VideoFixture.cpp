/*
 * Builds the surroundings the video tests run in. initVideoTest loads the study resources and
 * desktop defaults, keeps the application running when its last window closes, and points the
 * media module at the SD_APP_DIR folder. ProgramFolder makes a temporary directory the current
 * directory for as long as it lives, points LessonScramble at the Config.ini inside it, and opens
 * a copy of the fixture bank in its bank folder. Its destructor closes the database before it
 * restores the previous directory, so it must outlive everything that uses that database. The free
 * helpers make, read, write and list test files, and build a scrambled lesson from a generated
 * clip.
 */
#include "VideoFixture.h"

#include "DataFixture.h"
#include "MediaFixtures.h"
#include "core/PublicData.h"
#include "core/SqliteClass.h"
#include "platform/DesktopDefaults.h"
#include "video/playback/LessonScramble.h"
#include "video/MediaModule.h"
#include "video/engine/QFFmpeg.h"
#include "widgets/StudyResources.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace VideoFixture {

void initVideoTest()
{
    initStudyResources();
    DesktopDefaults::apply();
    QApplication::setQuitOnLastWindowClosed(false);
    // The player loads the media engine module from the build tree's program folder.
    MediaModule::setFolder(qEnvironmentVariable("SD_APP_DIR"));
}

// The previous directory is saved before the switch. If the temporary directory could not be made,
// nothing changes, and isValid reports the failure.
ProgramFolder::ProgramFolder()
    : m_bank(DataFixture::buildTemplate)
{
    m_previous = QDir::currentPath();
    if (m_dir.isValid()) {
        QDir::setCurrent(m_dir.path());
        LessonScramble::setConfigPathOverride(m_dir.filePath(QStringLiteral("Config.ini")));
    }
}

// The database is closed first, then the config override is cleared, then the previous directory
// comes back.
ProgramFolder::~ProgramFolder()
{
    SqliteClass::getSqliteClass()->closeDatabase();
    LessonScramble::setConfigPathOverride(QString());
    QDir::setCurrent(m_previous);
}

QString ProgramFolder::path(const QString &relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
}

// On failure it logs the bank's error and leaves dbPath unchanged.
bool ProgramFolder::openBank()
{
    if (!m_bank.openCopy(bankFolder())) {
        qWarning() << "bank copy:" << m_bank.error();
        return false;
    }
    PublicData::getPublicData()->dbPath = bankFolder();
    return true;
}

QString ProgramFolder::lessonFolder(const QString &title) const
{
    return bankFolder() + QStringLiteral("/VideoData/") + title;
}

// Byte i is (i*seed + i/7) & 0xff. With seed 89 and i=7, that is 623+1=624, and 624 & 0xff is 112.
QByteArray content(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * seed + i / 7) & 0xff);
    return data;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file gives "<missing>", which differs from any expected content, including
    // empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // Returns true only when all of data is written. A failed mkpath shows up here as a failed
    // open.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QStringList filesIn(const QString &folder)
{
    QStringList found;
    // Paths are made relative to folder and then sorted, so a comparison does not depend on the
    // order the iterator finds files.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

bool makeScrambledLesson(const QString &lessonPath, double seconds)
{
    // The source clip lives in a temporary directory that is removed on return. Any failed step
    // returns false.
    QTemporaryDir work;
    MediaFixtures::ClipOptions options;
    options.seconds = seconds;
    const QString clip = work.filePath(QStringLiteral("clip.mp4"));
    if (!MediaFixtures::makeClip(clip, options))
        return false;
    QDir().mkpath(QFileInfo(lessonPath).path());
    QFFmpeg remuxer(LessonScramble::scrambleByteSetting(), nullptr);
    remuxer.setInputFileName(clip);
    remuxer.setOutput(lessonPath, true);
    if (remuxer.openInput() != 0)
        return false;
    if (!remuxer.startRun())
        return false;
    remuxer.waitForRun();
    remuxer.closeFFmpeg();
    // Success is judged only by the output growing past 1000 bytes, once the run has ended and the
    // remuxer is closed.
    return QFileInfo(lessonPath).size() > 1000;
}

} // namespace VideoFixture
