#pragma once
#include "jotpad/NoteResult.h"

#include <QString>
#include <QVector>

class QMessageBox;
class QWidget;

namespace jotpad {

// Telling the user that the note store failed: a message box in Jotpad's colours that does
// not block the window (the typed text can still be copied) and deletes itself when closed.
namespace StoreNotice {
// Why, in the user's words, by the kind of the failure: the causes' words both programs share
// (platform/CauseWords.h), naming the store's file or folder (a full disk names the folder).
QString reason(const NoteError &error);
// The same for a store at the path store, as it is to be shown (for the list of every text,
// tools/failurewords).
QString reason(NoteFailure kind, const QString &store);
// Every kind of failure, in the order the store declares them.
QVector<NoteFailure> allFailures();
// What failed, the frame a reason is told in.
enum class Told {
    Start,            // the store could not be opened or set up at start
    Store,            // a note could not be stored; what was typed is still in the editor
    StoreNotInEditor, // a note could not be stored (a note not open in the editor)
    Delete,           // a note could not be deleted (it is back in the list)
    Order,            // the order of the notes after a move could not be stored
    Read,             // the notes could not be read
};
// The sentence of told with why; fileThere: at start, the note file exists (and was left as it was).
QString text(Told told, const QString &why, bool fileThere = true);
// Every frame, in the order above.
QVector<Told> allTold();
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
