#pragma once
#include <QString>

namespace DialogStyles {
// Style of the large action buttons of the pages (start learning, start the exam) in a skin
// colour, 16 pt (hover: the lightened colour).
QString largeButtonStyle(const QString &color);

// Style of the text buttons of the common dialogs in a skin colour (hover: the lightened colour).
QString textButtonStyle(const QString &color);

// The lists, trees and tabs of the pages. A colour text gives the tab frame (empty: the list
// text colour); tables and trees take the list text colour and the skin's light colour
// (the theme's) whatever colour they are given; the progress bar the lightened skin
// colour.
QString tabBarStyle(const QString &color);
QString tableWidgetStyle(const QString &color);
QString tableViewStyle(const QString &color);
enum class Tree { View, Widget }; // a QTreeView, a QTreeWidget
QString treeStyle(const QString &color, Tree tree);
QString progressBarStyle();

// The program-wide rule that the control taking the keys (buttons, check and radio boxes,
// drop-down lists, fields: whatever holds a window's focus) draws an orange frame, with or
// without a window manager, so Space or Return act on what is framed, never on something
// unseen (platform/FocusFrame.h). Set once, at start-up.
void applyFocusFrame();
}
