#include "shell/AboutApp.h"
#include "ui_AboutApp.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>

#include "core/InstalledEdition.h"
#include "widgets/DialogStyles.h"
#include "widgets/FramelessDialog.h"
#include "widgets/Theme.h"

AboutApp::AboutApp(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutApp)
{
    // The main window keeps it and shows it again: not deleted when it closes.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Dialog,
                           FramelessDialog::Option::Modal | FramelessDialog::Option::StaysOnTop | FramelessDialog::Option::Movable | FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton_exit);
    // Its one button, as in the program's other notices: the keys open on it (framed), and
    // Return or Space close the box as the close button and Esc do.
    m_ok = new QPushButton(QStringLiteral("确  定"), ui->widget);
    m_ok->setObjectName(QStringLiteral("pushButton_ok"));
    m_ok->setMinimumSize(200, 40);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    auto *okRow = new QHBoxLayout;
    okRow->setContentsMargins(0, 6, 0, 14);
    okRow->addStretch();
    okRow->addWidget(m_ok);
    okRow->addStretch();
    ui->verticalLayout_2->addLayout(okRow);
    // The box grows by the button's row: the logo and the about text keep their room.
    const int rowHeight = m_ok->minimumHeight() + okRow->contentsMargins().top() + okRow->contentsMargins().bottom()
        + ui->verticalLayout_2->spacing();
    setMaximumHeight(qMax(maximumHeight(), height() + rowHeight));
    resize(width(), height() + rowHeight);
    Theme::follow(this, [this] { m_ok->setStyleSheet(DialogStyles::textButtonStyle(Theme::current().color())); });
    m_ok->setFocus(Qt::OtherFocusReason);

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
