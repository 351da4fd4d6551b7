#pragma once
// One row of the lesson list: the lesson's title, a thin progress bar, a status line, the
// download / pause / play / stop button and "重新下载". The row downloads its lesson into its
// own folder of "VideoData", asks the list page to play it, and writes the lesson's state and
// counters to the bank when they change (a download begun, paused, failed or completed, a play
// begun, the player's times), so a write that fails is told while the row is on screen.

#include "core/BankResult.h"
#include "video/VideoLessonData.h"

#include <QElapsedTimer>
#include <QMovie>
#include <QNetworkReply>
#include <QString>
#include <QWidget>

namespace Ui {
class VideoTableWidgetCell;
}
class LessonDownloader;

class VideoTableWidgetCell : public QWidget
{
    Q_OBJECT
public:
    explicit VideoTableWidgetCell(QWidget *parent = nullptr);
    ~VideoTableWidgetCell() override;

    // Takes the record (the row owns it) and shows it; index is the row's place in its category.
    void setLessonData(int index, VideoLessonData *lesson);
    // What a press of the download button does.
    void downloadOrPlay();
    // The stored play position in seconds (0 unless the lesson was played).
    int startPosition() const;
    void setPlaying(bool playing);
    // The player's times of the lesson (seconds); stored at once.
    void setPlayTimes(int durationSeconds, int positionSeconds);
    void setCellChecked(bool checked);
    bool canBeChecked();

    // "hh:mm:ss" text of seconds ("00:00:00" for 0).
    static QString formatSeconds(qint64 seconds);
    // What the row says when the lesson's state cannot be stored.
    static QString notSavedText(const BankError &error);

    LessonState state() const { return m_state; }
    const VideoLessonData *lesson() const { return m_lesson; }
    QString playPath() const;
    QString lessonFolder() const { return m_dirPath; }
    QString statusText() const;
    QString buttonText() const;
    bool isPlaying() const { return m_playing; }

signals:
    void sendPlayVideo(int index, int type, QString filename);

private slots:
    void on_pushButton_download_clicked();
    void on_pushButton_downloadagain_clicked();
    void receiveUpdateDataProgress(qlonglong current, qlonglong total, qlonglong filesize);
    void receiveNetworkError(QNetworkReply::NetworkError error);
    void receiveDownloadFailed(const QString &message);
    void receiveDownloadFinished(const QString &path);
    void receivestateChanged(QMovie::MovieState state);
    void receiveFramChanged(int framenumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // The lesson's title on its line, ended by "…" where the line is too short for it (the
    // whole title in its tool tip).
    void showTitle();
    void startDownload();
    void stopDownload();
    // The button and the indicator back to "下载" after a download ended without the lesson.
    void resetAfterFailure();
    // The download picture of a lesson not downloaded (the form's), the moving download
    // picture, the green "downloaded" mark.
    enum class Indicator { NotDownloaded, Downloading, Downloaded };
    void showDownloadIndicator(Indicator indicator);
    void setBar(qint64 value, qint64 maximum);
    void showPlayedTimes();
    void setButton(const QString &text, const QString &icon);
    QString partialPath() const;
    QString downloadPath() const;
    // Stores the state and counters through the bank writer; a refusal is told.
    void saveLesson();
    // Stores them when they differ from what was last stored or tried (`withCurrent`: the byte
    // count or play position counts as a change).
    void storeChanges(bool withCurrent);

    Ui::VideoTableWidgetCell *ui;
    VideoLessonData *m_lesson = nullptr;
    LessonDownloader *m_downloader = nullptr;
    QElapsedTimer m_downloadClock;
    bool m_playing = false;
    QString m_dirPath;
    int m_index = 0;
    LessonState m_state = LessonState::NotDownloaded;
    QMovie *m_iconMovie = nullptr;
    bool m_stoppingMovies = false;
    bool m_nextClickStarts = true;
    LessonState m_storedState = LessonState::NotDownloaded;
    qint64 m_storedTotal = 0; // the counters last stored or tried (StoredLessonCounters)
    qint64 m_storedCurrent = 0;
};
