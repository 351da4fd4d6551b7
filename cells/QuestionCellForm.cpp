/*
 * Fills one choice-question cell from bank records and turns clicks, Return or Space and letter
 * keys into answers. setData (practice or search) or setExamData stores the texts and answers,
 * buildRows puts one QuestionAnswerCellForm per option into the options table, and restoreAnswer
 * selects the stored answer again. A click or key goes through acceptsAnswers to clickAnswer,
 * which selects and marks rows. judge then rebuilds m_userAnswer and m_state from the selected
 * rows, and sendState reports them (in practice only once the answer's save has ended). Favourite
 * and note changes are saved through CellCommon, and each kind of save keeps its own list of
 * writes in flight.
 */
#include "cells/QuestionCellForm.h"
#include "ui_QuestionCellForm.h"

#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>

#include "cells/AnswerRules.h"
#include "cells/CellCommon.h"
#include "cells/Logging.h"
#include "cells/NoteDialog.h"
#include "cells/QuestionAnswerCellForm.h"
#include "cells/QuestionHtml.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "widgets/Theme.h"

namespace {
// pressLetter answers only the first thirteen rows: Qt::Key_N gives row 13, which is refused even
// when a fourteenth option exists.
const int kLetterKeys = 13; // A to M
}

QuestionCellForm::QuestionCellForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QuestionCellForm)
{
    ui->setupUi(this);
    // A click anywhere in the cell gives it (or the button clicked) the focus, so the page's
    // letter keys reach it; its buttons also take Tab (as on the other cells) and Return or
    // Space press them.
    setFocusPolicy(Qt::ClickFocus);
    for (QPushButton *b : {ui->pushButton_upquestion, ui->pushButton_downquestion, ui->pushButton_showanswer,
                           ui->pushButton_mark, ui->pushButton_note, ui->pushButton_error})
        b->setFocusPolicy(Qt::StrongFocus);
    ui->textEdit_questiontypename->setWordWrap(true);
    ui->textEdit_title->setWordWrap(true);
    ui->textEdit_prompt->setWordWrap(true);
    // The analysis, correct answer and answer area stay hidden until showAnswer. The up and down
    // buttons are never shown again in this file.
    ui->textEdit_prompt->hide();
    ui->label_rightAnswer->hide();
    ui->widget_answer->hide();
    ui->pushButton_upquestion->hide();
    ui->pushButton_downquestion->hide();

    QTableWidget *table = ui->tableWidget_questions;
    table->setColumnCount(1);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    // With one stretched column, each option row spans the table's full width.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setShowGrid(false);
    // The options take Tab as a list (letters answer them too): Up and Down choose a row, Return
    // or Space answer it (eventFilter).
    table->installEventFilter(this);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The table grows with its rows' heights, which buildRows sets one by one.
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->setMouseTracking(true);

    connect(ui->pushButton_note, &QPushButton::clicked, this, &QuestionCellForm::receiveNoteButton);
    Theme::follow(this, [this] { applySkin(); });
}

QuestionCellForm::~QuestionCellForm()
{
    // A note dialog still open would save into a cell that is gone: it goes with the cell.
    if (m_noteDialog)
        m_noteDialog->close();
    delete ui;
}

// The colour is kept in m_colour so that later redraws of the favourite and note buttons use the
// same colour as the skin. These redraws happen in setData and in the save callbacks.
void QuestionCellForm::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    ui->label_id->setStyleSheet(CellCommon::numberStyle(colour));
    ui->label_typename->setStyleSheet(CellCommon::typeNameStyle(colour));
    const QString normal = CellCommon::normalButtonStyle(colour);
    for (QPushButton *b : {ui->pushButton_upquestion, ui->pushButton_downquestion, ui->pushButton_showanswer,
                           ui->pushButton_mark, ui->pushButton_note, ui->pushButton_error})
        CellCommon::setOwnStyleSheet(b, normal);
}

void QuestionCellForm::setFindText(const QString &keyword)
{
    m_keyword = keyword;
}

void QuestionCellForm::setIsChecked(bool on)
{
    m_showAnswerFlag = on;
}

// m_rows holds plain pointers to the rows the table destroys, so it must be emptied together with
// the table.
void QuestionCellForm::clearRows()
{
    // The table owns the row widgets it shows; emptying it destroys them.
    ui->tableWidget_questions->clearContents();
    ui->tableWidget_questions->setRowCount(0);
    m_rows.clear();
}

// The height estimate takes its text length from the same "%1.%2" form the row shows. For example,
// name "A" and text "Paris" give "A.Paris", which is 7 characters. examRule is passed on to
// choiceRowHeight as it stands.
void QuestionCellForm::buildRows(const QVector<OptionData> &options, bool examRule)
{
    QTableWidget *table = ui->tableWidget_questions;
    table->setColumnCount(1);
    table->setRowCount(options.size());
    // The rows are born in the table's viewport, where the table keeps its cell widgets, and
    // take their look from the table's style sheet: nothing is moved or styled a second time.
    QWidget *viewport = table->viewport();
    for (int i = 0; i < options.size(); ++i) {
        const OptionData &option = options.at(i);
        auto *row = new QuestionAnswerCellForm(viewport);
        connect(row, &QuestionAnswerCellForm::sendclick, this, &QuestionCellForm::receiveclicked);
        const QString name = option.optName;
        const QString text = option.optText;
        const int imageHeight = row->setOptionText(name, text);
        row->setChoiceMode(m_choiceMode);
        row->setIndex(i);
        row->setSelected(0);
        const int length = QStringLiteral("%1.%2").arg(name, text).size();
        const int height = AnswerRules::choiceRowHeight(imageHeight, length, examRule);
        table->setRowHeight(i, height);
        // Sized before the table shows it, so that showing does not work out a size of its
        // own; the table places it in its cell when it lays out its rows.
        row->resize(viewport->width(), height);
        table->setCellWidget(i, 0, row);
        m_rows.append(row);
    }
}

// The 1-based number becomes the 0-based m_index that sendState reports. Any mode other than
// Search is filled as Practice.
bool QuestionCellForm::setData(int number, const MainQuestion &group, const QuestionData &question,
                               const QVector<OptionData> &options, CellMode mode)
{
    m_errorTitleType = 0;
    m_index = number - 1;
    m_mode = mode == CellMode::Search ? CellMode::Search : CellMode::Practice;
    clearRows();

    ui->label_id->setText(QString::number(number));
    // With no type info the type name stays empty; otherwise it is bracketed, as in "[name]".
    ui->label_typename->setText(group.typeInfo ? QStringLiteral("[%1]").arg(group.typeInfo->queTypeName) : QString());
    QString groupText = QuestionHtml::questionHtml(group.publicQueText);
    // The marking is done after the HTML conversion. markKeyword leaves tags alone, so picture
    // paths are not broken by the red markup.
    if (m_mode == CellMode::Search)
        groupText = QuestionHtml::markKeyword(groupText, m_keyword);
    ui->textEdit_questiontypename->setText(groupText);

    m_questionText = question.queText;
    QString title = QuestionHtml::questionHtml(m_questionText);
    if (m_mode == CellMode::Search)
        title = QuestionHtml::markKeyword(title, m_keyword);
    ui->textEdit_title->setText(title);

    m_prompt = question.prompt;
    ui->label_rightAnswer->hide();
    // This must come before buildRows, because each row takes m_choiceMode when it is built.
    m_choiceMode = AnswerRules::choiceModeForType(group.queTypeId);

    m_answer = question.answer;
    m_note = question.userNote;
    m_queId = question.queId;
    m_userAnswer = question.userAnswer;

    m_favourite = question.userFav;
    CellCommon::showFavourite(ui->pushButton_mark, m_favourite, m_colour, CellCommon::MarkedHover::GreyOnWhite);
    // The note button shows as marked only when a note is stored.
    CellCommon::showNote(ui->pushButton_note, !m_note.isEmpty(), m_colour, CellCommon::MarkedHover::GreyOnWhite);

    // The rows must exist before restoreAnswer selects them.
    buildRows(options, false);
    restoreAnswer();

    // A stored answer opens the answer area and makes setData return true. With none, the analysis
    // stays hidden.
    if (!AnswerRules::compact(m_userAnswer).isEmpty()) {
        showAnswer();
        return true;
    }
    ui->textEdit_prompt->hide();
    return false;
}

void QuestionCellForm::setExamData(std::optional<ExamKind> examKind, const QString &numberText, int number,
                                   const MainQuestion &group, const QuestionData &question,
                                   const QVector<OptionData> &options)
{
    ui->label_id->hide();
    ui->pushButton_mark->hide();
    ui->pushButton_note->hide();
    ui->pushButton_upquestion->hide();
    ui->pushButton_downquestion->hide();
    ui->pushButton_showanswer->hide();
    ui->label_rightAnswer->hide();
    // An empty examKind compares unequal to PredictedPaper, so it gives title type 0 and no error
    // button.
    m_errorTitleType = examKind == ExamKind::PredictedPaper ? 1 : 0;
    ui->pushButton_error->setVisible(examKind == ExamKind::PredictedPaper);

    m_mode = CellMode::Exam;
    m_index = number - 1;
    clearRows();
    ui->label_typename->clear();

    const QString groupText = group.publicQueText;
    // An empty group text hides its box. Exam texts are not keyword-marked.
    if (!groupText.isEmpty()) {
        ui->textEdit_questiontypename->setText(QuestionHtml::questionHtml(groupText));
        ui->textEdit_questiontypename->show();
    } else {
        ui->textEdit_questiontypename->hide();
    }

    m_questionText = question.queText;
    // The exam number leads the question, so "3" and "Which..." become "(3) Which...".
    const QString title = QuestionHtml::questionHtml(QStringLiteral("(%1) %2").arg(numberText, m_questionText));
    ui->textEdit_title->setText(title);
    qCDebug(lcCells) << "text1:" << title;

    m_prompt = question.prompt;
    m_choiceMode = AnswerRules::choiceModeForType(group.queTypeId);
    m_answer = question.answer;
    m_queId = question.queId;
    m_userAnswer = question.userAnswer;

    buildRows(options, true);
    // m_answerShown is not reset by a fill, so a cell whose answers were already shown shows them
    // again. restoreAnswer then selects the rows but does not mark them, since the mode is Exam.
    if (m_answerShown)
        showAnswer();
    restoreAnswer();
}

// Position i of the list is row i, which is how AnswerRules maps option names to rows.
QStringList QuestionCellForm::optionNames() const
{
    QStringList names;
    for (const QuestionAnswerCellForm *row : m_rows)
        names << row->optionName();
    return names;
}

// With a compacted empty answer nothing is selected and the state is not answered. In single
// choice outside exams, the rows restored get the judged mark drawn and the analysis shown.
// Multiple-choice rows are only selected.
void QuestionCellForm::restoreAnswer()
{
    const QString compactUser = AnswerRules::compact(m_userAnswer);
    if (compactUser.isEmpty()) {
        m_state = AnswerState::NotAnswered;
        return;
    }
    const AnswerRules::ChoiceMode choiceMode = m_choiceMode;
    // A stored answer that names no option selects nothing; it still counts as answered.
    const QList<int> rows = AnswerRules::restoredRows(optionNames(), m_userAnswer, choiceMode);
    m_state = AnswerRules::judgeChoice(m_userAnswer, m_answer, choiceMode);
    for (int row : rows)
        m_rows.at(row)->setSelected(1);
    if (choiceMode == AnswerRules::ChoiceMode::Single && m_mode != CellMode::Exam) {
        for (int row : rows)
            m_rows.at(row)->setMark(m_state, true);
        if (!m_prompt.isEmpty())
            ui->textEdit_prompt->show();
    }
}

// Practice and search always take answers. An exam stops taking them once its answers are shown.
bool QuestionCellForm::acceptsAnswers() const
{
    return !(m_mode == CellMode::Exam && m_answerShown);
}

// Return, Enter and Space are consumed even when auto-repeated or when no row is current. Every
// other key, Up and Down among them, reaches the table as usual.
bool QuestionCellForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tableWidget_questions && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        // The keypad flag is masked out so that the keypad's Enter counts as an unmodified press.
        if (press && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            const int row = ui->tableWidget_questions->currentRow();
            // Auto-repeat is ignored so that holding Space does not toggle a multiple-choice row
            // again and again.
            if (!key->isAutoRepeat() && row >= 0)
                receiveclicked(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuestionCellForm::receiveclicked(int row)
{
    if (!acceptsAnswers())
        return;
    clickAnswer(row);
}

// Letter codes are consecutive: Qt::Key_C gives row 2, the third option.
bool QuestionCellForm::pressLetter(int key)
{
    const int row = key - Qt::Key_A;
    if (row < 0 || row >= kLetterKeys || row >= m_rows.size() || !acceptsAnswers())
        return false;
    clickAnswer(row);
    return true;
}

// This maps keys the same way as pressLetter, but it checks only that the row exists.
QWidget *QuestionCellForm::optionOfLetter(int key) const
{
    const int row = key - Qt::Key_A;
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

// Multiple choice toggles the clicked row. Single choice selects only that row and, outside exams,
// marks it at once.
void QuestionCellForm::clickAnswer(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    if (m_choiceMode == AnswerRules::ChoiceMode::Multiple) {
        QuestionAnswerCellForm *r = m_rows.at(row);
        r->setSelected(r->selected() ? 0 : 1);
        // The current cell follows the toggled row, so a following Return or Space acts on the
        // same row.
        ui->tableWidget_questions->setCurrentCell(row, 0);
    } else {
        for (QuestionAnswerCellForm *r : qAsConst(m_rows))
            r->setSelected(r->index() == row ? 1 : 0);
        if (m_mode != CellMode::Exam) {
            // All the old marks are cleared first, so only this click's marks remain.
            for (QuestionAnswerCellForm *r : qAsConst(m_rows))
                r->setMark(AnswerState::NotAnswered, true);
            // No option named by the correct answer: only the clicked row is marked (wrong).
            const int right = AnswerRules::rightRow(optionNames(), m_answer);
            if (row == right) {
                m_rows.at(row)->setMark(AnswerState::Right, m_showAnswerFlag);
            } else {
                m_rows.at(row)->setMark(AnswerState::Wrong, m_showAnswerFlag);
                if (right >= 0)
                    m_rows.at(right)->setMark(AnswerState::Right, m_showAnswerFlag);
            }
            // setIsChecked(true) draws the marks and opens the answer area. With false, the marks
            // are only remembered, and the answer counts as shown without anything being
            // displayed.
            if (m_showAnswerFlag)
                showAnswer();
            else
                m_answerShown = true;
        }
    }
    // judge recomputes m_userAnswer and m_state from the selected rows after the selection changes
    // above.
    judge();
    if (m_mode == CellMode::Practice) {
        // The page hears of the answer once the save has ended, so what it counts from the bank
        // holds it.
        m_userAnswer = BankWriter::storedAnswer(m_userAnswer);
        // The state and answer are captured by value, so the signal carries this click's answer
        // even if a later click changes the members before the save ends.
        const AnswerState state = m_state;
        const QString answer = m_userAnswer;
        m_answerSaves.add(CellCommon::saveAnswer(this, m_queId, answer, state, [this, state, answer](bool) {
            emit sendState(m_index, state, answer);
        }));
        return;
    }
    // Search and exam answers are reported at once, without a save.
    emit sendState(m_index, m_state, m_userAnswer);
}

// The names of the selected rows are taken in row order. For example, rows A and C selected give
// ["A", "C"], which joinChoiceAnswer joins into one answer.
AnswerState QuestionCellForm::judge()
{
    QStringList selected;
    for (const QuestionAnswerCellForm *r : qAsConst(m_rows)) {
        if (r->selected())
            selected << r->optionName();
    }
    m_userAnswer = AnswerRules::joinChoiceAnswer(selected);
    m_state = AnswerRules::judgeChoice(m_userAnswer, m_answer, m_choiceMode);
    return m_state;
}

// Setting m_answerShown here is what makes an exam cell stop taking answers.
void QuestionCellForm::showAnswer()
{
    ui->widget_answer->show();
    m_answerShown = true;
    ui->label_rightAnswer->setText(QStringLiteral("正确答案：%1").arg(m_answer));
    ui->label_rightAnswer->show();
    if (!m_prompt.isEmpty()) {
        ui->textEdit_prompt->setText(
            QStringLiteral("题目解析：%1").arg(QuestionHtml::questionHtml(m_prompt)));
        ui->textEdit_prompt->show();
    }
}

void QuestionCellForm::on_pushButton_showanswer_clicked()
{
    showAnswer();
}

// The flag flips at once, but the button is redrawn only in the save's callback, which sets
// m_favourite to the value the save hands back.
void QuestionCellForm::on_pushButton_mark_clicked(bool)
{
    m_favourite = !m_favourite;
    m_favouriteSaves.add(CellCommon::saveFavourite(this, m_queId, m_favourite, [this](bool favourite) {
        m_favourite = favourite;
        CellCommon::showFavourite(ui->pushButton_mark, favourite, m_colour, CellCommon::MarkedHover::GreyOnWhite);
    }));
}

void QuestionCellForm::receiveNoteButton(bool)
{
    // The dialog is held in a QPointer, so the destructor closes it only while it still exists.
    m_noteDialog = CellCommon::openNoteDialog(m_queId, m_note, this);
    connect(m_noteDialog, &NoteDialog::sendSaveNote, this, &QuestionCellForm::receiveSaveNote);
}

void QuestionCellForm::receiveSaveNote(QString str)
{
    // The note button is redrawn from the note handed back by the save.
    m_noteSaves.add(CellCommon::saveNote(this, m_queId, str, [this](const QString &note) {
        CellCommon::showNote(ui->pushButton_note, !note.isEmpty(), m_colour, CellCommon::MarkedHover::GreyOnWhite);
    }));
}

void QuestionCellForm::on_pushButton_error_clicked()
{
    // The title type is 1 for a predicted paper and 0 otherwise, as setExamData set it.
    emit sendChangeError(m_errorTitleType, m_queId, m_questionText);
}
