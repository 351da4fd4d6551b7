/*
 * setText records the put-in note, setLoading locks editing and signals loaded when loading ends,
 * and reject compares the text box with the put-in note to decide whether to ask before closing.
 * Saving emits the text and closes, with the close marked confirmed so that reject lets it
 * through.
 */
#include "cells/NoteDialog.h"
#include "ui_NoteDialog.h"

#include <QMouseEvent>

#include "widgets/ChoiceDialog.h"
#include "widgets/DialogStyles.h"
#include "widgets/FramelessDialog.h"
#include "widgets/Theme.h"

NoteDialog::NoteDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NoteDialog)
{
    FramelessDialog::setUpModal(this, [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton_exit);
    ui->textEdit->setAcceptRichText(false);
    // Typing goes into the note as soon as the dialog is up.
    setFocusProxy(ui->textEdit);
    ui->textEdit->setFocus();
    Theme::follow(this, [this] { applySkin(); });
}

NoteDialog::~NoteDialog()
{
    delete ui;
}

void NoteDialog::applySkin()
{
    const QString colour = Theme::current().color();
    ui->pushButton_save->setStyleSheet(
        DialogStyles::textButtonStyle(colour));
}

void NoteDialog::setText(const QString &text)
{
    m_putIn = text;
    ui->textEdit->setPlainText(text);
    // The cursor moves to the end so that further typing goes after the note.
    ui->textEdit->moveCursor(QTextCursor::End);
}

QString NoteDialog::text() const
{
    return ui->textEdit->toPlainText();
}

void NoteDialog::setLoading(bool loading)
{
    // loaded fires only on a change from loading to not loading; setLoading(false) on a dialog
    // that is not loading emits nothing.
    const bool ended = m_loading && !loading;
    m_loading = loading;
    ui->textEdit->setReadOnly(loading);
    ui->pushButton_save->setEnabled(!loading);
    if (ended)
        emit loaded();
}

QString NoteDialog::closeQuestionText()
{
    return QStringLiteral("您修改的笔记还没有保存，关闭后将不再保留。确定要关闭吗？");
}

void NoteDialog::reject()
{
    // Closes at once when the close was confirmed, while loading (no edit was possible), or when
    // the text still equals the put-in note.
    if (m_closeConfirmed || m_loading || ui->textEdit->toPlainText() == m_putIn) {
        QDialog::reject();
        return;
    }
    // The change would be gone: the user confirms, or stays with it (取消, close, Esc).
    ChoiceDialog::askBeforeClosing(this, m_closeQuestion, closeQuestionText(), Theme::current().color(), [this] {
        m_closeConfirmed = true;
        // close() comes back into reject, which now lets it through because the flag is set.
        close();
    });
}

void NoteDialog::on_pushButton_save_clicked()
{
    m_closeConfirmed = true; // handed to the cell, which stores it
    emit sendSaveNote(ui->textEdit->toPlainText());
    close();
}

void NoteDialog::on_pushButton_exit_clicked()
{
    close();
}
