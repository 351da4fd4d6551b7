#pragma once
// Frameless, translucent, stay-on-top confirmation dialog: title, word-wrapped message, OK,
// cancel and close buttons (widgets/MessageDialog.h). OK emits sendOk() and then hides the
// dialog; cancel, close and Escape only hide it. It opens with the focus on OK (the default
// button: Return confirms), or, for a question whose OK throws work away, on cancel
// (setOpensOnCancel: Return keeps everything). The close button's key is Esc.

#include <QPointer>

#include <functional>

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

    // The button that has the focus (and is the default) each time the dialog is shown.
    void setOpensOnCancel(bool onCancel);
    // The OK button's caption ("确  定" unless set), for a question whose answer is an action
    // ("数据修复").
    void setOkText(const QString &text);

    // The question before a window holding the user's unsaved work closes: titled "提示", the
    // focus on cancel, made once in `question` with `owner` as its parent. OK runs `confirmed`;
    // cancel, its close button and Esc leave the window as it is.
    static void askBeforeClosing(QWidget *owner, QPointer<ChoiceDialog> &question, const QString &message,
                                 const QString &buttonColour, const std::function<void()> &confirmed);

signals:
    void sendOk();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_exit_clicked();

private:
    Ui::ChoiceDialog *ui;
    bool m_opensOnCancel = false;
};
