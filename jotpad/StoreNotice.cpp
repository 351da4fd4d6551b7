/*
 * Builds the sentences that tell the user a note-store operation failed, and shows them in a
 * message box that does not block. reason turns a failure kind into a cause sentence from
 * CauseWords, naming either the store file or its folder. text wraps that cause in a frame chosen
 * by the operation that failed. startText, storeText, deleteText, orderText and readText each pair
 * one frame with the reason of a NoteError. allFailures and allTold list every value for code that
 * walks all the texts.
 */
#include "jotpad/StoreNotice.h"

#include "jotpad/JotpadState.h"
#include "jotpad/NoteStore.h"
#include "platform/CauseWords.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace jotpad {
namespace StoreNotice {

QString reason(const NoteError &error)
{
    // NoteBook.db lies in the program folder, the current one, where the store was not opened.
    const QString store = NoteStore::instance().path();
    return reason(error.kind,
                  store.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("NoteBook.db")) : QFileInfo(store).absoluteFilePath());
}

QString reason(NoteFailure kind, const QString &store)
{
    // The store's file and folder, told in the words both programs use for a file's causes.
    const QString file = store;
    // path() drops the file name, so /x/NoteBook.db gives /x; the folder, disk and disk-full cases
    // name this.
    const QString folder = QFileInfo(store).path();
    const QString noun = QStringLiteral("便签文件");
    const QString inFolder = QStringLiteral("文件夹");
    // File kinds pass the note-file noun with the file path; folder kinds pass the folder noun
    // with the folder path.
    switch (kind) {
    case NoteFailure::Damaged:
        return CauseWords::why(FailureCause::Damaged, noun, file);
    case NoteFailure::ReadOnly:
        return CauseWords::why(FailureCause::ReadOnlyFile, noun, file);
    case NoteFailure::NoPermission:
        return CauseWords::why(FailureCause::NoPermission, noun, file);
    case NoteFailure::Unreadable:
        return CauseWords::why(FailureCause::Unreadable, noun, file);
    case NoteFailure::FolderReadOnly:
        return CauseWords::why(FailureCause::ReadOnlyFolder, inFolder, folder);
    case NoteFailure::FolderNoPermission:
        return CauseWords::why(FailureCause::NoPermission, inFolder, folder);
    case NoteFailure::DiskReadOnly:
        return CauseWords::why(FailureCause::ReadOnlyDisk, inFolder, folder);
    case NoteFailure::IsFolder:
        return CauseWords::why(FailureCause::FolderInPlace, noun, file);
    case NoteFailure::DiskFull:
        return CauseWords::diskFull(folder);
    case NoteFailure::Busy:
        return CauseWords::why(FailureCause::Held, noun, file);
    case NoteFailure::NotOpen:
        // Not a cause of its own: the store failed at start, and was told then with its cause.
        return QStringLiteral("便签文件在启动时没有打开");
    // CannotOpen and Other, and any value outside the listed cases, fall through to the unknown
    // cause, worded for opening or writing the file.
    case NoteFailure::CannotOpen:
    case NoteFailure::Other:
        break;
    }
    return CauseWords::why(FailureCause::Unknown, noun, file, CauseWords::Act::OpenOrWrite);
}

QVector<NoteFailure> allFailures()
{
    return {NoteFailure::NotOpen,        NoteFailure::CannotOpen,         NoteFailure::ReadOnly,
            NoteFailure::NoPermission,   NoteFailure::Unreadable,         NoteFailure::FolderReadOnly,
            NoteFailure::FolderNoPermission, NoteFailure::DiskReadOnly,   NoteFailure::IsFolder,
            NoteFailure::DiskFull,       NoteFailure::Damaged,            NoteFailure::Busy,
            NoteFailure::Other};
}

QString text(Told told, const QString &why, bool fileThere)
{
    switch (told) {
    case Told::Start:
        // "The file was left as it was" only of a note file there is.
        return QStringLiteral("便签文件 NoteBook.db 无法使用（%1）。日历照常可看，但本次写下的便签不会被保存%2")
            .arg(why, fileThere ? QStringLiteral("；原文件没有改动。") : QStringLiteral("。"));
    case Told::Store:
        return QStringLiteral("便签没有保存（%1）。写下的内容仍在编辑框中，请先复制留存。").arg(why);
    case Told::StoreNotInEditor:
        return QStringLiteral("便签没有保存（%1）。").arg(why);
    case Told::Delete:
        return QStringLiteral("便签没有删除（%1）。").arg(why);
    case Told::Order:
        return QStringLiteral("便签的顺序没有保存（%1）。").arg(why);
    // Read, like any value not handled above, falls to the read-failure sentence after the switch.
    case Told::Read:
        break;
    }
    return QStringLiteral("便签读取失败（%1）。").arg(why);
}

QVector<Told> allTold()
{
    return {Told::Start, Told::Store, Told::StoreNotInEditor, Told::Delete, Told::Order, Told::Read};
}

QString startText(const NoteError &error)
{
    const QString store = NoteStore::instance().path();
    // Checks the same path that reason names, so the cause and the fileThere clause agree. A
    // folder at that path counts as no file.
    const bool fileThere = QFileInfo(store.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("NoteBook.db")) : store).isFile();
    return text(Told::Start, reason(error), fileThere);
}

QString storeText(const NoteError &error, bool inEditor)
{
    // inEditor picks the frame that tells the user the typed text is still in the editor and can
    // be copied.
    return text(inEditor ? Told::Store : Told::StoreNotInEditor, reason(error));
}

QString deleteText(const NoteError &error)
{
    return text(Told::Delete, reason(error));
}

QString orderText(const NoteError &error)
{
    return text(Told::Order, reason(error));
}

QString readText(const NoteError &error)
{
    return text(Told::Read, reason(error));
}

QMessageBox *show(QWidget *parent, const QString &text)
{
    // The box is created on the heap, with WA_DeleteOnClose and no modality. show returns at once,
    // and the box frees itself when dismissed, so the returned pointer is valid only until then.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("便签"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The current theme colour is written into the rgba() of the OK button's sheet, so the button
    // follows Jotpad's theme.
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
