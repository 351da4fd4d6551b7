#include "exam/ComputerExamForm.h"
#include "ui_ComputerExamForm.h"

#include "cells/ScrollAreaCellForm.h"
#include "exam/ComputerExamCell.h"
#include "exam/QuestionTypeTipDialogs.h"

// Moving between the questions: 上一题 and 下一题, a number pressed on the answer card, and the
// question before a new section, each carried out as the rules (exam/ExamRules.h) answer; the
// question shown, its place on the card and in the Tab chain.

void ComputerExamForm::showRuleMessage(const QString &text)
{
    m_ruleDialog = new ExamTipDialog(ExamTipDialog::Kind::RefusedMove, nullptr);
    m_ruleDialog->setContent(text);
    m_ruleDialog->show();
}

void ComputerExamForm::apply(const ExamRules::Move &move)
{
    switch (move.action) {
    case ExamRules::Move::None:
        break;
    case ExamRules::Move::Refuse:
        showRuleMessage(move.message);
        break;
    case ExamRules::Move::Show:
        showQuestion(move.section, move.question, m_rules.number(move.section, move.question));
        break;
    case ExamRules::Move::AskNextSection:
        askNextSection(move.section);
        break;
    case ExamRules::Move::AskSubmit:
        on_btn_submit_clicked();
        break;
    }
}

void ComputerExamForm::receiveComputerExam(int type, int id, QString number)
{
    Q_UNUSED(number) // the rules know the numbers of the card
    if (m_loading)
        return;
    apply(m_rules.jump(type, id));
}

void ComputerExamForm::showQuestion(int section, int id, const QString &number)
{
    const bool submitted = m_rules.isSubmitted();
    // The button left turns blue when its question is answered, grey when not.
    if (!submitted && m_rules.hasShown()) {
        if (ComputerExamCell *left = m_cells.value(m_rules.section()))
            left->setLabelState(m_rules.question(), ExamRules::isAnswered(recordAt(m_rules.section(), m_rules.question()))
                                                        ? CardColour::Blue
                                                        : CardColour::Grey);
    }
    m_rules.shown(section, id);
    m_numberText = number;
    ExamSectionData &shown = m_sections[section];
    shown.questions[id].queTypeId = shown.queTypeId;
    // The viewer keeps its own copy; the answers given in it come back through receiveState.
    const MainQuestion entry = shown.questions.at(id);
    // The cell shown goes with the move. Where it had the keys (letters of a multiple choice give
    // them to it), they go to 下一题 first, as when the window opens, rather than being passed on
    // by the key rule once the old cell goes.
    const QWidget *keys = focusWidget();
    if (keys && ui->widget_cellform->isAncestorOf(keys))
        ui->btn_next->setFocus(Qt::OtherFocusReason);
    ui->widget_cellform->setExamQuestion(entry, id, number, submitted);
    keepBarAfterQuestion();
    if (!submitted)
        m_cells.at(section)->setLabelState(id, CardColour::Orange);
}

// The question's controls come in the Tab chain between 上一题 and 下一题 (the question before,
// this one, the next): the way out of an answer box (Tab, or Ctrl+Tab out of a written answer)
// goes on to 下一题, where the user moves on, not round the chain's end to the band's window
// buttons; Shift+Tab goes back to 上一题.
void ComputerExamForm::keepBarAfterQuestion()
{
    QWidget *cell = ui->widget_cellform->cell();
    if (!cell)
        return;
    QList<QWidget *> order{ui->btn_last};
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (cell->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus && !w->focusProxy())
            order << w;
    }
    order << ui->btn_next << ui->pushButton_calculator << ui->pushButton_help << ui->btn_submit << ui->btn_min
          << ui->btn_max << ui->btn_close;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void ComputerExamForm::askNextSection(int index)
{
    if (m_nextDialog)
        m_nextDialog->close();
    m_nextDialog = new ExamTipDialog(ExamTipDialog::Kind::NextSection, nullptr);
    m_nextDialog->setIndex(index);
    m_nextDialog->setNextSection(m_sections.at(index).description, m_sections.at(index - 1).caption,
                                 m_sections.at(index).caption);
    connect(m_nextDialog.data(), &ExamTipDialog::confirmed, this, &ComputerExamForm::receiveNextSignal);
    m_nextDialog->show();
}

void ComputerExamForm::receiveNextSignal(int index)
{
    if (m_loading || index >= m_cells.size())
        return;
    apply(m_rules.confirmSection(index));
}

void ComputerExamForm::on_btn_next_clicked()
{
    if (m_loading || m_sections.isEmpty())
        return;
    apply(m_rules.next());
}

void ComputerExamForm::on_btn_last_clicked()
{
    if (m_loading || m_sections.isEmpty())
        return;
    apply(m_rules.previous());
}
