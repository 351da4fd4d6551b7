#include "video/VideoFilesNavigationForm.h"

#include "platform/FileManager.h"
#include "video/FFmpegWidget.h"
#include "video/ReadAndWriteXml.h"
#include "video/TreeCell.h"
#include "video/VideoMessage.h"

#include "ui_VideoFilesNavigationForm.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QTimeLine>

VideoFilesNavigationForm::VideoFilesNavigationForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoFilesNavigationForm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_AlwaysStackOnTop);
    ui->pushButton_hover->installEventFilter(this);
    ui->treeWidget->setColumnCount(1);
}

VideoFilesNavigationForm::~VideoFilesNavigationForm()
{
    delete m_in;
    delete m_out;
    if (m_scanner) {
        m_scanner->stop();
        m_scanner->wait();
        delete m_scanner;
    }
    ui->treeWidget->clear();
    delete m_menu;
    qDeleteAll(m_folders);
    if (m_filling && !m_folders.contains(m_filling))
        delete m_filling;
    delete ui;
}

QTreeWidget *VideoFilesNavigationForm::tree() const
{
    return ui->treeWidget;
}

bool VideoFilesNavigationForm::isScanning() const
{
    return m_scanner && m_scanner->isRunning();
}

TreeCell *VideoFilesNavigationForm::cellAt(QTreeWidgetItem *item) const
{
    return item ? qobject_cast<TreeCell *>(ui->treeWidget->itemWidget(item, 0)) : nullptr;
}

int VideoFilesNavigationForm::loadFilesTree()
{
    if (!m_xml)
        m_xml = new ReadAndWriteXml(this);
    if (m_xml->readXmlFile(m_listFile, m_folders) == -1) {
        qDebug() << m_xml->getErrorString();
        // A first start has no list yet; a list that cannot be read is told, and stays as it
        // is until the next change writes a new one.
        if (QFileInfo::exists(m_listFile))
            VideoMessage::show(QStringLiteral("视频列表文件无法读取(%1),添加视频后将重新保存.").arg(m_xml->getErrorString()));
        return -1;
    }
    ui->treeWidget->setColumnCount(1);
    for (DirAndFiles *folder : qAsConst(m_folders)) {
        auto *row = new QTreeWidgetItem(ui->treeWidget, {folder->dirName});
        row->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(quintptr(folder)));
        for (int j = 0; j < folder->files.size(); ++j)
            addFileRow(row, QFileInfo(folder->dirPath + QLatin1Char('/') + folder->files.at(j)->fileName), j);
    }
    return 0;
}

void VideoFilesNavigationForm::addFileRow(QTreeWidgetItem *folderRow, const QFileInfo &info, int index)
{
    auto *cell = new TreeCell;
    connect(cell, &TreeCell::sendDeleteCell, this, &VideoFilesNavigationForm::receiveDeleteCell);
    auto *child = new QTreeWidgetItem;
    cell->setFileInfo(info, index, child);
    folderRow->addChild(child);
    ui->treeWidget->setItemWidget(child, 0, cell);
}

DirAndFiles *VideoFilesNavigationForm::recordOf(QTreeWidgetItem *folderRow) const
{
    auto *record = reinterpret_cast<DirAndFiles *>(folderRow->data(0, Qt::UserRole).value<quintptr>());
    return m_folders.contains(record) || record == m_filling ? record : nullptr;
}

QTreeWidgetItem *VideoFilesNavigationForm::addDirItem(const QString &path)
{
    return new QTreeWidgetItem(ui->treeWidget, {QDir(path).dirName()});
}

void VideoFilesNavigationForm::on_pushButton_openvideofiles_clicked()
{
    const QString path = QFileDialog::getExistingDirectory(this, tr("Open Directory"), QStringLiteral("."),
                                                           QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (path.isEmpty()) {
        qDebug() << "FilePath is Empty";
        return;
    }
    addFolder(path);
}

bool VideoFilesNavigationForm::addFolder(const QString &path)
{
    if (isScanning()) {
        qDebug() << "FilesThread is running";
        return false;
    }
    m_fillingRow = addDirItem(path);
    m_filling = new DirAndFiles;
    m_filling->dirName = QDir(path).dirName();
    m_filling->dirPath = path;
    m_fillingRow->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(quintptr(m_filling)));
    if (!m_scanner) {
        m_scanner = new FilesThread;
        connect(m_scanner, &FilesThread::sendThread, this, &VideoFilesNavigationForm::receiveThread);
        connect(m_scanner, &FilesThread::sendFindFiles, this, &VideoFilesNavigationForm::receiveFiles);
    }
    m_scanner->setTask(FilesThread::FindFiles, path, 0);
    m_scanner->start();
    return true;
}

void VideoFilesNavigationForm::receiveFiles(QFileInfo fileinfo, int index)
{
    if (!m_filling || !m_fillingRow)
        return;
    addFileRow(m_fillingRow, fileinfo, index);
    auto *file = new FileAndPlayTime;
    file->fileName = fileinfo.fileName();
    m_filling->files.append(file);
}

void VideoFilesNavigationForm::receiveThread(int ret, QString debug)
{
    if (m_scanner)
        m_scanner->wait();
    DirAndFiles *record = m_filling;
    m_filling = nullptr;
    m_fillingRow = nullptr;
    if (!record)
        return;
    if (ret == -1) {
        qDebug() << debug;
        delete record;
        return;
    }
    m_folders.append(record);
    saveList();
}

void VideoFilesNavigationForm::saveList()
{
    if (!m_xml)
        m_xml = new ReadAndWriteXml(this);
    if (m_xml->writeXmlFile(m_listFile, m_folders) == -1) {
        qDebug() << m_xml->getErrorString();
        VideoMessage::show(QStringLiteral("视频列表无法保存:%1").arg(m_xml->getErrorString()));
    }
}

void VideoFilesNavigationForm::on_pushButton_deletevideofile_clicked()
{
    receiveDeleteCell(ui->treeWidget->currentItem());
}

void VideoFilesNavigationForm::receiveDeleteCell(QTreeWidgetItem *currentItem)
{
    if (!currentItem)
        return;
    if (QTreeWidgetItem *folderRow = currentItem->parent()) {
        if (folderRow == m_fillingRow) {
            VideoMessage::show(QStringLiteral("正在查找该文件夹的视频,请稍后再删除."));
            return;
        }
        const int position = folderRow->indexOfChild(currentItem);
        if (DirAndFiles *record = recordOf(folderRow)) {
            if (position >= 0 && position < record->files.size())
                delete record->files.takeAt(position);
        }
        if (cellAt(currentItem) == m_playingCell)
            m_playingCell = nullptr;
        delete currentItem;
    } else {
        if (currentItem == m_fillingRow) {
            VideoMessage::show(QStringLiteral("正在查找该文件夹的视频,请稍后再删除."));
            return;
        }
        if (DirAndFiles *record = recordOf(currentItem)) {
            m_folders.removeOne(record);
            delete record;
        }
        m_playingCell = nullptr;
        delete currentItem;
    }
    saveList();
}

void VideoFilesNavigationForm::on_treeWidget_clicked(QModelIndex index)
{
    Q_UNUSED(index);
    QTreeWidgetItem *item = ui->treeWidget->currentItem();
    if (item && item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
}

void VideoFilesNavigationForm::on_treeWidget_doubleClicked(QModelIndex index)
{
    if (!index.parent().isValid())
        return;
    TreeCell *cell = cellAt(ui->treeWidget->currentItem());
    if (!cell)
        return;
    if (m_playingCell && m_playingCell != cell) {
        m_playingCell->setIsPlaying(false);
        m_playingCell->setLeaveStyle();
    }
    m_playingCell = cell;
    if (!cell->isValidFile())
        return;
    cell->setIsPlaying(true);
    m_playPending = true;
    if (m_shown && !m_animating)
        startHoverOut();
}

void VideoFilesNavigationForm::on_treeWidget_customContextMenuRequested(QPoint pos)
{
    delete m_menu;
    m_menu = new QMenu;
    m_menu->setStyleSheet(QStringLiteral("font: 10pt \"微软雅黑\";"));
    const QStringList entries{QStringLiteral("添加文件"), QStringLiteral("添加文件夹"), QStringLiteral("打开所在文件夹")};
    for (int i = 0; i < entries.size(); ++i) {
        QAction *action = m_menu->addAction(entries.at(i));
        action->setData(i);
        connect(action, &QAction::triggered, this, &VideoFilesNavigationForm::receiveTreeMenuAction);
    }
    m_menu->popup(ui->treeWidget->viewport()->mapToGlobal(pos));
}

void VideoFilesNavigationForm::receiveTreeMenuAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || action->data().toInt() != 2)
        return;
    QTreeWidgetItem *item = ui->treeWidget->currentItem();
    bool shown;
    if (!item) {
        shown = FileManager::openFolder(QStringLiteral("."));
    } else if (TreeCell *cell = cellAt(item)) {
        shown = FileManager::showFile(cell->getFileInfo().absoluteFilePath());
    } else {
        const DirAndFiles *record = recordOf(item);
        shown = FileManager::openFolder(record ? record->dirPath : QStringLiteral("."));
    }
    if (!shown)
        VideoMessage::show(QStringLiteral("无法打开文件夹."));
}

void VideoFilesNavigationForm::on_pushButton_VideoEncrypt_clicked()
{
    m_tool = new FFmpegWidget;
    m_tool->show();
    m_tool->initVideoDir();
}

// ---- sliding --------------------------------------------------------------------------------

void VideoFilesNavigationForm::initHoverDistance()
{
    m_distance = width() - HandleWidth;
}

void VideoFilesNavigationForm::initTimeLines()
{
    delete m_in;
    delete m_out;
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
    m_left = false;
    if (m_shown || m_animating)
        return;
    initTimeLines();
    m_shown = true;
    m_animating = true;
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
    const int endX = in ? hostWidth - width() : hostWidth - HandleWidth;
    move(endX, y());
    qDebug() << (in ? "Hover In max:" : "Hover Out max:") << m_isMax << endX;
    emit sendButtonHover(!in);
    if (!in && m_playPending && m_playingCell) {
        m_playPending = false;
        emit sendPlayVideo(m_playingCell->getFileInfo(), m_startPosition);
    }
}

void VideoFilesNavigationForm::on_pushButton_hover_clicked()
{
    if (m_animating)
        return;
    if (m_shown)
        startHoverOut();
    else
        startHoverIn();
}

void VideoFilesNavigationForm::leaveEvent(QEvent *event)
{
    m_left = true;
    startHoverOut();
    QWidget::leaveEvent(event);
}

bool VideoFilesNavigationForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pushButton_hover && event->type() == QEvent::Enter && m_left && !m_animating) {
        startHoverIn();
        m_left = false;
    }
    return QWidget::eventFilter(watched, event);
}
