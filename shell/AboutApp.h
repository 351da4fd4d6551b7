#pragma once
// The about box: a frameless modal dialog with the program's logo, the about text and the
// version line, or, when the edition supplies "Logo/about.png", that picture alone.

#include <QDialog>
#include <QPoint>
#include <QString>

namespace Ui {
class AboutApp;
}

class AboutApp : public QDialog
{
    Q_OBJECT
public:
    explicit AboutApp(QWidget *parent = nullptr);
    ~AboutApp() override;

    // "版本号: <version>-<edition>".
    void setVersionText(const QString &version, const QString &edition);
    // Edition 1: the partner's icon; any other: bigLogoPath when that file exists, else the
    // form's own logo.
    void setLogo(int edition, const QString &bigLogoPath);

private slots:
    void on_pushButton_exit_clicked();

private:
    Ui::AboutApp *ui;
};
