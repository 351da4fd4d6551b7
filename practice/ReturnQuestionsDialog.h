#pragma once
// The section summary ("章节学习报告") that the practice page opens when the user pages past
// the last question: the counts of the section and the choice between the next section
// ("下一节", or "取消" for the last section of its parent), the way back to the bank
// ("返回题库") and staying on the page (the close cross). It deletes itself when closed.

#include <QDialog>
#include <QPoint>
#include <QString>

namespace Ui {
class ReturnQuestionsDialog;
}

class ReturnQuestionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReturnQuestionsDialog(QWidget *parent = nullptr);
    ~ReturnQuestionsDialog() override;

    // kind: 0 ordinary section, 1 last section of its parent, 2 opened from the
    // continue-learning list.
    void setSummary(QString text, int kind);
    void setSkinColor(QString colour);
    int kind() const { return m_kind; }

signals:
    // 0 next section, 1 back to the bank.
    void sendReturnQuestions(int model);

public slots:
    void on_pushButton_next_clicked();
    void on_pushButton_returnquestions_clicked();
    void on_pushButton_exit_clicked();

private:
    Ui::ReturnQuestionsDialog *ui;
    int m_kind = 0;
};
