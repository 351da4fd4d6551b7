#pragma once
// Frameless, translucent, stay-on-top confirmation dialog: title, word-wrapped message, OK,
// cancel and close buttons. OK emits sendOk() and then hides the dialog; cancel, close and
// Escape only hide it. Return confirms (OK is the default button).

#include <QDialog>
#include <QPoint>

namespace Ui {
class ChoiceDialog;
}

class ChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChoiceDialog(QWidget *parent = nullptr);
    ~ChoiceDialog() override;

    // Skin colour of the two text buttons; an empty colour changes nothing.
    void setButtonColor(const QString &color);
    void setTitle(const QString &title);
    void setMessage(const QString &message);

signals:
    void sendOk();

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_save_2_clicked();
    void on_pushButton_exit_clicked();

private:
    Ui::ChoiceDialog *ui;
};
