/*
 * A search line edit with a flat clear button placed inside its right edge by a layout on the
 * field itself. The button starts hidden and is shown only while the text is non-empty. Clicking
 * it clears the field, and that text change hides the button again.
 */
#include "jotpad/NoteSearchEdit.h"
#include "platform/KeywordLimit.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace jotpad {

namespace {

// A round grey "x" drawn at the size it is shown, for every pixel ratio of the screens, so it
// stays crisp instead of a stretched picture.
QPixmap clearPixmap(const QColor &disc, qreal ratio)
{
    // With ratio 2 the pixmap is 32 pixels wide; the device pixel ratio set next lets the painter
    // keep drawing in 16 × 16 logical units.
    const int side = qRound(16 * ratio);
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    return pixmap;
}

} // namespace

QIcon NoteSearchEdit::clearIcon()
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0})
        icon.addPixmap(clearPixmap(QColor(170, 170, 170), ratio));
    return icon;
}

NoteSearchEdit::NoteSearchEdit(QWidget *parent)
    : QLineEdit(parent), m_clearButton(new QPushButton(this))
{
    KeywordLimit::apply(this);
    auto *layout = new QHBoxLayout(this);
    layout->setDirection(QBoxLayout::LeftToRight);
    // The stretch pushes the button to the right end of the field.
    layout->addStretch();
    layout->addWidget(m_clearButton);
    layout->setContentsMargins(8, 0, 5, 0);
    setContentsMargins(0, 0, 0, 0);
    // The 16-pixel right text margin keeps typed text from running under the button.
    setTextMargins(0, 1, 16, 1);

    m_clearButton->setFixedSize(16, 16);
    m_clearButton->setFlat(true);
    // Without focus of its own, a click leaves the keyboard focus in the field.
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->setToolTip(QStringLiteral("清空"));
    m_clearButton->setIconSize(QSize(16, 16));
    m_clearButton->setIcon(clearIcon());
    m_clearButton->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:0px;padding:0px;background:transparent;}"));
    m_clearButton->hide();
    setPlaceholderText(QStringLiteral("搜索"));
    // Scoped to the field: an unscoped sheet would also shape the clear button inside it.
    setStyleSheet(QStringLiteral("QLineEdit{height:29px;border:1px solid #eaeaea;border-radius:5px;}"));

    connect(this, &QLineEdit::textChanged, this, &NoteSearchEdit::receiveTextChanged);
    connect(m_clearButton, &QPushButton::clicked, this, &NoteSearchEdit::receiveClearText);
}

void NoteSearchEdit::receiveTextChanged(const QString &arg1)
{
    m_clearButton->setVisible(!arg1.isEmpty());
}

void NoteSearchEdit::receiveClearText()
{
    // Clearing emits textChanged with an empty text, which hides the button through
    // receiveTextChanged.
    clear();
}

} // namespace jotpad
