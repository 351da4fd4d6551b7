#include "shell/WelcomeWidget.h"
#include "ui_WelcomeWidget.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMouseEvent>

#include "core/Account.h"
#include "core/InstalledEdition.h"
#include "platform/FileAttributes.h"
#include "platform/MachineIdentity.h"
#include "platform/ProgramFiles.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "shell/Logging.h"
#include "widgets/FramelessDialog.h"

WelcomeWidget::WelcomeWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WelcomeWidget)
{
    ui->setupUi(this);
    FramelessDialog::setUp(this, FramelessDialog::Kind::Window, FramelessDialog::Option::Movable | FramelessDialog::Option::Artwork);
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
    PublicIniData *keys = PublicIniData::getPublicIniData();
    {
        ConfigIni ini;
        m_contactText = ini.value(keys->contact1Key).toString();
        InstalledEdition &edition = InstalledEdition::current();
        edition.setProxyButtonText(0, ini.value(keys->proxyButtonText1Key).toString());
        edition.setProxyButtonText(1, ini.value(keys->proxyButtonText2Key).toString());
        edition.setProxyButtonText(2, ini.value(keys->proxyButtonText3Key).toString());
        edition.setProxyLogo(ini.value(keys->proxyVelmoraLogoKey).toString());
        edition.setProxyType(ini.value(keys->proxyTypeKey).toString().toInt());
        const QString sync = ini.value(ConfigKeys::IsDataSynchronization).toString();
        if (sync.isEmpty())
            data->isDataSynchronization = true;
        else if (sync == QLatin1String("0"))
            data->isDataSynchronization = false;

        QString contact = m_contactText;
        contact.replace(QLatin1Char('\t'), QLatin1Char('\n'));
        ui->label_ContactUs->setText(contact);
        edition.setContactText(contact);
        if (data->mainColor.isEmpty())
            data->mainColor = QStringLiteral("95,182,2,255");
    }

    setFileAttributeNormal(folder + QStringLiteral("/DarezedAD.db"));
    setFileAttributeNormal(QStringLiteral("Config.ini"));

    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder) != 2)
        return -1;
    db->loadQuestionTypes();

    if (InstalledEdition::current().edition() == Edition::PartnerSite) {
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(:/Welcome/images/Welcome/velmoralogo.png);"));
    } else if (QFile::exists(InstalledEdition::bigLogoPath())) {
        m_logoPath = InstalledEdition::bigLogoPath();
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(m_logoPath));
    }

    // A key that the bank lacks leaves its field as it was (getSysConfig leaves the outputs alone).
    SqliteClass::getSqliteClass()->getSysConfig(QStringLiteral("sysTypeISN"), data->sysTypeISN, data->subjectTitle);
    QString memo;
    SqliteClass::getSqliteClass()->getSysConfig(QStringLiteral("sysTypeGoods"), data->sysTypeGoods, memo);
    SqliteClass::getSqliteClass()->getSysConfig(QStringLiteral("sysKeMu"), data->sysKeMu, memo);
    SqliteClass::getSqliteClass()->getSysConfig(QStringLiteral("sysDataSynchronization"), data->sysDataSynchronization, memo);
    ui->label_title->setText(data->subjectTitle);

    Account::current().setMachineId(MachineIdentity::installationId(ProgramFiles::programDir()));

    QList<UserData *> users;
    if (SqliteClass::getSqliteClass()->loadUserData(users) != 0)
        qCDebug(lcShell) << db->lastErrorText();
    qDeleteAll(users);
    return 2;
}

void WelcomeWidget::setFileAttributeNormal(const QString &filePath)
{
    const QString path = QDir::toNativeSeparators(filePath);
    qCDebug(lcShell) << "filePath:" << path;
    if (FileAttributes::isNormal(filePath))
        return;
    if (FileAttributes::setNormal(filePath))
        qCDebug(lcShell) << "修改文件属性成功.";
    else
        qCDebug(lcShell) << "修改文件属性失败.";
}

void WelcomeWidget::on_pushButton_exit_clicked()
{
    QApplication::quit();
}
