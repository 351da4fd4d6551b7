/*
 * Holds the program's shared state in one object made on first use: the theme colours and the
 * three lists whose indexes the note columns store. The static helpers turn a colour into
 * "r,g,b,a" text and back. They also read or write one key of Config.ini through a fresh QSettings
 * each call, with writes going through DurableIni::sync. setAutoRun stores the choice first, then
 * changes the desktop's autostart entry, and puts the former choice back when the entry fails.
 */
#include "jotpad/JotpadState.h"

#include "jotpad/Logging.h"
#include "platform/Autostart.h"
#include "platform/DurableFile.h"
#include "platform/DurableIni.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QDebug>
#include <QFont>
#include <QSettings>

namespace jotpad {

namespace {
const char kConfigFile[] = "Config.ini";
const char kConfigCodec[] = "GB2312";
}

JotpadState::JotpadState()
    : themeColor(0, 159, 168, 255),
      lightColor(236, 245, 246, 255),
      categoryList{QStringLiteral("类别"), QStringLiteral("工作"), QStringLiteral("生活")},
      levelList{QStringLiteral("事件等级"), QStringLiteral("一般"), QStringLiteral("中等"), QStringLiteral("紧急")},
      completionList{QStringLiteral("完成情况"), QStringLiteral("未完成"), QStringLiteral("已完成")}
{
}

JotpadState *JotpadState::instance()
{
    // The object is built on the first call; every later call returns the same one.
    static JotpadState *data = new JotpadState;
    return data;
}

QString JotpadState::colorToString(const QColor &color)
{
    // The default theme colour gives "0,159,168,255", which stringToColor reads back to the same
    // colour.
    return QStringLiteral("%1,%2,%3,%4").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QColor JotpadState::stringToColor(const QString &text)
{
    // Text without exactly four comma-separated parts gives opaque black. Each part is trimmed,
    // read as an integer (0 when it is not one) and clamped to 0..255, so " 300, 10,x,255" gives
    // 255, 10, 0, 255.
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

QString JotpadState::readConfig(const QString &key)
{
    // The relative name makes QSettings use Config.ini in the current working directory; a missing
    // key reads as an empty string.
    QSettings settings(QString::fromLatin1(kConfigFile), QSettings::IniFormat);
    settings.setIniCodec(kConfigCodec);
    return settings.value(key).toString();
}

bool JotpadState::writeConfig(const QString &key, const QString &value, QString *failure)
{
    QSettings settings(QString::fromLatin1(kConfigFile), QSettings::IniFormat);
    settings.setIniCodec(kConfigCodec);
    settings.setValue(key, value);
    const DurableIni::Outcome written = DurableIni::sync(settings, true);
    // failure is written only when the write failed and the caller passed a string.
    if (!written.ok && failure)
        *failure = DurableIni::failureMessage(settings.fileName(), written.diskFull);
    return written.ok;
}

void JotpadState::clearModel(QAbstractItemModel *model)
{
    if (!model)
        return;
    // All rows in one removal: one at a time from the top moves every row after each.
    if (model->rowCount() > 0)
        model->removeRows(0, model->rowCount());
    delete model;
}

bool JotpadState::setAutoRun(bool on, QString *failure)
{
    const QString key = QStringLiteral("AutoRun/Jotpad");
    // The value before the change is kept so it can be written back if the autostart entry fails.
    const QString before = readConfig(key);
    // The choice is stored first: when that fails, nothing has changed.
    if (!writeConfig(key, on ? QStringLiteral("1") : QStringLiteral("0"), failure))
        return false;
    const QString name = QCoreApplication::applicationName();
    int why = 0;
    if (Autostart::setEnabled(name, QCoreApplication::applicationFilePath(), on, &why))
        return true;
    // The desktop's entry could not be written or removed: the stored choice goes back to what
    // it was, so that the window shows what the desktop will do.
    const QString entry = QDir::toNativeSeparators(Autostart::entryPath(name));
    qCWarning(lcJotpad) << "JotpadState::setAutoRun: the autostart entry could not be" << (on ? "written:" : "removed:") << entry;
    // Writing back the former choice takes no failure string: its failure is only logged, and the
    // message below speaks of the entry.
    if (!writeConfig(key, before))
        qCWarning(lcJotpad) << "JotpadState::setAutoRun: the former choice could not be stored back";
    if (failure) {
        const QString step = on ? QStringLiteral("开机启动没有设置：") : QStringLiteral("开机启动没有取消：");
        const QString folder = Autostart::folder();
        // A full disk or an unwritable autostart folder get messages naming the folder; any other
        // failure names the entry that could not be written or removed.
        if (DurableFile::isDiskFull(why))
            *failure = step + DurableFile::diskFullMessage(folder) + QStringLiteral("。");
        else if (DurableFile::isNotWritable(why))
            *failure = step + DurableFile::notWritableMessage(folder, why) + QStringLiteral("。");
        else
            *failure = step + (on ? QStringLiteral("无法写入%1。") : QStringLiteral("无法删除%1。")).arg(entry);
    }
    return false;
}

} // namespace jotpad
