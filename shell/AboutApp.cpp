#include "shell/AboutApp.h"
#include "ui_AboutApp.h"

#include <QFileInfo>
#include <QMouseEvent>

#include "core/InstalledEdition.h"
#include "widgets/FramelessDialog.h"

AboutApp::AboutApp(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutApp)
{
    // The main window keeps it and shows it again: not deleted when it closes.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Dialog,
                           FramelessDialog::Option::Modal | FramelessDialog::Option::StaysOnTop | FramelessDialog::Option::Movable | FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton_exit);

    const QString logoDir = InstalledEdition::logoDir();
    if (QFileInfo::exists(logoDir + QStringLiteral("/about.png"))) {
        ui->stackedWidget->setCurrentIndex(1);
        ui->label->setStyleSheet(QStringLiteral("border-image:url(%1/about.png);").arg(logoDir));
    } else {
        ui->stackedWidget->setCurrentIndex(0);
    }
}

AboutApp::~AboutApp()
{
    delete ui;
}

void AboutApp::setVersionText(const QString &version, const QString &edition)
{
    ui->label_V->setText(QStringLiteral("版本号：%1-%2").arg(version, edition));
}

void AboutApp::setLogo(Edition edition, const QString &bigLogoPath)
{
    if (edition == Edition::PartnerSite)
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(:/MenuIcon/images/MenuIcon/halvinaweb_normal.png)"));
    else if (QFileInfo(bigLogoPath).isFile())
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(%1)").arg(bigLogoPath));
}

void AboutApp::on_pushButton_exit_clicked()
{
    close();
}
