#pragma once
#include <QString>

namespace DialogStyles {
// Style of the large action buttons of the pages (start learning, start the exam) in a skin
// colour, 16 pt (hover: the lightened colour).
QString largeButtonStyle(const QString &color);

// Style of the text buttons of the common dialogs in a skin colour (hover: the lightened colour).
QString textButtonStyle(const QString &color);

// The program-wide rule that the control taking the keys (buttons, check and radio boxes,
// drop-down lists, fields: whatever holds a window's focus) draws an orange frame, with or
// without a window manager, so Space or Return act on what is framed, never on something
// unseen (widgets/FocusFrame.h). Set once, at start-up.
void applyFocusFrame();
}
