#pragma once
// The about box: a frameless modal dialog with the program's logo, the about text and the
// version line, or, when the edition supplies "Logo/about.png", that picture alone; below it
// its 确定 button, which closes it.

#include <QDialog>
#include <QPoint>
#include <QString>

#include "core/Kinds.h"

class QPushButton;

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
    // The partner site's edition: the partner's icon; any other: bigLogoPath when that file
    // exists, else the form's own logo.
    void setLogo(Edition edition, const QString &bigLogoPath);

private slots:
    void on_pushButton_exit_clicked();

private:
    Ui::AboutApp *ui;
    QPushButton *m_ok = nullptr;
};
