#pragma once
// The rows of the local video library panel: folder rows on top, their files below. Each folder
// row holds the folder's record (DirAndFiles, what the panel saves); the model keeps for each file
// row its path and whether the file was there. File rows are added in slices: a folder of thousands
// of files is listed a few milliseconds per turn of the event loop, so the window never waits
// for the whole list.

#include "video/LibraryScanner.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QFileInfoList>
#include <QPersistentModelIndex>
#include <QString>
#include <QTimer>
#include <QVector>

#include <memory>
#include <vector>

class VideoFilesModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1, // a file row's full path
        ValidRole,                   // a file row: the file was there when the row was made
        PlayingRole,                 // a file row: the row of the file the player plays
    };
    // Rows are made for at most this long per turn of the event loop.
    static constexpr int SliceMs = 8;

    explicit VideoFilesModel(QObject *parent = nullptr);
    ~VideoFilesModel() override;

    // A folder row at the end, holding the record; its files follow with queueFiles.
    QModelIndex appendFolder(const QString &name, const DirAndFiles &record = DirAndFiles());
    // Queues file rows behind the folder's rows (and behind those queued before). Paths of files
    // just found are known to be there; others are looked at when their row is made.
    void queueFiles(const QModelIndex &folder, const QStringList &paths, bool knownPresent);
    void queueFiles(const QModelIndex &folder, const QFileInfoList &files);
    // Makes queued rows for up to budgetMs, at least one (every queued row with a negative
    // budget); true when none is left queued. The rest follow in later turns by themselves.
    bool makeRows(int budgetMs = SliceMs);
    bool isFilling() const { return m_queued > 0; }

    // The record a folder row holds (an empty one for another index).
    DirAndFiles record(const QModelIndex &folder) const;
    // Adds files at the end of a folder row's record (not its rows: see queueFiles).
    void appendToRecord(const QModelIndex &folder, const QVector<FileAndPlayTime> &files);
    bool isFolder(const QModelIndex &index) const { return index.isValid() && !index.parent().isValid(); }
    bool isFile(const QModelIndex &index) const { return index.isValid() && index.parent().isValid(); }
    // Removes a file or folder row (and a folder's queued files). The file rows are the
    // record's files in order (those still to come at its end): a file row takes its file out
    // of the folder's record.
    void removeEntry(const QModelIndex &index);

    void setPlaying(const QModelIndex &file);
    QModelIndex playing() const { return m_playing; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct FileRow {
        QString path;
        bool valid = false;
    };
    struct QueuedFile {
        QString path;
        bool knownPresent = false;
    };
    struct Folder {
        QString name;
        DirAndFiles record;
        QVector<FileRow> files;
        QVector<QueuedFile> queued;
        int nextQueued = 0;
    };
    Folder *folderOf(const QModelIndex &index) const;
    void scheduleSlice();

    // A folder's address is the internal pointer of its file rows' indexes: it stays put while
    // folders come and go.
    std::vector<std::unique_ptr<Folder>> m_folders;
    int m_queued = 0;
    QPersistentModelIndex m_playing;
    QTimer m_slice;
};
