#include "platform/PaintedParts.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>

namespace {
const char *const kPartsProperty = "sd_paintedParts";
}

PaintedParts::PaintedParts(QWidget *control)
    : QObject(control)
{
    control->setProperty(kPartsProperty, QVariant::fromValue<QObject *>(this));
}

PaintedParts::~PaintedParts()
{
    if (QWidget *owner = control())
        owner->setProperty(kPartsProperty, QVariant());
}

PaintedParts *PaintedParts::of(const QWidget *control)
{
    if (!control)
        return nullptr;
    const QVariant held = control->property(kPartsProperty);
    return held.isValid() ? qobject_cast<PaintedParts *>(held.value<QObject *>()) : nullptr;
}

QWidget *PaintedParts::control() const
{
    return qobject_cast<QWidget *>(parent());
}

int PaintedParts::focused() const
{
    const int n = count();
    return n <= 0 ? -1 : qBound(0, m_focused, n - 1);
}

void PaintedParts::setFocused(int part)
{
    const int before = focused();
    m_focused = qMax(0, part);
    if (focused() != before)
        emit changed();
}

void PaintedParts::partsChanged()
{
    emit changed();
}

void PaintedParts::followViewport(QAbstractScrollArea *view)
{
    const auto moved = [this] { partsChanged(); };
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, moved);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, moved);
    m_viewport = view->viewport();
    m_viewport->installEventFilter(this);
}

bool PaintedParts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        if (event->type() == QEvent::Resize) {
            partsChanged();
        } else if (event->type() == QEvent::Paint) {
            // The view lays out its rows and columns again when it comes to paint them (a column
            // stretched to a wider view, after the viewport's resize): the focused part is seen
            // where it is drawn now, and the change told once this paint is done.
            const QRect place = rect(focused());
            if (place != m_paintedPlace) {
                m_paintedPlace = place;
                QMetaObject::invokeMethod(this, &PaintedParts::partsChanged, Qt::QueuedConnection);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
