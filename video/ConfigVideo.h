#pragma once
// The player's control bar: seek slider, time, stop, play/pause, mute with a volume slider and
// full screen. It plays nothing itself: it turns the user's actions into signals the player
// window connects, and the window feeds back position and time. The volume is kept in
// Config.ini ("Video/VideoVolumn").

#include <QFileInfo>
#include <QString>
#include <QWidget>

namespace Ui {
class ConfigVideo;
}

class ConfigVideo : public QWidget
{
    Q_OBJECT
public:
    // Requests of sendVideoPlayModel.
    enum class PlayRequest { Start = 1, Resume = 2, Pause = 3, Stop = 4 };
    Q_ENUM(PlayRequest)

    explicit ConfigVideo(QWidget *parent = nullptr);
    ~ConfigVideo() override;

    void setTimeText(const QString &text);
    void setSliderValue(int value);
    void volumeUp();
    void volumeDown();
    void switchFullScreen();
    void startPlay();
    // The play/pause button as if pressed (the space key of the player).
    void togglePlay();
    // Shows a pause or resume the engine made by itself (its own keys), without a request.
    void showPaused(bool paused);
    // Gives the keys to the play/pause button (the player opens so: Space pauses the lesson).
    void focusPlayButton();

    int playState() const { return m_playState; }
    bool isFullScreen() const { return m_fullScreen; }
    int volume() const { return m_volume; }
    int volumeSliderValue() const;
    QString timeText() const;
    QFileInfo file() const { return m_file; }
    int startPosition() const { return m_startPosition; }

signals:
    void sendVideoPlayModel(QFileInfo info, ConfigVideo::PlayRequest model, bool isdecryption);
    void sendHorizontalSliderMoved(int pos, int volume);
    void sendVolume(int volume);
    void sendFullScreen(bool isfull);
    void sendHoverIn(int x, int y);
    void sendHoverOut(int x, int y);

public slots:
    void receiveConfigPlay(QFileInfo info, int pos);
    void receiveCusSliderPress(int pos);
    void receiveCusSliderMove(int pos);
    void receiveCusSliderRelease(int pos);

private slots:
    void on_pushButton_playOrPause_clicked();
    void on_pushButton_stop_clicked();
    void on_horizontalSlider_volume_sliderMoved(int position);
    void on_horizontalSlider_volume_sliderReleased();
    void on_pushButton_setvolume_clicked();
    void on_pushButton_full_clicked();

private:
    void resetTimeDisplay();
    void setButtonImage(QWidget *button, const QString &name);
    void storeVolume();

    Ui::ConfigVideo *ui;
    int m_playState = 0;
    bool m_seekDragging = false;
    bool m_stopped = false;
    bool m_soundOn = true;
    int m_volume = 50;
    bool m_fullScreen = false;
    QFileInfo m_file;
    int m_startPosition = 0;
};
