#pragma once
// One section of the exam window's answer card: a title bar that collapses the section and a
// grid of question buttons, five to a row (one painted AnswerCardGrid). The card keeps no
// rules: every click is relayed to the exam window with the section's index (sendComputerExam),
// which decides what happens.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "exam/AnswerCardGrid.h"

namespace Ui {
class ComputerExamCell;
}

class ComputerExamCell : public QWidget
{
    Q_OBJECT
public:
    explicit ComputerExamCell(QWidget *parent = nullptr);
    ~ComputerExamCell() override;

    void setTitle(QString title);
    QString title() const;
    void setSectionIndex(int index);
    int sectionIndex() const { return m_sectionIndex; }
    // The number the next button gets.
    void setNumberText(QString text);
    // Adds a button for the question at index id of the section's list.
    void addLabel(int id);
    int labelCount() const { return m_ids.size(); }
    // The question index button index stands for (-1 when there is no such button).
    int labelId(int index) const { return m_ids.value(index, -1); }
    AnswerCardGrid *grid() const { return m_grid; }

    // Makes button index emit its click; nothing when there is no such button.
    void clickLabel(int index, bool checked);
    void setLabelState(int index, CardColour colour);
    CardColour labelState(int index) const;
    // The texts of the grey buttons, in order.
    QStringList unansweredNumbers() const;
    QString firstLabelText() const;
    QString lastLabelText() const;
    QString labelText(int index) const;
    bool isCollapsed() const;

signals:
    void sendComputerExam(int section, int id, QString number);

public slots:
    void receiveLabelForm(int id, QString number);

private slots:
    void on_toolButton_fold_clicked(bool checked);

private:
    Ui::ComputerExamCell *ui;
    int m_sectionIndex = 0;
    QString m_numberText;
    AnswerCardGrid *m_grid = nullptr;
    QVector<int> m_ids;
};
