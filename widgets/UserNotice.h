#pragma once
// The one way the program tells the user something: a message box (title "提示", one "确  定"
// button) in the program's look. Every page, module and window tells through here; this is the
// one place that decides a notice's parent, modality, button colour and lifetime.
//
// Kinds of notice:
// - show(): a box of its own, shown without waiting and deleted when closed;
// - showOnce(): as show(), but only the first time for a key in this run (a failure that repeats
//   with every answer or setting is told once);
// - showIn(): the box a page keeps for its messages; a new message replaces the text of the box
//   on screen instead of stacking a second box on it;
// - showShared(): one box per named group of pages (the lessons and the player), a window of
//   its own in the skin colour, centred on the screen; it outlives the page that told;
// - showAndWait(): returns only once the user has acknowledged it (a failure before anything
//   else can run, such as a bank that does not open at start).
#include <QPointer>
#include <QString>

class QWidget;
class MyMessageBox;

namespace UserNotice {

struct Notice {
    QString text;
    // The window the box belongs to (it goes with it); nullptr: a window of its own.
    QWidget *parent = nullptr;
    // Skin colour ("r,g,b,a") of the button; empty keeps the box's own green.
    QString buttonColour;
    // Lets the user select and copy the text (an address to open by hand, say).
    bool selectable = false;
    // Centred on the screen rather than where the window system puts it.
    bool centred = false;
    // A text to copy by hand (an address): in a read-only field of its own under the message,
    // reached by Tab (MyMessageBox::setCopyText).
    QString copyText = QString();
};

MyMessageBox *show(const Notice &notice);
MyMessageBox *show(QWidget *parent, const QString &message, bool selectable = false);
MyMessageBox *showOnce(const QString &key, QWidget *parent, const QString &message);
// `slot` keeps the box (made when empty); the box is hidden, not deleted, when closed: its owner
// deletes it.
MyMessageBox *showIn(QPointer<MyMessageBox> &slot, const Notice &notice);
// The group's box takes the skin colour of the moment (the theme's).
MyMessageBox *showShared(const QString &group, const QString &message);
// Returns QDialog::Accepted when acknowledged with the button, Rejected when closed otherwise.
int showAndWait(const Notice &notice);

// The text last shown in a group's box, and hiding and deleting that box (its pages going
// away; the text is forgotten with it).
QString lastShared(const QString &group);
void dismissShared(const QString &group);

// For tests: whether `key` has been told, and forgetting every key.
bool wasShown(const QString &key);
void resetForTests();
}
