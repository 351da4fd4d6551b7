#pragma once
// Where the keys of a window stand and go, for the frame (FocusFrame.cpp) and the key rule
// (KeyRule.h): whether a control is in sight in its window, and which control of the window's Tab
// chain takes the keys when theirs can no longer hold them. GUI thread only.

class QWidget;

namespace FocusFrameDetail {

// Wholly clipped away by the widgets it lies in (or of no size): nothing of it is seen in its
// window, although it counts as shown.
bool outOfRoom(const QWidget *widget);
// Seen whole in its window: clipped by none of the widgets it lies in.
bool seenWhole(const QWidget *widget);
// A control of the window the keys can go on to: shown, in sight, enabled, reached by Tab.
bool takesKeysOn(const QWidget *w, const QWidget *window);
// The control the keys go on to from a place in the window's Tab chain; null where none takes them.
QWidget *keysOnFrom(QWidget *from, QWidget *window);
// The frame's own line, laid over a control (FocusFrame.cpp): no control itself.
bool isFrameLine(const QWidget *widget);

} // namespace FocusFrameDetail
