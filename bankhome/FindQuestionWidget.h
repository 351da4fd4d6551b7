#pragma once
// The search page (试题查找) of the question-bank module: every question whose text holds the
// keyword, listed with its chapter and the keyword marked in red; a click, or Return on the
// hit chosen in the list, shows the question in the one-question viewer in search mode (no
// answer is recorded there). Return elsewhere on the page searches. The keywords of
// the last ten searches that found something are kept newest first, offered by the search
// box and stored in the bank (sysConfig "FindTextTagList", joined by "@") after each such
// search.
//
// The count line is shortened to the width of its column, whole in its tool tip; the number of
// hits always shows (the keyword gives way first, then the words around the number).
//
// The stored history and a clicked hit's question are read by requests of the bank reader too
// and shown when they arrive; keywords found before the history arrives are put before it.
//
// The keyword is searched as literal text, with its blanks simplified, by a request of the bank
// reader (core/BankReader.h). Hits are listed as its batches are read; a row's preview and
// marking are made when it is first shown. The count line and the history take the box's text
// as it was when the search started; a search asked for while one is being read is ignored (one
// whose hits are all read and only wait to be listed gives way to the new one).

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include "bankhome/SearchHitModel.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "widgets/MyMessageBox.h"

class QFontMetrics;
class QTableView;
class ScrollAreaCellForm;
class SearchLineEdit;
class TagDelegate;

namespace Ui {
class FindQuestionWidget;
}

class FindQuestionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FindQuestionWidget(QWidget *parent = nullptr);
    ~FindQuestionWidget() override;

    void hideCompleter();
    // Empties the page on a page switch: a running search is dropped (not waited for), the rows
    // and the viewer go; the history and the box's text stay.
    void clearData();

    // What the page shows (for the module and tests).
    SearchLineEdit *searchBox() const;
    QTableView *resultView() const;
    SearchHitModel *resultModel() const { return m_model; }
    ScrollAreaCellForm *viewer() const;
    QStringList history() const { return m_history; }
    int hitCount() const { return m_model->rowCount() + m_unlistedCount; }
    bool isSearching() const { return m_searching; }
    // The search's hits are still being read (they may be read and wait to be listed while
    // isSearching() is still true).
    bool isReading() const { return m_search.isWorking(); }
    MyMessageBox *errorBox() const { return m_errorBox.data(); }

    // The count line of a search for keyword with hits found, as it fits room pixels of the
    // metrics' font: whole when it fits; else the keyword shortened ("…"); else without the
    // keyword ("搜索到[n]个相关项", "[n]个相关项"), down to the bare number.
    static QString countLine(const QString &keyword, int hits);
    static QString fittedCountLine(const QString &keyword, int hits, const QFontMetrics &metrics, int room);

signals:
    // The stored history has been read (or its read failed, logged) and is offered by the box.
    void historyRead();
    // The question of the hit in the row is shown in the viewer.
    void hitShown(int row);

public slots:
    void on_btnSearch_clicked();
    void receiveFoundQuestions(QVector<SearchHit> hits);
    void receiveClicked(int row);
    void on_tableView_clicked(QModelIndex index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // The search ended, with its hits or after a failure (told where it arrives): what was
    // found is listed and counted, and the search joins the history when it found any.
    void searchEnded();
    void resetTable();
    void listUnlisted();
    void fitCountLine();
    void storeHistory();
    void dropHits();
    void takeStoredHistory(const QString &stored);
    void showHit(int row, MainQuestion group, const QString &stem, const QString &text, const QString &prompt);

    Ui::FindQuestionWidget *ui;
    BankRequest<int, QVector<SearchHit>> m_search;
    BankRequest<QStringList> m_historyRead;
    BankRequest<MainQuestion> m_lookup; // the question of the hit clicked last
    QString m_colour;
    int m_row = 0;
    bool m_searching = false;
    QStringList m_history;
    QString m_storedHistory; // the history as the bank holds it
    QString m_askedHistory;  // the history last asked of the writer
    bool m_historyFailureTold = false; // a failed save of the history was told (until one succeeds)
    WriteTokens<Written> m_historySaves;
    QString m_searchText; // the box's text when the running (or last) search started
    QString m_keyword;    // the same, simplified: what is searched and marked
    int m_countedHits = -1; // the hits of the count line; -1 while a search runs
    SearchHitModel *m_model = nullptr;
    QVector<QVector<SearchHit>> m_unlisted; // hits received, not listed yet, in their batches
    int m_unlistedCount = 0;                // the hits of those batches
    QTimer m_listTimer;                      // lists them while the search runs
    TagDelegate *m_delegate = nullptr;
    QPointer<MyMessageBox> m_errorBox; // tells of a search that failed (deleted with the page)
};
