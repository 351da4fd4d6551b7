/*
 * Copies folder trees and removes paths without following links. copyFolder walks the source in
 * name order and recurses into real subfolders; it clears an existing target entry with removeAll
 * when replaceExisting is set, and copies each file with copyFile. removeAll works breadth first:
 * it deletes files as it finds them, makes read-only entries writable for their owner, and removes
 * the collected folders last, deepest first. Both stop at the first failure and write its text
 * into error only then.
 */
#include "core/FileOps.h"
#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FileOps {

namespace {
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool isFolder(const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink();
}

// A read-only file or folder (a package made on another system, a file the user protected)
// may be removed all the same: it is made writable for its owner first.
void makeWritable(const QString &path, bool folder)
{
    // The old bits are kept and owner read and write are added; a folder also gets owner execute
    // so its entries can be listed and removed.
    QFile::Permissions p = QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner;
    if (folder)
        p |= QFile::ExeOwner;
    QFile::setPermissions(path, p);
}

bool removeEntry(const QString &path)
{
    if (QFile::remove(path))
        return true;
    // The file is made writable only after a plain remove fails, and the remove is tried once
    // more.
    makeWritable(path, false);
    return QFile::remove(path);
}

// Copies one file to a new file at to, with its permissions; what was written is removed on
// failure. Written through DurableFile::write, so a full disk is told as one
// (DurableFile::lastErrorNumber()).
bool copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    // NewOnly makes the open fail when to already exists, so an existing target stops the copy
    // unless copyFolder cleared it first.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool ok = true;
    while (ok) {
        // Reads 1 << 20 = 1048576 bytes at a time. An empty chunk means either the end of the file
        // or a read error, and in.error() tells which.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            ok = in.error() == QFileDevice::NoError;
            break;
        }
        ok = DurableFile::write(out, chunk);
    }
    ok = ok && DurableFile::flush(out);
    out.close();
    // Permissions are copied only onto a complete file; a partial one is removed instead.
    if (ok)
        out.setPermissions(in.permissions());
    else
        QFile::remove(to);
    return ok;
}
} // namespace

bool copyFolder(const QString &fromFolder, const QString &toFolder, bool replaceExisting, QString *error,
                const std::atomic<bool> *stop)
{
    const QDir source(fromFolder);
    // isFolder rejects a link to a folder, so a linked source is reported as not found.
    if (!isFolder(QFileInfo(fromFolder))) {
        setError(error, QStringLiteral("[error]:没有找到%1").arg(source.absolutePath()));
        return false;
    }
    QDir target(toFolder);
    // mkdir makes only the last level, so the parent of toFolder must exist.
    if (!target.exists() && !target.mkdir(target.absolutePath())) {
        setError(error, QStringLiteral("[error]:创建%1失败").arg(target.absolutePath()));
        return false;
    }
    const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                       QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        // The stop flag is checked before every entry, subfolders included, and each recursive
        // call checks it again.
        if (stop && stop->load()) {
            setError(error, QStringLiteral("[error]:拷贝%1被停止.").arg(source.absolutePath()));
            return false;
        }
        const QString targetPath = target.filePath(entry.fileName());
        if (entry.isSymLink())
            continue; // what a link points to is not part of the folder
        if (isFolder(entry)) {
            if (!copyFolder(entry.filePath(), targetPath, replaceExisting, error, stop))
                return false;
            continue;
        }
        const QFileInfo existing(targetPath);
        // isSymLink catches a broken link, whose exists() is false, so it is also removed before
        // the copy.
        if (replaceExisting && (existing.exists() || existing.isSymLink()) && !removeAll(targetPath)) {
            setError(error, QStringLiteral("[error]:当允许覆盖操作时，将旧文件进行删除[%1]操作失败.").arg(entry.fileName()));
            return false;
        }
        if (!copyFile(entry.filePath(), targetPath)) {
            setError(error, QStringLiteral("[error]:拷贝【%1】\n to【%2】失败.").arg(entry.filePath(), targetPath));
            return false;
        }
    }
    return true;
}

bool removeAll(const QString &path, QString *error)
{
    const QFileInfo top(path);
    // A broken link counts as present here too, so it is removed rather than reported as already
    // gone.
    if (!top.exists() && !top.isSymLink())
        return true;
    if (!isFolder(top)) {
        if (removeEntry(path))
            return true;
        setError(error, QStringLiteral("[error]:删除%1失败").arg(path));
        return false;
    }

    // Breadth first: files go at once, folders are collected and removed deepest first.
    QStringList folders{QDir(path).absolutePath()};
    // The list grows while it is walked, and each folder lands after its parent. Reversing it
    // removes children first: a, a/b, a/b/c gives rmdir c, then b, then a.
    for (int i = 0; i < folders.size(); ++i) {
        const QString folder = folders.at(i);
        // The folder is opened up before listing so that its own files can be removed.
        if (!QFileInfo(folder).isWritable() || !QFileInfo(folder).isExecutable())
            makeWritable(folder, true);
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            if (isFolder(entry)) {
                folders << entry.absoluteFilePath();
            } else if (!removeEntry(entry.absoluteFilePath())) {
                setError(error, QStringLiteral("[error]:删除%1失败").arg(entry.absoluteFilePath()));
                return false;
            }
        }
    }
    for (int i = folders.size() - 1; i >= 0; --i) {
        // rmdir fails on a folder that still holds entries, which ends the removal here.
        if (!QDir().rmdir(folders.at(i))) {
            setError(error, QStringLiteral("[error]:删除%1失败").arg(folders.at(i)));
            return false;
        }
    }
    return true;
}

} // namespace FileOps
