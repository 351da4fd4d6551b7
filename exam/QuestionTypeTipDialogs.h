#pragma once
// The five small dialogs of the exam window, in the look of the computer-based exam: a grey
// framed white panel with a blue title, a message and one or two buttons. Each is created
// without a parent for one message, is modal and destroys itself when it closes; it knows
// nothing of the exam and only reports which button was pressed.
//
//   QuestionTypeTipDialog   paper description, then the first section's description
//   QuestionTypeTipDialog2  confirmation before entering the next section (sendNextSignal)
//   QuestionTypeTipDialog3  submit confirmation (sendSignal)
//   QuestionTypeTipDialog4  score summary
//   QuestionTypeTipDialog5  message of a refused move

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

namespace Ui {
class QuestionTypeTipDialog;
class QuestionTypeTipDialog2;
class QuestionTypeTipDialog3;
class QuestionTypeTipDialog4;
class QuestionTypeTipDialog5;
}

// What the five have in common: modal, frameless, self-destroying, a message label.
class ExamTipDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExamTipDialog(QWidget *parent = nullptr);

    void setContent(const QString &text);
    QString contentText() const;

protected:
    // onTop: the stay-on-top hint (the description dialog) instead of the system-menu hint.
    void setUp(bool onTop, QLabel *content);

private:
    QLabel *m_content = nullptr;
};

class QuestionTypeTipDialog : public ExamTipDialog
{
    Q_OBJECT
public:
    explicit QuestionTypeTipDialog(QWidget *parent = nullptr);
    ~QuestionTypeTipDialog() override;

    // One line "第n部分：name" per section; the title reads "试卷描述".
    void setPaperSections(const QStringList &names);
    void setTypeDescriptions(const QStringList &descriptions);

    QString titleText() const;

public slots:
    // First press: the first section's description under "题型描述"; second press: closes.
    void clickConfirm();

private:
    Ui::QuestionTypeTipDialog *ui;
    QStringList m_names;
    QStringList m_descriptions;
    int m_step = 0;
};

class QuestionTypeTipDialog2 : public ExamTipDialog
{
    Q_OBJECT
public:
    explicit QuestionTypeTipDialog2(QWidget *parent = nullptr);
    ~QuestionTypeTipDialog2() override;

    void setIndex(int index);
    int index() const { return m_index; }
    void setContent(const QString &description, const QString &leavingName, const QString &nextName);

signals:
    void sendNextSignal(int index);

public slots:
    void clickConfirm();
    void clickCancel();

private:
    Ui::QuestionTypeTipDialog2 *ui;
    int m_index = 0;
};

class QuestionTypeTipDialog3 : public ExamTipDialog
{
    Q_OBJECT
public:
    explicit QuestionTypeTipDialog3(QWidget *parent = nullptr);
    ~QuestionTypeTipDialog3() override;

signals:
    void sendSignal(int index);

public slots:
    void clickConfirm();
    void clickCancel();

private:
    Ui::QuestionTypeTipDialog3 *ui;
    int m_index = 0;
};

class QuestionTypeTipDialog4 : public ExamTipDialog
{
    Q_OBJECT
public:
    explicit QuestionTypeTipDialog4(QWidget *parent = nullptr);
    ~QuestionTypeTipDialog4() override;

public slots:
    void clickConfirm();
    void clickCancel();

private:
    Ui::QuestionTypeTipDialog4 *ui;
};

class QuestionTypeTipDialog5 : public ExamTipDialog
{
    Q_OBJECT
public:
    explicit QuestionTypeTipDialog5(QWidget *parent = nullptr);
    ~QuestionTypeTipDialog5() override;

public slots:
    void clickConfirm();

private:
    Ui::QuestionTypeTipDialog5 *ui;
};
