#pragma once
// Frameless, translucent, stay-on-top message box: title, word-wrapped message and one OK
// button (widgets/MessageDialog.h). The button acknowledges (Accepted), the close button only
// closes (Rejected); either hides it.

#include "widgets/MessageDialog.h"

class QLineEdit;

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
    // A text the user is to copy by hand (an address to open in a browser): shown under the
    // message in a read-only field of its own, on the Tab chain, so the keys reach it and
    // Ctrl+A, Ctrl+C copy it. Empty: no field.
    void setCopyText(const QString &text);

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_exit_clicked();

private:
    Ui::MyMessageBox *ui;
    QLineEdit *m_copyField = nullptr;
};
