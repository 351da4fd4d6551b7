#pragma once
// A window that shows the HTML source of a report as plain text; it deletes itself when closed.

#include <QDialog>
#include <QString>

namespace Ui {
class ToHtmlDialog;
}

class ToHtmlDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ToHtmlDialog(QWidget *parent = nullptr);
    ~ToHtmlDialog() override;

    void setText(QString text);

private:
    Ui::ToHtmlDialog *ui;
};
