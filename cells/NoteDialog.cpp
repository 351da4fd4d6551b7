#include "cells/NoteDialog.h"
#include "ui_NoteDialog.h"

#include <QMouseEvent>

#include "core/PublicData.h"

NoteDialog::NoteDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NoteDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    ui->textEdit->setAcceptRichText(false);
}

NoteDialog::~NoteDialog()
{
    delete ui;
}

void NoteDialog::setColor(const QString &colour)
{
    m_colour = colour;
    ui->pushButton_save->setStyleSheet(
        QStringLiteral("QPushButton{border-image: none;border-radius:5px;font: 14pt \"微软雅黑\";color: rgb(255, 255, 255);"
                       "background-color: rgb(%1);}QPushButton:hover{background-color: rgb(%2);}")
            .arg(colour, PublicData::lightenColor(colour)));
}

void NoteDialog::setText(const QString &text)
{
    ui->textEdit->setPlainText(text);
}

QString NoteDialog::text() const
{
    return ui->textEdit->toPlainText();
}

void NoteDialog::on_pushButton_save_clicked()
{
    emit sendSaveNote(ui->textEdit->toPlainText());
    close();
}

void NoteDialog::on_pushButton_exit_clicked()
{
    close();
}

void NoteDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_windowPos = pos();
    m_pressPos = event->screenPos().toPoint();
    m_dragging = true;
}

void NoteDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(m_windowPos + event->screenPos().toPoint() - m_pressPos);
}

void NoteDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}
