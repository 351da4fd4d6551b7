#pragma once
// What the favourites, wrong-answer and notes pages share: a one-column list of the questions
// that carry the user's mark, labelled [1], [2], ... in answer-time order, and on its right
// the one-question viewer that shows the picked question as a practice cell (answers, the
// favourite mark and the note are saved by the cell). A grey message stands in for both when
// nothing is listed.
//
// Every load runs in the page's own worker. A load started while an earlier one still runs
// abandons the earlier one (nothing of it reaches the list) and starts once that run has
// ended; clearData abandons a running load too. The page owns the records of its list; the
// viewer shows its own copy, so records can be freed while their question is shown.

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QWidget>

class DataToUiThreadClass;
class MainQuestion;
class PageLoad;
class QLabel;
class QTableWidget;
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
    // The skin's main colour, "r,g,b,a".
    void setSkinColor(QString colour);

    // What the page shows (for the module and tests).
    QTableWidget *table() const;
    ScrollAreaCellForm *viewer() const;
    QLabel *messageLabel() const;
    QWidget *listPane() const;
    int recordCount() const { return m_records.size(); }
    bool isLoading() const;
    DataToUiThreadClass *worker() const;

protected:
    // mode: the worker mode of the page's list; message: the text shown when it is empty.
    RecordListPage(int mode, const QString &emptyMessage, QWidget *parent);

    // One loaded question: appended as a row; the page owns it from here on.
    void takeQuestion(int index, MainQuestion *question);
    // The load ended (0, or -1 after a failure): the list or the message is shown.
    void finishLoad(int ret);

private slots:
    void on_tableWidget_clicked(QModelIndex index);

private:
    void dropRecords();

    Ui::RecordListForm *ui;
    PageLoad *m_load = nullptr; // the page's own worker
    QList<MainQuestion *> m_records;
};
