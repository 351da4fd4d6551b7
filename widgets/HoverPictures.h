#pragma once
// Picture buttons whose style sheets name one picture for the normal look and others for the
// pointer over them or pressed (":hover", ":pressed" rules): the style decodes the pictures of
// every rule when the button is polished, before the first paint, although the other looks are
// seen only when the pointer comes. deferTo(root) gives every such button below root its style
// sheet without those rules, and the whole sheet back the first time the pointer enters it or a
// key is pressed on it (before the event reaches it, so that the look changes as before).
// The button looks the same as before whenever no pointer is over it and it is not pressed.
//
// GUI thread only. Call once the buttons have their style sheets (after the form is set up) and
// before the first polish. A style sheet the program sets later on such a button replaces the
// sheet to come back (and is not deferred itself).

#include <QString>

class QWidget;

namespace HoverPictures {
// Defers the hover and pressed rules of the buttons below root (root included); returns how many
// buttons were changed.
int deferTo(QWidget *root);
// Widgets below root (not root) that are hidden and whose style sheets name pictures: the style
// would decode those pictures when root is polished although they are not shown. Each gets an
// empty sheet and its own back when it is shown, before it is polished again and painted. Call
// after the widgets that stay hidden are hidden and their sheets set; returns how many changed.
int deferWhileHidden(QWidget *root);
// The style sheet without its rules for the pointer's states (":hover", ":pressed", alone or with
// other states); the rules in the order given, text as given. For tests.
QString withoutPointerRules(const QString &styleSheet);
}
