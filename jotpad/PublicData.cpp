#include "jotpad/PublicData.h"

#include "jotpad/Logging.h"
#include "platform/Autostart.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFont>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace jotpad {

namespace {
const char kConfigFile[] = "Config.ini";
const char kConfigCodec[] = "GB2312";

std::function<void(const QString &)> &folderSyncObserver()
{
    static std::function<void(const QString &)> observer;
    return observer;
}

// The settings file is replaced by a rename; the rename survives a power cut only once its
// folder is synced. errno is kept on failure.
bool syncFolderOf(const QString &file)
{
    const QString path = QFileInfo(file).absolutePath();
    const QByteArray folder = QFile::encodeName(path);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int why = errno;
    ::close(fd);
    errno = why;
    if (rc == 0 && folderSyncObserver())
        folderSyncObserver()(path);
    return rc == 0;
}

// Qt's settings writer keeps the reason of a failed write to itself: the disk counts as full
// when the file system has no room for the file as it is (the new one is about as large) and a
// block more. The blocks kept for the administrator are room only for the administrator.
bool noRoomFor(const QString &file)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &fs) != 0)
        return false;
    const qint64 blocks = qint64(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail);
    return blocks * qint64(fs.f_frsize ? fs.f_frsize : fs.f_bsize) < QFileInfo(file).size() + 4096;
}

QByteArray contentOf(const QString &path, bool *exists)
{
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

// Whether text is a whole file of Qt's INI writer for keys: one line per key (line breaks in
// values are escaped), sections under "[section]" lines (keys never start with "["), every line
// ended by a line break. Qt's writer, meeting a full disk in its last flush, leaves the file cut
// short and reports success.
bool isWholeIni(const QByteArray &text, int keys)
{
    if (text.isEmpty())
        return keys == 0;
    if (!text.endsWith('\n'))
        return false;
    int lines = 0;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('['))
            ++lines;
    }
    return lines == keys;
}

// Puts back what the file held before a write cut short: a synced scratch file renamed over
// it, the folder synced; the cut file removed when there was none.
bool putBack(const QString &path, bool existed, const QByteArray &content)
{
    if (!existed)
        return QFile::remove(path);
    const QString scratch = path + QStringLiteral(".part");
    QFile out(scratch);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(content) == content.size() && out.flush()
        && ::fsync(out.handle()) == 0;
    out.close();
    ok = ok && ::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        QFile::remove(scratch);
    return ok && syncFolderOf(path);
}

QString failureText(const QString &file, bool diskFull)
{
    if (diskFull)
        return QStringLiteral("设置没有保存：磁盘空间不足,无法写入%1。")
            .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    return QStringLiteral("设置没有保存：无法写入%1（文件只读或磁盘已满）。").arg(QFileInfo(file).fileName());
}
}

PublicData::PublicData()
    : themeColor(0, 159, 168, 255),
      lightColor(236, 245, 246, 255),
      categoryList{QStringLiteral("类别"), QStringLiteral("工作"), QStringLiteral("生活")},
      levelList{QStringLiteral("事件等级"), QStringLiteral("一般"), QStringLiteral("中等"), QStringLiteral("紧急")},
      completionList{QStringLiteral("完成情况"), QStringLiteral("未完成"), QStringLiteral("已完成")}
{
}

PublicData *PublicData::instance()
{
    static PublicData *data = new PublicData;
    return data;
}

QString PublicData::colorToString(const QColor &color)
{
    return QStringLiteral("%1,%2,%3,%4").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QColor PublicData::stringToColor(const QString &text)
{
    QColor color(0, 0, 0, 255);
    if (!text.contains(QLatin1Char(',')))
        return color;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return color;
    color.setRgb(qBound(0, parts.at(0).trimmed().toInt(), 255), qBound(0, parts.at(1).trimmed().toInt(), 255),
                 qBound(0, parts.at(2).trimmed().toInt(), 255), qBound(0, parts.at(3).trimmed().toInt(), 255));
    return color;
}

QString PublicData::readConfig(const QString &key)
{
    QSettings settings(QString::fromLatin1(kConfigFile), QSettings::IniFormat);
    settings.setIniCodec(kConfigCodec);
    return settings.value(key).toString();
}

bool PublicData::writeConfig(const QString &key, const QString &value, QString *failure)
{
    QSettings settings(QString::fromLatin1(kConfigFile), QSettings::IniFormat);
    settings.setIniCodec(kConfigCodec);
    const QString file = settings.fileName();
    bool existed = false;
    const QByteArray before = contentOf(file, &existed);
    settings.setValue(key, value);
    settings.sync();
    bool ok = settings.status() == QSettings::NoError;
    bool diskFull = !ok && noRoomFor(file);
    bool written = false;
    if (ok && !isWholeIni(contentOf(file, &written), settings.allKeys().size())) {
        // Cut short: the old content goes back; a write cut short is what a full disk does.
        if (!putBack(file, existed, before))
            qCWarning(lcJotpad, "Config.ini: the old content could not be put back: %s", qPrintable(file));
        ok = false;
        diskFull = true;
    } else if (ok && !syncFolderOf(file)) {
        ok = false;
        diskFull = errno == ENOSPC || errno == EDQUOT;
    }
    if (!ok) {
        qCWarning(lcJotpad, "Config.ini: cannot write %s%s", qPrintable(file), diskFull ? " (disk full)" : "");
        if (failure)
            *failure = failureText(file, diskFull);
    }
    return ok;
}

void PublicData::setFolderSyncObserverForTesting(std::function<void(const QString &)> observer)
{
    folderSyncObserver() = std::move(observer);
}

void PublicData::clearModel(QAbstractItemModel *model)
{
    if (!model)
        return;
    while (model->rowCount() > 0) {
        if (!model->removeRow(0))
            break;
    }
    delete model;
}

bool PublicData::setAutoRun(bool on, QString *failure)
{
    const QString name = QCoreApplication::applicationName();
    if (!Autostart::setEnabled(name, QCoreApplication::applicationFilePath(), on))
        qCWarning(lcJotpad) << "PublicData::setAutoRun: the autostart entry could not be written:" << Autostart::entryPath(name);
    return writeConfig(QStringLiteral("AutoRun/Jotpad"), on ? QStringLiteral("1") : QStringLiteral("0"), failure);
}

} // namespace jotpad
