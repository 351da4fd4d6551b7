#pragma once
// The learning-report page (学习报告) that every exam module embeds: on the left the saved exam
// reports of one module, newest first, each row with a delete button; on the right the report
// clicked, with its score line. The list has one row per record, but the rows' widgets (the
// date and the 🗑) are made only for the rows in sight and a few on either side, as they come
// into sight, and those scrolled far away go again: a history of thousands of records opens
// at once and holds a screen's worth of row widgets. The keys work on the list's rows, made or
// not (Up, Down, Page Down, End choose a record; Return or Space show it). Delete asks to delete
// a record wherever the page's window has the keys, outside a text box: the record of the 🗑
// that has them, else the chosen record, else the first. The host fixes the exam kind with
// setType each time it shows
// the page (the question bank's computer-based exam or exam room, predicted, secret or circled
// papers, the video module's exam); the page lists the learning records stored with that kind
// as their module code. The paper and video hosts take the user back to their first page on
// sendReturn. The list and the record clicked are read by the bank reader (core/BankReader.h):
// the list empties when another kind is chosen and fills when its records arrive; a read that
// fails is told.

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <optional>

#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "core/Records.h"

class ChoiceDialog;
class LearnReportCell;
class QPushButton;
class QShowEvent;
class ViewReport;

namespace Ui {
class LearnReportWidget;
}

class LearnReportWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LearnReportWidget(QWidget *parent = nullptr);
    ~LearnReportWidget() override;

    // Shows the buttons of the module's page and lists its history (see the table in the
    // source); a kind without a report page (the test sites) changes nothing.
    void setType(ExamKind kind);

    // The kind last passed to setType (none before the first call) and the kind listed now.
    std::optional<ExamKind> type() const { return m_type; }
    ExamKind currentCode() const { return m_currentCode; }
    // The score line shown above a record of these stored counts ("total/right/not done", and
    // "/typed" since the typed answers are kept apart): the counts of its hand-in, wrong and
    // not done in red, 主观题 when there were typed answers; none when the counts are damaged.
    // No count is broken across two lines (word joiners, U+2060, hold each together).
    static std::optional<QString> scoreLine(const QString &counts);

    // True while the list or the record clicked is being read.
    bool isLoading() const { return m_history.isPending() || m_report.isPending(); }

signals:
    void sendReturn(ExamKind kind);

public slots:
    void on_pushButton_computerExam_clicked();
    void on_pushButton_noni_clicked();
    void on_pushButton_predictedPaper_clicked();
    void on_pushButton_secretPaper_clicked();
    void on_pushButton_videoreport_clicked();
    void on_tableWidget_clicked(QModelIndex index);
    // state 0: show the row's record; state 1: ask to delete it.
    void receiveCellState(int state, QString key, int row);
    // The deletion was confirmed.
    void receiveOK();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // The view of the record shown, on the right: made in the turn after the page (its tools
    // and text areas cost as much as the rest of the page), or when it is first needed.
    ViewReport *reportView();
    void loadHistory(ExamKind kind);
    void showRecords();
    // Makes the row widgets of the rows in sight and a few beyond, and lets go of those far out
    // of sight (not one that holds the focus).
    void makeRowsInSight();
    LearnReportCell *makeRow(int row);
    void showRecord(const QString &dateText, const LearningReport &record);
    void clearRecords();
    void setSelected(QPushButton *button, bool selected);
    void clearShownRecord();
    // Delete pressed where focus (the window's focus widget) has the keys: asks to delete the
    // record they are on (see the top of the file); false where it asks nothing.
    bool askToDeleteWhereTheKeysAre(QWidget *focus);
    // The row of the record deleted goes.
    void removeRecord(const QString &key);

    Ui::LearnReportWidget *ui;
    QString m_skinColor;
    ExamKind m_currentCode = ExamKind::ComputerExam;
    std::optional<ExamKind> m_type;
    QVector<LearningRecord> m_records;
    QVector<LearnReportCell *> m_cells; // the row widgets made, each knowing its row
    bool m_removingRow = false;
    BankRequest<QVector<LearningRecord>> m_history;
    BankRequest<LearningReport> m_report; // the record clicked last
    QString m_shownKey; // the key of the record shown, or being read to be shown ("" for none)
    int m_pendingRow = -1;
    QString m_pendingKey;
    WriteTokens<Written> m_deletes;
    ChoiceDialog *m_dialog = nullptr;
    ViewReport *m_view = nullptr; // a child of the page once made
    QPointer<QWidget> m_keysWindow; // the window whose Delete the page watches
};
