#pragma once
// CircledReportCell: a row for one learning report of a circled paper: the paper's name, when it was done and
// what was answered, with the buttons "查看试卷" and "删除". The module's report pages list their
// records with rows of their own; this row is not shown anywhere.

#include <QWidget>

namespace Ui {
class CircledReportCell;
}

class CircledReportCell : public QWidget
{
    Q_OBJECT
public:
    explicit CircledReportCell(QWidget *parent = nullptr);
    ~CircledReportCell() override;

private slots:
    void on_pushButton_LookExamQuestions_clicked();

private:
    Ui::CircledReportCell *ui;
};
