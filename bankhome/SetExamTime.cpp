#include "bankhome/SetExamTime.h"
#include "ui_SetExamTime.h"

#include <QCalendarWidget>
#include <QMouseEvent>

#include "widgets/DialogStyles.h"
#include "widgets/FramelessDialog.h"
#include "widgets/Theme.h"

SetExamTime::SetExamTime(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SetExamTime)
{
    FramelessDialog::setUpModal(this, [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton_exit);
    // Without a stored date the dialog opens on the first date it accepts: an exam today or
    // earlier is refused when confirmed.
    ui->dateEdit->setDate(QDate::currentDate().addDays(1));
    // The calendar drops down exactly as wide as the editor.
    if (QCalendarWidget *calendar = ui->dateEdit->calendarWidget())
        calendar->setFixedWidth(ui->dateEdit->width());
    Theme::follow(this, [this] { applySkin(); });
}

SetExamTime::~SetExamTime()
{
    delete ui;
}

void SetExamTime::applySkin()
{
    const QString colour = Theme::current().color();
    ui->pushButton_save->setStyleSheet(
        DialogStyles::textButtonStyle(colour));
}

void SetExamTime::setDate(const QDate &date)
{
    if (date.isValid())
        ui->dateEdit->setDate(date);
}

void SetExamTime::on_pushButton_save_clicked()
{
    emit sendDateTime(ui->dateEdit->date());
    close();
}

void SetExamTime::on_pushButton_exit_clicked()
{
    close();
}
