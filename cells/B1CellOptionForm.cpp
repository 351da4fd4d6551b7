/*
 * One matching sub-question: setOptions fills the drop-down after its placeholder and connects the
 * index change, and setData then fills the texts and may restore a stored answer by selecting it.
 * Each index change is judged through AnswerRules; in practice mode a real pick is saved through
 * CellCommon and reported only when that save ends, while restores and other modes report at once.
 * Favourite and note saves are tracked in WriteTokens fields and repaint their buttons when they
 * finish. setOptions has to come before setData, or a stored answer finds no item to restore.
 */
#include "cells/B1CellOptionForm.h"
#include "ui_B1CellOptionForm.h"

#include "cells/AnswerRules.h"
#include "cells/CellCommon.h"
#include "cells/NoteDialog.h"
#include "cells/QuestionHtml.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "widgets/Theme.h"

B1CellOptionForm::B1CellOptionForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::B1CellOptionForm)
{
    ui->setupUi(this);
    ui->widget_answer->hide();
    ui->label_rightAnswer->hide();
    ui->label_prompt->hide();
    ui->label_prompt->setWordWrap(true);
    // Only the note button is connected here; the on_pushButton_*_clicked slots follow the naming
    // that setupUi connects by name.
    connect(ui->pushButton_note, &QPushButton::clicked, this, &B1CellOptionForm::receiveNoteButton);
    Theme::follow(this, [this] { applySkin(); });
}

B1CellOptionForm::~B1CellOptionForm()
{
    // The QPointer is null once the dialog is gone, so only a dialog that still exists is closed.
    if (m_noteDialog)
        m_noteDialog->close();
    delete ui;
}

void B1CellOptionForm::setOptions(const QStringList &letters, bool showAnswerFlag)
{
    ui->comboBox_answer->addItems(letters);
    m_showAnswerFlag = showAnswerFlag;
    // UniqueConnection keeps a second setOptions call from connecting twice and judging and
    // reporting each pick twice.
    connect(ui->comboBox_answer, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &B1CellOptionForm::receiveIndexChanged, Qt::UniqueConnection);
}

void B1CellOptionForm::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    const QString normal = CellCommon::normalButtonStyle(colour);
    for (QPushButton *b : {ui->pushButton_showanswer, ui->pushButton_mark, ui->pushButton_note, ui->pushButton_error})
        CellCommon::setOwnStyleSheet(b, normal);
    ui->comboBox_answer->setStyleSheet(CellCommon::comboStyle(colour));
}

void B1CellOptionForm::setFindText(const QString &keyword)
{
    m_keyword = keyword;
}

void B1CellOptionForm::setData(std::optional<ExamKind> examKind, const QString &numberText, int number,
                               const QuestionData &question, CellMode mode)
{
    m_mode = mode;
    m_number = number;
    if (mode == CellMode::Exam) {
        ui->pushButton_showanswer->hide();
        ui->pushButton_mark->hide();
        ui->pushButton_note->hide();
        ui->pushButton_error->hide();
    }
    // Emitted as titletype by the error button: 1 for a predicted paper, else 0.
    m_errorFlag = examKind == ExamKind::PredictedPaper ? 1 : 0;
    // Set after the exam-mode hide, so a predicted paper shows the error button even in exam mode.
    ui->pushButton_error->setVisible(examKind == ExamKind::PredictedPaper);

    m_questionText = question.queText;
    QString text = mode == CellMode::Practice ? m_questionText : QStringLiteral("(%1) %2").arg(numberText, m_questionText);
    text = QuestionHtml::questionHtml(AnswerRules::stripEscapedBreaks(text));
    if (mode == CellMode::Search)
        text = QuestionHtml::markKeyword(text, m_keyword.simplified());
    ui->label_title->setText(text);

    m_queId = question.queId;
    m_answer = question.answer;

    // The answer area's texts come before the restore, so that a restored answer opens it
    // complete.
    m_prompt = QuestionHtml::questionHtml(question.prompt);
    ui->label_prompt->setText(QStringLiteral("解析：%1").arg(m_prompt));
    ui->label_rightAnswer->setText(QStringLiteral("正确答案：%1").arg(m_answer));

    const QString stored = question.userAnswer;
    if (!stored.isEmpty()) {
        // A stored answer that is not exactly one of the list's items leaves the placeholder and
        // reports nothing.
        const int item = ui->comboBox_answer->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (item >= 0) {
            // The index-changed signal fires synchronously inside setCurrentIndex, so
            // receiveIndexChange sees m_restoring set and reports the restored answer without
            // saving it again.
            m_restoring = true;
            ui->comboBox_answer->setCurrentIndex(item);
            m_restoring = false;
        }
    }

    m_note = question.userNote;
    m_favourite = question.userFav;
    CellCommon::showFavourite(ui->pushButton_mark, m_favourite, m_colour, CellCommon::MarkedHover::GreyOnWhite);
    CellCommon::showNote(ui->pushButton_note, !m_note.isEmpty(), m_colour, CellCommon::MarkedHover::GreyOnWhite);
}

void B1CellOptionForm::receiveIndexChanged(int index)
{
    // For index -1 itemText is empty, which judges as not answered.
    receiveIndexChange(ui->comboBox_answer->itemText(index));
}

void B1CellOptionForm::receiveIndexChange(QString answer)
{
    m_state = AnswerRules::judgeMatching(answer, m_answer);
    QString recorded = AnswerRules::matchingRecordedAnswer(answer);
    if (m_mode == CellMode::Practice) {
        // This opens the answer area on a restore too, not only on a pick.
        if (m_showAnswerFlag && m_state != AnswerState::NotAnswered)
            showAnswer();
        if (!m_restoring) {
            // The page hears of the answer once the save has ended, so what it counts from the
            // bank holds it.
            recorded = BankWriter::storedAnswer(recorded);
            // State and text are captured by value, so a later pick changing m_state does not
            // alter what this save reports.
            const AnswerState state = m_state;
            m_answerSaves.add(CellCommon::saveAnswer(this, m_queId, recorded, state, [this, state, recorded](bool) {
                emit sendAnswerState(m_number, state, recorded);
            }));
            // The report comes only from the save's callback, so the immediate report below is
            // skipped.
            return;
        }
    }
    // Exam and search modes, and restores in practice mode, report at once without saving.
    emit sendAnswerState(m_number, m_state, recorded);
}

void B1CellOptionForm::showAnswer()
{
    ui->widget_answer->show();
    ui->label_rightAnswer->show();
    ui->label_prompt->setVisible(!m_prompt.isEmpty());
    if (m_mode == CellMode::Exam)
        ui->comboBox_answer->setEnabled(false);
}

bool B1CellOptionForm::acceptsAnswers() const
{
    return ui->comboBox_answer->isEnabled();
}

bool B1CellOptionForm::pressLetter(int key)
{
    if (!acceptsAnswers() || key < Qt::Key_A || key > Qt::Key_Z)
        return false;
    // For example Qt::Key_C gives "C"; the search below ignores case.
    const QString letter(QChar('A' + (key - Qt::Key_A)));
    // The placeholder is item 0; the option letters follow it.
    for (int item = 1; item < ui->comboBox_answer->count(); ++item) {
        if (ui->comboBox_answer->itemText(item).compare(letter, Qt::CaseInsensitive) == 0) {
            if (item == ui->comboBox_answer->currentIndex())
                return true; // already the answer: nothing changes
            ui->comboBox_answer->setCurrentIndex(item);
            return true;
        }
    }
    return false;
}

bool B1CellOptionForm::isAnswerShown() const
{
    // isHidden reflects an explicit hide, so an opened answer counts as shown even while the cell
    // itself is off screen.
    return !ui->widget_answer->isHidden();
}

QComboBox *B1CellOptionForm::answerBox() const
{
    return ui->comboBox_answer;
}

void B1CellOptionForm::on_pushButton_showanswer_clicked()
{
    showAnswer();
}

void B1CellOptionForm::on_pushButton_mark_clicked()
{
    // Flipped before the save so the request carries the new value; the callback then sets the
    // value it reports.
    m_favourite = !m_favourite;
    m_favouriteSaves.add(CellCommon::saveFavourite(this, m_queId, m_favourite, [this](bool favourite) {
        m_favourite = favourite;
        CellCommon::showFavourite(ui->pushButton_mark, favourite, m_colour, CellCommon::MarkedHover::GreyOnWhite);
    }));
}

void B1CellOptionForm::on_pushButton_error_clicked()
{
    emit sendChangeError(m_errorFlag, m_queId, m_questionText);
}

void B1CellOptionForm::receiveNoteButton(bool)
{
    m_noteDialog = CellCommon::openNoteDialog(m_queId, m_note, this);
    connect(m_noteDialog, &NoteDialog::sendSaveNote, this, &B1CellOptionForm::receiveSaveNote);
}

void B1CellOptionForm::receiveSaveNote(QString str)
{
    m_noteSaves.add(CellCommon::saveNote(this, m_queId, str, [this](const QString &note) {
        CellCommon::showNote(ui->pushButton_note, !note.isEmpty(), m_colour, CellCommon::MarkedHover::GreyOnWhite);
    }));
}
