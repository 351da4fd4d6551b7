#pragma once
// One row of the learning-report history: the date of the saved report and a delete button.
// The row knows its record's key and its row number in the list.

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
struct LearningRecord;

class LearnReportCell : public QWidget
{
    Q_OBJECT
public:
    explicit LearnReportCell(QWidget *parent = nullptr);

    // Shows the record's date (dateTextOf) and keeps its key.
    void setData(const LearningRecord &record);
    // The date a record's row shows: "yyyy-MM-dd hh:mm:ss" and the short weekday.
    static QString dateTextOf(const LearningRecord &record);
    void setRow(int row) { m_row = row; }
    int row() const { return m_row; }
    QString key() const { return m_key; }
    QString dateText() const { return m_dateText; }

signals:
    // state 1: the user asks to delete this row's record.
    void sendCellState(int state, QString key, int row);

private slots:
    void on_pushButton_clicked();

private:
    QLabel *m_label = nullptr;
    QPushButton *m_button = nullptr;
    QString m_key;
    int m_row = 0;
    QString m_dateText;
};
