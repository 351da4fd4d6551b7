/*
 * Looks up factory functions in the media engine's shared module, which is found in a folder that
 * can be configured, and records whether any look-up has succeeded. The folder and the loaded flag
 * live in function-local statics. setFolder lowers the flag whenever the folder changes. load()
 * goes through ModuleLibrary::load without blocking, while the create calls resolve the module at
 * once through entry(). Both paths report through note(), which raises the flag on success or logs
 * a warning.
 */
#include "video/MediaModule.h"

#include "platform/ModuleLibrary.h"
#include "video/playback/LessonRemuxer.h"
#include "video/playback/Logging.h"
#include "video/playback/MediaPlayback.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

#include <atomic>

namespace {
// Built on first use; an empty value means the program's own folder (see folder()).
QString &folderSetting()
{
    static QString folder;
    return folder;
}

// Atomic, so threads can read and write the flag without a data race.
std::atomic<bool> &loadedOnce()
{
    static std::atomic<bool> loaded{false};
    return loaded;
}

// Recomputed on every call, so a setFolder takes effect at the next look-up.
QString moduleFile()
{
    return QDir(MediaModule::folder()).filePath(MediaModule::fileName());
}

// What a look-up of the module's file gave: the module counts as loaded, or why it is not is
// logged.
void note(const QString &file, QFunctionPointer function, const QString &why)
{
    // A failed look-up never lowers the flag; only setFolder with a different folder does.
    if (function)
        loadedOnce() = true;
    else
        qCWarning(lcMedia) << "media engine module not loaded:" << file << why;
}

QFunctionPointer entry(const char *name, QString *reason)
{
    const QString file = moduleFile();
    QString why;
    // A null function means the look-up failed, and why then holds the reason for the log and for
    // *reason.
    QFunctionPointer function = ModuleLibrary::resolve(file, name, &why);
    note(file, function, why);
    // reason is optional; a caller passing null sees the failure only in the log.
    if (reason)
        *reason = why;
    return function;
}
} // namespace

QString MediaModule::folder()
{
    // Example: with nothing set, or after setFolder(""), the module is looked for beside the
    // executable.
    return folderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : folderSetting();
}

void MediaModule::setFolder(const QString &folder)
{
    // The module of another folder is another file, not loaded yet.
    if (folder != folderSetting())
        loadedOnce() = false;
    folderSetting() = folder;
}

QString MediaModule::fileName()
{
    return QStringLiteral("libstudymediaengine.so");
}

bool MediaModule::isLoaded()
{
    return loadedOnce();
}

void MediaModule::load(QObject *context, std::function<void(const QString &reason)> done)
{
    const QString file = moduleFile();
    ModuleLibrary::load(file, MEDIA_PLAYBACK_ENTRY, context, [file, done = std::move(done)](QFunctionPointer entry, const QString &reason) {
        note(file, entry, reason);
        // On success the reason is replaced by an empty string, so done can simply test isEmpty().
        done(entry ? QString() : reason);
    });
}

MediaPlayback *MediaModule::createPlayback(QObject *parent, QString *reason)
{
    // The resolved symbol is cast to the factory's type; a null result from entry() skips the
    // call.
    const auto create = reinterpret_cast<MediaPlaybackFactory>(entry(MEDIA_PLAYBACK_ENTRY, reason));
    return create ? create(parent) : nullptr;
}

LessonRemuxer *MediaModule::createRemuxer(std::uint8_t scrambleByte, QObject *parent, QString *reason)
{
    const auto create = reinterpret_cast<LessonRemuxerFactory>(entry(LESSON_REMUXER_ENTRY, reason));
    return create ? create(scrambleByte, parent) : nullptr;
}
