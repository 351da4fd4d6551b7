#include "shell/AboutApp.h"
#include "ui_AboutApp.h"

#include <QFileInfo>
#include <QMouseEvent>

#include "core/PublicData.h"
#include "platform/WindowMove.h"
#include "widgets/FramelessLook.h"

AboutApp::AboutApp(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutApp)
{
    ui->setupUi(this);
    WindowMove::attach(this);
    FramelessLook::apply(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    const QString logoDir = PublicData::getPublicData()->logoDir;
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
    ui->label_V->setText(QStringLiteral("版本号: %1-%2").arg(version, edition));
}

void AboutApp::setLogo(int edition, const QString &bigLogoPath)
{
    if (edition == 1)
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(:/MenuIcon/images/MenuIcon/halvinaweb_normal.png)"));
    else if (QFileInfo(bigLogoPath).isFile())
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(%1)").arg(bigLogoPath));
}

void AboutApp::on_pushButton_exit_clicked()
{
    close();
}
