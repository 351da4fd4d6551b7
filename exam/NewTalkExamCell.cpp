/*
 * One section of the answer card: a title and a collapsible AnswerCardGrid of question buttons.
 * addLabel appends an id and a button at the same time, so button index i in the grid belongs to
 * m_ids[i]. A click on button i looks up that id and the button's number and emits sendNewTalkExam
 * with the section's index. Button states come from CardColour, and grey is read as unanswered.
 */
#include "exam/NewTalkExamCell.h"
#include "ui_NewTalkExamCell.h"

#include <QIcon>

#include "exam/AnswerCardGrid.h"

NewTalkExamCell::NewTalkExamCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::NewTalkExamCell)
{
    ui->setupUi(this);
    ui->toolButton->setFocusPolicy(Qt::NoFocus);
    m_grid = new AnswerCardGrid(ui->widget_2);
    // The layout's margins are zeroed because the grid keeps its own.
    ui->gridLayout->setContentsMargins(0, 0, 0, 0); // the grid keeps its own margins
    ui->gridLayout->addWidget(m_grid, 0, 0);
    // The grid reports only an index; clickLabel turns it into an id.
    connect(m_grid, &AnswerCardGrid::buttonClicked, this, [this](int index) { clickLabel(index, true); });
}

NewTalkExamCell::~NewTalkExamCell()
{
    delete ui;
}

void NewTalkExamCell::setTitle(QString title)
{
    ui->label_title->setText(title);
}

QString NewTalkExamCell::title() const
{
    return ui->label_title->text();
}

void NewTalkExamCell::setSectionIndex(int index)
{
    m_sectionIndex = index;
}

void NewTalkExamCell::setNumberText(QString text)
{
    m_numberText = text;
}

void NewTalkExamCell::addLabel(int id)
{
    // The button takes the number text set last, so setNumberText must come before each addLabel.
    m_ids.append(id);
    m_grid->addButton(m_numberText);
}

void NewTalkExamCell::clickLabel(int index, bool checked)
{
    Q_UNUSED(checked)
    if (index >= 0 && index < m_ids.size())
        receiveLabelForm(m_ids.at(index), m_grid->number(index));
}

void NewTalkExamCell::setLabelState(int index, CardColour colour)
{
    m_grid->setState(index, colour);
}

CardColour NewTalkExamCell::labelState(int index) const
{
    return m_grid->state(index);
}

QStringList NewTalkExamCell::unansweredNumbers() const
{
    QStringList numbers;
    for (int i = 0; i < m_grid->count(); ++i) {
        // Only grey buttons count as unanswered here.
        if (m_grid->state(i) == CardColour::Grey)
            numbers << m_grid->number(i);
    }
    return numbers;
}

QString NewTalkExamCell::labelText(int index) const
{
    return m_grid->number(index);
}

QString NewTalkExamCell::firstLabelText() const
{
    return labelText(0);
}

QString NewTalkExamCell::lastLabelText() const
{
    return labelText(m_ids.size() - 1);
}

bool NewTalkExamCell::isCollapsed() const
{
    return ui->widget_2->isHidden();
}

void NewTalkExamCell::receiveLabelForm(int id, QString number)
{
    emit sendNewTalkExam(m_sectionIndex, id, number);
}

void NewTalkExamCell::on_toolButton_clicked(bool checked)
{
    // A checked tool button hides the grid and shows the up arrow; unchecked shows it again with
    // the down arrow.
    ui->widget_2->setVisible(!checked);
    ui->toolButton->setIcon(QIcon(checked ? QStringLiteral(":/machine/images/machine/arrow_up.png")
                                          : QStringLiteral(":/machine/images/machine/arrow_down.png")));
}
