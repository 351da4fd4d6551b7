#pragma once
// Stand-in of the exam-date dialog until the bank home page is built: a date edit (today at
// first) and a save button that sends the chosen date.

#include <QDate>
#include <QDialog>

class QDateEdit;
class QPushButton;

class SetExamTime : public QDialog
{
    Q_OBJECT
public:
    explicit SetExamTime(QWidget *parent = nullptr);

    void setSkinColor(QString colour);
    void setDate(QDate date);

signals:
    void sendDateTime(QDate date);

private:
    QDateEdit *m_date = nullptr;
    QPushButton *m_save = nullptr;
};
