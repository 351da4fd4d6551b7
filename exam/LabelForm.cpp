/*
 * One card button that shows a question's number and paints its state through a style sheet; a
 * click emits sendClecked with the id and the number as shown.
 */
#include "exam/LabelForm.h"
#include "ui_LabelForm.h"

LabelForm::LabelForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::LabelForm)
{
    ui->setupUi(this);
    ui->pushButton->setFocusPolicy(Qt::NoFocus);
    // Starts grey, the colour for state 0.
    setState(0);
}

LabelForm::~LabelForm()
{
    delete ui;
}

QString LabelForm::stateColour(int state)
{
    switch (state) {
    case 1:
        return QStringLiteral("255,96,0,255");
    case 2:
        return QStringLiteral("41,157,216,255");
    default:
        return QStringLiteral("224,224,224,255");
    }
}

void LabelForm::setId(int id)
{
    m_id = id;
}

void LabelForm::setState(int state)
{
    // A value outside 0 to 2 leaves the state and the style as they were.
    if (state < 0 || state > 2)
        return;
    m_state = state;
    ui->pushButton->setStyleSheet(
        QStringLiteral("border:1px solid rgba(131,131,131,255);font: 75 11pt \"微软雅黑\";background-color:rgba(%1);")
            .arg(stateColour(state)));
}

void LabelForm::setNumber(QString number)
{
    m_number = number;
    const int dot = number.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        bool ok = false;
        // "26.01" gives "01", read as 1, and shows as "26.1"; "26.12" (12 > 9) and a sub-number
        // that is not a number are kept as given.
        const int sub = number.mid(dot + 1).toInt(&ok, 10);
        if (ok && sub <= 9)
            m_number = QStringLiteral("%1.%2").arg(number.left(dot)).arg(sub);
    }
    // The emitted number is this shortened form, not the text passed in.
    ui->pushButton->setText(m_number);
}

QString LabelForm::text() const
{
    return ui->pushButton->text();
}

void LabelForm::on_pushButton_clicked(bool checked)
{
    Q_UNUSED(checked)
    emit sendClecked(m_id, m_number);
}
