/*
 * Animated title-bar button. init takes the strips and gives each one a QVariantAnimation that
 * counts frame numbers 0 to 24 over one second; each step stores the frame and repaints. Entering
 * starts the enter animation, leaving starts the leave one if there is one, and both emit the
 * button's index. paintEvent cuts the current frame out of its strip by width and draws the
 * caption below it.
 */
#include "widgets/NavigateButton.h"

#include <QPainter>
#include <QVariantAnimation>

#include "platform/DesktopDefaults.h"

namespace {
// The kFrames frames sit side by side in each strip; kPlateX and kPlateY place the picture inside
// the button.
const int kFrames = 25;
const int kPlateX = 25;
const int kPlateY = 15;
} // namespace

NavigateButton::NavigateButton(QWidget *parent)
    : QPushButton(parent)
{
}

// The animations have no parent, so they are deleted here.
NavigateButton::~NavigateButton()
{
    delete m_enterAnimation;
    delete m_leaveAnimation;
}

QVariantAnimation *NavigateButton::makeAnimation()
{
    auto *animation = new QVariantAnimation;
    animation->setStartValue(0);
    // The values 0 to kFrames - 1 are frame numbers; one second for 25 frames is about one frame
    // every 40 ms.
    animation->setEndValue(kFrames - 1);
    animation->setDuration(1000);
    return animation;
}

void NavigateButton::init(const QString &text, const QColor &color, const QString &plateName,
                          const QString &enterStrip, const QString &leaveStrip)
{
    // An empty leave path means no leave animation at all, not just an empty picture.
    setUp(text, color, plateName, enterStrip.isEmpty() ? QPixmap() : QPixmap(enterStrip),
          leaveStrip.isEmpty() ? QPixmap() : QPixmap(leaveStrip), !leaveStrip.isEmpty());
}

void NavigateButton::init(const QString &text, const QColor &color, const QString &plateName, const QPixmap &enterStrip)
{
    setUp(text, color, plateName, enterStrip, QPixmap(), false);
}

void NavigateButton::setUp(const QString &text, const QColor &color, const QString &plateName, const QPixmap &enter,
                           const QPixmap &leave, bool hasLeave)
{
    // A second init replaces the frames and animations of the first.
    delete m_enterAnimation;
    m_enterAnimation = nullptr;
    delete m_leaveAnimation;
    m_leaveAnimation = nullptr;
    m_enterStrip = QPixmap();
    m_leaveStrip = QPixmap();

    m_selected = false;
    m_text = text;
    m_color = color;

    setCursor(Qt::PointingHandCursor);
    m_outside = true;
    m_hovering = false;
    // Both indices start at the last frame, so before any animation runs the button shows the end
    // frame of its strip.
    m_enterIndex = kFrames - 1;
    m_leaveIndex = kFrames - 1;
    m_plateName = plateName;

    m_enterStrip = enter;
    m_frameHeight = enter.height();
    // Integer division: a strip 2500 pixels wide gives frames 100 pixels wide. A strip narrower
    // than 25 pixels gives width 0, and then no picture is drawn.
    m_frameWidth = enter.width() / kFrames;
    m_enterAnimation = makeAnimation();
    connect(m_enterAnimation, &QVariantAnimation::valueChanged, this, &NavigateButton::entervaluechange);

    if (hasLeave) {
        m_leaveStrip = leave;
        m_leaveAnimation = makeAnimation();
        connect(m_leaveAnimation, &QVariantAnimation::valueChanged, this, &NavigateButton::leavevaluechange);
    }
    update();
}

int NavigateButton::getIndex() const
{
    return m_index;
}

void NavigateButton::setIndex(int index)
{
    m_index = index;
}

void NavigateButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

bool NavigateButton::isSelected() const
{
    return m_selected;
}

void NavigateButton::entervaluechange(QVariant value)
{
    m_enterIndex = qBound(0, value.toInt(), kFrames - 1);
    update();
}

void NavigateButton::leavevaluechange(QVariant value)
{
    m_leaveIndex = qBound(0, value.toInt(), kFrames - 1);
    update();
}

void NavigateButton::enterEvent(QEvent *event)
{
    m_hovering = true;
    // m_outside keeps a second enter without a leave in between from emitting again.
    if (m_outside)
        emit sendButtonEnter(m_index);
    m_outside = false;
    // A running animation is not restarted, so re-entering during a run lets it finish.
    if (m_enterAnimation && m_enterAnimation->state() != QAbstractAnimation::Running)
        m_enterAnimation->start();
    QPushButton::enterEvent(event);
}

void NavigateButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    if (!m_outside)
        emit sendButtonLeave(m_index);
    m_outside = true;
    if (m_leaveAnimation && m_leaveAnimation->state() != QAbstractAnimation::Running)
        m_leaveAnimation->start();
    QPushButton::leaveEvent(event);
}

QSize NavigateButton::sizeHint() const
{
    // The button paints its caption in a font of its own (paintEvent) at the place its size
    // gives it: a push button's hint measures the caption in the widget's font, which is never
    // painted, and that measuring loaded the application's default font before the first paint.
    const QSize least = minimumSize();
    return least.isEmpty() ? QPushButton::sizeHint() : least;
}

void NavigateButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect frameRect(kPlateX, kPlateY, m_frameWidth, m_frameHeight);

    if (m_plateName.isEmpty()) {
        painter.setPen(QPen(m_color, 1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        painter.setBrush(QBrush(m_color, Qt::SolidPattern));
        painter.drawRoundedRect(frameRect, 5, 5, Qt::AbsoluteSize);
    }

    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    // The forms' "微软雅黑", by the name of the face it is drawn in (platform/DesktopDefaults.h).
    QFont font(DesktopDefaults::uiFamily(), 11);
    font.setWeight(75);
    painter.setFont(font);

    // While the pointer is away and a leave animation exists, the leave strip and its frame are
    // shown; otherwise the enter strip is.
    const bool leaving = !m_hovering && m_leaveAnimation; // a leave strip was given
    const QPixmap &strip = leaving ? m_leaveStrip : m_enterStrip;
    const int frame = leaving ? m_leaveIndex : m_enterIndex;
    // The source rectangle starts at frame × width: frame 3 of 100-pixel frames starts at x 300.
    if (!strip.isNull() && m_frameWidth > 0)
        painter.drawPixmap(frameRect, strip, QRect(frame * m_frameWidth, 0, m_frameWidth, m_frameHeight));

    // The caption fills the space below the picture, from its bottom plus kPlateY down to the
    // button's bottom-right corner.
    painter.drawText(QRect(QPoint(0, m_frameHeight + kPlateY), rect().bottomRight()), Qt::AlignCenter, m_text);

    // The veil is light grey at alpha 50, painted over everything else.
    if (m_selected)
        painter.fillRect(rect(), QColor(220, 220, 220, 50));
}
