#include "platform/KeyRule.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

namespace {

// A text box where Tab types a tab: a multi-line one not set to change focus on Tab.
bool typesTabs(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    return false;
}

} // namespace

namespace FocusFrameDetail {

bool KeyRule::returnPressed(QWidget *widget, QKeyEvent *key)
{
    if (auto *framed = qobject_cast<QAbstractButton *>(widget)) {
        if (!framed->isEnabled() || !framed->isVisible())
            return false;
        QAbstractButton *button = buttonForReturn(framed);
        if (key->type() == QEvent::ShortcutOverride) {
            key->accept(); // the key press comes to the button, not to a shortcut on Return
            return true;
        }
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
    // A view that does not take Return itself activates its current row (its activated
    // signal, on the way): that is then opened as a double click opens it.
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        if (key->type() == QEvent::KeyPress)
            m_returnIn = view;
    }
    return false;
}

// Return presses the framed push button; on a radio or check box (which Space presses) it
// presses the default button of the dialog or panel it lies in, as a dialog does, where there
// is one, else the framed box. The nearest holder with one is the box's; in a window that is
// no dialog, the window itself holds only the buttons laid directly in it (a panel's default
// button drawn over a page is not the default of a box elsewhere in the window).
QAbstractButton *KeyRule::buttonForReturn(QAbstractButton *framed)
{
    if (qobject_cast<QPushButton *>(framed) || qobject_cast<QToolButton *>(framed))
        return framed;
    for (QWidget *holder = framed->parentWidget(); holder; holder = holder->parentWidget()) {
        const bool plainWindow = holder->isWindow() && !qobject_cast<QDialog *>(holder);
        const QList<QPushButton *> buttons =
            holder->findChildren<QPushButton *>(QString(), plainWindow ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively);
        for (QPushButton *button : buttons) {
            if (button->isDefault() && button->window() == framed->window() && button->isVisible() && button->isEnabled())
                return button;
        }
        if (holder->isWindow())
            break;
    }
    return framed;
}

void KeyRule::rowActivated(QAbstractItemView *view, const QModelIndex &index)
{
    if (m_returnIn != view || !index.isValid())
        return;
    m_returnIn = nullptr;
    // What a double click of the mouse gives the pages that listen to the view.
    emit view->clicked(index);
    emit view->doubleClicked(index);
}

// Ctrl+Tab leaves a text box forwards; Shift+Tab (with Ctrl or without) backwards; Tab leaves
// a box where it types no tab. The window moves the focus, as on Tab anywhere else.
bool KeyRule::tabInTextBox(QWidget *box, QKeyEvent *key)
{
    const bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    const bool control = key->modifiers() & Qt::ControlModifier;
    if (!control && !backwards && typesTabs(box))
        return false; // a tab typed
    if (!control && !typesTabs(box))
        return false; // Qt moves the focus out of a box that types no tab
    if (key->type() == QEvent::ShortcutOverride) {
        key->accept();
        return true;
    }
    QKeyEvent tab(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(box->window(), &tab);
    return true;
}

} // namespace FocusFrameDetail
