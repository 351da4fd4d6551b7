#pragma once
// A key as the display hands it over: pressed and released on the window, which passes it to its
// focus widget. A key that closes a window deleting itself on close takes the window with it, so
// the release goes only to a window that still stands (QTest::keyClick would hand it to the
// freed window). QTest turns the event loop after the press and after the release: what the key
// set going may have ended by the time this returns, so a test waits for its effect (a count of
// a QSignalSpy, a condition) rather than for a signal still to come.

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace WindowKeys {

// key: a Qt::Key, or a char typed as text.
template <class Key>
void click(QWidget *window, Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointer<QWindow> handle = window->windowHandle();
    QTest::keyPress(handle.data(), key, modifiers);
    if (handle)
        QTest::keyRelease(handle.data(), key, modifiers);
}

} // namespace WindowKeys
