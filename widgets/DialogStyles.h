#pragma once
#include <QString>

namespace DialogStyles {
// Style of the large action buttons of the pages (start learning, start the exam) in a skin
// colour, 16 pt (hover: the lightened colour).
QString largeButtonStyle(const QString &color);

// Style of the text buttons of the common dialogs in a skin colour (hover: the lightened colour).
QString textButtonStyle(const QString &color);

// The program-wide rule that a control holding the keyboard focus (buttons, check and radio
// boxes, drop-down lists) draws a frame: Space or Return act on what is framed, never on
// something unseen. Style sheets of single widgets keep it. Set once, at start-up.
QString focusFrameStyle();
void applyFocusFrame();
}
