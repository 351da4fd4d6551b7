#include "video/FFmpegWidget.h"

#include "platform/DurableFile.h"
#include "core/PublicData.h"
#include "platform/FileManager.h"
#include "video/EncryVideoDrawWidget.h"
#include "video/LibraryScanner.h"
#include "video/MediaModule.h"
#include "video/playback/LessonRemuxer.h"
#include "video/playback/LessonScramble.h"

#include "ui_FFmpegWidget.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "video/playback/Logging.h"
#include "widgets/FramelessDialog.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidgetItem>

const QString FFmpegWidget::NotDone = QStringLiteral("未加密");
const QString FFmpegWidget::Running = QStringLiteral("正在加密");
const QString FFmpegWidget::Done = QStringLiteral("加密完成");
const QString FFmpegWidget::Failed = QStringLiteral("加密失败");

namespace {
const QString kInputFolderKey = QStringLiteral("EncryVideoDir");
}

FFmpegWidget::FFmpegWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FFmpegWidget)
{
    FramelessDialog::setUp(this, FramelessDialog::Kind::Window, FramelessDialog::Option::DeleteOnClose | FramelessDialog::Option::MinMaxButtons,
                           [this] { ui->setupUi(this); });
    // Moved by its title strip.
    WindowMove::attach(this, [this](const QPoint &at) { return at.y() < ui->widget_title->height(); });
    ScreenRoom::keepInside(this, ScreenRoom::Centre);
    for (const QString &folder : {m_sourceFolder, m_outputFolder}) {
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
    }
    ui->tableWidget->setColumnCount(2);
    ui->tableWidget->setHorizontalHeaderLabels({QStringLiteral("文件名"), QStringLiteral("状态")});
    ui->tableWidget->horizontalHeader()->hide();
    ui->tableWidget->verticalHeader()->hide();
    ui->tableWidget->setColumnWidth(0, 200);
    ui->tableWidget->horizontalHeader()->setStretchLastSection(true);
    ui->tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableWidget->setSelectionMode(QAbstractItemView::ContiguousSelection);
    ui->tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableWidget->setFocusPolicy(Qt::NoFocus);
    ui->tableWidget->setTextElideMode(Qt::ElideLeft);
    ui->tableWidget->setShowGrid(true);
}

FFmpegWidget::~FFmpegWidget()
{
    if (m_scanner) {
        m_scanner->stop();
        m_scanner->wait();
        delete m_scanner;
    }
    releaseFFmpeg();
    delete ui;
}

QString FFmpegWidget::outputFolder() const
{
    return QDir::current().absoluteFilePath(m_outputFolder);
}

QString FFmpegWidget::statusText() const
{
    return ui->label->text();
}

int FFmpegWidget::rowCount() const
{
    return ui->tableWidget->rowCount();
}

QString FFmpegWidget::rowName(int row) const
{
    const QTableWidgetItem *item = ui->tableWidget->item(row, 0);
    return item ? item->text() : QString();
}

QString FFmpegWidget::rowState(int row) const
{
    const QTableWidgetItem *item = ui->tableWidget->item(row, 1);
    return item ? item->text() : QString();
}

bool FFmpegWidget::isListing() const
{
    return m_scanner && m_scanner->isRunning();
}

void FFmpegWidget::initVideoDir()
{
    const QString folder = PublicData::getPublicData()->getConfigValue(kInputFolderKey);
    if (!folder.isEmpty()) {
        m_inputFolder = folder;
        ui->lineEdit_in_videofile->setText(folder);
        loadVideoFiles(folder);
    } else {
        m_inputFolder = QStringLiteral(".");
    }
    ui->tableWidget->horizontalHeader()->setStretchLastSection(true);
    ui->lineEdit_out_videofile->setText(QStringLiteral("./") + m_outputFolder);
}

void FFmpegWidget::on_pushButton_open_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("选择视频目录"), m_inputFolder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty()) {
        ui->label->setText(QStringLiteral("请添加需要加密的视频文件"));
        return;
    }
    m_inputFolder = folder;
    ui->label->setText(QStringLiteral("准备就绪"));
    ui->lineEdit_in_videofile->setText(folder);
    PublicData::getPublicData()->setConfigValue(kInputFolderKey, folder);
    loadVideoFiles(folder);
}

void FFmpegWidget::loadVideoFiles(const QString &dir)
{
    if (!m_scanner) {
        m_scanner = new LibraryScanner;
        // Only what the tool takes (LessonRemuxer.h); what it refuses is not listed.
        m_scanner->setNameFilters(LessonRemuxer::acceptedNameFilters());
        connect(m_scanner, &LibraryScanner::sendFindFiles, this, &FFmpegWidget::receiveFindFiles);
        connect(m_scanner, &LibraryScanner::sendThread, this, &FFmpegWidget::receiveThread);
    }
    if (m_scanner->isRunning()) {
        qCWarning(lcMedia) << "线程还未结束.";
        return;
    }
    m_inputFolder = dir;
    m_scanner->setTask(LibraryScanner::Task::FindFiles, dir, 0);
    ui->tableWidget->clearContents();
    ui->tableWidget->setRowCount(0);
    ui->tableWidget->setColumnCount(2);
    ui->tableWidget->setColumnWidth(0, 200);
    m_scanner->start();
}

void FFmpegWidget::receiveFindFiles(QFileInfoList files, int firstIndex)
{
    // The table lists the folder's own files: the run writes input folder + "/" + name.
    const QDir input(m_inputFolder);
    for (int i = 0; i < files.size(); ++i) {
        const QString name = input.relativeFilePath(files.at(i).filePath());
        const int row = qBound(0, firstIndex + i, ui->tableWidget->rowCount());
        ui->tableWidget->insertRow(row);
        auto *nameItem = new QTableWidgetItem(name);
        nameItem->setToolTip(name);
        ui->tableWidget->setItem(row, 0, nameItem);
        auto *state = new QTableWidgetItem(NotDone);
        state->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        ui->tableWidget->setItem(row, 1, state);
    }
}

void FFmpegWidget::receiveThread(int ret, QString debug)
{
    if (m_scanner)
        m_scanner->wait();
    if (ret == -1) {
        qCWarning(lcMedia) << "[Error]:" << debug;
        ui->label->setText(QStringLiteral("无法读取视频目录。"));
    }
}

void FFmpegWidget::on_pushButton_startorpause_clicked()
{
    m_run = Run::OneFile;
    startOrStopEncrypt();
}

void FFmpegWidget::on_pushButton_allencry_clicked()
{
    if (m_running)
        return; // the running file goes on; a batch starts once it is over
    m_batchSize = ui->tableWidget->rowCount();
    if (m_batchSize == 0) {
        ui->label->setText(QStringLiteral("请选择需要加密的视频文件。"));
        return;
    }
    m_currentRow = 0;
    ui->tableWidget->setCurrentCell(0, 0);
    m_run = Run::Batch;
    m_ambiguousPackets = 0;
    startOrStopEncrypt();
}

void FFmpegWidget::setRowState(int row, const QString &state)
{
    if (QTableWidgetItem *item = ui->tableWidget->item(row, 1))
        item->setText(state);
}

void FFmpegWidget::startOrStopEncrypt()
{
    const int row = ui->tableWidget->currentRow();
    if (ui->tableWidget->rowCount() == 0 || row < 0) {
        ui->label->setText(QStringLiteral("请选择需要加密的视频文件。"));
        return;
    }
    if (m_running) {
        // Stop: the remuxer ends after its current packet and reports its end.
        ui->pushButton_startorpause->setText(QStringLiteral("开始加密"));
        m_stopRequested = true;
        m_run = Run::OneFile;
        if (m_ffmpeg)
            m_ffmpeg->stopRun();
        return;
    }
    if (!m_ffmpeg && !MediaModule::isLoaded()) {
        // The remuxer comes with the media engine module, loaded on a thread at the first run so
        // that the window goes on answering; the run asked for starts once it is there.
        if (m_loadingModule)
            return;
        m_loadingModule = true;
        MediaModule::load(this, [this](const QString &reason) {
            m_loadingModule = false;
            if (!reason.isEmpty()) {
                ui->label->setText(QStringLiteral("视频加密组件无法加载：%1").arg(reason));
                return;
            }
            startOrStopEncrypt();
        });
        return;
    }
    m_currentRow = row;
    if (m_run == Run::OneFile)
        m_ambiguousPackets = 0;
    const QString name = rowName(row);
    m_inputPath = m_inputFolder + QLatin1Char('/') + name;
    m_outputPath = m_outputFolder + QLatin1Char('/') + QFileInfo(name).fileName();
    if (!m_ffmpeg) {
        // The module is loaded (above): the remuxer is made at once.
        QString reason;
        m_ffmpeg = MediaModule::createRemuxer(LessonScramble::scrambleByteSetting(), nullptr, &reason);
        if (!m_ffmpeg) {
            ui->label->setText(QStringLiteral("视频加密组件无法加载：%1").arg(reason));
            return;
        }
        connect(m_ffmpeg, &LessonRemuxer::getImage, this, &FFmpegWidget::getImageSlot);
        connect(m_ffmpeg, &LessonRemuxer::runFinished, this, &FFmpegWidget::receiveOver);
    }
    ui->pushButton_startorpause->setText(QStringLiteral("停止加密"));
    m_ffmpeg->setInputFileName(m_inputPath);
    m_ffmpeg->setOutput(m_outputPath, ui->checkBox_encry->isChecked());
    setRowState(row, Running);
    m_stopRequested = false;
    if (m_ffmpeg->openInput() != 0) {
        // Refused before anything is written: the reason goes with the row.
        m_ffmpeg->closeFFmpeg();
        qCWarning(lcMedia) << "scrambling tool refuses" << m_inputPath << m_ffmpeg->inputRefusal();
        finishRun(false, m_ffmpeg->inputRefusal());
        return;
    }
    // The last run was joined as it ended (receiveOver), so this one starts.
    if (!m_ffmpeg->startRun()) {
        finishRun(false, QStringLiteral("上一个视频仍在加密"));
        return;
    }
    m_running = true;
}

void FFmpegWidget::getImageSlot(QImage image, int value, int max)
{
    ui->widget_draw->setImage(image);
    receiveProgress(value, max);
}

void FFmpegWidget::receiveProgress(int value, int max)
{
    if (max < value) {
        ui->label->setText(QStringLiteral("%1").arg(value));
        return;
    }
    ui->progressBar->setMaximum(max);
    ui->progressBar->setValue(value);
    ui->label->setText(QStringLiteral("%1/%2帧").arg(value).arg(max));
}

void FFmpegWidget::receiveOver(const RemuxOutcome &outcome)
{
    if (!m_running || !m_ffmpeg)
        return;
    m_running = false;
    m_ffmpeg->closeFFmpeg(); // joins the run's thread, which has ended with this signal
    // Done only when every packet was written and the file read back holds them all.
    const bool ok = outcome.written;
    if (ok)
        m_ambiguousPackets += outcome.ambiguousPackets;
    // A full disk is told as everywhere in the program, with the folder that has no room.
    // A lesson written without part of its source (a second sound track) says what it left out.
    const QString reason = ok                        ? outcome.note
        : outcome.diskFull                           ? DurableFile::diskFullMessage(QFileInfo(m_outputPath).absolutePath())
        : outcome.failure.isEmpty()                  ? QStringLiteral("未能写完")
                                                     : outcome.failure;
    finishRun(ok, reason);
}

void FFmpegWidget::finishRun(bool ok, const QString &reason)
{
    m_running = false;
    ui->pushButton_startorpause->setText(QStringLiteral("开始加密"));
    if (m_stopRequested) {
        m_stopRequested = false;
        setRowState(m_currentRow, NotDone);
        ui->label->setText(QStringLiteral("已停止加密。"));
        return;
    }
    // reason: why a failed row failed, what a done row left out (empty when nothing).
    setRowState(m_currentRow, (ok ? Done : Failed) + (reason.isEmpty() ? QString() : QStringLiteral("：") + reason));
    if (QTableWidgetItem *item = ui->tableWidget->item(m_currentRow, 1))
        item->setToolTip(reason);
    if (ok)
        ui->progressBar->setValue(ui->progressBar->maximum());
    // Packets whose start the player cannot restore directly: it tries the other readings, and
    // the one of them the decoder rejects loses a short piece of sound.
    const QString ambiguous = m_ambiguousPackets > 0
        ? QStringLiteral("其中%1个数据包的开头无法直接还原，播放时将逐一尝试。").arg(m_ambiguousPackets)
        : QString();
    if (m_run == Run::OneFile) {
        ui->label->setText(ok ? QStringLiteral("单个视频加密完成") + (reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(reason))
                                    + QStringLiteral(".") + ambiguous
                              : QStringLiteral("视频加密失败：%1（%2）").arg(rowName(m_currentRow), reason));
        return;
    }
    ++m_currentRow;
    if (m_currentRow < m_batchSize) {
        ui->tableWidget->setCurrentCell(m_currentRow, 0);
        startOrStopEncrypt();
        return;
    }
    int failed = 0;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row)
        failed += rowState(row).startsWith(Failed) ? 1 : 0;
    ui->label->setText((failed == 0 ? QStringLiteral("批量加密完成。")
                                    : QStringLiteral("批量加密完成，%1个文件失败。").arg(failed))
                       + ambiguous);
}

void FFmpegWidget::on_pushButton_openoutdir_clicked()
{
    if (!FileManager::openFolder(outputFolder()))
        ui->label->setText(QStringLiteral("无法打开输出目录。"));
}

void FFmpegWidget::releaseFFmpeg()
{
    if (!m_ffmpeg)
        return;
    // The tool goes: the end of a run still going (told on this thread as the remuxer joins it)
    // is no longer answered, and no next file is started.
    disconnect(m_ffmpeg, nullptr, this, nullptr);
    m_ffmpeg->stopRun();
    m_ffmpeg->closeFFmpeg(); // joins a run still going
    delete m_ffmpeg;
    m_ffmpeg = nullptr;
    m_running = false;
}

void FFmpegWidget::on_pushButton_min_clicked()
{
    if (isMinimized())
        showNormal();
    else
        showMinimized();
}

void FFmpegWidget::on_pushButton_max_clicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void FFmpegWidget::on_pushButton_exit_clicked()
{
    close();
}

void FFmpegWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}



void FFmpegWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && ui->widget_title->geometry().contains(event->pos()))
        on_pushButton_max_clicked();
    QWidget::mouseDoubleClickEvent(event);
}
