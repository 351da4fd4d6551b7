#pragma once
// MyTxtBook: a frameless modal dialog on the artwork of the larger dialogs, with a table on the
// left, a text field on the right and the buttons "编辑" and close. It is dragged by its
// background with the left button and deletes itself when closed. Nothing fills it or shows it.

#include <QDialog>
#include <QString>

namespace Ui {
class MyTxtBook;
}

class MyTxtBook : public QDialog
{
    Q_OBJECT
public:
    explicit MyTxtBook(QWidget *parent = nullptr);
    ~MyTxtBook() override;

    // Keeps a text; the dialog does not show it.
    void setText(const QString &text) { m_text = text; }
    QString text() const { return m_text; }

private slots:
    void on_pushButton_clicked();

private:
    Ui::MyTxtBook *ui;
    QString m_text;
};
