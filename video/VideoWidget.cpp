#include "video/VideoWidget.h"

#include "video/ConfigVideo.h"
#include "video/VideoDrawClass.h"
#include "video/MediaModule.h"
#include "video/VideoLessonData.h"
#include "video/playback/LessonScramble.h"
#include "video/playback/Logging.h"
#include "video/playback/MediaPlayback.h"
#include "widgets/UserNotice.h"
#include "widgets/FramelessDialog.h"

#include "ui_VideoWidget.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowManager.h"
#include "platform/WindowMove.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

VideoWidget::VideoWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoWidget)
{
    FramelessDialog::setUp(this, FramelessDialog::Kind::Window, FramelessDialog::Option::DeleteOnClose,
                           [this] { ui->setupUi(this); });
    // Moved by its title strip (not while it fills the screen).
    WindowMove::attach(this, [this](const QPoint &at) { return !m_filled && QRect(ui->widget_title->mapTo(this, QPoint(0, 0)), QSize(width(), ui->widget_title->height())).contains(at); });
    // Where its page puts it (the middle of the screen), never past the screen's room.
    ScreenRoom::keepInside(this, ScreenRoom::AsPlaced);
    // The keys reach the window when none of its controls has the focus; Tab goes from control
    // to control (the window itself is no stop, it shows no frame).
    setFocusPolicy(Qt::ClickFocus);
    // "明题灯" is the player's caption drawn as a button that does nothing: no control, so no
    // stop of Tab and never framed when the player opens; a press on it moves the window as
    // the rest of its title strip does.
    ui->pushButton_menu->setFocusPolicy(Qt::NoFocus);
    ui->pushButton_menu->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The title bar's buttons take Tab and Return as Space.
    takePlayerKeys(ui->widget_title);
    m_engine = MediaModule::createPlayback(this, &m_engineError);
    if (!m_engine)
        return;
    connect(m_engine, &MediaPlayback::positionChanged, this, [this](int permille, double seconds, const QString &text) {
        // After a seek the engine reports the place sought until the lesson plays on from
        // there, never a moment before it: what it reports is what is shown and kept.
        m_lastPermille = permille;
        if (!std::isnan(seconds) && seconds >= 0)
            m_currentSeconds = m_durationSeconds > 0 ? qMin(int(seconds), m_durationSeconds) : int(seconds);
        if (m_bar) {
            m_bar->setSliderValue(permille);
            m_bar->setTimeText(text);
        }
    });
    connect(m_engine, &MediaPlayback::durationChanged, this, [this](int seconds, const QString &) {
        m_durationSeconds = seconds;
    });
    connect(m_engine, &MediaPlayback::endReached, this, [this] {
        // The lesson has played out: the clock holds at its end and the button offers play
        // again (the last picture stays; a seek plays on from there).
        if (m_engine->isPlaying() && !m_engine->isPaused())
            m_engine->togglePause();
    });
    connect(m_engine, &MediaPlayback::pausedChanged, this, [this](bool paused) {
        if (m_bar)
            m_bar->showPaused(paused);
    });
    connect(m_engine, &MediaPlayback::errorOccurred, this, [](const QString &message) { UserNotice::showShared(VideoFiles::noticeGroup(), message); });
    connect(m_engine, &MediaPlayback::stopped, this, &VideoWidget::engineStopped);
    connect(m_engine, &MediaPlayback::volumeStepRequested, this, [this](int direction) {
        if (!m_bar)
            return;
        if (direction > 0)
            m_bar->volumeUp();
        else
            m_bar->volumeDown();
    });
    connect(m_engine, &MediaPlayback::fullScreenToggleRequested, this, &VideoWidget::toggleFullScreen);
    connect(ui->widget_draw, &VideoDrawClass::resized, this,
            [this](int width, int height) { m_engine->setDrawAreaSize(width, height); });
}

VideoWidget::~VideoWidget()
{
    releasePlayer();
    delete ui;
}

void VideoWidget::setVideoName(const QString &name)
{
    m_videoName = name;
}

int VideoWidget::initSdlWindow()
{
    if (!m_engine)
        return 0;
    const WId id = ui->widget_draw->winId();
    m_engine->setWindowId(id);
    qCDebug(lcMedia) << "winID:" << QStringLiteral("SDL_WINDOWID=0x%1").arg(qulonglong(id), 0, 16);
    return 0;
}

void VideoWidget::initConfigVideo(int position)
{
    if (m_released)
        return;
    if (!m_bar) {
        m_bar = new ConfigVideo(this);
        connect(m_bar, &ConfigVideo::sendVideoPlayModel, this, &VideoWidget::receiveConfigVideoPlayModel);
        connect(m_bar, &ConfigVideo::sendHorizontalSliderMoved, this, &VideoWidget::receiveHorizontalSliderMoved);
        connect(m_bar, &ConfigVideo::sendVolume, this, &VideoWidget::receiveVolome);
        connect(m_bar, &ConfigVideo::sendFullScreen, this, &VideoWidget::receiveFullScreen);
        ui->verticalLayout_add->addWidget(m_bar);
        takePlayerKeys(m_bar);
        // The player opens with the keys on play/pause, not on the first button of its title
        // bar: the first Space a user presses pauses the lesson instead of minimising the window
        // (with a window manager the player would vanish from the screen). The bar is shown
        // first: the layout would show it only in the next turn, and a hidden control hands the
        // keys on.
        m_bar->show();
        m_bar->focusPlayButton();
    }
    m_startPermille = qBound(0, position, 1000);
    m_bar->receiveConfigPlay(QFileInfo(m_videoName), m_startPermille);
}

void VideoWidget::receiveConfigVideoPlayModel(QFileInfo info, ConfigVideo::PlayRequest model, bool isdecryption)
{
    if (playModel(info, model, isdecryption) == -1)
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

int VideoWidget::playModel(const QFileInfo &info, ConfigVideo::PlayRequest model, bool descramble)
{
    // A request after a start that did not get through to the engine counts as a resume.
    const ConfigVideo::PlayRequest request = m_playState == 1 ? ConfigVideo::PlayRequest::Resume : model;
    m_playState = int(request);
    if (info.isDir() || !info.exists()) {
        qCWarning(lcMedia) << "no video file" << info.filePath();
        UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("视频文件已不存在。"));
        return -1;
    }
    if (!m_engine) {
        UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("视频播放组件无法加载：%1").arg(m_engineError));
        return -1;
    }
    switch (request) {
    case ConfigVideo::PlayRequest::Start: {
        ui->label_videoname->setText(m_displayName.isEmpty() ? info.fileName() : m_displayName);
        m_playState = 2;
        // A start after a stop goes on where the stop left the lesson.
        const int start = m_engine->isPlaying() || m_lastPermille <= 0 ? m_startPermille : m_lastPermille;
        m_engine->stop();
        m_engine->setDrawAreaSize(ui->widget_draw->width(), ui->widget_draw->height());
        if (m_bar)
            m_engine->setVolume(m_bar->volumeSliderValue());
        ui->widget_draw->setEngineDrawing(true);
        m_engine->play(info.absoluteFilePath(), descramble, LessonScramble::scrambleByteSetting(), start);
        break;
    }
    case ConfigVideo::PlayRequest::Resume:
        if (m_engine->isPaused())
            m_engine->togglePause();
        break;
    case ConfigVideo::PlayRequest::Pause:
        if (m_engine->isPlaying() && !m_engine->isPaused())
            m_engine->togglePause();
        break;
    case ConfigVideo::PlayRequest::Stop:
        m_engine->stop();
        break;
    default:
        break;
    }
    return 0;
}

void VideoWidget::engineStopped()
{
    ui->widget_draw->setEngineDrawing(false);
}

void VideoWidget::receiveHorizontalSliderMoved(int pos, int vlome)
{
    if (!m_engine)
        return;
    m_engine->setVolume(vlome);
    const int permille = qBound(0, pos, 1000);
    m_engine->seekPermille(permille);
    showSoughtPlace();
}

void VideoWidget::showSoughtPlace()
{
    // A paused engine reports no position: the place sought is where the lesson now stands,
    // and the label and the slider show it at once, playing or not.
    if (!m_engine || m_durationSeconds <= 0)
        return;
    const double at = m_engine->positionSeconds();
    if (std::isnan(at)) // no lesson open (bounded, it would read as the end)
        return;
    const double seconds = qBound(0.0, at, double(m_durationSeconds));
    const int permille = qMin(1000, int(seconds * 1000 / m_durationSeconds));
    m_lastPermille = permille;
    m_currentSeconds = int(seconds);
    if (m_bar) {
        m_bar->setSliderValue(permille);
        m_bar->setTimeText(QStringLiteral("%1/%2").arg(clockText(m_currentSeconds), clockText(m_durationSeconds)));
    }
}

QString VideoWidget::clockText(int seconds)
{
    return seconds > 0 ? MediaPlayback::formatPlayTime(seconds) : QStringLiteral("00:00:00");
}

void VideoWidget::receiveVolome(int volume)
{
    if (m_engine)
        m_engine->setVolume(volume);
}

void VideoWidget::receiveFullScreen(bool isfull)
{
    // Full screen is the screen's room. A window manager fills it when asked to maximise the
    // window; on a bare X server nobody does (Qt would call the window maximised while it kept
    // its size: the button would do nothing and the next Esc would only take that back), so
    // there the player fills the room itself and goes back to the place it had.
    if (isfull) {
        if (m_filled) {
            m_filled = false;
            setGeometry(m_placeBeforeFill);
        } else {
            showNormal();
        }
    } else if (QGuiApplication::platformName() == QLatin1String("xcb") && !WindowManager::isRunning()) {
        if (!m_filled) {
            m_placeBeforeFill = geometry();
            m_filled = true;
            setGeometry(ScreenRoom::available(this));
        }
    } else {
        showMaximized();
    }
}

void VideoWidget::toggleFullScreen()
{
    if (m_bar)
        m_bar->switchFullScreen();
}

void VideoWidget::on_pushButton_min_clicked()
{
    showMinimized();
}

void VideoWidget::on_pushButton_max_clicked()
{
    toggleFullScreen();
}

void VideoWidget::on_pushButton_exit_clicked()
{
    close();
}

void VideoWidget::releasePlayer()
{
    if (m_released)
        return;
    m_released = true;
    if (m_engine)
        m_engine->stop();
    delete m_bar.data();
    m_bar = nullptr;
}

void VideoWidget::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    releasePlayer();
    emit sendVideoWidgetClose(0);
    event->accept();
}

void VideoWidget::resizeEvent(QResizeEvent *event)
{
    if (m_engine)
        m_engine->setDrawAreaSize(ui->widget_draw->width(), ui->widget_draw->height());
    QWidget::resizeEvent(event);
}

void VideoWidget::takePlayerKeys(QWidget *part)
{
    const QList<QWidget *> controls = part->findChildren<QWidget *>();
    for (QWidget *control : controls)
        control->installEventFilter(this);
}

bool VideoWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The arrows and Esc are the player's wherever the focus is in its bars: a slider or a
    // button would take them for itself (a slider steps its knob, a button moves the focus).
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Escape:
                playerKey(key->key());
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool VideoWidget::playerKey(int key)
{
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_P:
        if (m_bar)
            m_bar->togglePlay();
        return true;
    case Qt::Key_Up:
        if (m_bar)
            m_bar->volumeUp();
        return true;
    case Qt::Key_Down:
        if (m_bar)
            m_bar->volumeDown();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A step counts from the last place asked while that seek is under way (the engine's).
        if (m_engine) {
            m_engine->handleKey(key);
            showSoughtPlace();
        }
        return true;
    case Qt::Key_Escape:
        // Full screen, Esc first returns the window to its size; else it closes the player.
        if (isFullScreenShown())
            toggleFullScreen();
        else
            close();
        return true;
    default:
        return false;
    }
}

void VideoWidget::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused control did not take (Space and P on a slider or on the window itself;
    // a button takes Space and presses itself).
    if (!playerKey(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}




void VideoWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton
        && QRect(0, 0, ui->widget_title->width(), ui->widget_title->height()).contains(event->pos()))
        toggleFullScreen();
    QWidget::mouseDoubleClickEvent(event);
}

ConfigVideo *VideoWidget::controlBar() const
{
    return m_bar;
}
