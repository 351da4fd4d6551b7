#pragma once
// The feedback dialog: general feedback (type 0) or an error report on one question (type 1)
// with the reasons ticked, and the user's phone number, which is kept in the stored user
// record; the box takes digits only, and a key it refuses is told beside it ("手机号只能输入数字").
// The submission goes through the upload client; the service's answer closes the
// dialog with "提交成功" or leaves it open with the explanation, so nothing typed is lost.
// Closed with something typed or ticked and not yet taken by the service (取消, the close
// button, Esc), it asks first (closeQuestionText(): 确定 closes, 取消, its close button or Esc
// keep the dialog as it is); with nothing typed it closes at once.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "dataservices/LoginBaseClass.h"


namespace Ui {
class FeedbackDialog;
}
class ChoiceDialog;
class MyMessageBox;

class FeedbackDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FeedbackDialog(QWidget *parent = nullptr);
    ~FeedbackDialog() override;

    void setFeedbackType(int type);
    // The question an error report is about and where it comes from.
    void setQuestion(QuestionOrigin origin, int queId, const QString &queText);
    // The stored number has been read (and put in the field, when one is stored and nothing
    // was typed before it came).
    bool phoneRead() const { return !m_phoneRead.isPending(); }

    // An error report on one question (asked for from a predicted-paper exam or elsewhere), a
    // window of its own in the skin colour, shown centred over the window of `over` (when given).
    static FeedbackDialog *openQuestionReport(QuestionOrigin origin, int queId, const QString &queText,
                                              QWidget *over = nullptr);

    // The question asked before what was typed is closed away, and the dialog that asks it
    // (null until asked).
    static QString closeQuestionText();

    // Every way of closing comes here (close() and the window's close through closeEvent, Esc):
    // asks first while something typed would be lost.
    void reject() override;

public slots:
    void receiveUserFinish(FeedbackAnswer answer, const QString &msg);

private slots:
    void on_pushButton_clear_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_exit_clicked();
    void on_pushButton_submit_clicked();

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // Ticked reasons in check-box order, joined by ",".
    QString tickedReasons() const;
    // Shows text in the message box; with wait the call returns when the user closed it.
    void tell(const QString &text, bool wait);
    // Sends the submission (the phone has been stored, or its failure told).
    void upload();
    // Submits when the submit button was pressed while the stored number was still read.
    void submitIfAsked();
    // Something the user typed or ticked that the service has not taken.
    bool hasTypedWork() const;

    Ui::FeedbackDialog *ui;
    QString m_colour;
    LoginBaseClass *m_client = nullptr;
    QPointer<MyMessageBox> m_messageBox;
    QString m_addTime;
    int m_type = 0;
    QString m_text;
    QString m_reasons;
    int m_queId = 0;
    QuestionOrigin m_questionFlag = QuestionOrigin::Other;
    QString m_queText;
    BankRequest<QVector<UserRecord>> m_phoneRead;
    BankRequest<bool> m_phoneStore;
    bool m_submitAsked = false;
    bool m_closeConfirmed = false; // taken by the service, or the user chose to drop it
    QPointer<ChoiceDialog> m_closeQuestion;
};
