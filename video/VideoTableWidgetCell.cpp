/*
 * Shows one lesson as a row: its title, a progress bar, a status line and one button that
 * downloads, pauses, plays or stops according to the lesson's state. setLessonData takes ownership
 * of the lesson, checks the stored state against the files actually on disk, and shows the result.
 * After that, the downloader's signals, the button and calls to setPlaying and setPlayTimes move
 * the state through NotDownloaded, Partial, Downloaded and Played. Most changes are written
 * through storeChanges, which compares them with the last values written (m_storedState,
 * m_storedTotal, m_storedCurrent). Finished downloads and play times are written outright through
 * saveLesson. The row owns the downloader, the lesson and the indicator animation, and deletes
 * them in its destructor.
 */
#include "video/VideoTableWidgetCell.h"

#include "core/BankWriter.h"
#include "video/LessonDownloader.h"
#include "video/VideoLessonData.h"
#include "video/playback/Logging.h"
#include "widgets/ElidedText.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"

#include "ui_VideoTableWidgetCell.h"
#include "widgets/Theme.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <climits>

namespace {
const char kImages[] = ":/VideoImages/images/VideoImages/";
// The row's plain look. kRowHoverStyle takes the theme's light colour as %1 for the buttons' hover
// background while the pointer is over the row.
const QString kRowStyle = QStringLiteral(
    "#widget_row{background-color:none;border-bottom:1px solid rgba(230,230,230,255);}QPushButton{border:0px;padding:0px 5px;}"
    "QLabel{border:0px;font: 75 9pt \"微软雅黑\";}");
const QString kRowHoverStyle = QStringLiteral(
    "#widget_row{background-color: rgba(230, 230, 230,50);border-bottom:1px solid rgba(230,230,230,255);}"
    "QPushButton{border-bottom:0px;background-color:transparent;border:0px;padding:0px 5px;}"
    "QPushButton:hover{border:1px solid rgba(132,132,132,255);background-color: rgba(%1);}"
    "QLabel{border-bottom:0px;font: 75 9pt \"微软雅黑\";background-color:transparent;border:0px;}");

QString image(const char *name)
{
    return QString::fromLatin1(kImages) + QLatin1String(name);
}

QString megabytes(qint64 bytes)
{
    // Binary megabytes with two decimals; for example, 5242880 bytes gives "5.00".
    return QString::number(double(bytes) / 1048576.0, 'f', 2);
}

// "%1分%2秒" of whole seconds; the remainder keeps the sign.
QString minutesAndSeconds(qint64 seconds)
{
    // Example: 125 seconds gives 2 minutes and 5 seconds.
    return QStringLiteral("%1分%2秒").arg(seconds / 60).arg(seconds % 60);
}
} // namespace

VideoTableWidgetCell::VideoTableWidgetCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoTableWidgetCell)
{
    ui->setupUi(this);
    ui->checkBox_cellchecked->hide();
    ui->label_progressgif->hide();
    ui->widget_add->setMinimumHeight(60);
    ui->widget_add->hide();
    ui->widget_row->setStyleSheet(kRowStyle);
    // The title follows the width its line is given.
    ui->label_text->installEventFilter(this);
    Theme::follow(this, [this] { applySkin(); });
}

VideoTableWidgetCell::~VideoTableWidgetCell()
{
    // Nothing is stored here: every change of the lesson's state was stored when it happened,
    // while a failure could still be told.
    ui->label_text->removeEventFilter(this);
    // A running download is stopped before its object is deleted.
    if (m_downloader)
        m_downloader->stopDownload();
    delete m_downloader;
    delete m_lesson;
    delete m_iconMovie;
    delete ui;
}

QString VideoTableWidgetCell::notSavedText(const BankError &error)
{
    return FailureWords::text(FailureWords::Step::SaveLessonProgress, error);
}

void VideoTableWidgetCell::saveLesson()
{
    if (!m_lesson)
        return;
    // The pair depends on m_state, not on the lesson's own state field: Played stores seconds, and
    // any other state stores bytes.
    const StoredLessonCounters counters = storedCounters(*m_lesson, m_state);
    const LessonProgress lesson{m_lesson->lessonId, m_state, counters.size, counters.progress, m_dirPath};
    // Told also when the row has gone meanwhile (the lesson list was left or reloaded).
    BankWriter &writer = BankWriter::instance();
    BankRequest<Written> request = writer.saveLessonProgress(lesson);
    // The handler captures nothing from the row and is tied to the writer, which is why it can
    // still run after the row is destroyed. An empty wording shows nothing.
    request.orElse(&writer, [](const BankError &error) {
        const QString words = FailureWords::forBox(nullptr, FailureWords::Step::SaveLessonProgress, error);
        if (!words.isEmpty())
            UserNotice::showShared(VideoFiles::noticeGroup(), words);
    });
    writer.keepUntilEnded(std::move(request));
    // Tried once per change: a bank that refuses is not asked again with every packet.
    m_storedState = m_state;
    m_storedTotal = counters.size;
    m_storedCurrent = counters.progress;
}

void VideoTableWidgetCell::storeChanges(bool withCurrent)
{
    if (!m_lesson)
        return;
    const StoredLessonCounters counters = storedCounters(*m_lesson, m_state);
    // Example: during a download withCurrent is false, so a growing byte count alone writes
    // nothing, while the change from NotDownloaded to Partial or a changed total is written. Pause
    // and failure pass true, so the bytes kept are written as well.
    if (m_state != m_storedState || counters.size != m_storedTotal
        || (withCurrent && counters.progress != m_storedCurrent))
        saveLesson();
}

QString VideoTableWidgetCell::downloadPath() const
{
    // Empty when no lesson is set. The file name comes from the address, not the title: <data
    // folder>/<safe title>/<last element of the address>.
    return m_lesson ? m_dirPath + QLatin1Char('/') + VideoFiles::downloadFileName(m_lesson->url) : QString();
}

QString VideoTableWidgetCell::partialPath() const
{
    // The ".part" file sits beside the download file; both paths are empty when no lesson is set.
    return m_lesson ? m_dirPath + QLatin1Char('/') + VideoFiles::partialName(VideoFiles::downloadFileName(m_lesson->url))
                    : QString();
}

QString VideoTableWidgetCell::playPath() const
{
    if (!m_lesson)
        return QString();
    // The file the download wrote; a lesson stored under its title (an address that ends in
    // the title) is the same file.
    const QString downloaded = downloadPath();
    const QString titled = m_dirPath + QLatin1Char('/') + VideoFiles::safeName(m_lesson->fileName);
    // The downloaded name wins whenever it exists, and the titled name is taken only if it alone
    // exists. With neither file present, the download path is returned, so callers see a missing
    // file.
    if (!QFileInfo(downloaded).isFile() && QFileInfo(titled).isFile())
        return titled;
    return downloaded;
}

void VideoTableWidgetCell::setLessonData(int index, VideoLessonData *lesson)
{
    // Passing the same pointer again does nothing. Otherwise the previous lesson is deleted
    // because the row owns it, and null leaves the row without a lesson.
    if (lesson == m_lesson)
        return;
    delete m_lesson;
    m_lesson = lesson;
    m_index = index;
    if (!lesson)
        return;
    // What the bank holds; the corrections below (files gone, a download the program could not
    // store before it ended) are stored once the row shows them.
    m_storedState = lesson->state;
    // The baseline is what the bank already holds, so the storeChanges call at the end writes only
    // the corrections made below.
    m_storedTotal = storedCounters(*lesson, lesson->state).size;
    m_storedCurrent = storedCounters(*lesson, lesson->state).progress;
    // The lesson's folder is its title made safe, placed under the data folder; nothing in it
    // comes from the address.
    m_dirPath = VideoFiles::videoDataFolder() + QLatin1Char('/') + VideoFiles::safeName(lesson->dirPath);
    m_state = lesson->state;
    // The lesson's name (its title), not the file's.
    showTitle();
    ui->label_text->setToolTip(lesson->dirPath);

    if (m_state == LessonState::Partial && !QFileInfo::exists(partialPath()) && QFileInfo(downloadPath()).isFile()) {
        // A partial download kept under the lesson's own name: it continues as the ".part".
        QFile::rename(downloadPath(), partialPath());
    }
    // A Partial lesson counts as present when its ".part" file exists, and any later state needs
    // the playable file. A lesson whose files are gone falls back to NotDownloaded, both in the
    // row and in the lesson data.
    const bool present = m_state == LessonState::Partial ? QFileInfo(partialPath()).isFile()
                                                          : QFileInfo(playPath()).isFile();
    if (m_state > LessonState::NotDownloaded && !present) {
        m_state = LessonState::NotDownloaded;
        lesson->state = LessonState::NotDownloaded;
    }
    if (m_state == LessonState::NotDownloaded) {
        // The program ended before the row could store its lesson: only a complete download
        // has the lesson's own name, and a ".part" holds a begun one.
        const QFileInfo complete(downloadPath());
        const QFileInfo partial(partialPath());
        // Example: a lesson stored as NotDownloaded that has a 10 MB file under the download name
        // becomes Downloaded, with both byte counts set to 10 MB. A missing or empty file leaves
        // it NotDownloaded.
        if (complete.isFile() && complete.size() > 0) {
            m_state = LessonState::Downloaded;
            lesson->fileBytes = lesson->receivedBytes = complete.size();
        } else if (partial.isFile() && partial.size() > 0) {
            m_state = LessonState::Partial;
        }
    }
    switch (m_state) {
    case LessonState::NotDownloaded:
        lesson->receivedBytes = 0;
        // The folder is made here, so that a download started later has m_dirPath to write into.
        QDir().mkpath(m_dirPath);
        setBar(0, 100);
        ui->label_loadtext->setText(QStringLiteral("您还未下载该视频"));
        break;
    case LessonState::Partial:
        // The received count is taken from the size of the ".part" file, not from the stored
        // value.
        lesson->receivedBytes = QFileInfo(partialPath()).size();
        setBar(lesson->receivedBytes, lesson->fileBytes);
        ui->label_loadtext->setText(
            QStringLiteral("已接收：%1MB  文件总大小：%2MB").arg(megabytes(lesson->receivedBytes), megabytes(lesson->fileBytes)));
        break;
    case LessonState::Downloaded:
        setBar(lesson->receivedBytes, lesson->fileBytes);
        ui->label_loadtext->setText(QStringLiteral("下载已完成"));
        setButton(QStringLiteral("播放"), image("cell_play.png"));
        showDownloadIndicator(Indicator::Downloaded);
        break;
    case LessonState::Played:
        showPlayedTimes();
        setButton(QStringLiteral("播放"), image("cell_play.png"));
        showDownloadIndicator(Indicator::Downloaded);
        break;
    default:
        break;
    }
    // A partial download's byte count is read from its file each time: only its state counts.
    storeChanges(m_state != LessonState::Partial);
}

void VideoTableWidgetCell::applySkin()
{
    // The filled part of the bar takes the theme's colour, and this is painted again whenever
    // Theme::follow calls back.
    const QString colour = Theme::current().color();
    ui->progressBar->setStyleSheet(
        QStringLiteral("QProgressBar{ border:none; background-color: none; "
                       "border-image:url(:/VideoImages/images/VideoImages/videoprogressbk.png);} "
                       "QProgressBar::chunk {border-image:none; background-color: rgba(%1);}")
            .arg(colour));
}

void VideoTableWidgetCell::downloadOrPlay()
{
    // States outside the range from NotDownloaded to Played do nothing. These comparisons rely on
    // the enum order NotDownloaded, Partial, Downloaded, Played.
    if (m_state < LessonState::NotDownloaded || m_state > LessonState::Played)
        return;
    if (m_state <= LessonState::Partial) {
        // For an incomplete lesson the button toggles: m_nextClickStarts is true when the download
        // is idle or paused, and false while one runs.
        if (m_nextClickStarts)
            startDownload();
        else
            stopDownload();
        return;
    }
    const QString path = playPath();
    if (path.isEmpty()) {
        UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("没有视频文件"));
        return;
    }
    // Type 1 asks to stop the lesson that is playing, and 0 asks to play it; the list that
    // receives the signal carries it out.
    emit sendPlayVideo(m_index, m_playing ? 1 : 0, path);
}

void VideoTableWidgetCell::startDownload()
{
    if (!m_downloader) {
        // The downloader is made on first use and kept for the row's life. It is a child of the
        // row and is also deleted explicitly in the destructor.
        m_downloader = new LessonDownloader(this);
        connect(m_downloader, &LessonDownloader::sendUpdateDataProgress, this,
                &VideoTableWidgetCell::receiveUpdateDataProgress);
        connect(m_downloader, &LessonDownloader::sendNetworkError, this,
                &VideoTableWidgetCell::receiveNetworkError);
        connect(m_downloader, &LessonDownloader::sendDownloadFailed, this,
                &VideoTableWidgetCell::receiveDownloadFailed);
        connect(m_downloader, &LessonDownloader::sendDownloadFinished, this,
                &VideoTableWidgetCell::receiveDownloadFinished);
        // The download goes on from the start: the user learns why the bar went back.
        connect(m_downloader, &LessonDownloader::sendDownloadRestarted, this, [](const QString &message) {
            UserNotice::showShared(VideoFiles::noticeGroup(), message);
        });
    }
    // A second start while a download runs only tells the user.
    if (m_downloader->isBusy()) {
        UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("正在下载"));
        return;
    }
    // The clock times this run only, and feeds the speed and time left shown by the progress
    // updates.
    m_downloadClock.start();
    // Only the address without its query is logged.
    qCDebug(lcMedia) << "download url:" << QUrl(m_lesson->url).adjusted(QUrl::RemoveQuery);
    // A non-zero result means the download did not start. The button and indicator stay as they
    // were, and the user gets the downloader's own wording.
    if (m_downloader->downloadFile(m_lesson->url, m_dirPath) != 0) {
        qCWarning(lcMedia) << m_downloader->getErrorString();
        UserNotice::showShared(VideoFiles::noticeGroup(), m_downloader->userMessage());
        return;
    }
    setButton(QStringLiteral("暂停"), image("cell_pause.png"));
    showDownloadIndicator(Indicator::Downloading);
    // From now on, a click on the button pauses the download.
    m_nextClickStarts = false;
}

void VideoTableWidgetCell::stopDownload()
{
    setButton(QStringLiteral("下载"), image("cell_download.png"));
    // Paused: the lesson is not there yet, so not the "downloaded" mark, and the line tells what
    // is kept, not the speed and time left of a download that no longer runs.
    showDownloadIndicator(Indicator::NotDownloaded);
    if (m_downloader)
        m_downloader->stopDownload();
    m_nextClickStarts = true;
    if (m_lesson && m_state == LessonState::Partial) {
        // The kept size is read from the ".part" file, falling back to the last count received
        // when the file is missing.
        const qint64 kept = QFileInfo(partialPath()).isFile() ? QFileInfo(partialPath()).size() : m_lesson->receivedBytes;
        ui->label_loadtext->setText(
            QStringLiteral("已接收：%1MB  文件总大小：%2MB").arg(megabytes(kept), megabytes(m_lesson->fileBytes)));
    }
    // With true, a pause writes the bytes kept even when the state has not changed.
    storeChanges(true);
}

void VideoTableWidgetCell::resetAfterFailure()
{
    setButton(QStringLiteral("下载"), image("cell_download.png"));
    // The row's picture before any download, not the "downloaded" mark: the lesson is not there.
    showDownloadIndicator(Indicator::NotDownloaded);
    m_nextClickStarts = true;
    // Invalidating the clock means a later progress update that comes without a restart shows no
    // speed.
    m_downloadClock.invalidate();
    // A download that left nothing behind is not begun.
    const qint64 kept = QFileInfo(partialPath()).isFile() ? QFileInfo(partialPath()).size() : 0;
    // A lesson already downloaded or played keeps its state and display; only its button and
    // indicator are reset.
    if (m_state > LessonState::Partial)
        return;
    // Example: a failure after 3 MB were written leaves the lesson Partial, with 3 MB shown
    // against the known total. A failure before any byte was written leaves it NotDownloaded.
    if (kept == 0) {
        m_state = LessonState::NotDownloaded;
        m_lesson->receivedBytes = 0;
        setBar(0, 100);
        ui->label_loadtext->setText(QStringLiteral("您还未下载该视频"));
    } else {
        m_state = LessonState::Partial;
        m_lesson->receivedBytes = kept;
        setBar(kept, m_lesson->fileBytes);
        ui->label_loadtext->setText(
            QStringLiteral("已接收：%1MB  文件总大小：%2MB").arg(megabytes(kept), megabytes(m_lesson->fileBytes)));
    }
    storeChanges(true);
}

void VideoTableWidgetCell::on_pushButton_download_clicked()
{
    downloadOrPlay();
}

void VideoTableWidgetCell::on_pushButton_downloadagain_clicked()
{
    if (!m_lesson)
        return;
    // Refused while the player has this lesson open, because its file is about to be deleted.
    if (m_playing) {
        UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("正在播放视频，请先关闭。"));
        return;
    }
    if (m_downloader)
        m_downloader->stopDownload();
    // What was known about the old file is cleared and passed to storeChanges before the new
    // download starts, so the bank is asked to record NotDownloaded first.
    m_state = LessonState::NotDownloaded;
    m_lesson->fileBytes = 0;
    m_lesson->receivedBytes = 0;
    m_lesson->durationSeconds = 0;
    m_lesson->playedSeconds = 0;
    // Both the playable file and any ".part" file are removed; a file that cannot be removed is
    // only logged.
    for (const QString &path : {playPath(), partialPath()}) {
        if (QFileInfo(path).isFile() && !QFile::remove(path))
            qCWarning(lcMedia) << "cannot remove" << path;
    }
    setBar(0, 100);
    ui->label_loadtext->setText(QStringLiteral("您还未下载该视频"));
    m_nextClickStarts = true;
    storeChanges(true);
    startDownload();
}

void VideoTableWidgetCell::receiveUpdateDataProgress(qlonglong current, qlonglong total, qlonglong filesize)
{
    // An update whose three counts are all zero or negative carries nothing and is ignored.
    if (!m_lesson || (current <= 0 && total <= 0 && filesize <= 0))
        return;
    qint64 shownTotal;
    // Both the received count and the total are offset by filesize. Example: with filesize 4 MB,
    // total 6 MB and current 1 MB, the bar shows 5 MB of 10 MB. A negative total keeps the length
    // stored before.
    if (total >= 0) {
        shownTotal = filesize + total;
        m_lesson->fileBytes = shownTotal;
    } else {
        shownTotal = m_lesson->fileBytes; // the server does not tell: the length stored before
    }
    const qint64 received = filesize + current;
    m_lesson->receivedBytes = received;
    setBar(received, shownTotal);
    // The first update of a fresh download makes the lesson Partial, and storeChanges writes that
    // at once.
    if (m_state == LessonState::NotDownloaded)
        m_state = LessonState::Partial;
    // A begun download and its length are stored as they become known, not every packet.
    storeChanges(false);

    const qint64 elapsedMs = m_downloadClock.isValid() ? m_downloadClock.elapsed() : 0;
    // The rate uses only this run's current count over the run's elapsed milliseconds. Example:
    // 2048000 bytes in 10000 ms is 204.8 bytes per ms, shown as 200.00 KB/s, and 8192000 bytes
    // left then take 40 s.
    const double rate = elapsedMs > 0 ? double(current) / double(elapsedMs) : 0.0; // bytes per ms
    const QString elapsed = minutesAndSeconds(elapsedMs / 1000);
    // With no rate yet, or no known total, the time left shows a placeholder.
    QString remaining = QStringLiteral("--");
    if (rate > 0 && shownTotal > 0)
        remaining = minutesAndSeconds(qint64(double(shownTotal - received) / rate / 1000.0));
    ui->label_loadtext->setText(QStringLiteral("%1MB/%2MB 速度：%3KB/s 已用时：%4 剩余：%5")
                                    .arg(megabytes(received), megabytes(shownTotal),
                                         QString::number(rate * 1000.0 / 1024.0, 'f', 2), elapsed, remaining));
}

void VideoTableWidgetCell::receiveDownloadFinished(const QString &path)
{
    // The finished file's real size becomes both counts, whatever the progress updates said, and
    // saveLesson writes it without comparing.
    const qint64 size = QFileInfo(path).size();
    m_lesson->fileBytes = size;
    m_lesson->receivedBytes = size;
    m_state = LessonState::Downloaded;
    m_downloadClock.invalidate();
    m_nextClickStarts = true;
    setBar(size, size);
    setButton(QStringLiteral("播放"), image("cell_play.png"));
    showDownloadIndicator(Indicator::Downloaded);
    ui->label_loadtext->setText(QStringLiteral("下载已完成"));
    saveLesson();
}

void VideoTableWidgetCell::receiveNetworkError(QNetworkReply::NetworkError error)
{
    Q_UNUSED(error)
    resetAfterFailure();
    // The downloader's own wording is preferred; the fixed text is used only when no downloader
    // was made.
    UserNotice::showShared(VideoFiles::noticeGroup(), m_downloader ? m_downloader->userMessage() : QStringLiteral("视频下载失败，请检查网络连接后重试。"));
}

void VideoTableWidgetCell::receiveDownloadFailed(const QString &message)
{
    resetAfterFailure();
    UserNotice::showShared(VideoFiles::noticeGroup(), message);
}

int VideoTableWidgetCell::startPosition() const
{
    // Playback resumes from the stored last second only for a lesson already Played; anything else
    // starts at 0. The seconds are narrowed to int.
    return m_state == LessonState::Played && m_lesson ? int(m_lesson->playedSeconds) : 0;
}

void VideoTableWidgetCell::setPlaying(bool playing)
{
    // A lesson played for the first time shows no times until the player hands them back.
    if (playing && m_state != LessonState::Played && m_lesson) {
        m_lesson->durationSeconds = 0;
        m_lesson->playedSeconds = 0;
    }
    // Any call, including a stop, leaves the lesson Played, so from then on the bar and the line
    // show play times.
    m_state = LessonState::Played;
    m_playing = playing;
    if (playing)
        setButton(QStringLiteral("停止"), image("cell_stop.png"));
    else
        setButton(QStringLiteral("播放"), image("cell_play.png"));
    showPlayedTimes();
    storeChanges(true);
}

void VideoTableWidgetCell::setPlayTimes(int durationSeconds, int positionSeconds)
{
    if (!m_lesson)
        return;
    // These values are written to the bank on every call, even when unchanged, because saveLesson
    // is used here rather than storeChanges.
    m_lesson->durationSeconds = durationSeconds;
    m_lesson->playedSeconds = positionSeconds;
    m_state = LessonState::Played;
    saveLesson();
}

void VideoTableWidgetCell::showPlayedTimes()
{
    if (!m_lesson)
        return;
    // The bar shows the seconds played against the duration; a duration of zero gives a bar with
    // an empty range.
    setBar(m_lesson->playedSeconds, m_lesson->durationSeconds);
    ui->label_loadtext->setText(QStringLiteral("已播放：%1  总时长：%2")
                                    .arg(formatSeconds(m_lesson->playedSeconds), formatSeconds(m_lesson->durationSeconds)));
}

void VideoTableWidgetCell::setCellChecked(bool checked)
{
    ui->checkBox_cellchecked->setChecked(checked);
}

bool VideoTableWidgetCell::canBeChecked()
{
    // A complete or played lesson returns true and also resets the button to start on the next
    // click. An incomplete one returns true only while no download runs.
    if (m_state >= LessonState::Downloaded) {
        m_nextClickStarts = true;
        return true;
    }
    return m_nextClickStarts;
}

QString VideoTableWidgetCell::formatSeconds(qint64 seconds)
{
    // Each part is padded with a zero to two digits, and hours are not wrapped. Example: 3725
    // gives 01:02:05.
    auto part = [](qint64 v) { return v <= 9 ? QStringLiteral("0%1").arg(v) : QString::number(v); };
    return QStringLiteral("%1:%2:%3").arg(part(seconds / 3600), part((seconds % 3600) / 60), part(seconds % 60));
}

QString VideoTableWidgetCell::statusText() const
{
    return ui->label_loadtext->text();
}

QString VideoTableWidgetCell::buttonText() const
{
    return ui->pushButton_download->text();
}

void VideoTableWidgetCell::setButton(const QString &text, const QString &icon)
{
    ui->pushButton_download->setText(text);
    ui->pushButton_download->setIcon(QIcon(icon));
}

void VideoTableWidgetCell::setBar(qint64 value, qint64 maximum)
{
    // The bar counts in int: large files are shown in KiB.
    int shift = 0;
    // Example: a 3 GiB file (3221225472 bytes) is above INT_MAX, so shift becomes 10 and the bar
    // runs from 0 to 3145728, counted in KiB.
    while ((maximum >> shift) > INT_MAX || (value >> shift) > INT_MAX)
        shift += 10;
    ui->progressBar->setRange(0, int(qMax<qint64>(0, maximum) >> shift));
    // The value is clamped to the range from 0 to maximum before shifting, and a negative maximum
    // counts as 0.
    ui->progressBar->setValue(int(qBound<qint64>(0, value, qMax<qint64>(0, maximum)) >> shift));
}

void VideoTableWidgetCell::showDownloadIndicator(Indicator indicator)
{
    // m_stoppingMovies marks this stop as intended, so receivestateChanged does not restart the
    // animation.
    if (m_iconMovie && m_iconMovie->state() == QMovie::Running) {
        m_stoppingMovies = true;
        m_iconMovie->stop();
    }
    // Clearing the label also detaches the animation from it, as well as any picture.
    ui->label_downloadicon->clear();
    // The still pictures are a style of the label; the moving one replaces them.
    QString style;
    if (indicator == Indicator::NotDownloaded)
        style = QStringLiteral("border-image: url(:/VideoImages/images/VideoImages/videodownload_noraml.png);");
    else if (indicator == Indicator::Downloaded)
        style = QStringLiteral("border-image:url(:/VideoImages/images/VideoImages/videodownloadover.png);");
    ui->label_downloadicon->setStyleSheet(style);
    // The animation is made once and reused; the stopping mark is cleared before it starts again.
    if (indicator == Indicator::Downloading) {
        if (!m_iconMovie) {
            m_iconMovie = new QMovie(image("videodownloading.gif"));
            m_iconMovie->setCacheMode(QMovie::CacheAll);
            connect(m_iconMovie, &QMovie::frameChanged, this, &VideoTableWidgetCell::receiveFramChanged);
            connect(m_iconMovie, &QMovie::stateChanged, this, &VideoTableWidgetCell::receivestateChanged);
        }
        m_stoppingMovies = false;
        ui->label_downloadicon->setMovie(m_iconMovie);
        m_iconMovie->start();
    }
}

void VideoTableWidgetCell::receivestateChanged(QMovie::MovieState state)
{
    // Any stop that showDownloadIndicator did not ask for restarts the animation, which keeps it
    // looping while a download runs.
    if (state == QMovie::NotRunning && !m_stoppingMovies && m_iconMovie)
        m_iconMovie->start();
}

void VideoTableWidgetCell::receiveFramChanged(int framenumber)
{
    Q_UNUSED(framenumber);
}

void VideoTableWidgetCell::showTitle()
{
    if (!m_lesson)
        return;
    QLabel *line = ui->label_text;
    line->ensurePolished(); // the font of its style sheet
    // Before the label has a width, the full title is shown; the resize filter elides it once the
    // label is laid out.
    const int width = line->contentsRect().width();
    line->setText(width > 0 ? ElidedText::elide(line->font(), m_lesson->dirPath, width) : m_lesson->dirPath);
}

bool VideoTableWidgetCell::eventFilter(QObject *watched, QEvent *event)
{
    // Every resize of the title label elides the title again to the new width, and the event is
    // passed on unchanged.
    if (watched == ui->label_text && event->type() == QEvent::Resize)
        showTitle();
    return QWidget::eventFilter(watched, event);
}

void VideoTableWidgetCell::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void VideoTableWidgetCell::enterEvent(QEvent *event)
{
    // The hover look is rebuilt from the theme's current light colour each time the pointer
    // enters, so it follows theme changes; leaving restores the plain style.
    ui->widget_row->setStyleSheet(kRowHoverStyle.arg(Theme::current().light()));
    QWidget::enterEvent(event);
}

void VideoTableWidgetCell::leaveEvent(QEvent *event)
{
    ui->widget_row->setStyleSheet(kRowStyle);
    QWidget::leaveEvent(event);
}
