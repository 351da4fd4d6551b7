#pragma once
// The dialog of a section cell's "清空记录": clears, for every question of one section, the
// kinds of record ticked (answers, favourites, notes) by a request of the bank writer, with a
// progress bar over the section's question groups. The whole section is cleared in one
// transaction: a failure leaves it as it was (its text is shown in the dialog). While the
// clearing runs the dialog cannot be confirmed again or closed. Every close emits
// sendUpdateClear(); the dialog deletes itself when closed.

#include <QDialog>
#include <QPoint>
#include <QString>

#include "core/BankWriter.h"

namespace Ui {
class ClearQuestionsRecord;
}

class ClearQuestionsRecord : public QDialog
{
    Q_OBJECT
public:
    explicit ClearQuestionsRecord(QWidget *parent = nullptr);
    ~ClearQuestionsRecord() override;

    void setCateId(int cateId);
    int cateId() const { return m_cateId; }
    // True from a confirmation until its result has arrived.
    bool isClearing() const { return m_clearing; }

signals:
    void sendUpdateClear();

public slots:
    void on_pushButton_save_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_exit_clicked();
    void receiveClearQuestions(int max, int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void setBusy(bool busy);

    Ui::ClearQuestionsRecord *ui;
    int m_cateId = 0;
    BankRequest<int, ClearProgress> m_clear;
    bool m_clearing = false;
};
