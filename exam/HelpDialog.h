#pragma once
// Help of the exam window: the keys of the window and the description of the question type
// of the section being answered. Modal, frameless, on top; it does not delete itself (the
// exam window deletes the previous one when it opens the next).

#include <QDialog>
#include <QString>

namespace Ui {
class HelpDialog;
}

class HelpDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HelpDialog(QWidget *parent = nullptr);
    ~HelpDialog() override;

    void setTypeDescription(QString text);
    QString typeDescription() const;

private slots:
    void on_btn_confirm_clicked();

private:
    Ui::HelpDialog *ui;
};
