/*
 * Turns a FailureCause into one sentence for the user. Each known cause has its own wording,
 * filled with the noun and with the place shown in native separators. Unknown falls through to a
 * sentence built from the noun, the place and the act that failed. diskFull is why() for DiskFull
 * with the noun 文件夹.
 */
#include "platform/CauseWords.h"

#include <QDir>

namespace CauseWords {

QString why(FailureCause cause, const QString &noun, const QString &place, Act act)
{
    const QString at = QDir::toNativeSeparators(place);
    switch (cause) {
    case FailureCause::ReadOnlyFile:
        return QStringLiteral("%1“%2”是只读的，无法写入，请去掉它的只读属性后再试").arg(noun, at);
    case FailureCause::ReadOnlyFolder:
        return QStringLiteral("文件夹“%1”是只读的，无法在其中写入，请去掉它的只读属性后再试").arg(at);
    case FailureCause::NoPermission:
        return QStringLiteral("没有写入“%1”的权限，请换用有权限的用户，或请电脑的管理员开放权限").arg(at);
    case FailureCause::Unreadable:
        return QStringLiteral("没有读取“%1”的权限，请换用有权限的用户，或请电脑的管理员开放权限").arg(at);
    case FailureCause::ReadOnlyDisk:
        return QStringLiteral("“%1”所在的磁盘是只读的，无法写入").arg(at);
    case FailureCause::DiskFull:
        // Without a place, the sentence names the noun instead, so no empty quotes appear.
        if (place.isEmpty())
            return QStringLiteral("磁盘空间不足，无法写入%1，请先腾出磁盘空间").arg(noun);
        return QStringLiteral("磁盘空间不足，无法写入“%1”，请先腾出磁盘空间").arg(at);
    case FailureCause::Damaged:
        return QStringLiteral("%1“%2”已损坏，无法使用").arg(noun, at);
    case FailureCause::WrongKey:
        return QStringLiteral("%1“%2”无法用设置的密码打开：设置的密码不对，或文件的开头已损坏；若是损坏，请使用“数据修复”修复题库")
            .arg(noun, at);
    case FailureCause::Held:
        return QStringLiteral("%1正被其他程序使用，请关闭该程序后再试").arg(noun);
    case FailureCause::FolderInPlace:
        // When the noun is 文件夹 itself, the sentence says the place is not a 文件, so it never reads
        // as a folder that is not a folder.
        return QStringLiteral("“%1”是一个文件夹，不是%2").arg(at, noun == QStringLiteral("文件夹") ? QStringLiteral("文件") : noun);
    case FailureCause::FileInPlace:
        return QStringLiteral("“%1”是一个文件，而这里应是一个文件夹，请把这个文件移走或改名后再试").arg(at);
    case FailureCause::BrokenLink:
        return QStringLiteral("%1“%2”是一个链接，它指向的文件不存在").arg(noun, at);
    case FailureCause::LinkLoop:
        return QStringLiteral("%1“%2”是一个绕回自身的链接，无法打开").arg(noun, at);
    case FailureCause::Missing:
        return QStringLiteral("%1“%2”不存在（被删除或移走）").arg(noun, at);
    case FailureCause::FolderMissing:
        return QStringLiteral("文件夹“%1”不存在（被删除或移走）").arg(at);
    case FailureCause::Changed:
        return QStringLiteral("这期间题库被其他程序修改过，请重新尝试");
    case FailureCause::InUse:
        return QStringLiteral("另一个备份或还原正在进行，请稍后再试");
    case FailureCause::OtherSubject:
        // Only the noun 备份文件 gets the restore sentence; every other noun gets the repair-package
        // wording, which names no place.
        if (noun == QStringLiteral("备份文件"))
            return QStringLiteral("备份文件“%1”是另一个科目的题库，与现在的题库不符，不能用来还原").arg(at);
        return QStringLiteral("数据包是另一个科目的题库，与要修复的题库不符，请在科目列表中选择这个题库所属的科目");
    case FailureCause::Unknown:
        break;
    }
    // Unknown cause: noun 题库文件, place /a/b.db and Act::Read give 题库文件“/a/b.db”无法读取; with an empty
    // place the result is just 题库文件无法读取.
    const QString what = place.isEmpty() ? noun : QStringLiteral("%1“%2”").arg(noun, at);
    switch (act) {
    case Act::Read:
        return what + QStringLiteral("无法读取");
    case Act::Open:
        return what + QStringLiteral("无法打开");
    case Act::OpenOrWrite:
        return what + QStringLiteral("无法打开或写入");
    // Write leaves the switch and ends in the 无法写入 sentence below.
    case Act::Write:
        break;
    }
    return what + QStringLiteral("无法写入");
}

QString diskFull(const QString &folder)
{
    return why(FailureCause::DiskFull, QStringLiteral("文件夹"), folder);
}

} // namespace CauseWords
