#include "bankhome/SetExamTime.h"
#include "ui_SetExamTime.h"

#include <QCalendarWidget>
#include <QMouseEvent>

#include "core/PublicData.h"
#include "platform/WindowMove.h"
#include "widgets/FramelessLook.h"

SetExamTime::SetExamTime(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SetExamTime)
{
    ui->setupUi(this);
    WindowMove::attach(this);
    setAttribute(Qt::WA_DeleteOnClose);
    FramelessLook::apply(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    // Without a stored date the dialog opens on the first date it accepts: an exam today or
    // earlier is refused when confirmed.
    ui->dateEdit->setDate(QDate::currentDate().addDays(1));
    // The calendar drops down exactly as wide as the editor.
    if (QCalendarWidget *calendar = ui->dateEdit->calendarWidget())
        calendar->setFixedWidth(ui->dateEdit->width());
}

SetExamTime::~SetExamTime()
{
    delete ui;
}

void SetExamTime::setSkinColor(const QString &colour)
{
    m_skinColor = colour;
    ui->pushButton_save->setStyleSheet(
        QStringLiteral("QPushButton{border-image: none;border-radius:5px;font: 14pt \"微软雅黑\";color: rgb(255, 255, "
                       "255);background-color: rgba(%1);}QPushButton:hover{background-color: rgba(%2);}")
            .arg(colour, PublicData::lightenColor(colour)));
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
