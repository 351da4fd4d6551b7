#pragma once
// Temporary look of the pages and dialogs whose real classes arrive with their own
// subsystems: each stand-in keeps the interface its users call and shows what it stands for.
// Remove this file when the last stand-in is replaced.

#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace StandIn {
// Fills page with a centred title and a note; returns the note label.
QLabel *fillPage(QWidget *page, const QString &title);
// Makes dialog a small frameless panel with a title, a message and a close button; returns
// the message label. The close button closes the dialog.
QLabel *fillDialog(QDialog *dialog, const QString &title, const QString &message);
// Style of the stand-ins' buttons in a skin colour.
QString buttonStyle(const QString &color);
}
