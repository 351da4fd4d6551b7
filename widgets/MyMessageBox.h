#pragma once
// Frameless, translucent, stay-on-top message box: title, word-wrapped message and one OK
// button. The button acknowledges (Accepted), the close button only closes (Rejected); either
// hides it.

#include <QDialog>
#include <QPoint>

namespace Ui {
class MyMessageBox;
}

class MyMessageBox : public QDialog
{
    Q_OBJECT
public:
    explicit MyMessageBox(QWidget *parent = nullptr);
    ~MyMessageBox() override;

    void setButtonColor(const QString &color);
    void setTitle(const QString &title);
    void setMessage(const QString &message);
    // Lets the user select and copy the message (an address to open by hand, say).
    void setMessageSelectable(bool selectable);
    QString message() const;

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_exit_clicked();

private:
    Ui::MyMessageBox *ui;
};
