/*
 * One collapsible answer-card section: a title, a fold button that hides or shows the card area,
 * and one AnswerCardGrid inside it. addLabel pairs each new grid button with a question id in
 * m_ids, using the number set beforehand by setNumberText, so button i stands for m_ids[i]. A grid
 * click comes back through clickLabel and receiveLabelForm and leaves as sendComputerExam with the
 * section index, the id and the shown number. Button states and texts are read and written
 * directly on the grid.
 */
#include "exam/ComputerExamCell.h"
#include "ui_ComputerExamCell.h"

#include <QIcon>

#include "exam/AnswerCardGrid.h"

ComputerExamCell::ComputerExamCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ComputerExamCell)
{
    ui->setupUi(this);
    // The fold button never takes keyboard focus.
    ui->toolButton_fold->setFocusPolicy(Qt::NoFocus);
    m_grid = new AnswerCardGrid(ui->widget_answerCard);
    ui->gridLayout->setContentsMargins(0, 0, 0, 0); // the grid keeps its own margins
    ui->gridLayout->addWidget(m_grid, 0, 0);
    connect(m_grid, &AnswerCardGrid::buttonClicked, this, [this](int index) { clickLabel(index, true); });
}

ComputerExamCell::~ComputerExamCell()
{
    delete ui;
}

void ComputerExamCell::setTitle(QString title)
{
    ui->label_title->setText(title);
}

QString ComputerExamCell::title() const
{
    return ui->label_title->text();
}

void ComputerExamCell::setSectionIndex(int index)
{
    m_sectionIndex = index;
}

void ComputerExamCell::setNumberText(QString text)
{
    m_numberText = text;
}

void ComputerExamCell::addLabel(int id)
{
    m_ids.append(id);
    // The button shows the last number set; without a new setNumberText, two buttons show the same
    // one.
    m_grid->addButton(m_numberText);
}

void ComputerExamCell::clickLabel(int index, bool checked)
{
    Q_UNUSED(checked)
    if (index >= 0 && index < m_ids.size())
        receiveLabelForm(m_ids.at(index), m_grid->number(index));
}

void ComputerExamCell::setLabelState(int index, CardColour colour)
{
    m_grid->setState(index, colour);
}

CardColour ComputerExamCell::labelState(int index) const
{
    return m_grid->state(index);
}

QStringList ComputerExamCell::unansweredNumbers() const
{
    QStringList numbers;
    for (int i = 0; i < m_grid->count(); ++i) {
        if (m_grid->state(i) == CardColour::Grey)
            numbers << m_grid->number(i);
    }
    return numbers;
}

QString ComputerExamCell::labelText(int index) const
{
    return m_grid->number(index);
}

QString ComputerExamCell::firstLabelText() const
{
    return labelText(0);
}

QString ComputerExamCell::lastLabelText() const
{
    // With no buttons this asks for index -1, which gives an empty string.
    return labelText(m_ids.size() - 1);
}

bool ComputerExamCell::isCollapsed() const
{
    return ui->widget_answerCard->isHidden();
}

void ComputerExamCell::receiveLabelForm(int id, QString number)
{
    emit sendComputerExam(m_sectionIndex, id, number);
}

void ComputerExamCell::on_toolButton_fold_clicked(bool checked)
{
    // A checked fold button hides the card area and shows the up arrow.
    ui->widget_answerCard->setVisible(!checked);
    ui->toolButton_fold->setIcon(QIcon(checked ? QStringLiteral(":/machine/images/machine/arrow_up.png")
                                          : QStringLiteral(":/machine/images/machine/arrow_down.png")));
}
