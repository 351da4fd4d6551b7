#pragma once
// The frameless player window of a lesson: a title bar, the drawing area the media engine
// renders into, and the control bar. It turns the bar's requests into engine calls, keeps the
// engine told of the area's size, remembers the lesson's duration and the last position, and
// stops the engine when it closes. Closing tells the owner (sendVideoWidgetClose) and deletes
// the window. It opens with the keys on the play/pause button. Every control of its title and
// control bars takes Tab and shows the focus frame;
// the arrows and Esc are the player's wherever the focus is; Space and P play or pause unless a
// framed button has the focus, which Space presses as everywhere. The engine comes from
// the media engine module (the lessons page has it loaded on a thread before the first player is
// made; a player made before loads it itself); without it the window says so when asked to play
// and closes. Full screen fills the screen's room: the window manager maximises the window, and
// where none runs (a bare X server) the player takes the room itself and gives it back.

#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "video/ConfigVideo.h"

namespace Ui {
class VideoWidget;
}
class ConfigVideo;
class MediaPlayback;

class VideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoWidget(QWidget *parent = nullptr);
    ~VideoWidget() override;

    void setVideoName(const QString &name);
    // The name the title bar shows for the file (the lesson's title); the file name when empty.
    void setDisplayName(const QString &name) { m_displayName = name; }
    // Binds the engine's surface to the drawing area; 0.
    int initSdlWindow();
    // Creates the control bar (once) and starts the lesson at a per-mille position.
    void initConfigVideo(int position);
    // Duration of the lesson and the position last reported, in whole seconds; readable after
    // the engine has stopped.
    int playDurationSeconds() const { return m_durationSeconds; }
    int playCurrentSeconds() const { return m_currentSeconds; }
    // Stops the engine and removes the control bar; later calls do nothing.
    void releasePlayer();
    int playModel(const QFileInfo &info, ConfigVideo::PlayRequest model, bool descramble);
    void toggleFullScreen();
    // True while the player fills the screen (maximised by the window manager, or filling the
    // screen's room itself where none runs).
    bool isFullScreenShown() const { return m_filled || isMaximized(); }

    ConfigVideo *controlBar() const;
    // The media engine; null when its module could not be loaded (engineError() says why).
    MediaPlayback *engine() const { return m_engine; }
    QString engineError() const { return m_engineError; }
    int playState() const { return m_playState; }

signals:
    void sendVideoWidgetClose(int tag);

public slots:
    void receiveConfigVideoPlayModel(QFileInfo info, ConfigVideo::PlayRequest model, bool isdecryption);
    void receiveHorizontalSliderMoved(int pos, int vlome);
    void receiveVolome(int volume);
    void receiveFullScreen(bool isfull);

private slots:
    void on_pushButton_min_clicked();
    void on_pushButton_max_clicked();
    void on_pushButton_exit_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void engineStopped();
    // The player's keys, one route: Space and P play or pause (unless a framed button takes
    // Space), the arrows up and down change the volume, left and right step 10 s, Esc closes
    // the player.
    // True when the key is one of them.
    bool playerKey(int key);
    // The controls of a bar take the player's keys (the arrows and Esc go to playerKey before
    // a slider or a button takes them); Return presses a framed button as everywhere.
    void takePlayerKeys(QWidget *part);
    // Shows where a seek has put the lesson on the time label and the slider.
    void showSoughtPlace();
    // "hh:mm:ss" of whole seconds, 0 included.
    static QString clockText(int seconds);

    Ui::VideoWidget *ui;
    MediaPlayback *m_engine = nullptr;
    QString m_engineError;
    QPointer<ConfigVideo> m_bar;
    int m_playState = 0;
    QString m_videoName;
    QString m_displayName;
    int m_startPermille = 0;
    int m_durationSeconds = 0;
    int m_currentSeconds = 0;
    int m_lastPermille = 0;
    bool m_released = false;
    bool m_closing = false;
    // Full screen without a window manager: the player fills the room itself and goes back to
    // the place it had before.
    bool m_filled = false;
    QRect m_placeBeforeFill;
};
