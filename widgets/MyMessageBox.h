#pragma once
// Frameless, translucent, stay-on-top message box: title, word-wrapped message and one OK
// button (widgets/MessageDialog.h). The button acknowledges (Accepted), the close button only
// closes (Rejected); either hides it.

#include "widgets/MessageDialog.h"

namespace Ui {
class MyMessageBox;
}

class MyMessageBox : public MessageDialog
{
    Q_OBJECT
public:
    explicit MyMessageBox(QWidget *parent = nullptr);
    ~MyMessageBox() override;

    // Lets the user select and copy the message (an address to open by hand, say).
    void setMessageSelectable(bool selectable);

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_exit_clicked();

private:
    Ui::MyMessageBox *ui;
};
