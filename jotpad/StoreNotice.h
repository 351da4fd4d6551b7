#pragma once
#include <QString>

class QMessageBox;
class QWidget;

namespace jotpad {

// Telling the user that the note store cannot be used: a message box in Jotpad's colours that
// does not block the window (the typed text can still be copied) and deletes itself when closed.
namespace StoreNotice {
// Why, in the user's words, for an error text of the store.
QString reason(const QString &error);
// At start: the store could not be opened or set up.
QString startText(const QString &error);
// A note could not be stored.
QString storeText(const QString &error);
// A note could not be deleted.
QString deleteText(const QString &error);
QMessageBox *show(QWidget *parent, const QString &text);
}

} // namespace jotpad
