#pragma once
// The player window's side panel for the user's own video folders: folders added are scanned
// for media files (LibraryScanner) and kept in "config.xml" (ReadAndWriteXml); the panel shows them
// as folder and file rows (VideoFilesModel, painted by VideoFilesDelegate), marks files that are
// gone, plays a file on double click, shows a file in the desktop's file manager, removes
// entries and opens the scrambling tool. It slides in over the picture and out again, leaving a
// 15-pixel handle at the window's right edge.

#include "video/LibraryScanner.h"

#include <QFileInfo>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

namespace Ui {
class VideoFilesNavigationForm;
}
class FFmpegWidget;
class QMenu;
class QTimeLine;
class QTreeView;
class ReadAndWriteXml;
class VideoFilesDelegate;
class VideoFilesModel;

class VideoFilesNavigationForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int HandleWidth = 15;

    explicit VideoFilesNavigationForm(QWidget *parent = nullptr);
    ~VideoFilesNavigationForm() override;

    // Reads the list file and builds the tree (its file rows come in slices); 0, or -1 when the
    // file cannot be read (a file that exists but is no list is reported to the user and left
    // until the next save).
    int loadFilesTree();
    // Scans a folder and adds it (what "添加视频" does after its folder dialog); false while
    // another scan runs.
    bool addFolder(const QString &path);
    void initHoverDistance();
    void startHoverIn();
    void startHoverOut();
    void setIsMax(bool max) { m_isMax = max; }
    bool isHoverIn() const { return m_shown; }
    void setHoverIn(bool shown) { m_shown = shown; }

    // The list file (tests use another).
    void setListFile(const QString &path) { m_listFile = path; }
    QTreeView *tree() const;
    VideoFilesModel *model() const { return m_model; }
    VideoFilesDelegate *delegate() const { return m_delegate; }
    // The folders of the list as saved (the rows' records, not the one a scan is filling).
    QVector<DirAndFiles> folders() const;
    bool isScanning() const;

signals:
    void sendPlayVideo(QFileInfo fileinfo, int pos);
    void sendButtonHover(bool hover);

public slots:
    void receiveFiles(QFileInfoList files, int firstIndex);
    void receiveThread(int ret, QString debug);
    // Removes a file or folder row and its entry of the list (never the file itself).
    void deleteEntry(const QModelIndex &index);
    // An entry of the tree's menu was chosen (by its place in the menu).
    void receiveTreeMenuAction(int entry);

private slots:
    void SLOTTimerHoverIn(int value);
    void SLOTTimerHoverOut(int value);
    void on_pushButton_hover_clicked();
    void on_pushButton_openvideofiles_clicked();
    void on_pushButton_deletevideofile_clicked();
    void on_treeView_doubleClicked(QModelIndex index);
    void on_treeView_clicked(QModelIndex index);
    void on_treeView_customContextMenuRequested(QPoint pos);
    void on_pushButton_VideoEncrypt_clicked();

protected:
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saveList();
    void initTimeLines();
    void slideEnded(bool in);

    Ui::VideoFilesNavigationForm *ui;
    ReadAndWriteXml *m_xml = nullptr;
    LibraryScanner *m_scanner = nullptr;
    QPersistentModelIndex m_fillingRow; // the folder row a scan is filling
    VideoFilesModel *m_model = nullptr;
    VideoFilesDelegate *m_delegate = nullptr;
    bool m_playPending = false;
    bool m_shown = false;
    bool m_animating = false;
    bool m_left = true;
    bool m_isMax = false;
    int m_distance = 0;
    int m_frames = 3;
    int m_slideStartX = 0;
    QTimeLine *m_in = nullptr;
    QTimeLine *m_out = nullptr;
    QMenu *m_menu = nullptr;
    QPointer<FFmpegWidget> m_tool;
    QString m_listFile = QStringLiteral("config.xml");
};
