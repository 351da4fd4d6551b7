#pragma once
// Letter keys for a page that shows choice cells: one set of shortcuts A to M on the page
// instead of one per cell (shortcuts of several cells on one window would collide and none
// would fire). A key goes to the choice cell that holds the focus (a click in a cell gives
// it the focus) or, failing that, to the first unanswered choice cell of the page from the
// top. A multiple-choice cell reached that way takes the focus, so further letters tick
// more of its options. The key answers the option row of that letter as a click would.
//
// Install once on the page: `new LetterKeyRouter(page);` (the page owns it). Keys typed into a
// text box of the page stay with the text box.

#include <QList>
#include <QObject>

class QShortcut;
class QWidget;
class QuestionCellForm;

class LetterKeyRouter : public QObject
{
    Q_OBJECT
public:
    explicit LetterKeyRouter(QWidget *page);

    // The cell a letter would reach now (nullptr when none).
    QuestionCellForm *targetCell() const;
    // Sends a letter key (Qt::Key_A ... Qt::Key_M) to the target cell; true when a cell took it.
    bool routeKey(int key);

private:
    QWidget *m_page;
    QList<QShortcut *> m_shortcuts;
};
