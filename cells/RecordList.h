#pragma once
// A list of the user's records beside the one-question viewer, as the favourites, wrong-answer
// and notes pages and review by period show it: the questions of one record list (one record per
// question, in answer-time order), one line each ("n. " and the question's one-line preview,
// after the page's prefix), and the question clicked shown in the viewer as a practice cell,
// its options read afresh (by the reader) every time it is shown.
//
// Loading: every load() is a request of the bank reader (core/BankReader.h) held by the list. A
// load started while an earlier one still runs drops the earlier one (nothing of it reaches the
// list) and starts at once; clear() drops a running load too; neither waits. The list keeps the
// records as values and frees them off the GUI thread; the viewer shows its own copy of the
// question it shows.
//
// What the rows show: every record as it arrives (listAsLoaded), or, once loaded, all of them
// (showAll) or the records at chosen positions (showPositions), numbered from 1. A row holds
// the position of its record (the records grow while they stream in). A row's preview is made
// when the row is first asked for, once per load.

#include <QAbstractListModel>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QVector>

#include "core/BankReader.h"
#include "core/Records.h"

class QTableView;
class ScrollAreaCellForm;

class RecordList : public QAbstractListModel
{
    Q_OBJECT
public:
    // kind: the record list it shows. The list becomes the view's model; clicks on the view show
    // the row's question in the viewer.
    RecordList(ListKind kind, QTableView *view, ScrollAreaCellForm *viewer, QObject *parent);
    // Drops a running load (without waiting for it); the records are freed off the GUI thread.
    ~RecordList() override;

    // Text put before each row's "n. "; rows are their own tool tips when asked for.
    void setRowPrefix(const QString &prefix) { m_prefix = prefix; }
    void setRowToolTips(bool on) { m_toolTips = on; }
    // Rows appear as the records arrive (else only through showAll / showPositions).
    void setListAsLoaded(bool on) { m_listAsLoaded = on; }

    // Drops what is loaded and listed and starts a new load.
    void load();
    // Drops a running load; the records and rows go. The viewer keeps what it shows.
    void clear();
    // A load runs, or the options of the row clicked are read (the row is shown after them).
    bool isLoading() const;

    const QuestionRecords &records() const { return m_records; }
    // The records the rows show, row by row: their positions in records().
    int shownCount() const { return m_shown.size(); }
    const QVector<int> &shownPositions() const { return m_shown; }
    void showAll();
    void showPositions(const QList<int> &positions);
    // Selects the first row and shows its question in the viewer.
    void showFirst();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // A record arrived; it is records().at(position).
    void recordLoaded(int position);
    // The load ended with every record; isLoading() is false.
    void loadFinished();
    // The load ended early (logged): the records read before the failure stay; isLoading() is
    // false. The page tells it.
    void loadFailed(const BankError &error);
    // The question of a row is shown in the viewer, its options read afresh.
    void rowShown(int row);

private:
    void take(MainQuestion record);
    void finishLoad();
    void listUnlisted();
    void showRow(const QModelIndex &index);
    void dropRecords();
    QString preview(int position) const;

    ListKind m_kind;
    BankRequest<int, MainQuestion> m_load;
    QTableView *m_view = nullptr;
    ScrollAreaCellForm *m_viewer = nullptr;
    QString m_prefix;
    bool m_toolTips = false;
    bool m_listAsLoaded = false;
    QuestionRecords m_records;
    mutable QVector<QString> m_previews; // per record, made when first shown
    QVector<int> m_shown;                // row -> position in m_records
    bool m_listQueued = false;
    BankRequest<QVector<OptionData>> m_optionsRead; // of the row clicked last
    int m_generation = 0;                     // changes when the records go
};
