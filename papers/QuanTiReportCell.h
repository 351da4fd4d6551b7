#pragma once
// QuanTiReportCell: a row for one learning report of a circled paper: the paper's name, when it was done and
// what was answered, with the buttons "查看试卷" and "删除". The module's report pages list their
// records with rows of their own; this row is not shown anywhere.

#include <QWidget>

namespace Ui {
class QuanTiReportCell;
}

class QuanTiReportCell : public QWidget
{
    Q_OBJECT
public:
    explicit QuanTiReportCell(QWidget *parent = nullptr);
    ~QuanTiReportCell() override;

private slots:
    void on_pushButton_LookExamQuestions_clicked();

private:
    Ui::QuanTiReportCell *ui;
};
