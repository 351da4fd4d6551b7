/*
 * Keeps a side panel listing the user's video folders and slides it in and out over its host. At
 * load, the list file is read: folder rows are built with their records, and file rows are queued
 * and made in slices. Adding a folder works in steps. A folder row, m_fillingRow, is appended
 * empty, then LibraryScanner is started. Its sendFindFiles batches fill that row, and its
 * sendThread result either saves the list or removes the row. Every save writes the whole list
 * from folders(), which skips the row still being filled. A double click marks the playing row,
 * and the play signal goes out only when the slide-out ends; m_shown and m_animating keep slides
 * from overlapping.
 */
#include "video/VideoFilesNavigationForm.h"

#include "platform/FileManager.h"
#include "video/FFmpegWidget.h"
#include "video/ReadAndWriteXml.h"
#include "video/VideoFilesDelegate.h"
#include "video/VideoFilesModel.h"
#include "video/VideoLessonData.h"
#include "video/playback/Logging.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"

#include "ui_VideoFilesNavigationForm.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QTimeLine>
#include <QTimer>

VideoFilesNavigationForm::VideoFilesNavigationForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoFilesNavigationForm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_AlwaysStackOnTop);
    // Enter on the handle button reaches eventFilter, which slides the panel in.
    ui->pushButton_hover->installEventFilter(this);
    m_model = new VideoFilesModel(this);
    m_delegate = new VideoFilesDelegate(this);
    ui->treeView->setModel(m_model);
    ui->treeView->setItemDelegate(m_delegate);
    // Every row has the height the style sheet gives items: the view need not measure them.
    ui->treeView->setUniformRowHeights(true);
    // The row under the pointer is lit and shows its delete button.
    ui->treeView->setMouseTracking(true);
    ui->treeView->viewport()->setAttribute(Qt::WA_Hover);
    // The button's press is handled inside the view's own mouse handling: the row goes after it.
    connect(m_delegate, &VideoFilesDelegate::deleteRequested, this, [this](const QPersistentModelIndex &file) {
        // The persistent index follows row moves and turns invalid if the row is removed before
        // the deferred call runs.
        QTimer::singleShot(0, this, [this, file] {
            if (file.isValid())
                deleteEntry(file);
        });
    });
}

VideoFilesNavigationForm::~VideoFilesNavigationForm()
{
    // The time lines have no parent, so they are deleted here.
    delete m_in;
    delete m_out;
    // The scanner is stopped and waited for before deletion, so its thread is never destroyed
    // while running.
    if (m_scanner) {
        m_scanner->stop();
        m_scanner->wait();
        delete m_scanner;
    }
    // The view is detached first, so it never holds a deleted model.
    ui->treeView->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    delete m_menu;
    delete ui;
}

QTreeView *VideoFilesNavigationForm::tree() const
{
    return ui->treeView;
}

bool VideoFilesNavigationForm::isScanning() const
{
    return m_scanner && m_scanner->isRunning();
}

int VideoFilesNavigationForm::loadFilesTree()
{
    QElapsedTimer clock;
    clock.start();
    if (!m_xml)
        m_xml = new ReadAndWriteXml(this);
    QVector<DirAndFiles> read;
    // readXmlFile gives -1 when the list cannot be read; the tree then stays empty.
    if (m_xml->readXmlFile(m_listFile, read) == -1) {
        // A first start has no list yet; a list that cannot be read is told, and stays as it
        // is until the next change writes a new one.
        if (QFileInfo::exists(m_listFile)) {
            qCWarning(lcMedia) << "video list not read:" << m_listFile << m_xml->getErrorString();
            UserNotice::showShared(VideoFiles::noticeGroup(),
                                   FailureWords::text(FailureWords::Step::ReadVideoList, m_xml->failure()));
        }
        return -1;
    }
    // File paths are built as dirPath plus '/' plus the stored file name, since the record keeps
    // names only.
    for (const DirAndFiles &folder : qAsConst(read)) {
        const QModelIndex row = m_model->appendFolder(folder.dirName, folder);
        QStringList paths;
        paths.reserve(folder.files.size());
        for (const FileAndPlayTime &file : folder.files)
            paths.append(folder.dirPath + QLatin1Char('/') + file.fileName);
        m_model->queueFiles(row, paths, false);
    }
    // The first rows at once when reading the list left time for them in this turn, the rest
    // in the next turns of the event loop.
    const int left = VideoFilesModel::SliceMs - int(clock.elapsed());
    if (left > 0)
        m_model->makeRows(left);
    return 0;
}

QVector<DirAndFiles> VideoFilesNavigationForm::folders() const
{
    QVector<DirAndFiles> list;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex folder = m_model->index(row, 0);
        // The folder a scan is filling is left out, so a save during a scan never writes a
        // half-found folder.
        if (folder != m_fillingRow)
            list.append(m_model->record(folder));
    }
    return list;
}

void VideoFilesNavigationForm::on_pushButton_openvideofiles_clicked()
{
    const QString path = QFileDialog::getExistingDirectory(this, tr("Open Directory"), QStringLiteral("."),
                                                           QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (path.isEmpty()) {
        qCDebug(lcMedia) << "FilePath is Empty";
        return;
    }
    addFolder(path);
}

bool VideoFilesNavigationForm::addFolder(const QString &path)
{
    // Only one scan runs at a time, because m_fillingRow tracks a single folder row.
    if (isScanning()) {
        qCWarning(lcMedia) << "LibraryScanner is running";
        return false;
    }
    DirAndFiles folder;
    folder.dirName = QDir(path).dirName();
    folder.dirPath = path;
    // The row shows at once and gets its files as the scan reports them.
    m_fillingRow = m_model->appendFolder(folder.dirName, folder);
    // The scanner is made and connected once and reused, so its signals are never delivered twice.
    if (!m_scanner) {
        m_scanner = new LibraryScanner;
        connect(m_scanner, &LibraryScanner::sendThread, this, &VideoFilesNavigationForm::receiveThread);
        connect(m_scanner, &LibraryScanner::sendFindFiles, this, &VideoFilesNavigationForm::receiveFiles);
    }
    m_scanner->setTask(LibraryScanner::Task::FindFiles, path, 0);
    m_scanner->start();
    return true;
}

void VideoFilesNavigationForm::receiveFiles(QFileInfoList files, int firstIndex)
{
    Q_UNUSED(firstIndex);
    // Batches arriving after the row was removed are dropped.
    if (!m_fillingRow.isValid())
        return;
    // The record is complete at once (it is what is saved); the rows follow in slices.
    QVector<FileAndPlayTime> found;
    found.reserve(files.size());
    for (const QFileInfo &info : qAsConst(files)) {
        FileAndPlayTime file;
        file.fileName = info.fileName();
        found.append(std::move(file));
    }
    // Each batch is added to the record first, then queued as rows.
    m_model->appendToRecord(m_fillingRow, found);
    m_model->queueFiles(m_fillingRow, files);
}

void VideoFilesNavigationForm::receiveThread(int ret, QString debug)
{
    // Waiting lets a following addFolder see isScanning() as false.
    if (m_scanner)
        m_scanner->wait();
    // The row is taken and cleared first, so every path below leaves no folder marked as filling.
    const QPersistentModelIndex row = m_fillingRow;
    m_fillingRow = QPersistentModelIndex();
    if (!row.isValid())
        return;
    // A failed scan removes the folder row, and the list is not rewritten.
    if (ret == -1) {
        qCWarning(lcMedia) << debug;
        m_model->removeEntry(row);
        UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("无法读取视频目录。"));
        return;
    }
    // The folder's row is in the list from now on.
    saveList();
}

void VideoFilesNavigationForm::saveList()
{
    if (!m_xml)
        m_xml = new ReadAndWriteXml(this);
    if (m_xml->writeXmlFile(m_listFile, folders()) == -1) {
        qCWarning(lcMedia) << "video list not saved:" << m_listFile << m_xml->getErrorString();
        UserNotice::showShared(VideoFiles::noticeGroup(), FailureWords::text(FailureWords::Step::SaveVideoList, m_xml->failure()));
    }
}

void VideoFilesNavigationForm::on_pushButton_deletevideofile_clicked()
{
    deleteEntry(ui->treeView->currentIndex());
}

void VideoFilesNavigationForm::deleteEntry(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // A file's or a folder's removal is refused while its folder is the one being scanned, since
    // the scan still adds to that record.
    if (m_model->isFile(index)) {
        const QModelIndex folderRow = index.parent();
        if (m_fillingRow.isValid() && folderRow == m_fillingRow) {
            UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("正在查找该文件夹的视频，请稍后再删除。"));
            return;
        }
        m_model->removeEntry(index); // with the file of the folder's record
    } else {
        if (m_fillingRow.isValid() && index == m_fillingRow) {
            UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("正在查找该文件夹的视频，请稍后再删除。"));
            return;
        }
        m_model->removeEntry(index); // with the folder's record
    }
    // The list is rewritten after either kind of removal.
    saveList();
}

void VideoFilesNavigationForm::on_treeView_clicked(QModelIndex index)
{
    // A single click toggles only rows that have children.
    if (m_model->rowCount(index) > 0)
        ui->treeView->setExpanded(index, !ui->treeView->isExpanded(index));
}

void VideoFilesNavigationForm::on_treeView_doubleClicked(QModelIndex index)
{
    if (!m_model->isFile(index))
        return;
    const bool valid = index.data(VideoFilesModel::ValidRole).toBool();
    // The lit look of a playing row moves to this one; a missing file does not play.
    m_model->setPlaying(valid ? index : QModelIndex());
    if (!valid)
        return;
    // Playing waits for the slide-out. If the panel is hidden or sliding, it waits for the end of
    // a later slide-out.
    m_playPending = true;
    if (m_shown && !m_animating)
        startHoverOut();
}

void VideoFilesNavigationForm::on_treeView_customContextMenuRequested(QPoint pos)
{
    // The menu is rebuilt on each request; the previous one is deleted.
    delete m_menu;
    m_menu = new QMenu;
    m_menu->setStyleSheet(QStringLiteral("font: 10pt \"微软雅黑\";"));
    const QStringList entries{QStringLiteral("添加文件"), QStringLiteral("添加文件夹"), QStringLiteral("打开所在文件夹")};
    for (int i = 0; i < entries.size(); ++i) {
        QAction *action = m_menu->addAction(entries.at(i));
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, i] { receiveTreeMenuAction(i); });
    }
    m_menu->popup(ui->treeView->viewport()->mapToGlobal(pos));
}

void VideoFilesNavigationForm::receiveTreeMenuAction(int entry)
{
    // Only the third entry, which opens the containing folder, acts; the other two return here.
    if (entry != 2)
        return;
    const QModelIndex item = ui->treeView->currentIndex();
    bool shown;
    // With no current item, the working directory is opened.
    if (!item.isValid()) {
        shown = FileManager::openFolder(QStringLiteral("."));
    } else if (m_model->isFile(item)) {
        shown = FileManager::showFile(QFileInfo(item.data(VideoFilesModel::PathRole).toString()).absoluteFilePath());
    } else {
        shown = FileManager::openFolder(m_model->record(item).dirPath);
    }
    if (!shown)
        UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("无法打开文件夹。"));
}

void VideoFilesNavigationForm::on_pushButton_VideoEncrypt_clicked()
{
    // A new top-level tool window is made on each click; the QPointer holds only the latest.
    m_tool = new FFmpegWidget;
    m_tool->show();
    m_tool->initVideoDir();
}

// ---- sliding --------------------------------------------------------------------------------

void VideoFilesNavigationForm::initHoverDistance()
{
    // The travel leaves the handle in sight. For example, a width of 315 gives 300 pixels of
    // travel and 15 visible.
    m_distance = width() - HandleWidth;
}

void VideoFilesNavigationForm::initTimeLines()
{
    delete m_in;
    delete m_out;
    // Both lines run 300 ms over frames 0 to m_frames. With 3 frames, each step moves a third of
    // the distance.
    m_in = new QTimeLine(300);
    m_out = new QTimeLine(300);
    for (QTimeLine *line : {m_in, m_out}) {
        line->setEasingCurve(QEasingCurve::Linear);
        line->setFrameRange(0, m_frames);
    }
    connect(m_in, &QTimeLine::frameChanged, this, &VideoFilesNavigationForm::SLOTTimerHoverIn);
    connect(m_out, &QTimeLine::frameChanged, this, &VideoFilesNavigationForm::SLOTTimerHoverOut);
}

void VideoFilesNavigationForm::startHoverIn()
{
    // The pointer counts as inside even when no slide starts.
    m_left = false;
    if (m_shown || m_animating)
        return;
    initTimeLines();
    m_shown = true;
    m_animating = true;
    // Frames move from the place at the start, not from the current place.
    m_slideStartX = x();
    m_in->start();
}

void VideoFilesNavigationForm::startHoverOut()
{
    m_left = true;
    if (!m_shown || m_animating)
        return;
    if (!m_out)
        initTimeLines();
    m_shown = false;
    m_animating = true;
    m_slideStartX = x();
    m_out->start();
}

void VideoFilesNavigationForm::SLOTTimerHoverIn(int value)
{
    if (value >= m_frames) {
        slideEnded(true);
        return;
    }
    // For example, with a distance of 300 and a start at 1265, frame 1 moves to 1165. The last
    // frame goes to slideEnded instead.
    move(m_slideStartX - m_distance * value / m_frames, y());
}

void VideoFilesNavigationForm::SLOTTimerHoverOut(int value)
{
    if (value >= m_frames) {
        slideEnded(false);
        return;
    }
    move(m_slideStartX + m_distance * value / m_frames, y());
}

void VideoFilesNavigationForm::slideEnded(bool in)
{
    m_animating = false;
    // The end place follows the host's width (shown: flush right; hidden: the handle only).
    const int hostWidth = parentWidget() ? parentWidget()->width() : width();
    // For example, with a host width of 1280 and a panel width of 315, shown gives 965 and hidden
    // gives 1265.
    const int endX = in ? hostWidth - width() : hostWidth - HandleWidth;
    move(endX, y());
    qCDebug(lcMedia) << (in ? "Hover In max:" : "Hover Out max:") << m_isMax << endX;
    // True is sent once the panel is hidden, false once it is shown.
    emit sendButtonHover(!in);
    // A pending play is sent only after a slide-out, starting from position 0.
    if (!in && m_playPending) {
        m_playPending = false;
        const QModelIndex playing = m_model->playing();
        if (playing.isValid())
            emit sendPlayVideo(QFileInfo(playing.data(VideoFilesModel::PathRole).toString()), 0);
    }
}

void VideoFilesNavigationForm::on_pushButton_hover_clicked()
{
    // Clicks during a slide are ignored.
    if (m_animating)
        return;
    if (m_shown)
        startHoverOut();
    else
        startHoverIn();
}

void VideoFilesNavigationForm::leaveEvent(QEvent *event)
{
    // Leaving during a slide only records m_left; startHoverOut returns early while animating.
    m_left = true;
    startHoverOut();
    QWidget::leaveEvent(event);
}

bool VideoFilesNavigationForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter slides the panel in only after the pointer had left and when no slide runs; the event
    // is always passed on.
    if (watched == ui->pushButton_hover && event->type() == QEvent::Enter && m_left && !m_animating) {
        startHoverIn();
        m_left = false;
    }
    return QWidget::eventFilter(watched, event);
}
