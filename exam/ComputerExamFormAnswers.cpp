#include "exam/ComputerExamForm.h"
#include "ui_ComputerExamForm.h"

#include "cells/ScrollAreaCellForm.h"
#include "exam/ComputerExamFormText.h"

using namespace ComputerExamFormText;

// The answers: what the user answers in the question shown (letters chosen, a typed or written
// answer) comes back from the viewer and is written into the window's own record of the
// question; the bar counts the questions answered.

const QuestionData *ComputerExamForm::recordAt(int section, int id) const
{
    if (section < 0 || section >= m_sections.size())
        return nullptr;
    const QuestionRecords &entries = m_sections.at(section).questions;
    if (id < 0 || id >= entries.size() || entries.at(id).questions.isEmpty())
        return nullptr;
    return &entries.at(id).questions.at(0);
}

void ComputerExamForm::writeAnswer(int section, int id, const QString &answer, AnswerState state)
{
    if (!recordAt(section, id))
        return;
    QuestionData &record = m_sections[section].questions[id].questions[0];
    record.userAnswer = answer;
    record.userStatus = state;
}

void ComputerExamForm::updateQuestionCount()
{
    ui->label_question_count->setText(questionCountText());
    ui->progress_question_count->setRange(0, m_total);
    ui->progress_question_count->setValue(m_answered);
}

QString ComputerExamForm::questionCountText() const
{
    return kCountText.arg(m_total).arg(m_answered);
}

void ComputerExamForm::receiveState(int id, AnswerState state, QString answer)
{
    Q_UNUSED(id)
    Q_UNUSED(state)
    if (m_loading || m_rules.isSubmitted())
        return;
    if (!recordAt(m_rules.section(), m_rules.question()))
        return;
    writeAnswer(m_rules.section(), m_rules.question(), answer, ui->widget_cellform->getState());
    m_answered = m_rules.answeredCount();
    updateQuestionCount();
}
