#pragma once
// The small dialogs of the exam window, in the look of the computer-based exam: a grey framed
// white panel with a blue title, a message and one or two buttons. Each is created without a
// parent for one message, is modal and destroys itself when it closes; it knows nothing of the
// exam and only reports which button was pressed.
//
//   QuestionTypeTipDialog   paper description, then the first section's description (on top)
//   ExamTipDialog           one form for the others, laid out per kind (ExamTipDialog::Kind)

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class QuestionTypeTipDialog;
class ExamTipDialog;
}

class QuestionTypeTipDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QuestionTypeTipDialog(QWidget *parent = nullptr);
    ~QuestionTypeTipDialog() override;

    // One line "第n部分：name" per section; the title reads "试卷描述".
    void setPaperSections(const QStringList &names);
    void setTypeDescriptions(const QStringList &descriptions);

    QString titleText() const;
    QString contentText() const;

public slots:
    // First press: the first section's description under "题型描述"; second press: closes.
    void clickConfirm();

private:
    Ui::QuestionTypeTipDialog *ui;
    QStringList m_names;
    QStringList m_descriptions;
    int m_step = 0;
};

class ExamTipDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind {
        NextSection, // before entering the next section (setNextSection): OK or cancel
        Submit,      // before handing in or leaving the paper: OK or cancel
        Score,       // the score: OK or cancel, either only closes
        RefusedMove, // why a move is refused: OK only
    };

    explicit ExamTipDialog(Kind kind, QWidget *parent = nullptr);
    ~ExamTipDialog() override;

    Kind kind() const { return m_kind; }
    // The number confirmed() reports (0 unless set): the section to enter.
    void setIndex(int index);
    int index() const { return m_index; }
    void setContent(const QString &text);
    // The question before the next section: what is left cannot be changed, the next one's description.
    void setNextSection(const QString &description, const QString &leavingName, const QString &nextName);
    QString contentText() const;

signals:
    // OK was pressed; the dialog closes right after.
    void confirmed(int index);

public slots:
    void clickConfirm();
    void clickCancel();

private:
    Ui::ExamTipDialog *ui;
    Kind m_kind;
    int m_index = 0;
};
