#pragma once
// Letter keys for a page that shows choice, yes/no or matching cells: one set of shortcuts A to M on
// the page instead of one per cell (shortcuts of several cells on one window would collide and
// none would fire). A key goes to the cell that holds the focus (a click in a cell gives it
// the focus) or, failing that, to the first unanswered cell of the page from the top. A
// multiple-choice cell reached that way takes the focus, so further letters tick more of its
// options. In a choice cell the key answers the option row of that letter as a click would;
// a yes/no cell takes A and B for its two buttons in the order shown; in a matching cell it
// picks that letter for the current sub-question (the one whose list holds the focus, else the
// first one not answered). A choice or yes/no cell of an exam keeps taking letters until the
// paper is in, so a later letter changes its answer as a click would.
//
// Install once on the page: `new LetterKeyRouter(page);` (the page owns it). Keys typed into a
// text box of the page stay with the text box. A page whose next question comes later (read on
// a worker) holds the letters meanwhile (setHeld): they answer the question shown once it is
// there, in the order typed. The move buttons' keys (← →) click at once (addMoveButton), and
// while held wait with the letters, so a letter typed right after a move lands on the question
// the move shows.

#include <QList>

#include <functional>
#include <QObject>

class QAbstractButton;
class QShortcut;
class QWidget;
class B1CellForm;
class QuestionCellForm;

class LetterKeyRouter : public QObject
{
    Q_OBJECT
public:
    explicit LetterKeyRouter(QWidget *page);

    // The cell a letter would reach now: a QuestionCellForm, a YNCellForm or a B1CellForm
    // (nullptr when none).
    QWidget *targetCell() const;
    // Sends a letter key (Qt::Key_A ... Qt::Key_M) to the target cell; true when a cell took it.
    bool routeKey(int key);
    // While held, letters and moves are kept; released, they run in the order typed (a move
    // that holds again keeps the rest waiting).
    void setHeld(bool held);
    // The button's own shortcut clicks only after showing the press for a moment, and a key
    // typed meanwhile would reach the question still shown: its shortcut is replaced by one of
    // the window that clicks it at once (or once released, while held).
    void addMoveButton(QAbstractButton *button);

private:
    QWidget *m_page;
    QList<QShortcut *> m_shortcuts;
    bool m_held = false;
    QList<std::function<void()>> m_heldKeys; // letters and moves typed while held
};
