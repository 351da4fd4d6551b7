#pragma once
// The rows of the local video library panel: folder rows on top, their files below. The model
// shows the panel's folder records (DirAndFiles, owned by the panel) and keeps for each file row
// its path and whether the file was there. File rows are added in slices: a folder of thousands
// of files is listed a few milliseconds per turn of the event loop, so the window never waits
// for the whole list.

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QFileInfoList>
#include <QPersistentModelIndex>
#include <QString>
#include <QTimer>
#include <QVector>

struct DirAndFiles;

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

    // A folder row at the end; its files follow with queueFiles.
    QModelIndex appendFolder(const QString &name, DirAndFiles *record);
    // Queues file rows behind the folder's rows (and behind those queued before). Paths of files
    // just found are known to be there; others are looked at when their row is made.
    void queueFiles(const QModelIndex &folder, const QStringList &paths, bool knownPresent);
    void queueFiles(const QModelIndex &folder, const QFileInfoList &files);
    // Makes queued rows for up to budgetMs, at least one (every queued row with a negative
    // budget); true when none is left queued. The rest follow in later turns by themselves.
    bool makeRows(int budgetMs = SliceMs);
    bool isFilling() const { return m_queued > 0; }

    DirAndFiles *record(const QModelIndex &folder) const;
    void setRecord(const QModelIndex &folder, DirAndFiles *record);
    bool isFolder(const QModelIndex &index) const { return index.isValid() && !index.parent().isValid(); }
    bool isFile(const QModelIndex &index) const { return index.isValid() && index.parent().isValid(); }
    // Removes a file or folder row (and a folder's queued files).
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
        DirAndFiles *record = nullptr;
        QVector<FileRow> files;
        QVector<QueuedFile> queued;
        int nextQueued = 0;
    };
    Folder *folderOf(const QModelIndex &index) const;
    void scheduleSlice();

    QVector<Folder *> m_folders;
    int m_queued = 0;
    QPersistentModelIndex m_playing;
    QTimer m_slice;
};
