#pragma once
// The dialog in which the user sets the date of the exam. It only edits and hands back a date:
// the confirm button emits sendDateTime and closes; the close button discards the choice.
// Storing and judging the date is the main window's work. Frameless, modal, stays on top,
// deleted when closed; dragged with the left button anywhere on its face.

#include <QDate>
#include <QDialog>
#include <QString>


namespace Ui {
class SetExamTime;
}

class SetExamTime : public QDialog
{
    Q_OBJECT
public:
    explicit SetExamTime(QWidget *parent = nullptr);
    ~SetExamTime() override;

    // The date shown (tomorrow until set); an invalid date leaves it as it is.
    void setDate(const QDate &date);

signals:
    void sendDateTime(QDate date);

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_exit_clicked();

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    Ui::SetExamTime *ui;
};
