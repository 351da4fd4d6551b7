#pragma once
// The small dialog in which the user writes or edits the note of one question. It knows
// nothing of questions: the cell puts the stored note in and receives the edited text, as
// plain text, through sendSaveNote. Frameless, translucent, on top, modal; it deletes itself
// when closed and can be dragged by its background. Closed with a changed note not saved (the
// close button, Esc), it asks first (closeQuestionText(): 确定 closes, 取消, its close button or
// Esc keep the dialog as it is); a note as it was put in closes at once.

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>

class ChoiceDialog;

namespace Ui {
class NoteDialog;
}

class NoteDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NoteDialog(QWidget *parent = nullptr);
    ~NoteDialog() override;

    // Puts the note into the text box, as plain text (a note is never read as markup).
    void setText(const QString &text);
    // The text box's current text.
    QString text() const;
    // While the stored note is read (loading): the text box is read-only and the note cannot be
    // saved. The end of loading is announced (loaded).
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    // The question asked before a changed note is closed away, and the dialog that asks it
    // (null until asked).
    static QString closeQuestionText();

    // Every way of closing comes here (close() through closeEvent, Esc): asks first while a
    // changed note would be lost.
    void reject() override;

signals:
    void sendSaveNote(QString note);
    void loaded();

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_exit_clicked();

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    Ui::NoteDialog *ui;
    bool m_loading = false;
    QString m_putIn;               // the note as it was put in (setText)
    bool m_closeConfirmed = false; // saved, or the user chose to drop the change
    QPointer<ChoiceDialog> m_closeQuestion;
};
