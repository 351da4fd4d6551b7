#pragma once
// A window whose style sheets change between its form and its first polish, polished once.
//
// Qt's style-sheet style keeps the parsed sheet of a widget as soon as any widget inside it asks
// for its rules (a button does as it is made), and a widget's first polish drops that parse only
// where the widget's own rules were asked for as well. A sheet set on a container after its
// children were made (the skin's colour of a bar, say) is then not seen by its first polish: the
// container paints with the sheet it had when its children were made. A change of window flags
// after the form hides this, as it re-polishes every widget of the window, a second polish of the
// whole form. Every frameless window takes its flags before its form, and platform/FramelessWindow
// (FramelessWindow::setUp) calls beforeFirstPolish() as the window is first polished (its
// QEvent::Polish), so that the one polish reads every sheet as it is then.
//
// GUI thread only.

class QWidget;

namespace FreshSheets {
// Every widget below root (root included) that is not polished yet, has a style sheet and widgets
// inside it has its rules asked for, so that its first polish reads its sheet anew. Returns how
// many widgets were asked.
int beforeFirstPolish(QWidget *root);
}
