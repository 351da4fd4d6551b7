#pragma once
// The learning-report page (学习报告) that every exam module embeds: on the left the saved exam
// reports of one module, newest first, each row with a delete button; on the right the report
// clicked, with its score line. The host fixes the module code with setType each time it
// shows the page (0 and 1 the question bank's computer-based exam and exam room, 2 predicted,
// 3 secret, 4 the video module's exam, 6 circled papers); the paper and video hosts take the
// user back to their first page on sendReturn.

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QVector>
#include <QWidget>

#include "core/Records.h"

class ChoiceDialog;
class QPushButton;

namespace Ui {
class LearnReportWidget;
}

class LearnReportWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LearnReportWidget(QWidget *parent = nullptr);
    ~LearnReportWidget() override;

    void setSkinColor(QString colour);
    // Shows the buttons of the module's page and lists its history (see the table in the
    // source); any other code changes nothing.
    void setType(int code);

    // The code last passed to setType (-1 before the first call) and the code listed now.
    int type() const { return m_type; }
    int currentCode() const { return m_currentCode; }

signals:
    void sendReturn(int code);

public slots:
    void on_pushButton_talk_clicked();
    void on_pushButton_noni_clicked();
    void on_pushButton_YaTi_clicked();
    void on_pushButton_MiJuan_clicked();
    void on_pushButton_videoreport_clicked();
    void on_tableWidget_clicked(QModelIndex index);
    // state 0: show the row's record; state 1: ask to delete it.
    void receiveCellState(int state, QString key, int row);
    // The deletion was confirmed.
    void receiveOK();

private:
    void loadHistory(int code);
    void clearRecords();
    void setSelected(QPushButton *button, bool selected);
    void clearShownRecord();

    Ui::LearnReportWidget *ui;
    QString m_skinColor;
    int m_currentCode = 0;
    int m_type = -1;
    QVector<LearningRecord> m_records;
    int m_pendingRow = -1;
    QString m_pendingKey;
    ChoiceDialog *m_dialog = nullptr;
};
