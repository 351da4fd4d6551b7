#pragma once
// Page 6 of the question-bank module, the computer-based exam: an introduction and the button
// 进入人机对话, which leads through the check-in and candidate screens (and the title-level
// choice for some banks) to the exam window with the computer-based paper.
//
// The video module's question tab reaches the same flow through
// setVideoTalk(ExamKind::VideoTalkExam) and openWelcome(): that one flow opens the exam of the
// video bank; the page's own button always starts the question bank's exam (ExamKind::TalkExam).

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/BankReader.h"
#include "core/Kinds.h"
#include "exam/NewTalkExamForm.h"

class TalkLoginDialog;
class TalkWelcomeDialog;

namespace Ui {
class TalkWidget;
}

class TalkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TalkWidget(QWidget *parent = nullptr);
    ~TalkWidget() override;

    void setSkinColor(QString colour);
    // The exam kind of the next openWelcome() only.
    void setVideoTalk(ExamKind kind);
    // Shows the check-in screen, unless an exam window is open (then the refusal).
    void openWelcome();

    // Product codes whose page shows the hint that this is no simulated exam.
    static bool showsHint(const QString &productCode);

    // The exam kind of the flow under way, and what is shown (for the module and tests).
    ExamKind videoTalk() const { return m_kind; }
    int welcomeCount() const { return m_welcomes; }
    TalkWelcomeDialog *welcomeDialog() const { return m_welcome; }
    TalkLoginDialog *loginDialog() const { return m_login; }
    MyMessageBox *messageBox() const { return m_box; }
    NewTalkExamForm *lastExamWindow() const { return m_exam; }
    bool isHintShown() const;
    // The product code has been read (productCodeRead then was emitted).
    bool isProductCodeRead() const { return m_codeRead; }

signals:
    void productCodeRead();

public slots:
    void receiveWelcome();
    void receiveTalkLogin();
    void receiveExam(int index);

private slots:
    void on_btn_machine_clicked();

private:
    void refuse();
    void takeProductCode(const QString &code);

    Ui::TalkWidget *ui;
    TalkWelcomeDialog *m_welcome = nullptr;
    TalkLoginDialog *m_login = nullptr;
    QPointer<MyMessageBox> m_box;
    QPointer<NewTalkExamForm> m_exam;
    QString m_colour;
    ExamKind m_kind = ExamKind::TalkExam;
    ExamKind m_requestedKind = ExamKind::TalkExam;
    int m_welcomes = 0;
    BankRequest<QString> m_code;
    QString m_productCode;
    bool m_codeRead = false;
};
