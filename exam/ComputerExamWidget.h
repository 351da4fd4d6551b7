#pragma once
// Page 6 of the question-bank module, the computer-based exam: an introduction and the button
// 进入人机对话, which leads through the check-in and candidate screens (and the title-level
// choice for some banks) to the exam window with the computer-based paper.
//
// The video module's question tab reaches the same flow through
// setVideoComputerExam(ExamKind::VideoComputerExam) and openWelcome(): that one flow opens the exam of the
// video bank; the page's own button always starts the question bank's exam (ExamKind::ComputerExam).

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/BankReader.h"
#include "core/Kinds.h"
#include "exam/ComputerExamForm.h"

class ComputerExamLoginDialog;
class ComputerExamWelcomeDialog;

namespace Ui {
class ComputerExamWidget;
}

class ComputerExamWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ComputerExamWidget(QWidget *parent = nullptr);
    ~ComputerExamWidget() override;

    // The exam kind of the next openWelcome() only.
    void setVideoComputerExam(ExamKind kind);
    // Shows the check-in screen, unless an exam window is open (then the refusal).
    void openWelcome();

    // Product codes whose page shows the hint that this is no simulated exam.
    static bool showsHint(const QString &productCode);

    // The exam kind of the flow under way, and what is shown (for the module and tests).
    ExamKind videoComputerExam() const { return m_kind; }
    int welcomeCount() const { return m_welcomes; }
    ComputerExamWelcomeDialog *welcomeDialog() const { return m_welcome; }
    ComputerExamLoginDialog *loginDialog() const { return m_login; }
    MyMessageBox *messageBox() const { return m_box; }
    ComputerExamForm *lastExamWindow() const { return m_exam; }
    bool isHintShown() const;
    // The product code has been read (productCodeRead then was emitted).
    bool isProductCodeRead() const { return m_codeRead; }

signals:
    void productCodeRead();

public slots:
    void receiveWelcome();
    void receiveComputerExamLogin();
    void receiveExam(int index);

private slots:
    void on_btn_machine_clicked();

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void refuse();
    void takeProductCode(const QString &code);

    Ui::ComputerExamWidget *ui;
    ComputerExamWelcomeDialog *m_welcome = nullptr;
    ComputerExamLoginDialog *m_login = nullptr;
    QPointer<MyMessageBox> m_box;
    QPointer<ComputerExamForm> m_exam;
    QString m_colour;
    ExamKind m_kind = ExamKind::ComputerExam;
    ExamKind m_requestedKind = ExamKind::ComputerExam;
    int m_welcomes = 0;
    BankRequest<QString> m_code;
    QString m_productCode;
    bool m_codeRead = false;
};
