#include "jotpad/StoreNotice.h"

#include "jotpad/JotpadState.h"
#include "jotpad/NoteStore.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace jotpad {
namespace StoreNotice {

QString reason(const NoteError &error)
{
    // The store's file and folder (NoteBook.db lies in the program folder, the current one).
    const QString store = NoteStore::instance().path();
    const QFileInfo stored(store.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("NoteBook.db")) : store);
    const QString file = QDir::toNativeSeparators(stored.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(stored.absolutePath());
    switch (error.kind) {
    case NoteFailure::Damaged:
        return QStringLiteral("文件已损坏");
    case NoteFailure::ReadOnly:
        return QStringLiteral("文件只读");
    case NoteFailure::NoPermission:
        return QStringLiteral("没有读写%1的权限").arg(file);
    case NoteFailure::FolderReadOnly:
        return QStringLiteral("文件夹%1是只读的,无法写入").arg(folder);
    case NoteFailure::FolderNoPermission:
        return QStringLiteral("没有写入%1的权限").arg(folder);
    case NoteFailure::DiskReadOnly:
        return QStringLiteral("%1所在的磁盘是只读的,无法写入").arg(folder);
    case NoteFailure::IsFolder:
        return QStringLiteral("%1是一个文件夹,不是便签文件").arg(file);
    case NoteFailure::DiskFull:
        return QStringLiteral("磁盘空间不足,无法写入%1").arg(folder);
    case NoteFailure::NotOpen:
        return QStringLiteral("便签文件没有打开");
    case NoteFailure::Busy:
        return QStringLiteral("便签文件正被其他程序使用");
    case NoteFailure::CannotOpen:
    case NoteFailure::Other:
        break;
    }
    return QStringLiteral("文件无法打开或写入");
}

QString startText(const NoteError &error)
{
    // "The file was left as it was" only of a note file there is.
    const QString store = NoteStore::instance().path();
    const bool fileThere = QFileInfo(store.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("NoteBook.db")) : store).isFile();
    return QStringLiteral("便签文件 NoteBook.db 无法使用（%1）。日历照常可看，但本次写下的便签不会被保存%2")
        .arg(reason(error), fileThere ? QStringLiteral("；原文件没有改动。") : QStringLiteral("。"));
}

QString storeText(const NoteError &error, bool inEditor)
{
    if (!inEditor)
        return QStringLiteral("便签没有保存（%1）。").arg(reason(error));
    return QStringLiteral("便签没有保存（%1）。写下的内容仍在编辑框中，请先复制留存。").arg(reason(error));
}

QString deleteText(const NoteError &error)
{
    return QStringLiteral("便签没有删除（%1）。").arg(reason(error));
}

QString orderText(const NoteError &error)
{
    return QStringLiteral("便签的顺序没有保存（%1）。").arg(reason(error));
}

QString readText(const NoteError &error)
{
    return QStringLiteral("便签读取失败（%1）。").arg(reason(error));
}

QMessageBox *show(QWidget *parent, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("便签"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    const QString theme = JotpadState::colorToString(JotpadState::instance()->themeColor);
    box->setStyleSheet(QStringLiteral("QMessageBox{background-color:rgb(255,255,255);}"
                                      "QLabel{font: 10pt \"微软雅黑\";color:rgb(60,60,60);}"));
    // The button gets its own sheet: under a window with a style sheet of its own, the box's
    // rules would not reach it.
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    ok->setText(QStringLiteral("确定"));
    ok->setStyleSheet(QStringLiteral("QPushButton{font: 10pt \"微软雅黑\";color:rgb(255,255,255);"
                                     "background-color:rgba(%1);border:none;border-radius:3px;"
                                     "min-width:72px;min-height:26px;}"
                                     "QPushButton:hover{border:1px solid rgb(255,255,255);}")
                          .arg(theme));
    box->show();
    return box;
}

}
} // namespace jotpad
