#include "jotpad/PublicData.h"

#include "platform/Autostart.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDebug>
#include <QFont>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace jotpad {

namespace {
const char kConfigFile[] = "Config.ini";
const char kConfigCodec[] = "GB2312";

// The settings file is replaced by a rename; the rename survives a power cut only once its
// folder is synced.
void syncFolderOf(const QString &file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int rc = -1;
    if (fd >= 0) {
        do {
            rc = ::fsync(fd);
        } while (rc != 0 && errno == EINTR);
        ::close(fd);
    }
    if (rc != 0)
        qWarning("Config.ini: folder not synced: %s", folder.constData());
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

void PublicData::writeConfig(const QString &key, const QString &value)
{
    QSettings settings(QString::fromLatin1(kConfigFile), QSettings::IniFormat);
    settings.setIniCodec(kConfigCodec);
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        syncFolderOf(settings.fileName());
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

void PublicData::setAutoRun(bool on)
{
    const QString name = QCoreApplication::applicationName();
    if (!Autostart::setEnabled(name, QCoreApplication::applicationFilePath(), on))
        qDebug() << "PublicData::setAutoRun: the autostart entry could not be written:" << Autostart::entryPath(name);
    writeConfig(QStringLiteral("AutoRun/Jotpad"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace jotpad
