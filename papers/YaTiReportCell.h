#pragma once
// YaTiReportCell: a row for one learning report of a predicted paper: the paper's name, when it was done and
// what was answered, with the buttons "查看试卷" and "删除". The module's report pages list their
// records with rows of their own; this row is not shown anywhere.

#include <QWidget>

namespace Ui {
class YaTiReportCell;
}

class YaTiReportCell : public QWidget
{
    Q_OBJECT
public:
    explicit YaTiReportCell(QWidget *parent = nullptr);
    ~YaTiReportCell() override;

private slots:
    void on_pushButton_LookExamQuestions_clicked();

private:
    Ui::YaTiReportCell *ui;
};
