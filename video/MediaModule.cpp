#include "video/MediaModule.h"

#include "platform/ModuleLibrary.h"
#include "video/playback/LessonRemuxer.h"
#include "video/playback/Logging.h"
#include "video/playback/MediaPlayback.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace {
QString &folderSetting()
{
    static QString folder;
    return folder;
}

QFunctionPointer entry(const char *name, QString *reason)
{
    const QString file = QDir(MediaModule::folder()).filePath(MediaModule::fileName());
    QString why;
    QFunctionPointer function = ModuleLibrary::resolve(file, name, &why);
    if (!function)
        qCWarning(lcMedia) << "media engine module not loaded:" << file << why;
    if (reason)
        *reason = why;
    return function;
}
} // namespace

QString MediaModule::folder()
{
    return folderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : folderSetting();
}

void MediaModule::setFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString MediaModule::fileName()
{
    return QStringLiteral("libstudymediaengine.so");
}

MediaPlayback *MediaModule::createPlayback(QObject *parent, QString *reason)
{
    const auto create = reinterpret_cast<MediaPlaybackFactory>(entry(MEDIA_PLAYBACK_ENTRY, reason));
    return create ? create(parent) : nullptr;
}

LessonRemuxer *MediaModule::createRemuxer(std::uint8_t scrambleByte, QObject *parent, QString *reason)
{
    const auto create = reinterpret_cast<LessonRemuxerFactory>(entry(LESSON_REMUXER_ENTRY, reason));
    return create ? create(scrambleByte, parent) : nullptr;
}
