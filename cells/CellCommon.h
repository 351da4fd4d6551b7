#pragma once
// What every display cell shares: the looks of its labels and action buttons built from the
// skin colour, the favourite and note buttons, the saves of answers, favourites and notes, and
// the note dialog.

#include <QPixmap>
#include <QString>

#include <functional>

#include "core/BankWriter.h"

class NoteDialog;
class QPushButton;
class QWidget;

namespace CellCommon {

// How a marked button (set favourite, existing note) looks under the mouse.
enum class MarkedHover {
    GreyOnWhite, // choice and matching cells: white fill, grey text and border
    KeepFill     // yes/no, blank and short-answer cells: the fill stays, text and border turn grey
};

// Number label and type-name label in the skin colour.
QString numberStyle(const QString &colour);
QString typeNameStyle(const QString &colour);
// The normal (outlined) look of an action button.
QString normalButtonStyle(const QString &colour);
// The marked (filled) look.
QString markedButtonStyle(const QString &colour, MarkedHover hover);
// The matching cell's drop-down list in the skin colour.
QString comboStyle(const QString &colour);

// Gives a widget its own style sheet; nothing is done when the widget has that sheet already
// (setting the same sheet again would still restyle a widget that is shown).
void setOwnStyleSheet(QWidget *widget, const QString &sheet);

// The favourite button: "已收藏" marked or "未收藏" normal.
void showFavourite(QPushButton *button, bool favourite, const QString &colour, MarkedHover hover);
// The note button: "已有笔记" marked when the note is not empty, else "添加笔记" normal.
void showNote(QPushButton *button, bool hasNote, const QString &colour, MarkedHover hover);

// The saves of a cell, through the bank writer (core/BankWriter.h). The cell keeps the token
// (a new save put in its place still writes the old one; only its result is dropped); the
// results arrive on the GUI thread while the cell stands. A failure is told as by
// tellNotSaved(cell).
// A practice answer as given (the cell hands on its stored form, BankWriter::storedAnswer, at
// once); ended(true) once it is in the bank, ended(false) after its failure was told.
BankRequest<SavedAnswer> saveAnswer(QWidget *cell, int queId, const QString &answer, AnswerState state,
                                    std::function<void(bool saved)> ended);
// The favourite mark; show(favourite) with what the bank holds once the save has ended: the
// value asked when it is stored, the one before when it failed.
BankRequest<SavedFavourite> saveFavourite(QWidget *cell, int queId, bool favourite,
                                          std::function<void(bool favourite)> show);
// The note; saved(note) once it is in the bank.
BankRequest<SavedNote> saveNote(QWidget *cell, int queId, const QString &note,
                                std::function<void(const QString &note)> saved);

// A write of the cell (answer, favourite, note) failed: the data layer's error goes to the
// log and the user is told, once per page, that the bank cannot be written and
// why (a damaged bank once in the run, with the offer of 数据修复: FailureWords::RepairOffer). The page is the nearest scroll area holding the cell (the practice list, the
// one-question viewer), else the cell's window; it keeps its own number (a property), so a
// new page is told again even where it reuses the memory of an old one.
void tellNotSaved(QWidget *cell, const BankError &error);
// The key under which tellNotSaved tells the cell's page (UserNotice::wasShown).
QString notSavedKey(QWidget *cell);
// The text told for a failure of the data layer (FailureWords, Step::SaveAnswer), its cause found
// by its kind and a look at the bank's file in dataFolder (FailureCauses::ofBankError).
QString notSavedMessage(const BankError &error, const QString &dataFolder);

// Opens a new note dialog for a question: shown modal, centred over the window of `over` (the
// question's cell) and kept on the screen, `note` in its text box. The stored note is read afresh in the background into `note` and the text box
// (both kept unchanged when the read fails); until then the dialog is loading. The dialog must
// not outlive the owner of `note`. The caller connects sendSaveNote before the user can press
// anything.
NoteDialog *openNoteDialog(int queId, QString &note, QWidget *over);

// A picture of the resources, read once and then taken from the application's pixmap cache,
// so that a page of cells does not decode the same small picture for every row.
QPixmap picture(const QString &path);

} // namespace CellCommon
