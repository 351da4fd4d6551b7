/*
 * Draws one option row of a choice cell: the option letter and text converted to HTML, a radio or
 * checkbox picture for the selection, and a right or wrong mark. Clicks on the picture or on the
 * text are both reported with the row's index, which the cell sets. The selection picture is
 * redrawn only when its look changes.
 */
#include "cells/QuestionAnswerCellForm.h"
#include "ui_QuestionAnswerCellForm.h"

#include "cells/AnswerRules.h"
#include "cells/CellCommon.h"
#include "cells/QuestionHtml.h"

QuestionAnswerCellForm::QuestionAnswerCellForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QuestionAnswerCellForm)
{
    ui->setupUi(this);
    setFocusPolicy(Qt::NoFocus);
    // The pictures are shown centred in their labels, as a style sheet's image would be; the
    // row's transparent look comes from the option table's style sheet (one sheet for all rows).
    ui->label_icon->setAlignment(Qt::AlignCenter);
    // Both labels emit the same index, so a click on the picture or on the text counts as the same
    // click on this row.
    connect(ui->label_icon, &AnswerCell_QLabel::sendclick, this, [this] { emit sendclick(m_index); });
    connect(ui->label_text, &AnswerCell_QLabel::sendclick, this, [this] { emit sendclick(m_index); });
    updateIcon();
}

QuestionAnswerCellForm::~QuestionAnswerCellForm()
{
    delete ui;
}

int QuestionAnswerCellForm::setOptionText(const QString &name, const QString &text)
{
    m_optionName = name;
    const QuestionHtml::Converted converted =
        QuestionHtml::convert(QStringLiteral("%1.%2").arg(name, text), QuestionHtml::TextUse::OptionRow);
    ui->label_text->setText(converted.html);
    return converted.pictureHeight;
}

void QuestionAnswerCellForm::setSelected(int selected)
{
    // Any non-zero value counts as selected.
    m_selected = selected ? 1 : 0;
    updateIcon();
}

void QuestionAnswerCellForm::setMark(AnswerState mark, bool draw)
{
    m_mark = mark;
    // A mark is drawn only when draw is set; a Right or Wrong without draw only records the mark
    // and leaves any picture already shown.
    if (mark == AnswerState::Right && draw) {
        ui->label_right->setPixmap(CellCommon::picture(QStringLiteral(":/QuestionCell/images/QuestionCell/right.png")));
        m_markDrawn = true;
    } else if (mark == AnswerState::Wrong && draw) {
        ui->label_right->setPixmap(CellCommon::picture(QStringLiteral(":/QuestionCell/images/QuestionCell/error.png")));
        m_markDrawn = true;
    } else if (mark == AnswerState::NotAnswered) {
        // The label is cleared only when a mark picture was drawn.
        if (m_markDrawn)
            ui->label_right->clear();
        m_markDrawn = false;
    }
}

void QuestionAnswerCellForm::setIndex(int index)
{
    m_index = index;
}

void QuestionAnswerCellForm::setChoiceMode(AnswerRules::ChoiceMode mode)
{
    m_choiceMode = mode;
    updateIcon();
}

QString QuestionAnswerCellForm::shownText() const
{
    return ui->label_text->text();
}

void QuestionAnswerCellForm::updateIcon()
{
    const bool multiple = m_choiceMode == AnswerRules::ChoiceMode::Multiple;
    // The look indexes the picture table: multiple and selected gives 2 + 1 = 3, which is
    // checkboxon.png.
    const int look = (multiple ? 2 : 0) + (m_selected ? 1 : 0);
    if (look == m_look)
        return;
    m_look = look;
    static const char *const pictures[] = {"radiooff.png", "radioon.png", "checkbox.png", "checkboxon.png"};
    ui->label_icon->setPixmap(
        CellCommon::picture(QStringLiteral(":/QuestionCell/images/QuestionCell/") + QLatin1String(pictures[look])));
}
