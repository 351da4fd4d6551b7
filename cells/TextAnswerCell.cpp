/*
 * The shared part of the fill-in and written-answer cells. A subclass builds its form and hands
 * its widgets to attachForm, which must come before any other call because every method uses those
 * widgets. setData fills the cell from the group's first question. setExamData builds on setData,
 * switches to exam mode and reports each edit through sendAnswerState. Outside exams, the
 * show-answer, favourite and note buttons write to the bank through CellCommon saves whose
 * callbacks update the cell.
 */
#include "cells/TextAnswerCell.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <QTextEdit>

#include "cells/AnswerRules.h"
#include "cells/CellCommon.h"
#include "cells/NoteDialog.h"
#include "cells/QuestionHtml.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "widgets/Theme.h"

TextAnswerCell::TextAnswerCell(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
}

// A note dialog this cell opened is closed together with the cell.
TextAnswerCell::~TextAnswerCell()
{
    if (m_noteDialog)
        m_noteDialog->close();
}

void TextAnswerCell::attachForm(const Widgets &widgets)
{
    m_w = widgets;
    m_w.rightAnswer->hide();
    m_w.prompt->hide();
    m_w.title->setWordWrap(true);
    m_w.rightAnswer->setWordWrap(true);
    m_w.prompt->setWordWrap(true);
    // Answers are kept as plain text: what is typed is what is stored.
    m_w.answer->setAcceptRichText(false);
    // A fill-in answer is one line: Tab goes on to the next control. A written answer may hold
    // tabs; Ctrl+Tab and Shift+Tab leave it (platform/FocusFrame, as every text box).
    m_w.answer->setTabChangesFocus(m_kind == Kind::Blank);
    connect(m_w.note, &QPushButton::clicked, this, &TextAnswerCell::receiveNoteButton);
    Theme::follow(this, [this] { applySkin(); });
}

void TextAnswerCell::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    const QString normal = CellCommon::normalButtonStyle(colour);
    // A form may lack any of these buttons; a missing button is skipped.
    for (QPushButton *b : {m_w.showAnswer, m_w.mark, m_w.note, m_w.error}) {
        if (b)
            CellCommon::setOwnStyleSheet(b, normal);
    }
    m_w.id->setStyleSheet(CellCommon::numberStyle(colour));
    if (m_kind == Kind::FreeText)
        m_w.answer->setStyleSheet(QStringLiteral("border:1px solid rgba(%1);").arg(colour));
}

void TextAnswerCell::setFindText(const QString &keyword)
{
    m_keyword = keyword;
}

void TextAnswerCell::setData(int number, const MainQuestion &group, CellMode mode)
{
    const QuestionData question = group.questions.value(0);
    // setData on its own never leaves the cell in Exam mode; only setExamData sets it, after this.
    // The number is 1-based: number 3 gives m_index 2, the id sent with answers.
    m_mode = mode == CellMode::Search ? CellMode::Search : CellMode::Practice;
    m_index = number - 1;

    // Without type info the memo is empty, and the header is a line feed followed by the group's
    // shared text.
    const QString memo = group.typeInfo ? group.typeInfo->memo : QString();
    m_w.typeText->setText(QuestionHtml::questionHtml(QStringLiteral("%1\n%2").arg(memo, group.publicQueText)));
    m_w.id->setText(QString::number(number));

    m_questionText = question.queText;
    QString title = QuestionHtml::questionHtml(m_questionText);
    if (m_mode == CellMode::Search)
        title = QuestionHtml::markKeyword(title, m_keyword);
    m_w.title->setText(title);

    m_queId = question.queId;
    m_answer = question.answer;
    const QString stored = question.userAnswer;
    m_recorded = stored;
    // An empty stored answer leaves the box as it is. m_recorded is what hasUnrecordedAnswer
    // compares against.
    if (!stored.isEmpty())
        m_w.answer->setPlainText(stored);

    m_prompt = QuestionHtml::questionHtml(question.prompt);
    m_w.prompt->setText(QStringLiteral("解析：%1").arg(m_prompt));
    // A fill-in answer is formatted by AnswerRules, and a written answer as question HTML.
    const QString right =
        m_kind == Kind::Blank ? AnswerRules::blankAnswerText(m_answer) : QuestionHtml::questionHtml(m_answer);
    m_w.rightAnswer->setText(QStringLiteral("正确答案：%1").arg(right));

    m_note = question.userNote;
    m_favourite = question.userFav;
    CellCommon::showFavourite(m_w.mark, m_favourite, m_colour, CellCommon::MarkedHover::KeepFill);
    CellCommon::showNote(m_w.note, !m_note.isEmpty(), m_colour, CellCommon::MarkedHover::KeepFill);
}

void TextAnswerCell::setExamData(std::optional<ExamKind> examKind, const QString &numberText, int number,
                                 const MainQuestion &group)
{
    // setData fills every field first. Exam mode then overrides it, and the title loses any
    // keyword marking.
    setData(number, group, CellMode::Practice);
    m_mode = CellMode::Exam;
    m_w.id->hide();
    m_w.showAnswer->hide();
    m_w.mark->hide();
    m_w.note->hide();
    // Shown only for fill-in cells in a predicted-paper exam; with no exam kind it stays hidden.
    m_w.error->setVisible(m_kind == Kind::Blank && examKind == ExamKind::PredictedPaper);
    m_w.title->setText(QuestionHtml::questionHtml(QStringLiteral("(%1) %2").arg(numberText, m_questionText)));
    reportTyping();
}

void TextAnswerCell::reportTyping()
{
    // Repeated setExamData calls connect once. Without this guard, each edit would emit once per
    // call.
    if (m_reportsTyping)
        return;
    m_reportsTyping = true;
    connect(m_w.answer, &QTextEdit::textChanged, this, [this] {
        emit sendAnswerState(m_index, getState(), m_w.answer->toPlainText());
    });
}

AnswerState TextAnswerCell::getState() const
{
    if (m_mode != CellMode::Exam)
        return AnswerState::NotAnswered;
    // Whitespace only counts as not answered: "  " gives NotAnswered, and "a" gives Answered.
    return m_w.answer->toPlainText().trimmed().isEmpty() ? AnswerState::NotAnswered : AnswerState::Answered;
}

bool TextAnswerCell::isAnswerShown() const
{
    // The shown state is read from the label's visibility, so it needs no field of its own.
    return !m_w.rightAnswer->isHidden();
}

void TextAnswerCell::showAnswer()
{
    m_w.rightAnswer->show();
    // The analysis appears only when there is one. In an exam, the box becomes read-only once
    // answers are shown.
    m_w.prompt->setVisible(!m_prompt.isEmpty());
    if (m_mode == CellMode::Exam)
        m_w.answer->setReadOnly(true);
}

QString TextAnswerCell::typedAnswer() const
{
    return m_w.answer->toPlainText();
}

bool TextAnswerCell::hasUnrecordedAnswer() const
{
    const QString text = typedAnswer();
    // With "abc" recorded, "abc " counts as unrecorded, while "   " never does.
    return !text.trimmed().isEmpty() && text != m_recorded;
}

void TextAnswerCell::restoreTypedAnswer(const QString &text)
{
    m_w.answer->setPlainText(text);
}

void TextAnswerCell::on_pushButton_showanswer_clicked()
{
    // The exam shows and records nothing before the paper is handed in (the button is hidden).
    if (m_mode == CellMode::Exam)
        return;
    // The answer is shown even when nothing gets recorded below.
    showAnswer();
    // An empty box records nothing, so done counts and the resume point stay right.
    const QString typed = m_w.answer->toPlainText();
    QString text = typed; // becomes the stored form
    if (!AnswerRules::recordsTextAnswer(text, m_mode == CellMode::Search, m_kind == Kind::Blank))
        return;
    // The page hears of the answer once the save has ended, so what it counts from the bank
    // holds it.
    text = BankWriter::storedAnswer(text);
    // The page hears Answered whether or not the save worked. m_recorded takes the box's raw text,
    // not the stored form, so later comparisons match the box.
    m_answerSaves.add(CellCommon::saveAnswer(this, m_queId, text, AnswerState::Answered, [this, typed, text](bool saved) {
        if (saved)
            m_recorded = typed; // what the box held is recorded
        emit sendAnswerState(m_index, AnswerState::Answered, text);
    }));
}

void TextAnswerCell::on_pushButton_mark_clicked()
{
    if (m_mode == CellMode::Exam)
        return; // nothing of an exam's question is written (the button is hidden)
    // The flag flips at once. The save's callback then sets the flag and the marker from the value
    // it reports.
    m_favourite = !m_favourite;
    m_favouriteSaves.add(CellCommon::saveFavourite(this, m_queId, m_favourite, [this](bool favourite) {
        m_favourite = favourite;
        CellCommon::showFavourite(m_w.mark, favourite, m_colour, CellCommon::MarkedHover::KeepFill);
    }));
}

void TextAnswerCell::receiveNoteButton(bool)
{
    if (m_mode == CellMode::Exam)
        return; // as the favourite
    // Each click opens a dialog with the current note, and m_noteDialog tracks the latest one.
    m_noteDialog = CellCommon::openNoteDialog(m_queId, m_note, this);
    connect(m_noteDialog, &NoteDialog::sendSaveNote, this, &TextAnswerCell::receiveSaveNote);
}

void TextAnswerCell::receiveSaveNote(QString str)
{
    if (m_mode == CellMode::Exam)
        return;
    // The note marker follows the note text that the save reports.
    m_noteSaves.add(CellCommon::saveNote(this, m_queId, str, [this](const QString &note) {
        CellCommon::showNote(m_w.note, !note.isEmpty(), m_colour, CellCommon::MarkedHover::KeepFill);
    }));
}
