#pragma once
// What the favourites, wrong-answer and notes pages share: a one-column list of the questions
// that carry the user's mark, numbered "1. ", "2. ", ... in answer-time order, and on its right
// the one-question viewer that shows the picked question as a practice cell (answers, the
// favourite mark and the note are saved by the cell). A grey message stands in for both when
// nothing is listed: that the list is empty, or that it could not be read. A list read in part
// is shown with what was read, and the user is told that it is not whole.
//
// The list, the viewer and the loading are the shared cells/RecordList: every load is a request
// of the bank reader; a load started while an earlier one still runs drops the earlier one
// (nothing of it reaches the list) and starts at once; clearData drops a running load too. The
// list owns the records; the viewer shows its own copy, so records can be freed while their
// question is shown.

#include <QString>
#include <QWidget>

#include "core/BankRequest.h"
#include "core/BankResult.h"
#include "core/Kinds.h"
#include "core/MaintenanceStore.h"

class QLabel;
class QTableView;
class RecordList;
class ScrollAreaCellForm;

namespace Ui {
class RecordListForm;
}

class RecordListPage : public QWidget
{
    Q_OBJECT
public:
    ~RecordListPage() override;

    // Starts a new load (the module calls it every time it shows the page).
    void initData();
    // Empties the list (on every page switch); the viewer keeps what it shows.
    void clearData();

    // What the page shows (for the module and tests).
    QTableView *table() const;
    ScrollAreaCellForm *viewer() const;
    QLabel *messageLabel() const;
    QWidget *listPane() const;
    int recordCount() const;
    bool isLoading() const;
    // What the user is told when the list was read in part, with its cause (empty where a
    // damaged bank was offered the repair).
    static QString readInPartText(QWidget *page, const BankError &error);

protected:
    // kind: the page's record list; message: the text shown when it is empty.
    RecordListPage(ListKind kind, const QString &emptyMessage, QWidget *parent);
    // The text shown instead of the empty message when the list is empty although questions
    // were answered (the bank's answer counts are read to tell).
    void setAnsweredMessage(const QString &message) { m_answeredMessage = message; }

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // The load ended: the list or the message is shown.
    void finishLoad();
    // The list was read whole and is empty: the message that fits what was answered is shown.
    void tellEmpty();
    // The load ended early: what was read is shown, and the user told.
    void loadFailed(const BankError &error);

    Ui::RecordListForm *ui;
    const QString m_emptyMessage;
    QString m_answeredMessage;
    BankRequest<QuestionStateCounts> m_counts; // of an empty list with an answered message
    RecordList *m_list = nullptr; // rows, viewer and the page's load
};
