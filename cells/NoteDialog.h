#pragma once
// The small dialog in which the user writes or edits the note of one question. It knows
// nothing of questions: the cell puts the stored note in and receives the edited text, as
// plain text, through sendSaveNote. Frameless, translucent, on top, modal; it deletes itself
// when closed and can be dragged by its background.

#include <QDialog>
#include <QPoint>
#include <QString>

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
};
