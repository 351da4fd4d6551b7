/*
 * Drives a yes/no question cell. setData fills the statement, the two option buttons from the
 * first two options and the stored answer; setExamData reuses that fill, then switches the cell to
 * exam mode and hides the practice buttons. A click on either button, or pressLetter, goes through
 * answer(), which judges the chosen option name against the right answer with
 * AnswerRules::judgeYesNo. In practice mode the answer is saved first, and sendAnswerState is
 * emitted only from the save's callback; search and exam emit at once. Exam answers lock when
 * showAnswer() disables the buttons, and answer() and acceptsAnswers read that lock from option
 * A's enabled state.
 */
#include "cells/YNCellForm.h"
#include "ui_YNCellForm.h"

#include "cells/AnswerRules.h"
#include "cells/CellCommon.h"
#include "cells/NoteDialog.h"
#include "cells/QuestionHtml.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "widgets/Theme.h"

YNCellForm::YNCellForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::YNCellForm)
{
    ui->setupUi(this);
    ui->label_rightAnswer->hide();
    ui->textEdit_prompt->hide();
    ui->pushButton_error->hide();
    ui->textEdit_title->setWordWrap(true);
    ui->textEdit_prompt->setWordWrap(true);
    connect(ui->pushButton_note, &QPushButton::clicked, this, &YNCellForm::receiveNoteButton);
    Theme::follow(this, [this] { applySkin(); });
}

YNCellForm::~YNCellForm()
{
    // The dialog is held by a QPointer, so one that is already destroyed reads as null and is
    // skipped; an open one is closed along with the cell.
    if (m_noteDialog)
        m_noteDialog->close();
    delete ui;
}

void YNCellForm::applySkin()
{
    const QString colour = Theme::current().color();
    // Kept because setData and the save callbacks paint the favourite and note buttons with this
    // colour.
    m_colour = colour;
    const QString normal = CellCommon::normalButtonStyle(colour);
    for (QPushButton *b : {ui->pushButton_showanswer, ui->pushButton_mark, ui->pushButton_note, ui->pushButton_error})
        CellCommon::setOwnStyleSheet(b, normal);
    ui->label_id->setStyleSheet(CellCommon::numberStyle(colour));
}

void YNCellForm::setFindText(const QString &text)
{
    m_keyword = text;
}

void YNCellForm::setIsChecked(bool on)
{
    // When this is off, a practice answer is still judged and saved, but the answer panel stays
    // closed until 显示答案 is pressed.
    m_showAnswerFlag = on;
}

void YNCellForm::setData(int number, const MainQuestion &group, CellMode mode)
{
    // A copy: checking a button below may report to an owner that changes its records.
    const QuestionData question = group.questions.value(0);
    // Any mode but Search, Exam included, fills as practice; setExamData switches the mode to Exam
    // afterwards.
    m_mode = mode == CellMode::Search ? CellMode::Search : CellMode::Practice;
    // number is 1-based, and the 0-based index is what sendAnswerState reports as the id.
    m_index = number - 1;

    ui->textEdit_questiontypename->setText(
        QuestionHtml::questionHtml(QStringLiteral("%1").arg(group.publicQueText)));
    ui->label_id->setText(QString::number(number));
    QString title = QuestionHtml::questionHtml(QStringLiteral("%1").arg(question.queText));
    if (m_mode == CellMode::Search)
        title = QuestionHtml::markKeyword(title, m_keyword);
    ui->textEdit_title->setText(title);

    m_queId = question.queId;
    m_answer = question.answer;
    m_prompt = question.prompt;
    ui->textEdit_prompt->setText(QStringLiteral("解析：%1").arg(QuestionHtml::questionHtml(m_prompt)));
    ui->label_rightAnswer->setText(QStringLiteral("正确答案：%1").arg(m_answer));
    m_note = question.userNote;

    // Only the first two options are used; a question with fewer shows the buttons it has.
    const QVector<OptionData> &options = question.options;
    // Example: a question with one option shows only button A, m_nameB stays empty and B is
    // hidden; with no options both buttons are hidden.
    const bool a = options.size() > 0;
    const bool b = options.size() > 1;
    m_nameA = a ? options.at(0).optName : QString();
    m_nameB = b ? options.at(1).optName : QString();
    ui->radioButton_optionA->setText(QStringLiteral("A.") + (a ? options.at(0).optText : QString()));
    ui->radioButton_optionB->setText(QStringLiteral("B.") + (b ? options.at(1).optText : QString()));
    ui->radioButton_optionA->setVisible(a);
    ui->radioButton_optionB->setVisible(b);

    // The stored answer selects the button of its option; one that names neither selects none.
    const QString stored = question.userAnswer;
    // setChecked emits no clicked signal, so restoring the stored answer does not run the clicked
    // slots or answer(), and nothing is judged or saved again here.
    if (!stored.isEmpty()) {
        if (a && stored == m_nameA)
            ui->radioButton_optionA->setChecked(true);
        else if (b && stored == m_nameB)
            ui->radioButton_optionB->setChecked(true);
    }

    m_favourite = question.userFav;
    CellCommon::showFavourite(ui->pushButton_mark, m_favourite, m_colour, CellCommon::MarkedHover::KeepFill);
    CellCommon::showNote(ui->pushButton_note, !m_note.isEmpty(), m_colour, CellCommon::MarkedHover::KeepFill);
}

void YNCellForm::setExamData(const QString &numberText, int number, const MainQuestion &group)
{
    const QuestionData question = group.questions.value(0); // before the fill, which may report
    setData(number, group, CellMode::Practice);
    m_mode = CellMode::Exam;
    ui->label_id->hide();
    ui->pushButton_showanswer->hide();
    ui->pushButton_mark->hide();
    ui->pushButton_note->hide();
    // In the exam the number goes into the title as "(numberText) statement" in place of the
    // hidden number label.
    ui->textEdit_title->setText(
        QuestionHtml::questionHtml(QStringLiteral("(%1) %2").arg(numberText, question.queText)));
    // The answer kept by the window is judged again, so that the window reads its state.
    m_userAnswer = question.userAnswer;
    // An empty kept answer counts as not answered rather than being judged; the radio selection
    // itself was already made by setData.
    m_state = m_userAnswer.isEmpty() ? AnswerState::NotAnswered : AnswerRules::judgeYesNo(m_userAnswer, m_answer);
}

void YNCellForm::showAnswer()
{
    showAnswerPanel();
    // Only the exam locks the buttons; after showAnswer in practice or search they still take
    // answers.
    if (m_mode == CellMode::Exam) {
        ui->radioButton_optionA->setEnabled(false);
        ui->radioButton_optionB->setEnabled(false);
    }
}

QRadioButton *YNCellForm::optionButton(int index) const
{
    // Any index other than 0 gives button B.
    return index == 0 ? ui->radioButton_optionA : ui->radioButton_optionB;
}

bool YNCellForm::isAnswerShown() const
{
    return !ui->label_rightAnswer->isHidden();
}

bool YNCellForm::acceptsAnswers() const
{
    // Option A's enabled state serves as the exam lock that showAnswer sets; practice and search
    // cells always accept.
    return !(m_mode == CellMode::Exam && !ui->radioButton_optionA->isEnabled());
}

bool YNCellForm::pressLetter(int key)
{
    // Example: Qt::Key_A gives 0 and Qt::Key_B gives 1; Qt::Key_C gives 2 and keys below Key_A
    // give a negative index, so both are refused.
    const int index = key - Qt::Key_A;
    if (index < 0 || index > 1 || !acceptsAnswers())
        return false;
    QRadioButton *button = optionButton(index);
    // A hidden button (fewer than two options) or a disabled one refuses the key; click() then
    // takes the same path as a mouse click, through the clicked slot.
    if (button->isHidden() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void YNCellForm::on_radioButton_optionA_clicked(bool)
{
    answer(m_nameA);
}

void YNCellForm::on_radioButton_optionB_clicked(bool)
{
    answer(m_nameB);
}

void YNCellForm::answer(const QString &optionName)
{
    if (m_mode == CellMode::Exam && !ui->radioButton_optionA->isEnabled())
        return; // the paper is in
    m_userAnswer = optionName;
    // Search judges too, but it neither saves nor opens the panel; it falls through to the
    // immediate emit below.
    const AnswerState state = AnswerRules::judgeYesNo(m_userAnswer, m_answer);
    m_state = state;
    if (m_mode == CellMode::Practice) {
        if (m_showAnswerFlag)
            showAnswerPanel();
        // The page hears of the answer once the save has ended, so what it counts from the bank
        // holds it.
        m_userAnswer = BankWriter::storedAnswer(m_userAnswer);
        // The callback captures this stored form and the judged state by value, so a later click
        // that changes m_userAnswer does not alter what this save reports.
        const QString answer = m_userAnswer;
        // The save's token joins m_answerSaves; the bool passed to the callback is not read.
        m_answerSaves.add(CellCommon::saveAnswer(this, m_queId, answer, state, [this, state, answer](bool) {
            emit sendAnswerState(m_index, state, answer);
        }));
        return;
    }
    emit sendAnswerState(m_index, state, m_userAnswer);
}

void YNCellForm::showAnswerPanel()
{
    ui->label_rightAnswer->show();
    // The right-answer line always opens, while the analysis opens only when there is one.
    ui->textEdit_prompt->setVisible(!m_prompt.isEmpty());
}

void YNCellForm::on_pushButton_showanswer_clicked()
{
    showAnswerPanel();
}

void YNCellForm::on_pushButton_mark_clicked()
{
    // The flag flips at once; the callback then sets both the field and the button from the value
    // it is given.
    m_favourite = !m_favourite;
    m_favouriteSaves.add(CellCommon::saveFavourite(this, m_queId, m_favourite, [this](bool favourite) {
        m_favourite = favourite;
        CellCommon::showFavourite(ui->pushButton_mark, favourite, m_colour, CellCommon::MarkedHover::KeepFill);
    }));
}

void YNCellForm::on_pushButton_error_clicked()
{
    // The yes/no cell has no error report; its button stays hidden.
}

void YNCellForm::receiveNoteButton(bool)
{
    // Each press opens a dialog seeded with m_note, which setData loaded, and connects that
    // dialog's save signal.
    m_noteDialog = CellCommon::openNoteDialog(m_queId, m_note, this);
    connect(m_noteDialog, &NoteDialog::sendSaveNote, this, &YNCellForm::receiveSaveNote);
}

void YNCellForm::receiveSaveNote(QString str)
{
    m_noteSaves.add(CellCommon::saveNote(this, m_queId, str, [this](const QString &note) {
        // The button is drawn as marked when the note the callback gives is non-empty.
        CellCommon::showNote(ui->pushButton_note, !note.isEmpty(), m_colour, CellCommon::MarkedHover::KeepFill);
    }));
}
