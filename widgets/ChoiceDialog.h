#pragma once
// Frameless, translucent, stay-on-top confirmation dialog: title, word-wrapped message, OK,
// cancel and close buttons (widgets/MessageDialog.h). OK emits sendOk() and then hides the
// dialog; cancel, close and Escape only hide it. Return confirms (OK is the default button).

#include "widgets/MessageDialog.h"

namespace Ui {
class ChoiceDialog;
}

class ChoiceDialog : public MessageDialog
{
    Q_OBJECT
public:
    explicit ChoiceDialog(QWidget *parent = nullptr);
    ~ChoiceDialog() override;

signals:
    void sendOk();

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_exit_clicked();

private:
    Ui::ChoiceDialog *ui;
};
