#include "exam/NewTalkExamCell.h"
#include "ui_NewTalkExamCell.h"

#include <QIcon>

#include "exam/LabelForm.h"

NewTalkExamCell::NewTalkExamCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::NewTalkExamCell)
{
    ui->setupUi(this);
    ui->toolButton->setFocusPolicy(Qt::NoFocus);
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
    const int n = ui->gridLayout->count();
    auto *label = new LabelForm(nullptr);
    connect(label, &LabelForm::sendClecked, this, &NewTalkExamCell::receiveLabelForm);
    label->setId(id);
    label->setNumber(m_numberText);
    ui->gridLayout->addWidget(label, n / m_columns, n % m_columns, 1, 1);
    m_labels.append(label);
    label->setState(0);
}

void NewTalkExamCell::clickLabel(int index, bool checked)
{
    Q_UNUSED(checked)
    if (LabelForm *label = m_labels.value(index))
        receiveLabelForm(label->id(), label->number());
}

void NewTalkExamCell::setLabelState(int index, int state)
{
    if (LabelForm *label = m_labels.value(index))
        label->setState(state);
}

int NewTalkExamCell::labelState(int index) const
{
    LabelForm *label = m_labels.value(index);
    return label ? label->state() : 0;
}

QStringList NewTalkExamCell::unansweredNumbers() const
{
    QStringList numbers;
    for (const LabelForm *label : m_labels) {
        if (label->state() == 0)
            numbers << label->text();
    }
    return numbers;
}

QString NewTalkExamCell::labelText(int index) const
{
    LabelForm *label = m_labels.value(index);
    return label ? label->number() : QString();
}

QString NewTalkExamCell::firstLabelText() const
{
    return labelText(0);
}

QString NewTalkExamCell::lastLabelText() const
{
    return labelText(m_labels.size() - 1);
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
    ui->widget_2->setVisible(!checked);
    ui->toolButton->setIcon(QIcon(checked ? QStringLiteral(":/machine/images/machine/arrow_up.png")
                                          : QStringLiteral(":/machine/images/machine/arrow_down.png")));
}
