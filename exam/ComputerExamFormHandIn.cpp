#include "exam/ComputerExamForm.h"
#include "ui_ComputerExamForm.h"

#include <QPixmap>
#include <QTimer>

#include "cells/ScrollAreaCellForm.h"
#include "exam/ComputerExamCell.h"
#include "exam/ComputerExamFormText.h"
#include "exam/ExamReport.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "widgets/UserNotice.h"

using namespace ComputerExamFormText;

// The exam's clock, and the hand-in: the submit question, the paper scored once (on 交卷 or when
// the time is up), the card in the colours of the score, and the exam's report saved.

QString ComputerExamForm::clockText(int seconds)
{
    seconds = qMax(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool ComputerExamForm::isClockRunning() const
{
    return m_timer && m_timer->isActive();
}

QString ComputerExamForm::timeText() const
{
    return QStringLiteral("考试时间：%1      已用时间：%2").arg(clockText(m_limit), clockText(m_elapsed));
}

void ComputerExamForm::receiveTimeOut()
{
    if (m_rules.isSubmitted() || m_remaining <= 0) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    --m_remaining;
    ++m_elapsed;
    ui->label_time->setText(timeText());
    ui->progress_time->setValue(m_elapsed);
    if (m_remaining == 0) {
        // Time is up: the paper is handed in as it stands.
        m_timer->stop();
        score();
    }
}

void ComputerExamForm::on_btn_submit_clicked()
{
    if (m_loading || m_sections.isEmpty())
        return;
    if (m_rules.isSubmitted()) {
        UserNotice::showIn(m_submittedBox, {QStringLiteral("您已经提交过了。"), nullptr, m_colour});
        return;
    }
    const QString text = m_rules.submitQuestion();
    // One question at a time; a closed one is on its way out and is not shown again.
    if (!m_submitDialog || !m_submitDialog->isVisible()) {
        m_submitDialog = new ExamTipDialog(ExamTipDialog::Kind::Submit, nullptr);
        connect(m_submitDialog.data(), &ExamTipDialog::confirmed, this, &ComputerExamForm::receiveDialog3);
    }
    m_submitDialog->setContent(text);
    m_submitDialog->show();
    m_submitDialog->raise();
}

void ComputerExamForm::receiveDialog3(int index)
{
    Q_UNUSED(index)
    score();
}

void ComputerExamForm::score()
{
    if (m_rules.isSubmitted() || m_loading)
        return;
    const ExamRules::Score result = m_rules.submit();
    ++m_scoreCount;
    if (m_timer)
        m_timer->stop();
    // Questions that can no longer be answered need no confirmation, nor does leaving a
    // paper that is handed in.
    for (QDialog *dialog : std::initializer_list<QDialog *>{m_nextDialog, m_submitDialog, m_quitDialog}) {
        if (dialog)
            dialog->close();
    }
    ui->widget_cellform->showAnswer();

    for (int i = 0; i < m_sections.size() && i < m_cells.size(); ++i) {
        // The card shows what the score counts: right blue, wrong orange, not answered grey, and
        // a typed answer, which the score does not judge (主观题), green: never as wrong, also
        // where it reads as the answer (the candidate compares it with the answer shown).
        const QList<AnswerState> states = result.states.value(i);
        for (int j = 0; j < states.size(); ++j)
            m_cells.at(i)->setLabelState(j, handedInColour(states.at(j)));
    }
    // The legend after hand-in names the four.
    const QPixmap legend(QStringLiteral(":/machine/images/machine/ic_card_status2.png"));
    ui->label->setFixedSize(legend.size());
    ui->label->setStyleSheet(kLegendStyle.arg(QStringLiteral("ic_card_status2")));

    m_scoreDialog = new ExamTipDialog(ExamTipDialog::Kind::Score, nullptr);
    m_scoreDialog->setContent(result.text());
    m_scoreDialog->show();

    // The report is saved as a learning record on a thread of its own; a failure is told.
    if (!m_report)
        m_report = new ExamReport;
    m_report->save(m_sections, result, m_kind);
}
