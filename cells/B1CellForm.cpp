/*
 * Builds the matching-question cell: setData fills the group stem, then a one-column table of
 * lettered option labels taken from the first sub-question's options, then one B1CellOptionForm
 * per sub-question given those same letters. m_letters is the state shared between the table and
 * every row. setFindText and setIsChecked only store values that setData reads, so they take
 * effect only when called before it. Rows are found again by walking the vertical layout, and
 * their answer states and error reports leave through this cell's own signals unchanged.
 */
#include "cells/B1CellForm.h"
#include "ui_B1CellForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>

#include "cells/AnswerRules.h"
#include "cells/B1CellOptionForm.h"
#include "cells/CellCommon.h"
#include "cells/QuestionHtml.h"
#include "core/Records.h"
#include "widgets/Theme.h"

B1CellForm::B1CellForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::B1CellForm)
{
    ui->setupUi(this);
    ui->textEdit_questiontypename->setWordWrap(true);
    // The table never takes keyboard focus itself, and AdjustToContents lets it grow with its rows
    // instead of scrolling inside the cell.
    QTableWidget *table = ui->tableWidget_questions;
    table->setColumnCount(1);
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    Theme::follow(this, [this] { applySkin(); });
}

B1CellForm::~B1CellForm()
{
    delete ui;
}

void B1CellForm::applySkin()
{
    const QString colour = Theme::current().color();
    ui->label_id->setStyleSheet(CellCommon::numberStyle(colour));
    ui->label_typename->setStyleSheet(CellCommon::typeNameStyle(colour));
}

void B1CellForm::setFindText(const QString &keyword)
{
    m_keyword = keyword;
}

void B1CellForm::setIsChecked(bool on)
{
    m_showAnswerFlag = on;
}

void B1CellForm::setData(std::optional<ExamKind> examKind, const QString &numberText, int number, const MainQuestion &group,
                         CellMode mode)
{
    m_mode = mode;
    ui->label_id->setText(numberText);
    // Exam mode only hides the number and stem; nothing here shows them again for another mode.
    if (mode == CellMode::Exam) {
        ui->label_id->hide();
        ui->textEdit_questiontypename->hide();
    }
    // Without type info the type label is left empty.
    ui->label_typename->setText(group.typeInfo ? QStringLiteral("[%1]").arg(group.typeInfo->queTypeName) : QString());
    QString stem = QuestionHtml::questionHtml(group.publicQueText);
    if (mode == CellMode::Search)
        stem = QuestionHtml::markKeyword(stem, m_keyword);
    ui->textEdit_questiontypename->setText(stem);

    // The shared option table, from the options of the first sub-question (a group without
    // sub-questions shows its stem and an empty table). The cell works on its own copies: a
    // row filled below may report a restored answer to an owner that changes its records.
    QTableWidget *table = ui->tableWidget_questions;
    const QVector<QuestionData> questions = group.questions;
    const QVector<OptionData> options = questions.isEmpty() ? QVector<OptionData>() : questions.first().options;
    table->clearContents();
    table->setRowCount(options.size());
    table->setColumnCount(1);
    // The letters are rebuilt on each fill so they follow this group's options only.
    m_letters.clear();
    for (int i = 0; i < options.size(); ++i) {
        const OptionData &option = options.at(i);
        const QString letter = option.optName;
        auto *label = new QLabel(table->viewport()); // where the table keeps it: not moved later
        // For example letter B and text t give "B. t" before conversion.
        const QuestionHtml::Converted row = QuestionHtml::convert(QStringLiteral("%1. %2").arg(letter, option.optText));
        label->setText(row.html);
        // Zero keeps the table's default row height; a 60 px picture gives 100.
        const int height = AnswerRules::matchingRowHeight(row.pictureHeight);
        if (height > 0) {
            label->setMinimumHeight(height);
            table->setRowHeight(i, height);
        }
        // Sized before the table shows it, so that showing does not measure its text; the
        // table places it in its cell when it lays out its rows.
        label->resize(table->viewport()->width(), table->rowHeight(i));
        table->setCellWidget(i, 0, label);
        // Letters go in table order, so the drop-down lists offer them in the order the rows show.
        m_letters << letter;
    }

    for (const QuestionData &question : questions) {
        auto *row = new B1CellOptionForm(this); // the layout keeps it where it is
        connect(row, &B1CellOptionForm::sendAnswerState, this, &B1CellForm::receiveAnswerState);
        connect(row, &B1CellOptionForm::sendChangeError, this, &B1CellForm::receiveChangeError);
        // setOptions has to run before setData: setData restores a stored answer by finding it in
        // the drop-down list, which holds only the placeholder until the letters are added. The
        // keyword likewise has to be set before setData marks it.
        row->setOptions(m_letters, m_showAnswerFlag);
        row->setFindText(m_keyword);
        row->setData(examKind, numberText, number, question, mode);
        ui->verticalLayout_questiontile->addWidget(row);
    }
}

QList<B1CellOptionForm *> B1CellForm::rows() const
{
    QList<B1CellOptionForm *> list;
    for (int i = 0; i < ui->verticalLayout_questiontile->count(); ++i) {
        // Only items whose widget is a row are kept; an item without a widget gives nullptr, which
        // qobject_cast passes on as nullptr.
        if (auto *row = qobject_cast<B1CellOptionForm *>(ui->verticalLayout_questiontile->itemAt(i)->widget()))
            list << row;
    }
    return list;
}

B1CellOptionForm *B1CellForm::letterRow() const
{
    const QList<B1CellOptionForm *> list = rows();
    QWidget *focus = QApplication::focusWidget();
    for (B1CellOptionForm *row : list) {
        // A focused row that is locked gives nullptr rather than falling through, so a letter
        // typed there is not sent to another sub-question.
        if (focus && row->isAncestorOf(focus))
            return row->acceptsAnswers() ? row : nullptr;
    }
    // Without focus in any row, the first unanswered row that still accepts answers, in layout
    // order.
    for (B1CellOptionForm *row : list) {
        if (row->state() == AnswerState::NotAnswered && row->acceptsAnswers())
            return row;
    }
    return nullptr;
}

bool B1CellForm::pressLetter(int key)
{
    B1CellOptionForm *row = letterRow();
    return row && row->pressLetter(key);
}

int B1CellForm::optionRowHeight(int row) const
{
    return ui->tableWidget_questions->rowHeight(row);
}

void B1CellForm::showAnswer()
{
    for (B1CellOptionForm *row : rows())
        row->showAnswer();
}

void B1CellForm::receiveAnswerState(int id, AnswerState state, QString answer)
{
    // Overwritten by each report, not combined: row 1 right and then row 2 cleared leaves
    // NotAnswered.
    m_lastState = state;
    emit sendB1State(id, state, answer);
}

void B1CellForm::receiveChangeError(int titletype, int queid, QString quetext)
{
    emit sendChangeError(titletype, queid, quetext);
}
