/*
 * Builds the home screen's lower strip, choosing one of three stacked pages from the installed
 * edition: a partner page, an application grid, or the links-and-banner page. On the links page
 * the eight link buttons start hidden; the bank settings goods and ISN are read, the link list is
 * fetched through the data services, and the JSON reply names and shows as many buttons as it
 * lists. A press on a link opens its address only if it is a web address, and without a list it
 * tells the user and asks again. Application tiles report (type, id), which receiveCellPress turns
 * into a main command or a companion program.
 */
#include "shell/HomePageDownUi.h"
#include "ui_HomePageDownUi.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "core/InstalledEdition.h"
#include "widgets/AddDataItem.h"
#include "shell/CompanionProgram.h"
#include "shell/DataKit.h"
#include "shell/Logging.h"
#include "shell/MoreFunctionsPage.h"
#include "widgets/UserNotice.h"
#include "widgets/WebLink.h"
#include "platform/DesktopBrowser.h"
#include "shell/AddDataCell.h"
#include "shell/NormalAppForm.h"
#include "core/PublicIniData.h"

namespace {
const QString kPictures = QStringLiteral(":/MoveFuntions/images/MoveFuntions/");

// A JSON value as text ("status" may come as a number or a string).
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}
} // namespace

HomePageDownUi::HomePageDownUi(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::HomePageDownUi)
{
    ui->setupUi(this);
    bool bannerAndPicture = true;

    const Edition edition = InstalledEdition::current().edition();
    // The edition decides the page: CoursePartner gets page 2, a proxy type of 1 the application
    // grid on page 1, every other case page 0.
    if (edition == Edition::CoursePartner) {
        ui->stackedWidget->setCurrentIndex(2);
    } else if (InstalledEdition::current().proxyType() == 1) {
        ui->pushButton->hide();
        ui->stackedWidget->setCurrentIndex(1);
        initAppForm();
    } else {
        ui->stackedWidget->setCurrentIndex(0);
        if (edition == Edition::ContactOnly) {
            // Only the contact line.
            while (QLayoutItem *item = ui->horizontalLayout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            bannerAndPicture = false;
        } else {
            m_linkButtons = {ui->toolButton_link1,   ui->toolButton_link2, ui->toolButton_link3, ui->toolButton_link4,
                             ui->toolButton_link5, ui->toolButton_link6, ui->toolButton_link7, ui->toolButton_link8};
            // Each button opens the link whose name matches its caption at click time, so the
            // captions set from the reply decide the address.
            for (QToolButton *button : qAsConst(m_linkButtons)) {
                button->setFocusPolicy(Qt::NoFocus);
                button->hide();
                connect(button, &QToolButton::clicked, this, [this, button] { openLink(button->text()); });
            }
            ui->pushButton->setVisible(edition == Edition::Maker);
            // The network (its bearer plug-ins, TLS set-up, a D-Bus connection) is no part of the
            // first screen: in a window the list is asked for after the page's first paint (a page
            // of its own asks once the event loop runs).
            if (parent)
                m_linksAfterPaint = true;
            else
                QMetaObject::invokeMethod(this, &HomePageDownUi::requestLinks, Qt::QueuedConnection);
        }
    }

    // Like the tiles above it, the strip's links, banner and application tiles take Tab and a
    // click and open with Space or Return. The main window takes the focus off them when the
    // home screen slides away.
    for (QWidget *control : findChildren<QWidget *>()) {
        // The delete button inside a tile is kept out, matching the NoFocus setting AddDataCell
        // gives it.
        const bool tile = qobject_cast<QAbstractButton *>(control) || qobject_cast<AddDataCell *>(control);
        if (tile && control->objectName() != QLatin1String("pushButton_delete"))
            control->setFocusPolicy(Qt::StrongFocus);
    }

    if (!bannerAndPicture)
        return;
    // A proxyLogo of 1 hides the banner button, but a proxyIcon.jpg found afterwards shows it
    // again, since that check comes last.
    if (InstalledEdition::current().proxyLogo().toInt() == 1)
        ui->pushButton->hide();
    // A local ./Logo/pic.png, relative to the working directory, wins over the edition's built-in
    // logo.
    if (QFile::exists(QStringLiteral("./Logo/pic.png"))) {
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(./Logo/pic.png);"));
    } else if (edition == Edition::DentalPartner) {
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(:/Brisa/images/Brisa/trelm_app_pic.jpg);"));
        ui->pushButton->hide();
    } else if (edition == Edition::SkillPartner) {
        ui->label_logo->setStyleSheet(QStringLiteral("border-image: url(:/Skin/images/Skin/913_normal.png);"));
    } else {
        qCDebug(lcShell) << "else";
    }
    if (QFile::exists(QStringLiteral("./Logo/proxyIcon.jpg"))) {
        ui->pushButton->setStyleSheet(QStringLiteral("border-image: url(./Logo/proxyIcon.jpg);"));
        ui->pushButton->show();
    }
}

HomePageDownUi::~HomePageDownUi()
{
    delete ui;
}

void HomePageDownUi::setContactText(QString text)
{
    // Line breaks become tabs so the contact text stays on one line of the label.
    ui->label_Contactus->setText(text.replace(QLatin1Char('\n'), QLatin1Char('\t')));
}

QString HomePageDownUi::md5Hex(const QString &text)
{
    // Hashes the Latin-1 bytes of text and returns 32 lowercase hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

void HomePageDownUi::requestLinks()
{
    // A press on a link may have asked for the list meanwhile.
    if (m_requested)
        return;
    requestIndexUrl(WebServices::address(WebServices::Host::Api, QStringLiteral("/client/indexUrl.php?")));
}

bool HomePageDownUi::event(QEvent *event)
{
    // The base class handles the event first, so the request is queued only after the first paint
    // has been done.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint) {
        // The flag is cleared before queuing, so later paints ask for nothing; requestLinks itself
        // returns early once m_requested is set.
        if (m_linksAfterPaint) {
            m_linksAfterPaint = false;
            QMetaObject::invokeMethod(this, &HomePageDownUi::requestLinks, Qt::QueuedConnection);
        }
    }
    return handled;
}

void HomePageDownUi::requestIndexUrl(const QString &baseUrl)
{
    // The request is kept in m_settings until its callbacks run; its two values arrive in the
    // order asked, goods then ISN, and a missing one becomes empty.
    m_settings = BankReader::instance().settings({QStringLiteral("sysTypeGoods"), QStringLiteral("sysTypeISN")});
    m_settings.then(this, [this, baseUrl](const QStringList &values) { sendIndexUrlRequest(baseUrl, values.value(0), values.value(1)); })
        .orElse(this, [](const BankError &error) { qCWarning(lcShell) << error.text; });
}

void HomePageDownUi::sendIndexUrlRequest(const QString &baseUrl, const QString &goods, const QString &isn)
{
    // Set before the load, so a queued requestLinks running after this call returns at once.
    m_requested = true;
    // The key is the MD5 of the sign key followed by the raw goods and ISN; only the query values
    // are percent-encoded.
    const QString key = md5Hex(WebServices::signKey() + goods + isn);
    // The values are percent-encoded, so a bank value cannot add or change query items.
    const auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    // baseUrl ends in "?", so the result reads like
    // ".../indexUrl.php?key=...&sysTypeGoods=...&sysTypeISN=...".
    const QString address = QStringLiteral("%1key=%2&sysTypeGoods=%3&sysTypeISN=%4")
                                .arg(baseUrl, key, encoded(goods), encoded(isn));
    // The request is the data services' (loaded now when they are not yet).
    DataKit::load(this, [this, address](DataKit *kit, const QString &reason) {
        // Without the data services the buttons are shown with their built-in captions, as for a
        // network error.
        if (!kit) {
            qCWarning(lcShell) << DataKit::failureMessage(reason);
            receiveNetworkError();
            return;
        }
        // One request object is made on first use and reused for later fetches.
        if (!m_downloader)
            m_downloader = kit->makeJsonRequest(
                this, [this](const QByteArray &json) { receiveGetJsonFinish(json); }, [this] { receiveNetworkError(); });
        kit->getJson(m_downloader, address);
    });
}

void HomePageDownUi::clearLinks()
{
    m_links.clear();
}

int HomePageDownUi::parseIndexUrlJson(const QByteArray &json)
{
    // The old list is cleared first, so a failed parse leaves no links and openLink falls back to
    // its notice.
    clearLinks();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcShell) << error.errorString();
        return -1;
    }
    // Returns -1 for unparsable, empty or non-object JSON; a status other than "0" returns 0 with
    // an empty list, which hides every button.
    if (document.isNull() || document.isEmpty())
        return -1;
    if (!document.isObject()) {
        qCWarning(lcShell) << "msg:" << QString();
        return -1;
    }
    const QJsonObject object = document.object();
    if (textOf(object.value(QStringLiteral("status"))) != QLatin1String("0"))
        return 0;
    const QJsonArray entries = object.value(QStringLiteral("msg")).toArray();
    // Entries that are not objects give an empty name and url; all entries are kept, even beyond
    // the eight buttons.
    for (const QJsonValue &entry : entries) {
        const QJsonObject link = entry.toObject();
        IndexUrlItem item;
        item.name = textOf(link.value(QStringLiteral("name")));
        item.url = textOf(link.value(QStringLiteral("url")));
        m_links.append(std::move(item));
    }
    return 0;
}

void HomePageDownUi::receiveGetJsonFinish(QByteArray json)
{
    if (json.isEmpty()) {
        qCWarning(lcShell) << "没有获取到Json文件信息.";
        return;
    }
    // A non-zero result leaves the buttons as they were, hidden at start.
    if (parseIndexUrlJson(json) != 0)
        return;
    // Example: three links name and show buttons 1 to 3 and hide 4 to 8; more than eight links
    // leave the extras without a button.
    for (int i = 0; i < m_linkButtons.size(); ++i) {
        if (i < m_links.size())
            m_linkButtons.at(i)->setText(m_links.at(i).name);
        m_linkButtons.at(i)->setVisible(i < m_links.size());
    }
}

void HomePageDownUi::receiveNetworkError()
{
    // Shows every button with its form caption; a later click then finds no matching link and asks
    // for the list again.
    for (QToolButton *button : qAsConst(m_linkButtons))
        button->show();
}

void HomePageDownUi::openLink(const QString &caption)
{
    // Links are matched by caption, so the first of two links with the same name wins.
    for (const IndexUrlItem &link : qAsConst(m_links)) {
        if (link.name == caption) {
            // Only web addresses are opened; anything else from the server is told, not run.
            if (!DesktopBrowser::isWebAddress(link.url)) {
                qCWarning(lcShell) << "link is no web address:" << caption << link.url;
                UserNotice::show(this, QStringLiteral("“%1”的网址无效，无法打开。").arg(caption));
                return;
            }
            WebLink::open(this, link.url);
            return;
        }
    }
    // The buttons show their built-in captions when the link list did not come: their
    // addresses are unknown until it does, so it is asked for again.
    UserNotice::show(this, QStringLiteral("常用网址暂时无法打开：网址列表没有从服务器取得，请检查网络连接后重试。"));
    // The retry is skipped while a request is running; DataKit::loaded() is not null here, because
    // m_downloader exists only once the kit was loaded.
    if (!m_downloader || !DataKit::loaded()->isRequestBusy(m_downloader))
        requestIndexUrl(WebServices::address(WebServices::Host::Api, QStringLiteral("/client/indexUrl.php?")));
}

void HomePageDownUi::on_pushButton_clicked()
{
    QString address;
    // The proxy address is used only when the logo folder exists; an empty one falls back to the
    // web site's page.
    if (QDir(InstalledEdition::logoDir()).exists())
        address = PublicIniData::getPublicIniData()->proxyKestraUrl;
    if (address.isEmpty())
        address = WebServices::address(WebServices::Host::WebSite, QStringLiteral("/clientCorvin.php"));
    if (!DesktopBrowser::isWebAddress(address)) {
        qCWarning(lcShell) << "banner link is no web address:" << address;
        UserNotice::show(this, QStringLiteral("该链接不是有效的网址，无法打开：\n%1").arg(address), true);
        return;
    }
    WebLink::open(this, address);
}

void HomePageDownUi::on_pushButton_1384url1_clicked()
{
    WebLink::open(this, PublicIniData::getPublicIniData()->shortLinkUrl);
}

void HomePageDownUi::on_pushButton_1384url2_clicked()
{
    WebLink::open(this, PublicIniData::getPublicIniData()->partnerCourseUrl);
}

void HomePageDownUi::initAppForm()
{
    const auto item = [](int id, int type, const QString &picture, const QString &name, const QString &loadPath) {
        AddDataItem entry;
        entry.isUrl = false;
        entry.id = id;
        entry.type = type;
        entry.iconPath = kPictures + picture;
        entry.name = name;
        entry.loadPath = loadPath;
        return entry;
    };
    // Ids 4 and 5 are type 0 tiles and id 6 is a type 1 tile; receiveCellPress sorts them through
    // MoreFunctionsPage::tileOf.
    const QVector<AddDataItem> items{
        item(4, 0, QStringLiteral("xuanzekemu_normal.png"), QStringLiteral("切换科目"), QStringLiteral("this_4")),
        item(5, 0, QStringLiteral("DataSynchronizationDialog_normal.png"), QStringLiteral("数据同步"), QStringLiteral("this_5")),
        item(6, 1, QStringLiteral("notebook_note.png"), QStringLiteral("便签"), QStringLiteral("Jotbook.exe")),
    };
    auto *grid = new NormalAppForm(this);
    grid->setItems(QStringLiteral("默认应用项"), kPictures + QStringLiteral("AppNormal_mormal.png"), items, items.size(), NormalAppForm::Frame::Bare);
    ui->horizontalLayout_form->addWidget(grid);
}

void HomePageDownUi::receiveCellPress(int type, int id)
{
    // Command tiles emit the matching main command and companion tiles start their program;
    // exam-guide and unknown tiles fall through to the warning.
    switch (MoreFunctionsPage::tileOf(type, id)) {
    case MoreFunctionsPage::Tile::Command:
        emit commandChosen(MainCommands::ofTile(id));
        return;
    case MoreFunctionsPage::Tile::Companion:
        CompanionProgram::startForTile(id);
        return;
    case MoreFunctionsPage::Tile::ExamGuide: // shown in the more-functions page only
    case MoreFunctionsPage::Tile::None:
        break;
    }
    qCWarning(lcShell) << "home screen: a tile of kind" << type << "and number" << id << "does nothing";
}
