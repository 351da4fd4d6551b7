#pragma once
#include "jotpad/NoteResult.h"

#include <QString>

class QMessageBox;
class QWidget;

namespace jotpad {

// Telling the user that the note store failed: a message box in Jotpad's colours that does
// not block the window (the typed text can still be copied) and deletes itself when closed.
namespace StoreNotice {
// Why, in the user's words, by the kind of the failure (a full disk names the store's folder).
QString reason(const NoteError &error);
// At start: the store could not be opened or set up.
QString startText(const NoteError &error);
// A note could not be stored; inEditor: what was typed is still in the note book's editor.
QString storeText(const NoteError &error, bool inEditor = true);
// A note could not be deleted (it is back in the list).
QString deleteText(const NoteError &error);
// The order of the notes after a move could not be stored.
QString orderText(const NoteError &error);
// The notes could not be read.
QString readText(const NoteError &error);
QMessageBox *show(QWidget *parent, const QString &text);
}

} // namespace jotpad
