#pragma once
// The screens of the computer-based exam's entry flow, imitations of the exam hall's:
//   ComputerExamWelcomeDialog  check-in screen (admission number, seat, data check); 登录 → sendComputerExamLogin
//   ComputerExamLoginDialog    candidate screen (seat, instructions, candidate's data); 重新登录 →
//                      sendComputerExamWelcome, 开始考试 (or the → key) → the title-level window or sendExam(2)
//   RadioExamForm      the choice between the two title levels (banks C, D, H, S, Q)
// The admission number is decoration: it is never read.

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace Ui {
class ComputerExamWelcomeDialog;
class ComputerExamLoginDialog;
class RadioExamForm;
}

class RadioExamForm : public QWidget
{
    Q_OBJECT
public:
    explicit RadioExamForm(QWidget *parent = nullptr);
    ~RadioExamForm() override;

signals:
    // buttontype 0 confirmed (index: 0 正高级职称, 1 副高级职称), 1 cancelled.
    void sendRadioExam(int buttontype, int index);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();

protected:
    // Escape cancels, as the cancel button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::RadioExamForm *ui;
};

class ComputerExamWelcomeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ComputerExamWelcomeDialog(QWidget *parent = nullptr);
    ~ComputerExamWelcomeDialog() override;

signals:
    void sendComputerExamLogin();

private slots:
    void on_btn_login_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::ComputerExamWelcomeDialog *ui;
};

class ComputerExamLoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ComputerExamLoginDialog(QWidget *parent = nullptr);
    ~ComputerExamLoginDialog() override;

    // Product codes whose banks offer the choice of title level.
    static bool offersLevelChoice(const QString &productCode);
    RadioExamForm *lastLevelWindow() const { return m_radio; }
    // The bank's product code, which says whether the level is chosen; until it is known
    // (known false) the exam cannot be started. Without one: no choice of level.
    void setProductCode(const QString &code, bool known);

signals:
    void sendExam(int level);
    void sendComputerExamWelcome();

public slots:
    void receiveRadioExam(int buttontype, int index);

private slots:
    void on_btn_beginmachine_clicked();
    void on_btn_relogin_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    // It opens with the keys on 开始考试, the way on: a Return that follows the one that
    // brought it up goes on to the exam, not back to the check-in screen.
    void showEvent(QShowEvent *event) override;

private:
    Ui::ComputerExamLoginDialog *ui;
    QPointer<RadioExamForm> m_radio;
    QString m_code;
};
