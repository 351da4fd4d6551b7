#pragma once
#include <QString>

class QWidget;
class MyMessageBox;

// Telling the user of a failure: a message box (title "提示") that deletes itself when closed.
namespace UserNotice {
// Shows the message; `selectable` lets the user select and copy the text.
MyMessageBox *show(QWidget *parent, const QString &message, bool selectable = false);
// As show(), but only the first time for `key` in this run of the program (a failure that
// repeats with every answer or setting is told once).
MyMessageBox *showOnce(const QString &key, QWidget *parent, const QString &message);
// For tests: whether `key` has been told, and forgetting every key.
bool wasShown(const QString &key);
void resetForTests();
}
