/*
 * Runs the title-level panel. The constructor builds it as a frameless panel, hides the hint and
 * restyles both buttons through applySkin as the theme is followed. 确定 emits sendRadioExam(0, 1 or
 * 2, the checked button's text) and closes, or shows the hint when no level is checked. 取消 emits
 * (1, 0, empty text) and closes, and clicking either level hides the hint again.
 */
#include "papers/YtRadioExamForm.h"

#include "ui_YtRadioExamForm.h"
#include "widgets/DialogStyles.h"
#include "widgets/FramelessDialog.h"
#include "widgets/Theme.h"

YtRadioExamForm::YtRadioExamForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::YtRadioExamForm)
{
    // No window type: the panel is drawn inside its page.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Panel, FramelessDialog::Option::StaysOnTop | FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
    // Hidden until 确定 is pressed with no level chosen; hintShown() reports this state.
    ui->label_pro->hide();
    // Return on a title level chooses it, as 确定 does.
    ui->pushButton_ok->setDefault(true);
    Theme::follow(this, [this] { applySkin(); });
}

YtRadioExamForm::~YtRadioExamForm()
{
    delete ui;
}

void YtRadioExamForm::applySkin()
{
    const QString colour = Theme::current().color();
    const QString style = DialogStyles::textButtonStyle(colour);
    ui->pushButton_ok->setStyleSheet(style);
    ui->pushButton_cancel->setStyleSheet(style);
}

bool YtRadioExamForm::hintShown() const
{
    return !ui->label_pro->isHidden();
}

void YtRadioExamForm::on_pushButton_ok_clicked()
{
    if (ui->radioButton_senior->isChecked()) {
        emit sendRadioExam(0, 1, ui->radioButton_senior->text());
        close();
    } else if (ui->radioButton_deputySenior->isChecked()) {
        emit sendRadioExam(0, 2, ui->radioButton_deputySenior->text());
        close();
    } else {
        // Neither level is checked, so the panel stays open and the hint asks for a choice.
        ui->label_pro->show();
    }
}

void YtRadioExamForm::on_pushButton_cancel_clicked()
{
    emit sendRadioExam(1, 0, QString());
    close();
}

void YtRadioExamForm::on_radioButton_senior_clicked()
{
    ui->label_pro->hide();
}

void YtRadioExamForm::on_radioButton_deputySenior_clicked()
{
    ui->label_pro->hide();
}
