#pragma once
// The scrambling tool: lists the media files of a folder and writes each one (a single file or
// all in turn) with the remuxer into "加密后的视频文件" of the program folder, in the scrambled
// lesson form unless "视频加密" is unticked. It lists and takes only the files the remuxer
// takes (video/playback/LessonRemuxer.h); a file it refuses or cannot write exactly is marked
// "加密失败：<reason>". A row is "加密完成" only when every packet was written and the written file
// read back holds as many packets per stream as the source. A preview shows a picture of the
// file now and then while it is written. A frameless window of its own, deleted on close.

#include "video/playback/LessonRemuxer.h"

#include <QFileInfo>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace Ui {
class FFmpegWidget;
}
class LibraryScanner;

class FFmpegWidget : public QWidget
{
    Q_OBJECT
public:
    // Row states of the table's second column (a failed row: Failed + "：" + the reason).
    static const QString NotDone, Running, Done, Failed;

    explicit FFmpegWidget(QWidget *parent = nullptr);
    ~FFmpegWidget() override;

    // Reads the input folder from Config.ini ("EncryVideoDir") and lists it.
    void initVideoDir();
    void loadVideoFiles(const QString &dir);
    void startOrStopEncrypt();
    void releaseFFmpeg();

    QString outputFolder() const;
    QString statusText() const;
    int rowCount() const;
    QString rowName(int row) const;
    QString rowState(int row) const;
    bool isRunning() const { return m_running; }
    bool isListing() const;

public slots:
    void receiveFindFiles(QFileInfoList files, int firstIndex);
    void receiveThread(int ret, QString debug);
    void getImageSlot(QImage image, int value, int max);
    void receiveProgress(int value, int max);
    // The remuxer's run has ended with this outcome.
    void receiveOver(const RemuxOutcome &outcome);

private slots:
    void on_pushButton_open_clicked();
    void on_pushButton_startorpause_clicked();
    void on_pushButton_allencry_clicked();
    void on_pushButton_openoutdir_clicked();
    void on_pushButton_min_clicked();
    void on_pushButton_max_clicked();
    void on_pushButton_exit_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setRowState(int row, const QString &state);
    void finishRun(bool ok, const QString &reason = QString());

    Ui::FFmpegWidget *ui;
    LessonRemuxer *m_ffmpeg = nullptr;
    LibraryScanner *m_scanner = nullptr;
    QString m_inputFolder = QStringLiteral(".");
    const QString m_outputFolder = QStringLiteral("加密后的视频文件");
    const QString m_sourceFolder = QStringLiteral("需要加密的视频文件");
    QString m_inputPath;
    QString m_outputPath;
    int m_currentRow = -1;
    int m_batchSize = 0;
    enum class Run { OneFile, Batch };
    Run m_run = Run::OneFile;
    bool m_running = false;
    bool m_loadingModule = false; // the media engine module is being loaded for a run asked for
    bool m_stopRequested = false;
    int m_ambiguousPackets = 0; // of the files scrambled by this run (one file or a batch)
};
