#include "cells/TextAnswerCell.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "cells/AnswerRules.h"
#include "cells/CellCommon.h"
#include "cells/NoteDialog.h"
#include "cells/QuestionHtml.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "core/SqliteClass.h"

TextAnswerCell::TextAnswerCell(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
}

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
    connect(m_w.note, &QPushButton::clicked, this, &TextAnswerCell::receiveNoteButton);
}

void TextAnswerCell::setColor(const QString &colour)
{
    m_colour = colour;
    const QString normal = CellCommon::normalButtonStyle(colour);
    for (QPushButton *b : {m_w.showAnswer, m_w.mark, m_w.note, m_w.error})
        CellCommon::setOwnStyleSheet(b, normal);
    m_w.id->setStyleSheet(CellCommon::numberStyle(colour));
    if (m_kind == Kind::FreeText)
        m_w.answer->setStyleSheet(QStringLiteral("border:1px solid rgba(%1);").arg(colour));
}

void TextAnswerCell::setFindText(const QString &keyword)
{
    m_keyword = keyword;
}

void TextAnswerCell::setData(int number, MainQuestion *group, CellMode mode)
{
    const QuestionData *question = group ? group->questions.value(0) : nullptr;
    m_search = mode == CellMode::Search;
    m_index = number - 1;

    const QString memo = group && group->typeInfo ? group->typeInfo->memo : QString();
    m_w.typeText->setText(
        QuestionHtml::questionHtml(QStringLiteral("%1\n%2").arg(memo, group ? group->publicQueText : QString())));
    m_w.id->setText(QString::number(number));

    m_questionText = question ? question->queText : QString();
    QString title = QuestionHtml::questionHtml(m_questionText);
    if (m_search)
        title = QuestionHtml::markKeyword(title, m_keyword);
    m_w.title->setText(title);

    m_queId = question ? question->queId : 0;
    m_answer = question ? question->answer : QString();
    const QString stored = question ? question->userAnswer : QString();
    if (!stored.isEmpty())
        m_w.answer->setPlainText(stored);

    m_prompt = QuestionHtml::questionHtml(question ? question->prompt : QString());
    m_w.prompt->setText(QStringLiteral("解析:%1").arg(m_prompt));
    const QString right =
        m_kind == Kind::Blank ? AnswerRules::blankAnswerText(m_answer) : QuestionHtml::questionHtml(m_answer);
    m_w.rightAnswer->setText(QStringLiteral("正确答案: %1").arg(right));

    m_note = question ? question->userNote : QString();
    m_favourite = question && question->userFav;
    CellCommon::showFavourite(m_w.mark, m_favourite, m_colour, CellCommon::MarkedHover::KeepFill);
    CellCommon::showNote(m_w.note, !m_note.isEmpty(), m_colour, CellCommon::MarkedHover::KeepFill);
}

void TextAnswerCell::reportTypedAnswers()
{
    if (m_reportsTyping)
        return;
    m_reportsTyping = true;
    connect(m_w.answer, &QTextEdit::textChanged, this, [this] {
        const QString text = m_w.answer->toPlainText();
        emit sendAnswerState(m_index, text.trimmed().isEmpty() ? AnswerState::NotAnswered : AnswerState::Answered, text);
    });
}

bool TextAnswerCell::isAnswerShown() const
{
    return !m_w.rightAnswer->isHidden();
}

void TextAnswerCell::on_pushButton_showanswer_clicked()
{
    m_w.rightAnswer->show();
    m_w.prompt->setVisible(!m_prompt.isEmpty());
    // An empty box records nothing, so done counts and the resume point stay right.
    QString text = m_w.answer->toPlainText();
    if (!AnswerRules::recordsTextAnswer(text, m_search, m_kind == Kind::Blank))
        return;
    if (!SqliteClass::getSqliteClass()->saveAnswer(m_queId, text, AnswerState::Answered, journalCode(JournalKind::Answer)).ok())
        CellCommon::tellNotSaved(this);
    emit sendAnswerState(m_index, AnswerState::Answered, text);
}

void TextAnswerCell::on_pushButton_mark_clicked()
{
    m_favourite = !m_favourite;
    CellCommon::showFavourite(m_w.mark, m_favourite, m_colour, CellCommon::MarkedHover::KeepFill);
    CellCommon::writeFavourite(this, m_queId, m_favourite);
}

void TextAnswerCell::receiveNoteButton(bool)
{
    m_noteDialog = CellCommon::openNoteDialog(m_queId, m_colour, m_note);
    connect(m_noteDialog, &NoteDialog::sendSaveNote, this, &TextAnswerCell::receiveSaveNote);
}

void TextAnswerCell::receiveSaveNote(QString str)
{
    if (CellCommon::writeNote(this, m_queId, str) < 0)
        return;
    CellCommon::showNote(m_w.note, !str.isEmpty(), m_colour, CellCommon::MarkedHover::KeepFill);
}
