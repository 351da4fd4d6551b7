/*
 * Control bar that turns button and slider actions into signals for the player window and mirrors
 * the window's feedback. m_playState is 2 while playing and 3 while paused (0 before the first
 * start), and m_stopped overrides both until the next play click. m_seekDragging holds off
 * position updates from the window between a CusSlider press or move and its release, which then
 * emits a single seek. m_volume is the level to return to when unmuting, and the slider's value
 * goes to the config on release.
 */
#include "video/ConfigVideo.h"

#include "core/PublicData.h"
#include "core/PublicIniData.h"

#include "ui_ConfigVideo.h"

#include <QMetaType>

namespace {
// Here %1 is the image name: the normal and pressed states use name.png and hover uses
// namehover.png. For example, "pause" gives pause.png and pausehover.png.
const QString kButtonStyle = QStringLiteral(
    "QPushButton{border-image: url(:/VideoImages/images/VideoImages/%1.png);}"
    "QPushButton:hover{border-image: url(:/VideoImages/images/VideoImages/%1hover.png); }"
    "QPushButton:pressed{border-image: url(:/VideoImages/images/VideoImages/%1.png);}");
// This is both the top of the volume slider and the bound applied to a stored volume.
constexpr int MaxVolume = 128;
}

ConfigVideo::ConfigVideo(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ConfigVideo)
{
    ui->setupUi(this);
    // Registering QFileInfo lets it be carried through queued signal connections.
    qRegisterMetaType<QFileInfo>("QFileInfo");
    // The seek slider works in units of 0..1000. setSliderValue and the position sent on release
    // use the same units.
    ui->horizontalSlider->setRange(0, 1000);
    ui->horizontalSlider->setValue(0);
    m_seekDragging = false;
    resetTimeDisplay();
    m_stopped = false;
    m_soundOn = true;
    ui->horizontalSlider_volume->setRange(0, MaxVolume);
    m_volume = 50;
    ui->horizontalSlider_volume->setValue(50);
    m_fullScreen = false;
    // The check box stays hidden, but its checked state is still sent as the third argument of
    // every sendVideoPlayModel.
    ui->checkBox->hide();
    connect(ui->horizontalSlider, &CusSlider::sendCusSliderPress, this, &ConfigVideo::receiveCusSliderPress);
    connect(ui->horizontalSlider, &CusSlider::sendCusSliderMove, this, &ConfigVideo::receiveCusSliderMove);
    connect(ui->horizontalSlider, &CusSlider::sendCusSliderRelease, this, &ConfigVideo::receiveCusSliderRelease);
    const QString stored = PublicData::getPublicData()->getConfigValue(ConfigKeys::VideoVolume);
    if (!stored.isEmpty()) {
        // The stored text is clamped: "200" becomes 128, and text that is not a number becomes 0.
        // m_soundOn stays true either way.
        m_volume = qBound(0, stored.toInt(), MaxVolume);
        ui->horizontalSlider_volume->setValue(m_volume);
    }
    // The bar plays one lesson: it has no previous or next lesson to go to.
    ui->pushButton_down->hide();
    ui->pushButton_up->hide();
}

ConfigVideo::~ConfigVideo()
{
    delete ui;
}

int ConfigVideo::volumeSliderValue() const
{
    return ui->horizontalSlider_volume->value();
}

QString ConfigVideo::timeText() const
{
    return ui->label_time->text();
}

void ConfigVideo::setButtonImage(QWidget *button, const QString &name)
{
    button->setStyleSheet(kButtonStyle.arg(name));
}

void ConfigVideo::resetTimeDisplay()
{
    // While the user drags, the slider is left where the hand holds it, and only the time text is
    // reset.
    if (!m_seekDragging)
        ui->horizontalSlider->setValue(0);
    ui->label_time->setText(QStringLiteral("00:00:00/00:00:00"));
}

void ConfigVideo::receiveConfigPlay(QFileInfo info, int pos)
{
    m_file = info;
    m_startPosition = pos;
    startPlay();
}

void ConfigVideo::startPlay()
{
    resetTimeDisplay();
    setButtonImage(ui->pushButton_playOrPause, QStringLiteral("pause"));
    ui->pushButton_playOrPause->setToolTip(QStringLiteral("暂停"));
    m_playState = 2;
    emit sendVideoPlayModel(m_file, PlayRequest::Start, ui->checkBox->isChecked());
}

void ConfigVideo::on_pushButton_playOrPause_clicked()
{
    // After a stop, play starts the lesson over with Start instead of Resume. Otherwise the button
    // toggles between 2 and 3. A state of 0 falls to the Resume branch.
    if (m_stopped) {
        m_stopped = false;
        startPlay();
    } else if (m_playState == 2) {
        setButtonImage(ui->pushButton_playOrPause, QStringLiteral("play"));
        ui->pushButton_playOrPause->setToolTip(QStringLiteral("播放"));
        m_playState = 3;
        emit sendVideoPlayModel(m_file, PlayRequest::Pause, ui->checkBox->isChecked());
    } else {
        m_playState = 2;
        setButtonImage(ui->pushButton_playOrPause, QStringLiteral("pause"));
        ui->pushButton_playOrPause->setToolTip(QStringLiteral("暂停"));
        emit sendVideoPlayModel(m_file, PlayRequest::Resume, ui->checkBox->isChecked());
    }
}

void ConfigVideo::focusPlayButton()
{
    ui->pushButton_playOrPause->setFocus(Qt::OtherFocusReason);
}

void ConfigVideo::togglePlay()
{
    on_pushButton_playOrPause_clicked();
}

void ConfigVideo::showPaused(bool paused)
{
    // Nothing is emitted because the engine already paused or resumed itself. A stopped bar, or a
    // state that already matches, is left as it is.
    if (m_stopped || m_playState == (paused ? 3 : 2))
        return;
    m_playState = paused ? 3 : 2;
    setButtonImage(ui->pushButton_playOrPause, paused ? QStringLiteral("play") : QStringLiteral("pause"));
    ui->pushButton_playOrPause->setToolTip(paused ? QStringLiteral("播放") : QStringLiteral("暂停"));
}

void ConfigVideo::on_pushButton_stop_clicked()
{
    // A repeated stop is ignored. m_playState is kept, and the next play click goes through the
    // m_stopped branch.
    if (m_stopped)
        return;
    m_stopped = true;
    resetTimeDisplay();
    setButtonImage(ui->pushButton_playOrPause, QStringLiteral("play"));
    ui->pushButton_playOrPause->setToolTip(QStringLiteral("播放"));
    emit sendVideoPlayModel(m_file, PlayRequest::Stop, ui->checkBox->isChecked());
}

void ConfigVideo::setTimeText(const QString &text)
{
    ui->label_time->setText(text);
}

void ConfigVideo::setSliderValue(int value)
{
    // Positions the engine reports during a drag are dropped, so the slider does not jump back.
    if (!m_seekDragging)
        ui->horizontalSlider->setValue(value);
}

// Press and drag only move the slider (the engine's reports do not move it meanwhile); the
// release seeks, once, to where the user let go.
void ConfigVideo::receiveCusSliderPress(int pos)
{
    Q_UNUSED(pos);
    m_seekDragging = true;
}

void ConfigVideo::receiveCusSliderMove(int pos)
{
    Q_UNUSED(pos);
    m_seekDragging = true;
}

void ConfigVideo::receiveCusSliderRelease(int pos)
{
    // CusSlider emits a press only when the value changes. A click on the slider's current spot
    // with no drag therefore sends no seek.
    if (!m_seekDragging)
        return;
    m_seekDragging = false;
    // The current volume slider value travels with the seek.
    emit sendHorizontalSliderMoved(pos, ui->horizontalSlider_volume->value());
}

void ConfigVideo::storeVolume()
{
    PublicData::getPublicData()->setConfigValue(ConfigKeys::VideoVolume,
                                                QString::number(ui->horizontalSlider_volume->value()));
}

void ConfigVideo::on_horizontalSlider_volume_sliderMoved(int position)
{
    m_volume = position;
    setButtonImage(ui->pushButton_setvolume, position == 0 ? QStringLiteral("volume0") : QStringLiteral("volume"));
    emit sendVolume(m_volume);
}

void ConfigVideo::on_horizontalSlider_volume_sliderReleased()
{
    // The volume chosen is kept for the next lesson.
    storeVolume();
}

void ConfigVideo::on_pushButton_setvolume_clicked()
{
    // Mute sets the slider and the engine to 0 but keeps m_volume. For example, at 70, mute shows
    // 0 and unmute restores 70.
    if (m_soundOn) {
        ui->horizontalSlider_volume->setValue(0);
        emit sendVolume(0);
        setButtonImage(ui->pushButton_setvolume, QStringLiteral("volume0"));
    } else {
        ui->horizontalSlider_volume->setValue(m_volume);
        emit sendVolume(m_volume);
        setButtonImage(ui->pushButton_setvolume, QStringLiteral("volume"));
    }
    m_soundOn = !m_soundOn;
}

void ConfigVideo::volumeUp()
{
    // The level steps by 10 and is clamped, so 125 becomes 128. It neither changes m_soundOn nor
    // saves the volume.
    m_volume = qMin(ui->horizontalSlider_volume->value() + 10, ui->horizontalSlider_volume->maximum());
    ui->horizontalSlider_volume->setValue(m_volume);
    emit sendVolume(ui->horizontalSlider_volume->value());
}

void ConfigVideo::volumeDown()
{
    m_volume = qMax(ui->horizontalSlider_volume->value() - 10, 0);
    ui->horizontalSlider_volume->setValue(m_volume);
    emit sendVolume(ui->horizontalSlider_volume->value());
}

void ConfigVideo::switchFullScreen()
{
    // The signal carries the state from before the switch: the first call emits false and leaves
    // m_fullScreen true.
    setButtonImage(ui->pushButton_full, m_fullScreen ? QStringLiteral("full") : QStringLiteral("nofull"));
    emit sendFullScreen(m_fullScreen);
    m_fullScreen = !m_fullScreen;
}

void ConfigVideo::on_pushButton_full_clicked()
{
    switchFullScreen();
}

