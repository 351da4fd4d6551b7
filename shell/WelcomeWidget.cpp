/*
 * A frameless, movable window whose init() opens the bank in a folder through StartUpController.
 * It then fills its labels with the edition's contact text, its logo and the subject's title. The
 * exit button quits the application.
 */
#include "shell/WelcomeWidget.h"
#include "ui_WelcomeWidget.h"

#include <QApplication>
#include <QFile>

#include "core/InstalledEdition.h"
#include "shell/Logging.h"
#include "core/PublicData.h"
#include "shell/StartUpController.h"
#include "widgets/FramelessDialog.h"

WelcomeWidget::WelcomeWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WelcomeWidget)
{
    // The form is built inside FramelessDialog's set-up callback, so ui's widgets exist only once
    // setUp has run it.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Window, FramelessDialog::Option::Movable | FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
    // The exit button never takes the focus, and label_text stays hidden.
    ui->pushButton_exit->setFocusPolicy(Qt::NoFocus);
    ui->label_text->hide();
}

WelcomeWidget::~WelcomeWidget()
{
    delete ui;
}

int WelcomeWidget::init(const QString &folder)
{
    PublicData *data = PublicData::getPublicData();
    const std::optional<StartUpController::OpenFailure> failed = StartUpController::openBank(folder);
    // The contact text is read before the open, also when it fails.
    m_contactText = InstalledEdition::current().contactText();
    ui->label_ContactUs->setText(m_contactText);
    // On failure the contact text is still shown, while the logo and title keep what the form gave
    // them.
    if (failed) {
        qCWarning(lcShell).noquote() << failed->logText;
        return -1;
    }

    // The partner edition always uses the built-in logo; other editions use the big logo file only
    // if it exists, else the form's logo stays.
    if (InstalledEdition::current().edition() == Edition::PartnerSite) {
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(:/Welcome/images/Welcome/velmoralogo.png);"));
    } else if (QFile::exists(InstalledEdition::bigLogoPath())) {
        m_logoPath = InstalledEdition::bigLogoPath();
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(m_logoPath));
    }
    ui->label_title->setText(data->subjectTitle);
    return 2;
}

void WelcomeWidget::setFileAttributeNormal(const QString &filePath)
{
    StartUpController::makeWritable(filePath);
}

void WelcomeWidget::on_pushButton_exit_clicked()
{
    QApplication::quit();
}
