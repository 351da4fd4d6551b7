#include "platform/KeyRule.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include "platform/FocusChain.h"
#include "platform/FocusFrame.h"
#include "platform/PaintedParts.h"

namespace {

using FocusFrameDetail::isFrameLine;

const char *const kKeyInstead = "sd_keyInstead";
const char *const kRowsOpenOnReturn = "sd_rowsOpenOnReturn";
const char *const kScrollStop = "sd_scrollStop"; // a scroll area's own focus policy
const char *const kPolicyBefore = "sd_policyBeforeTab"; // the focus policy a view had before the rule gave it Tab

// A view whose rows cannot be chosen and whose cells show widgets of their own (the tiles of a
// grid, the count fields of a table) is a frame for those controls, which take the keys. One
// that shows rows of its own, whether they can be chosen or not, is a list like any other.
bool holdsCellControls(const QAbstractItemView *view)
{
    if (view->selectionMode() != QAbstractItemView::NoSelection)
        return false;
    for (const QObject *child : view->viewport()->children()) {
        const auto *cell = qobject_cast<const QWidget *>(child);
        if (cell && !cell->isHidden() && !qobject_cast<const QRubberBand *>(cell) && !isFrameLine(cell))
            return true;
    }
    return false;
}

// A part of a composite control (the line edit of a spin or choice box, a tab bar's scroll
// buttons): the composite control is the one that takes the keys.
bool isPart(const QWidget *widget)
{
    for (const QWidget *p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) || qobject_cast<const QTabBar *>(p))
            return true;
    }
    return false;
}

// A widget the mouse cannot use (a caption drawn as a button, clicks going through it to what
// lies under it) is no control.
bool letsTheMouseThrough(const QWidget *widget)
{
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
            return true;
    }
    return false;
}

bool isTextBox(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// The keys go to the focus widget of a window; the event travels on to its parents when it is
// not taken, and the rule acts where it starts only.
bool isKeyTarget(const QWidget *widget)
{
    return widget->window()->focusWidget() == widget;
}

} // namespace

namespace FocusFrameDetail {

KeyRule::KeyRule()
    : QObject(qApp)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now) {
            noteKeys(now);
            enterParts(now);
            scrollIntoView(now);
        } else if (old) {
            keysLost(old);
        }
    });
}

bool KeyRule::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish || type == QEvent::Show) {
        if (watched->isWidgetType()) {
            follow(static_cast<QWidget *>(watched));
            if (type == QEvent::Show)
                watchFocus(static_cast<QWidget *>(watched));
        }
        return false;
    }
    if (type == QEvent::ChildAdded || type == QEvent::ChildRemoved) {
        cellsChanged(watched);
        if (type == QEvent::ChildRemoved && watched->isWidgetType())
            childGone(static_cast<QWidget *>(watched));
        return false;
    }
    if (type == QEvent::Move || type == QEvent::Resize) {
        // A scroll area sets its viewport's geometry again as its scroll bars come and go,
        // with a move to where it stood: nothing moved.
        const bool stayed = type == QEvent::Move && static_cast<QMoveEvent *>(event)->pos() == static_cast<QMoveEvent *>(event)->oldPos();
        if (watched->isWidgetType() && !stayed)
            placeChanged(static_cast<QWidget *>(watched), type);
        return false;
    }
    if (type == QEvent::KeyRelease) {
        m_returnIn = nullptr;
        m_tabbing = 0;
        return false;
    }
    if (type == QEvent::EnabledChange) {
        if (watched->isWidgetType())
            keysBackWhenEnabled(static_cast<QWidget *>(watched));
        return false;
    }
    if (type == QEvent::FocusIn) {
        if (watched->isWidgetType())
            enteredBy(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    if (type == QEvent::KeyPress) {
        m_returnIn = nullptr;
        m_tabbing = 0;
    }
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isKeyTarget(widget))
        return false;
    noteTab(key);
    if (PaintedParts *parts = PaintedParts::of(widget)) {
        if (partsKey(widget, parts, key))
            return true;
    }
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier)
        return returnPressed(widget, key);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(modifiers & Qt::AltModifier) && isTextBox(widget))
        return tabInTextBox(widget, key);
    return false;
}

// A control the mouse can use takes Tab (without a click moving the focus where none did);
// a list, tree or table leaves Tab to the window and opens its row on Return.
void KeyRule::follow(QWidget *widget)
{
    if (auto *area = qobject_cast<QScrollArea *>(widget))
        stopWhileScrolling(area);
    if (!FocusFrame::isKeyControl(widget) || widget->property(kKeyInstead).isValid())
        return;
    const Qt::FocusPolicy policy = widget->focusPolicy();
    if (!(policy & Qt::TabFocus)) {
        if (qobject_cast<QAbstractItemView *>(widget) && !widget->property(kPolicyBefore).isValid())
            widget->setProperty(kPolicyBefore, int(policy));
        widget->setFocusPolicy(policy == Qt::ClickFocus ? Qt::StrongFocus : Qt::TabFocus);
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        view->setTabKeyNavigation(false);
        if (!view->property(kRowsOpenOnReturn).toBool()) {
            view->setProperty(kRowsOpenOnReturn, true);
            connect(view, &QAbstractItemView::activated, this, [this, view](const QModelIndex &index) { rowActivated(view, index); });
        }
    }
}

// A scroll area (a frame for a page of controls or text, not a control itself) is a stop of
// Tab only while it can scroll, where the arrows and Page Up and Down move what it shows;
// else the stop would do nothing with the keys, and Tab goes on to the controls in it.
void KeyRule::stopWhileScrolling(QScrollArea *area)
{
    if (area->property(kScrollStop).isValid())
        return;
    const Qt::FocusPolicy own = area->focusPolicy();
    area->setProperty(kScrollStop, int(own));
    if (own == Qt::NoFocus)
        return; // never a stop
    const QPointer<QScrollArea> guarded(area);
    const auto follow = [guarded, own] {
        if (!guarded)
            return;
        const bool scrolls = guarded->verticalScrollBar()->maximum() > guarded->verticalScrollBar()->minimum()
            || guarded->horizontalScrollBar()->maximum() > guarded->horizontalScrollBar()->minimum();
        guarded->setFocusPolicy(scrolls ? own : Qt::NoFocus);
    };
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, area, follow);
    connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, area, follow);
    follow();
}

// A cell widget came to or left the viewport of a view whose rows cannot be chosen: once the
// view has laid it out, the view is a frame for its cells' controls (and gives Tab back) or a
// list (and takes Tab).
void KeyRule::cellsChanged(QObject *watched)
{
    if (!watched->isWidgetType())
        return;
    auto *view = qobject_cast<QAbstractItemView *>(static_cast<QWidget *>(watched)->parentWidget());
    if (!view || view->viewport() != watched || view->selectionMode() != QAbstractItemView::NoSelection)
        return;
    m_cellsChanged.add(view);
}

void KeyRule::reconsider(QAbstractItemView *view)
{
    if (FocusFrame::isKeyControl(view)) {
        follow(view);
        return;
    }
    const QVariant before = view->property(kPolicyBefore);
    if (before.isValid()) {
        view->setProperty(kPolicyBefore, QVariant());
        view->setFocusPolicy(Qt::FocusPolicy(before.toInt()));
    }
}

} // namespace FocusFrameDetail

namespace FocusFrame {

bool isKeyControl(const QWidget *widget)
{
    if (!widget || widget->isWindow() || isFrameLine(widget))
        return false;
    const Qt::WindowType type = widget->window()->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip)
        return false;
    if (qobject_cast<const QScrollBar *>(widget) || qobject_cast<const QHeaderView *>(widget) || isPart(widget))
        return false;
    if (letsTheMouseThrough(widget))
        return false;
    if (PaintedParts::of(widget))
        return true;
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget))
        return !holdsCellControls(view);
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QAbstractItemView *>(widget) || isTextBox(widget)
        || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSlider *>(widget)
        || qobject_cast<const QTabBar *>(widget);
}

void keyInstead(QWidget *control, const QString &key)
{
    control->setProperty(kKeyInstead, key);
    const QString tip = control->toolTip();
    if (!tip.contains(key))
        control->setToolTip(tip.isEmpty() ? key : QStringLiteral("%1（%2）").arg(tip, key));
}

} // namespace FocusFrame
