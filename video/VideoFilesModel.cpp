/*
 * Models a two-level tree whose top rows are Folder entries owned by m_folders. File-row indexes
 * carry their Folder's pointer as the internal pointer, and folder indexes carry null. Files are
 * queued per folder and turned into rows by makeRows, which a single-shot zero-interval timer
 * runs; each run works for up to SliceMs and starts the timer again while anything is still
 * queued. m_queued counts the unmade files across all folders. Each folder's record is kept beside
 * its rows and is trimmed in step when a file row is removed.
 */
#include "video/VideoFilesModel.h"

#include <QFileInfo>

#include <algorithm>

VideoFilesModel::VideoFilesModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    // Zero interval: the timer fires on a later turn of the event loop, so each slice runs in a
    // turn of its own.
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    // Called without an argument, so each slice uses the budget of SliceMs.
    connect(&m_slice, &QTimer::timeout, this, [this] { makeRows(); });
}

VideoFilesModel::~VideoFilesModel() = default;

QModelIndex VideoFilesModel::appendFolder(const QString &name, const DirAndFiles &record)
{
    const int row = int(m_folders.size());
    beginInsertRows(QModelIndex(), row, row);
    auto folder = std::make_unique<Folder>();
    folder->name = name;
    folder->record = record;
    m_folders.push_back(std::move(folder));
    endInsertRows();
    return index(row, 0);
}

void VideoFilesModel::queueFiles(const QModelIndex &folder, const QStringList &paths, bool knownPresent)
{
    // Indexes that are not folders, and empty lists, are ignored without changing the counter.
    Folder *f = isFolder(folder) ? m_folders.at(folder.row()).get() : nullptr;
    if (!f || paths.isEmpty())
        return;
    f->queued.reserve(f->queued.size() + paths.size());
    for (const QString &path : paths)
        f->queued.append({path, knownPresent});
    // The counter grows in step with the queue; scheduleSlice starts the timer if it is idle.
    m_queued += paths.size();
    scheduleSlice();
}

void VideoFilesModel::queueFiles(const QModelIndex &folder, const QFileInfoList &files)
{
    QStringList paths;
    paths.reserve(files.size());
    for (const QFileInfo &file : files)
        paths.append(file.filePath());
    queueFiles(folder, paths, true);
}

void VideoFilesModel::scheduleSlice()
{
    // A timer that is already pending is not restarted; with nothing queued, it stays idle.
    if (m_queued > 0 && !m_slice.isActive())
        m_slice.start();
}

bool VideoFilesModel::makeRows(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    // At least one row per call, so that every slice moves on.
    bool spent = false;
    // Folders are served in order, and once the budget is spent the later folders wait for the
    // next slice.
    for (int f = 0; f < int(m_folders.size()) && m_queued > 0 && !spent; ++f) {
        Folder *folder = m_folders.at(f).get();
        if (folder->nextQueued >= folder->queued.size())
            continue;
        // The rows of one turn go in with one insertion: the view lays its rows out once.
        QVector<FileRow> rows;
        while (folder->nextQueued < folder->queued.size() && !spent) {
            const QueuedFile &queued = folder->queued.at(folder->nextQueued++);
            // The disk is asked only about paths that are not already known to be present.
            rows.append({queued.path, queued.knownPresent || QFileInfo::exists(queued.path)});
            // A negative budget is never spent, so every queued row is made; with 8 ms, a first
            // row taking 9 ms ends the call after that one row.
            spent = budgetMs >= 0 && clock.elapsed() >= budgetMs;
        }
        m_queued -= rows.size();
        // A drained queue is freed and its cursor reset, so the next queueFiles starts again at 0.
        if (folder->nextQueued >= folder->queued.size()) {
            folder->queued.clear();
            folder->nextQueued = 0;
        }
        if (rows.isEmpty())
            continue;
        const int first = folder->files.size();
        // New rows always go after the folder's existing rows.
        beginInsertRows(index(f, 0), first, first + rows.size() - 1);
        folder->files += rows;
        endInsertRows();
    }
    // Also runs when a caller calls makeRows directly, so any rows left over continue in later
    // turns.
    scheduleSlice();
    return m_queued == 0;
}

VideoFilesModel::Folder *VideoFilesModel::folderOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // File rows carry their folder's pointer; a folder index carries null and is looked up by row.
    if (index.internalPointer())
        return static_cast<Folder *>(index.internalPointer());
    return index.row() < int(m_folders.size()) ? m_folders.at(index.row()).get() : nullptr;
}

DirAndFiles VideoFilesModel::record(const QModelIndex &folder) const
{
    return isFolder(folder) ? m_folders.at(folder.row())->record : DirAndFiles();
}

void VideoFilesModel::appendToRecord(const QModelIndex &folder, const QVector<FileAndPlayTime> &files)
{
    if (isFolder(folder))
        m_folders.at(folder.row())->record.files += files;
}

void VideoFilesModel::removeEntry(const QModelIndex &index)
{
    if (isFile(index)) {
        Folder *folder = folderOf(index);
        const int row = index.row();
        beginRemoveRows(index.parent(), row, row);
        folder->files.remove(row);
        // The record can hold fewer files than there are rows, so its entry is removed only if one
        // exists.
        if (row < folder->record.files.size())
            folder->record.files.remove(row);
        endRemoveRows();
    } else if (isFolder(index)) {
        const int row = index.row();
        beginRemoveRows(QModelIndex(), row, row);
        const std::unique_ptr<Folder> &folder = m_folders.at(row);
        // The folder's unmade files are subtracted first, so m_queued still matches once it is
        // erased.
        m_queued -= folder->queued.size() - folder->nextQueued;
        m_folders.erase(m_folders.begin() + row);
        endRemoveRows();
    }
}

void VideoFilesModel::setPlaying(const QModelIndex &file)
{
    // The old index is taken before being overwritten, so the previous playing row is repainted
    // too.
    const QModelIndex before = m_playing;
    m_playing = isFile(file) ? QPersistentModelIndex(file) : QPersistentModelIndex();
    if (before.isValid())
        emit dataChanged(before, before, {PlayingRole});
    if (m_playing.isValid())
        emit dataChanged(m_playing, m_playing, {PlayingRole});
}

QModelIndex VideoFilesModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < int(m_folders.size()) ? createIndex(row, 0, nullptr) : QModelIndex();
    if (!isFolder(parent))
        return QModelIndex();
    Folder *folder = m_folders.at(parent.row()).get();
    // A file index carries its folder's address, which stays valid while other folders are erased.
    return row < folder->files.size() ? createIndex(row, 0, folder) : QModelIndex();
}

QModelIndex VideoFilesModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !child.internalPointer())
        return QModelIndex();
    const auto *folder = static_cast<const Folder *>(child.internalPointer());
    // The folder's current row is found by pointer, because removing a folder shifts the rows
    // after it.
    const auto it = std::find_if(m_folders.begin(), m_folders.end(),
                                 [folder](const std::unique_ptr<Folder> &f) { return f.get() == folder; });
    return it != m_folders.end() ? createIndex(int(it - m_folders.begin()), 0, nullptr) : QModelIndex();
}

int VideoFilesModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_folders.size());
    return isFolder(parent) ? m_folders.at(parent.row())->files.size() : 0;
}

int VideoFilesModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant VideoFilesModel::data(const QModelIndex &index, int role) const
{
    if (isFolder(index)) {
        const Folder *folder = m_folders.at(index.row()).get();
        return role == Qt::DisplayRole ? QVariant(folder->name) : QVariant();
    }
    if (!isFile(index))
        return QVariant();
    const FileRow &file = folderOf(index)->files.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // Shows the text after the last '/'; for "a/b/c.mp4" that is "c.mp4", and a path without
        // '/' is shown whole, since -1 + 1 = 0.
        return file.path.mid(file.path.lastIndexOf(QLatin1Char('/')) + 1);
    case PathRole:
        return file.path;
    case ValidRole:
        return file.valid;
    case PlayingRole:
        return m_playing.isValid() && m_playing == index;
    default:
        return QVariant();
    }
}

Qt::ItemFlags VideoFilesModel::flags(const QModelIndex &index) const
{
    // Valid rows can be enabled and selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
