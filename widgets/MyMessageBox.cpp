#include "widgets/MyMessageBox.h"
#include "ui_MyMessageBox.h"

#include <QMouseEvent>

#include "widgets/DialogStyles.h"

MyMessageBox::MyMessageBox(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MyMessageBox)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    ui->label_message->setWordWrap(true);
}

MyMessageBox::~MyMessageBox()
{
    delete ui;
}

void MyMessageBox::setButtonColor(const QString &color)
{
    ui->pushButton_save->setStyleSheet(DialogStyles::textButtonStyle(color));
}

void MyMessageBox::setTitle(const QString &title)
{
    ui->label_title->setText(title);
}

void MyMessageBox::setMessage(const QString &message)
{
    ui->label_message->setText(message);
}

void MyMessageBox::on_pushButton_save_clicked()
{
    close();
}

void MyMessageBox::on_pushButton_exit_clicked()
{
    close();
}

void MyMessageBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_windowPos = pos();
    m_pressPos = event->screenPos().toPoint();
    m_dragging = true;
}

void MyMessageBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(m_windowPos + event->screenPos().toPoint() - m_pressPos);
}

void MyMessageBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}
