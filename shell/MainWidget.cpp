#include "shell/MainWidget.h"
#include "ui_MainWidget.h"
#include "shell/MainPageTable.h"
#include "shell/StartUpController.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include "core/InstalledEdition.h"
#include "core/ModuleSet.h"
#include "shell/AboutApp.h"
#include "shell/Logging.h"
#include "widgets/ChoiceDialog.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "widgets/WebLink.h"
#include "dataservices/FeedbackDialog.h"
#include "shell/HomePageDownUi.h"
#include "shell/HomePageUpUi.h"
#include "widgets/HoverPictures.h"
#include "shell/MoreFunctionsPage.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "widgets/FramelessDialog.h"
#include "widgets/NavigateButton.h"
#include "platform/FocusFrame.h"
#include "platform/ProcessLauncher.h"
#include "platform/SingleInstance.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "questionbank/QuestionsMainUI.h"
#include "papers/PaperPage.h"
#include "papers/ReadTestSitesUi.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "bankhome/SetExamTime.h"
#include "shell/SkinDialog.h"
#include "core/SqliteClass.h"
#include "video/VideoMainUi.h"

namespace {
const QString kDataFolder = QStringLiteral("./data");
// The title bar with all its module buttons fits this width; the pages fit below it.
const QSize kMinimumSize(1078, 600);

// Writes a setting only when it changes: each write replaces Config.ini and syncs it to disk.
void writeSetting(const QString &key, const QString &value)
{
    ConfigIni ini;
    if (ini.value(key).toString() != value)
        ini.setValue(key, value);
}

QString menuStyle(const QString &light, const QString &color)
{
    return QStringLiteral("QMenu{ background-color: rgba(%1);border-bottom:1px solid white;}"
                          "QMenu::item{font: 75 11pt \"微软雅黑\";border-bottom:1px solid #DBDBDB;background-color: transparent;"
                          "padding:5px 25px 5px 20px;margin:2px;}"
                          "QMenu::item:selected{background-color: rgba(%2);color:rgb(255,255,255);}")
        .arg(light, color);
}

const QString kMaxNormalStyle = QStringLiteral(
    "QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_normal.png);}"
    "QPushButton:hover{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_hover.png);}QToopTip{border-image:none;}");
const QString kMaxMaximisedStyle = QStringLiteral(
    "QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_max_normal.png);}"
    "QPushButton:hover{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_max_hover.png);}QToopTip{border-image:none;}");
} // namespace

MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MainWidget)
{
    ui->setupUi(this);
    // The window moves by its title bar, and anywhere while the home screen is up.
    WindowMove::attach(this, [this](const QPoint &at) {
        return m_homeUp || QRect(ui->widget_title->pos(), QSize(width(), ui->widget_title->height())).contains(at);
    });
    // The title bar (window buttons, module buttons, the synchronisation box) is worked with the
    // mouse only: a key meant for a page never switches modules or changes a setting.
    for (QAbstractButton *button : ui->widget_title->findChildren<QAbstractButton *>())
        button->setFocusPolicy(Qt::NoFocus);
    for (QWidget *control : std::initializer_list<QWidget *>{ui->pushButton_skin, ui->pushButton_config, ui->pushButton_min,
                                                             ui->pushButton_max, ui->pushButton_exit, ui->checkBox,
                                                             ui->pushButton})
        control->setFocusPolicy(Qt::NoFocus);
    ui->pushButton_skin->setToolTip(QStringLiteral("换肤"));
    ui->pushButton_min->setToolTip(QStringLiteral("最小化"));
    ui->pushButton_max->setToolTip(QStringLiteral("最大化"));
    ui->pushButton_exit->setToolTip(QStringLiteral("退出"));
    ui->pushButton_config->setToolTip(QStringLiteral("菜单"));
    // The synchronisation button's white caption is no colour for the tool tip that tells of a
    // failed synchronisation at start: its form's declarations go to the button alone.
    ui->pushButton->setStyleSheet(QStringLiteral("QPushButton{%1}QToolTip{color: rgb(34, 34, 34);background-color: rgb(255, 255, 255);"
                                                 "border: 1px solid rgb(200, 200, 200);font: 10pt \"微软雅黑\";}")
                                      .arg(ui->pushButton->styleSheet()));

    // The title bar's hover pictures wait for the pointer (the home screen covers the bar at start).
    HoverPictures::deferTo(this);

    FramelessDialog::setUp(this, FramelessDialog::Kind::Window, FramelessDialog::Option::MinMaxButtons);
    // The smallest window is set here, not taken from the page shown: every page fits it, so no
    // page widens the window (or pushes its buttons off the screen) and the window keeps the
    // size the user gave it from page to page.
    setMinimumSize(kMinimumSize);

    PublicIniData::getPublicIniData()->readIni(QStringLiteral("Config.ini"));
    PublicData *data = PublicData::getPublicData();
    {
        ConfigIni ini;
        m_contactText = ini.value(ConfigKeys::Contact1).toString();
        m_programVersion = ini.value(ConfigKeys::VersionProgram).toString();
        data->version = m_programVersion;
        m_dbFolder = ini.value(ConfigKeys::DBPath).toString();
        data->dbPath = m_dbFolder;
        m_packageUrl = ini.value(ConfigKeys::DownLoadUrl).toString();
        // A stored name the skin table does not know (or none) falls back to the first skin.
        m_skinName = data->knownSkinName(ini.value(ConfigKeys::SkinImage).toString());
        data->skinName = m_skinName;
        const SkinColors *skin = data->skinTable.value(m_skinName);
        m_skinColor = skin->mainColor;
        data->mainColor = skin->mainColor;
        m_lightColor = skin->lightColor;
        data->lightColor = skin->lightColor;
        m_edition = editionFromStored(ini.value(ConfigKeys::LogoType).toString());
        InstalledEdition::current().setEdition(m_edition);
    }
    if (m_dbFolder.isEmpty())
        m_dbFolder = kDataFolder;

    // It opens centred in the screen's room, at most that size: on a 600 px high screen the
    // first size (1078 x 700) gives way to the smallest, which every page fits.
    ScreenRoom::centre(this);

    const QString discFolder = StartUpController::takeOverDiscInstallation();
    if (!discFolder.isEmpty())
        m_dbFolder = discFolder;
    m_startUp = new StartUpController(this);
    connectStartUp();
}

MainWidget::~MainWidget()
{
    deleteHomePageAnimations();
    delete m_questions;
    delete m_yaTi;
    delete m_quanTi;
    delete m_video;
    delete m_miJuan;
    delete m_testSites;
    delete m_messageBox;
    delete m_menu;
    delete m_homeUp;
    delete m_homeDown;
    delete m_exitDialog;
    delete m_subjectDialog;
    delete m_backupDialog;
    delete m_feedbackDialog;
    delete m_repairDialog;
    delete m_syncDialog;
    delete m_examTimeDialog;
    delete m_aboutDialog;
    delete m_skinDialog;
    delete m_fadeOut;
    delete ui;
}

int MainWidget::initStartUp()
{
    m_startUp->setBankFolder(m_dbFolder);
    m_startUp->setSynchronisationOffered(!ui->pushButton->isHidden());
    m_startUp->start();
    m_dbFolder = m_startUp->bankFolder();
    return 0;
}

void MainWidget::connectStartUp()
{
    StartUpController *startUp = m_startUp;
    connect(startUp, &StartUpController::catalogueWanted, this, &MainWidget::showSelectSubjectsDialog);
    connect(startUp, &StartUpController::bankOpening, this, [this] {
        // What needs no bank is done while the key of the bank is derived: the skin, the logos,
        // the style sheets of the whole window and its native window (otherwise made by show()),
        // the home screen's background picture (on a thread of its own).
        HomePageUpUi::prepareBackground();
        receiveSkinDialogColor(m_skinName, m_skinColor, m_lightColor);
        applyLogos();
        ensurePolished();
        winId();
    });
    connect(startUp, &StartUpController::bankFailed, this, [this, startUp](const QString &reason) {
        UserNotice::Notice notice;
        notice.text = reason;
        notice.centred = true;
        UserNotice::showAndWait(notice);
        // A bank whose first page is damaged does not open at all: 数据修复 is offered at once
        // (the home screen and its tile need an open bank).
        m_offerRepair = SqliteClass::mayBeDamagedBank(startUp->bankFolder() + QStringLiteral("/DarezedAD.db"))
                        && reason.contains(QStringLiteral("数据修复"));
    });
    connect(startUp, &StartUpController::modulesAbsent, this, &MainWidget::removeModules);
    connect(startUp, &StartUpController::bankOpened, this, [this] {
        ui->checkBox->setChecked(PublicData::getPublicData()->isDataSynchronization);
        // The home screen comes first. The question-bank module stays selected in the
        // navigation but is built when it is first shown (a click on its tile or button), so
        // the window paints at once instead of after the whole module is made.
        for (NavigateButton *button : qAsConst(m_navButtons))
            button->setSelected(button->getIndex() == 1);
        m_selectedId = 1;
        show();
        showHomePage();
    });
    connect(startUp, &StartUpController::synchronisationWanted, this,
            [this] { showDataSynchronizationDialog(ui->checkBox->isChecked(), true); });
}

void MainWidget::applyLogos()
{
    ui->label_mylogo->hide();
    ui->label_onlymylogo->hide();
    ui->label_proxy->hide();
    const Edition edition = InstalledEdition::current().edition();
    if (edition == Edition::Maker || edition == Edition::MakerSecond) {
        ui->label_onlymylogo->show();
    } else if (edition == Edition::PartnerSite) {
        ui->label_mylogo->show();
        ui->label_proxy->show();
    } else {
        const QString logo = QStringLiteral("Logo/logo.png");
        if (QFile::exists(logo)) {
            ui->label_mylogo->show();
            ui->label_proxy->show();
            ui->label_proxy->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(logo));
        } else {
            ui->label_onlymylogo->show();
        }
    }
}

NavigateButton *MainWidget::buttonOfModule(int id) const
{
    const PageEntry *entry = pageEntry(id);
    return entry && entry->button ? findChild<NavigateButton *>(QString::fromLatin1(entry->button)) : nullptr;
}

void MainWidget::removeModules(const QList<int> &ids)
{
    for (int id : ids) {
        NavigateButton *button = buttonOfModule(id);
        button->hide();
        m_navButtons.removeAll(button);
    }
}

void MainWidget::showSelectSubjectsDialog()
{
    if (m_subjectDialog)
        m_subjectDialog->deleteLater();
    m_subjectDialog = new SelectSubjectsDialog;
    connect(m_subjectDialog, &SelectSubjectsDialog::sendCurrentDBPath, this, &MainWidget::receiveCurrentDBPath);
    if (!m_skinColor.isEmpty())
        m_subjectDialog->setSkinColor(m_skinColor);
    m_subjectDialog->show();
    if (!m_packageUrl.isEmpty())
        m_subjectDialog->startLoad(m_packageUrl, SelectSubjectsDialog::Load::Package);
    else
        m_subjectDialog->startLoad(QString(), SelectSubjectsDialog::Load::Catalogue);
    if (m_offerRepair) {
        m_offerRepair = false;
        receiveDataRecoveryWidget(false);
    }
}

void MainWidget::takeOverUpdater()
{
    m_startUp->takeOverUpdater();
}

// --- navigation -------------------------------------------------------------------------

void MainWidget::initConfigMenu()
{
    m_menuTexts = QStringList{QStringLiteral("切换科目"), QStringLiteral("数据备份"), QStringLiteral("意见反馈"),
                              QStringLiteral("关于软件"), QStringLiteral("数据修复"), QStringLiteral("数据同步")};
    m_menu = new QMenu(this);
    for (int i = 0; i < m_menuTexts.size(); ++i) {
        auto *action = new QAction(m_menuTexts.at(i), this);
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, i] { receiveConfigAction(i); });
        m_menu->addAction(action);
    }
    ui->pushButton_config->setMenu(m_menu);
}

void MainWidget::initNavigateButtons()
{
    initConfigMenu();
    // Captions and plates now; the animation strips (eight large pictures) once the first
    // screen is painted: the home screen covers the title bar at start.
    for (int id = 0; id < 8; ++id) {
        const PageEntry &entry = *pageEntry(id);
        NavigateButton *button = buttonOfModule(id);
        m_navButtons.append(button);
        button->init(tr(entry.text), QColor(entry.r, entry.g, entry.b, 255), QString(), QString(), QString());
        button->setIndex(id);
        // The module buttons take Tab and open their module with Space or Return.
        button->setFocusPolicy(Qt::StrongFocus);
        FocusFrame::pressOnReturn(button);
        connect(button, &NavigateButton::clicked, this, [this, button] {
            qCDebug(lcShell) << "button:" << button->getIndex();
            openModule(button->getIndex());
        });
    }
}

void MainWidget::loadNavigationPictures()
{
    if (m_navPicturesLoaded)
        return;
    m_navPicturesLoaded = true;
    for (int id = 0; id < 8; ++id) {
        const PageEntry &entry = *pageEntry(id);
        NavigateButton *button = buttonOfModule(id);
        button->init(tr(entry.text), QColor(entry.r, entry.g, entry.b, 255), QString(),
                     QStringLiteral(":/images/NavigationLabel/OneNavigation_%1_Animation.png").arg(entry.strip), QString());
        button->setSelected(id == m_selectedId);
    }
}

void MainWidget::clearPageArea()
{
    while (QLayoutItem *item = ui->verticalLayout_Main->takeAt(0)) {
        if (QWidget *page = item->widget())
            page->close();
        delete item;
    }
}

void MainWidget::showPage(QWidget *page)
{
    ui->verticalLayout_Main->addWidget(page, 0, Qt::Alignment());
    page->show();
}

QList<QWidget *> MainWidget::homeTiles() const
{
    QList<QWidget *> tiles;
    if (!m_homeUp || !m_homeDown)
        return tiles;
    const QList<QWidget *> upper = m_homeUp->tiles();
    for (QWidget *tile : upper) {
        if (tile->isVisibleTo(m_homeUp) && tile->isEnabled())
            tiles << tile;
    }
    for (QWidget *control : m_homeDown->findChildren<QWidget *>()) {
        if (control->isVisibleTo(m_homeDown) && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
            tiles << control;
    }
    return tiles;
}

bool MainWidget::focusNextPrevChild(bool next)
{
    // While the home screen is up, Tab goes round its tiles only: the page under it is not seen.
    if (m_pageCovered) {
        const QList<QWidget *> tiles = homeTiles();
        if (!tiles.isEmpty()) {
            const int at = tiles.indexOf(focusWidget());
            const int count = tiles.size();
            const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
            tiles.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // While the home screen slides away its tiles take no Tab: the keys go round the page shown.
    if (m_homeHidden && m_homeUp && m_homeDown && (m_homeUp->isVisible() || m_homeDown->isVisible())) {
        const auto onHome = [this](QWidget *w) { return w && (m_homeUp->isAncestorOf(w) || m_homeDown->isAncestorOf(w)); };
        for (int i = 0; i < 200; ++i) {
            if (!QWidget::focusNextPrevChild(next))
                return false;
            if (!onHome(focusWidget()))
                return true;
        }
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void MainWidget::coverPage(bool covered)
{
    // A page under the home screen takes no keys: its shortcuts (Return on the bank's home
    // page, say) must not act on what the user cannot see.
    if (covered == m_pageCovered)
        return;
    m_pageCovered = covered;
    if (covered)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool MainWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && watched == m_homeUp) {
        m_homeUp->removeEventFilter(this);
        QTimer::singleShot(0, this, &MainWidget::loadNavigationPictures);
    }
    if (m_pageCovered && (type == QEvent::Shortcut || type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        if (auto *target = qobject_cast<QWidget *>(watched)) {
            for (int i = 0; i < ui->verticalLayout_Main->count(); ++i) {
                QWidget *page = ui->verticalLayout_Main->itemAt(i)->widget();
                if (page && (page == target || page->isAncestorOf(target)))
                    return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWidget::openModule(int id)
{
    const PageEntry *entry = pageEntry(id);
    m_openingId = -1;
    if (m_navLocked || !entry || !entry->page || madePage(id)) {
        receiveButtonSlot(id);
        return;
    }
    // Made in this turn, shown in the next.
    if (id == 1)
        questionsModule(true);
    else
        entry->page(*this);
    m_openingId = id;
    QTimer::singleShot(0, this, [this, id] {
        if (m_openingId != id)
            return; // another choice came in between
        m_openingId = -1;
        receiveButtonSlot(id);
        if (id == 1 && m_questions)
            m_questions->makeRemainingPages();
    });
}

void MainWidget::receiveButtonSlot(int id)
{
    if (m_navLocked)
        return;
    m_openingId = -1;
    // The skin chooser belongs to the page it was opened over.
    if (m_skinDialog)
        m_skinDialog->close();
    const PageEntry *entry = pageEntry(id);
    if (entry && entry->button) {
        if (id == m_currentModule && m_currentModule != 4 && !m_homeUp)
            return;
        loadNavigationPictures(); // the title bar comes into view
        for (NavigateButton *button : qAsConst(m_navButtons))
            button->setSelected(button->getIndex() == id);
        m_currentModule = id;
        m_selectedId = id;
        // The home screen slides over the page that is there.
        if (entry->page)
            clearPageArea();
    }

    m_navLocked = true;
    if (entry) {
        if (entry->page)
            showPage(entry->page(*this));
        if (entry->opened)
            entry->opened(*this);
    }
    hideHomePageAnimation(id);
    m_navLocked = false;
}

void MainWidget::receiveConfigAction(int entry)
{
    switch (entry) {
    case 0:
        receiveCellPress(4);
        break;
    case 1:
        receiveBkData();
        break;
    case 2:
        openFeedback();
        break;
    case 3:
        receiveAboutApp();
        break;
    case 4:
        receiveDataRecoveryWidget(false);
        break;
    case 5:
        on_pushButton_clicked();
        break;
    default:
        break;
    }
}

void MainWidget::receiveCellPress(int id)
{
    switch (id) {
    case 0:
        receiveMoveFunctionOutOutline(0);
        break;
    case 1:
        receiveMoveFunctionOutOutline(3);
        break;
    case 3:
        receiveDataRecoveryWidget(false);
        break;
    case 4:
        openSubjectCatalogue();
        break;
    case 5:
        on_pushButton_clicked();
        break;
    default:
        break;
    }
}

void MainWidget::receiveMoveFunctionOutOutline(int index)
{
    switch (index) {
    case 0:
        openOnLinePage(QStringLiteral("OnLineCurriculum"));
        break;
    case 1:
        receiveBkData();
        break;
    case 2:
        openFeedback();
        break;
    case 3:
        openOnLinePage(QStringLiteral("OnLineInformation"));
        break;
    case 4:
        receiveAboutApp();
        break;
    case 5:
        receiveDataRecoveryWidget(false);
        break;
    default:
        break;
    }
}

QString MainWidget::onLinePageAddress(const QString &name) const
{
    using WebServices::Host;
    if (name != QLatin1String("OnLineInformation") && name != QLatin1String("OnLineCurriculum"))
        return QString();
    if (m_edition == Edition::PartnerSite) {
        if (name == QLatin1String("OnLineInformation"))
            return WebServices::address(Host::PartnerSite, QStringLiteral("/"));
        return WebServices::address(Host::PartnerMember, QStringLiteral("/selcourse/selectCourse.shtm?courseEduId=90168"));
    }
    return WebServices::address(Host::WebSite, QStringLiteral("/chanpin"));
}

int MainWidget::openOnLinePage(QString name)
{
    const QString address = onLinePageAddress(name);
    if (!address.isEmpty())
        WebLink::open(this, address);
    return 0;
}

// --- exam date --------------------------------------------------------------------------

void MainWidget::showSetExamTime()
{
    // A new dialog for every opening; the previous one goes.
    if (m_examTimeDialog)
        m_examTimeDialog->deleteLater();
    m_examTimeDialog = new SetExamTime;
    m_examTimeDialog->setSkinColor(m_skinColor);
    connect(m_examTimeDialog, &SetExamTime::sendDateTime, this, &MainWidget::receiveDateTime);

    SqliteClass *db = SqliteClass::getSqliteClass();
    std::optional<QString> examDate;
    if (db->getExamDate(examDate) != 0)
        qCWarning(lcShell) << db->lastErrorText();
    if (examDate) {
        const QStringList parts = examDate->split(QLatin1Char('-'));
        m_examTimeDialog->setDate(QDate(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt()));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const int days = PublicData::daysBetween(*examDate, today);
        if (days >= 1 && m_homeUp)
            m_homeUp->setExamTimeText(QStringLiteral("距离考试还有%1天").arg(days));
    }
    moveToCenter(m_examTimeDialog);
    m_examTimeDialog->show();
}

void MainWidget::receiveDateTime(QDate date)
{
    const QString chosen = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const int days = PublicData::daysBetween(chosen, today);
    if (days < 1) {
        showMessage(QStringLiteral("考试时间已过期,请重新设置."));
        return;
    }
    SqliteClass *db = SqliteClass::getSqliteClass();
    const BankResult stored = db->saveExamDate(chosen);
    if (!stored.ok()) {
        qCWarning(lcShell) << stored.error();
        showMessage(QStringLiteral("考试时间未能保存,请重新设置."));
        return;
    }
    if (m_homeUp)
        m_homeUp->setExamTimeText(QStringLiteral("距离考试还有%1天").arg(days));
}

QuestionsMainUI *MainWidget::questionsModule(bool staged)
{
    if (!m_questions) {
        // Made when first needed; it stays a hidden child of the window until it is shown.
        m_questions = new QuestionsMainUI(this);
        m_questions->hide();
        connect(m_questions, &QuestionsMainUI::sendMainWidget, this, &MainWidget::receiveMainWidget);
        m_questions->setContactText(m_contactText);
        if (staged)
            m_questions->initFirstPage();
        else
            m_questions->initModulePages();
        m_questions->setSkinColor(m_skinName, m_skinColor);
    }
    return m_questions;
}

QWidget *MainWidget::madePage(int id) const
{
    const PageEntry *entry = pageEntry(id);
    return entry && entry->made ? entry->made(*this) : nullptr;
}

void MainWidget::showMessage(const QString &message)
{
    UserNotice::showIn(m_messageBox, {message, nullptr, m_skinColor});
    moveToCenter(m_messageBox);
}

void MainWidget::receiveAboutApp()
{
    if (!m_aboutDialog)
        m_aboutDialog = new AboutApp;
    m_aboutDialog->setVersionText(m_programVersion, QString::number(toStored(m_edition)));
    m_aboutDialog->setLogo(m_edition, InstalledEdition::bigLogoPath());
    moveToCenter(m_aboutDialog);
    m_aboutDialog->show();
}

// --- home overlay -----------------------------------------------------------------------

int MainWidget::showHomePage()
{
    if (!m_homeDown) {
        m_homeDown = new HomePageDownUi(this);
        connect(m_homeDown, &HomePageDownUi::sendCellPressById, this, &MainWidget::receiveCellPress);
        m_homeDown->setContactText(m_contactText);
        m_homeDown->show();
    }
    if (!m_homeUp) {
        m_homeUp = new HomePageUpUi(this);
        // Its first paint is the first screen: the title bar's pictures follow it.
        if (!m_navPicturesLoaded)
            m_homeUp->installEventFilter(this);
        m_homeUp->initConfigMenu(0, m_menuTexts);
        connect(m_homeUp, &HomePageUpUi::sendConfigEntry, this, &MainWidget::receiveConfigAction);
        connect(m_homeUp, &HomePageUpUi::sendButtonClieckId, this, &MainWidget::openModule);
        m_homeUp->show();
    }
    m_homeHidden = false;
    m_homeUp->show();
    m_homeDown->show();
    coverPage(true);
    // The keys go to the home screen: its first tile takes the focus the page had.
    QWidget *focus = focusWidget();
    if (!focus || !(m_homeUp->isAncestorOf(focus) || m_homeDown->isAncestorOf(focus))) {
        const QList<QWidget *> tiles = homeTiles();
        if (!tiles.isEmpty())
            tiles.first()->setFocus(Qt::OtherFocusReason);
    }
    initHomePageAnimations();
    m_homeUp->setSkinColor(m_skinColor);
    m_showGroup->start();
    return 0;
}

void MainWidget::hideHomePageAnimation(int id)
{
    // Opening a module page slides the home screen away.
    const PageEntry *entry = pageEntry(id);
    if (entry && entry->page && !m_homeHidden && m_hideGroup) {
        m_homeHidden = true;
        coverPage(false);
        // Keys go to what is shown: no control of the leaving home screen keeps the focus (it
        // is hidden once it has slid away).
        QWidget *focus = focusWidget();
        if (!focus || m_homeUp->isAncestorOf(focus) || m_homeDown->isAncestorOf(focus)) {
            if (focus)
                focus->clearFocus();
            // They go on to the page that opened.
            FocusFrame::focusFirstIn(entry->made ? entry->made(*this) : nullptr);
        }
        m_hideGroup->start();
    }
}

void MainWidget::initHomePageAnimations()
{
    deleteHomePageAnimations();
    if (!m_homeUp || !m_homeDown)
        return;
    const int w = width();
    const int h = height();
    const int u = static_cast<int>(0.7 * h);
    const int d = static_cast<int>(0.3 * h);
    const int t = static_cast<int>(-0.7 * h);
    const auto animate = [](QWidget *part, int ms, const QRect &from, const QRect &to) {
        auto *animation = new QPropertyAnimation(part, "geometry");
        animation->setDuration(ms);
        animation->setStartValue(from);
        animation->setEndValue(to);
        return animation;
    };
    m_showGroup = new QParallelAnimationGroup;
    m_showGroup->addAnimation(animate(m_homeUp, 200, QRect(0, t, w, 0), QRect(0, 0, w, u)));
    m_showGroup->addAnimation(animate(m_homeDown, 200, QRect(1, h, w - 2, 0), QRect(1, u, w - 2, d)));
    m_hideGroup = new QParallelAnimationGroup;
    m_hideGroup->addAnimation(animate(m_homeUp, 300, QRect(0, 0, w, u), QRect(0, t, w, 20)));
    m_hideGroup->addAnimation(animate(m_homeDown, 200, QRect(1, u, w - 2, d), QRect(1, h + 20, w - 2, 0)));
    connect(m_hideGroup, &QAbstractAnimation::finished, this, [this] {
        if (m_homeHidden) {
            m_homeUp->hide();
            m_homeDown->hide();
        }
    });
}

void MainWidget::deleteHomePageAnimations()
{
    delete m_showGroup;
    m_showGroup = nullptr;
    delete m_hideGroup;
    m_hideGroup = nullptr;
}

void MainWidget::resizeEvent(QResizeEvent *event)
{
    if (m_homeUp && m_homeDown) {
        initHomePageAnimations();
        const int w = width();
        const int h = height();
        const int u = static_cast<int>(0.7 * h);
        const int d = static_cast<int>(0.3 * h);
        const int t = static_cast<int>(-0.7 * h);
        if (!m_homeHidden) {
            m_homeUp->move(0, 0);
            m_homeDown->move(0, u);
        } else {
            // (A slide cut short by the new size ends here: what has slid away is hidden.)
            m_homeUp->move(0, t);
            m_homeDown->move(0, h);
            m_homeUp->hide();
            m_homeDown->hide();
        }
        m_homeDown->setFixedSize(w, d);
        m_homeUp->setFixedSize(w, u);
    }
    QWidget::resizeEvent(event);
    keepOnScreen(event->oldSize());
}

// A page that needs more room widens (or heightens) the window; where that pushes it past the
// right (lower) edge of the screen it moves back in, no further than the left (top) edge.
void MainWidget::keepOnScreen(const QSize &oldSize)
{
    if (!isVisible() || isMaximized() || isFullScreen() || !oldSize.isValid())
        return;
    if (width() <= oldSize.width() && height() <= oldSize.height())
        return;
    const QRect room = ScreenRoom::available(this);
    if (room.isEmpty())
        return;
    const QRect frame = frameGeometry();
    QPoint to = pos();
    if (width() > oldSize.width() && frame.right() > room.right())
        to.rx() = qMax(room.left(), to.x() - (frame.right() - room.right()));
    if (height() > oldSize.height() && frame.bottom() > room.bottom())
        to.ry() = qMax(room.top(), to.y() - (frame.bottom() - room.bottom()));
    if (to != pos())
        move(to);
}

// --- skin -------------------------------------------------------------------------------

void MainWidget::receiveSkinDialogColor(QString skinimage, QString color, QString hovercolor)
{
    PublicData *data = PublicData::getPublicData();
    m_skinColor = color;
    m_skinName = skinimage;
    data->lightColor = hovercolor;
    data->skinColor = color;

    if (!m_navBuilt) {
        m_navBuilt = true;
        if (m_navButtons.isEmpty())
            initNavigateButtons();
    }

    writeSetting(ConfigKeys::SkinColor, color);
    writeSetting(ConfigKeys::SkinImage, skinimage);

    ui->widget_title->setStyleSheet(
        QStringLiteral("#widget_user,#widget_2{border-image:none;}#widget_title{background-color: rgba(%1);"
                       "border-image: url(:/images/NavigationLabel/OneNavigation_BK_Normal.png);border:0px;}"
                       "QToopTip{border-image:none;color:rgba(255,255,255,255);}")
            .arg(color));
    ui->widget_user->setStyleSheet(QStringLiteral("QWidget{border-image:none;}"));
    if (m_menu)
        m_menu->setStyleSheet(menuStyle(data->lightColor, color));

    for (int id = 0; id <= 16; ++id) {
        const PageEntry *entry = pageEntry(id);
        if (entry && entry->recolour)
            entry->recolour(*this, color);
    }
}

void MainWidget::on_pushButton_skin_clicked()
{
    delete m_skinDialog;
    m_skinDialog = new SkinDialog(this);
    connect(m_skinDialog, &SkinDialog::sendSkinDialogColor, this, &MainWidget::receiveSkinDialogColor);
    // Right edge under the skin button's right edge, top at its bottom.
    const QPoint corner = ui->pushButton_skin->mapTo(this, QPoint(ui->pushButton_skin->width(), ui->pushButton_skin->height()));
    m_skinDialog->move(corner.x() - m_skinDialog->width(), corner.y());
    m_skinDialog->show();
    m_skinDialog->raise();
}

// --- exit, restart and the dialogs of data maintenance -------------------------------------

void MainWidget::on_pushButton_exit_clicked()
{
    // Esc (the exit button's shortcut) closes the skin chooser when it is up, and nothing more.
    if (m_skinDialog && m_skinDialog->isVisible()) {
        m_skinDialog->close();
        return;
    }
    if (!m_exitDialog) {
        m_exitDialog = new ChoiceDialog;
        connect(m_exitDialog, &ChoiceDialog::sendOk, this, &MainWidget::receiveChoiceDialogOk);
    }
    m_exitDialog->setButtonColor(m_skinColor);
    moveToCenter(m_exitDialog);
    // Typed answers of chapter practice not recorded would go with the program: the question says so.
    m_exitDialog->setMessage(m_questions && m_questions->hasUnrecordedAnswers() ? QuestionsMainUI::unrecordedAnswersQuestion()
                                                                             : QStringLiteral("确定要退出程序吗？"));
    m_exitDialog->show();
}

void MainWidget::receiveChoiceDialogOk()
{
    closeMainWidget();
}

void MainWidget::closeMainWidget()
{
    m_closing = true;
    if (ui->checkBox->isChecked() && !ui->pushButton->isHidden() && !PublicData::getPublicData()->sysKeMu.isEmpty())
        on_pushButton_clicked();
    else
        closeWidget();
}

void MainWidget::closeWidget()
{
    if (!m_fadeOut) {
        m_fadeOut = new QPropertyAnimation(this, "windowOpacity");
        connect(m_fadeOut, &QPropertyAnimation::finished, this, &QWidget::close);
    }
    m_fadeOut->stop();
    m_fadeOut->setDuration(500);
    m_fadeOut->setStartValue(1.0);
    m_fadeOut->setEndValue(0.0);
    m_fadeOut->start();
}

void MainWidget::closeEvent(QCloseEvent *event)
{
    QCoreApplication::quit();
    QWidget::closeEvent(event);
}

void MainWidget::on_pushButton_clicked()
{
    showDataSynchronizationDialog(ui->checkBox->isChecked());
}

void MainWidget::showDataSynchronizationDialog(bool autoStart, bool atStart)
{
    if (m_syncDialog)
        m_syncDialog->deleteLater();
    // A new synchronisation tells its own outcome.
    ui->pushButton->setToolTip(QString());
    auto *dialog = new DataSynchronizationDialog;
    m_syncDialog = dialog;
    m_startSyncDialog = atStart ? dialog : nullptr;
    connect(dialog, &DataSynchronizationDialog::sendDataSychronizationType, this,
            [this, dialog](SyncOutcome outcome) { receiveSyncOutcome(dialog, outcome); });
    connect(dialog, &DataSynchronizationDialog::sendSynchronizationFailed, this,
            [this, dialog](const QString &message) { receiveSyncFailure(dialog, message); });
    dialog->setAutoStart(autoStart);
    dialog->setSkinColor(m_skinColor);
    moveToCenter(dialog);
    dialog->show();
}

SyncFlow::Occasion MainWidget::syncOccasion(const DataSynchronizationDialog *dialog) const
{
    if (m_closing)
        return SyncFlow::Occasion::AtExit;
    return dialog && dialog == m_startSyncDialog ? SyncFlow::Occasion::AtStart : SyncFlow::Occasion::OnRequest;
}

void MainWidget::receiveSyncOutcome(DataSynchronizationDialog *dialog, SyncOutcome outcome)
{
    // A dialog's result is taken once.
    disconnect(dialog, &DataSynchronizationDialog::sendDataSychronizationType, this, nullptr);
    const SyncFlow::Occasion occasion = syncOccasion(dialog);
    followSync(dialog, occasion, SyncFlow::next(occasion, outcome));
}

void MainWidget::receiveSyncFailure(DataSynchronizationDialog *dialog, const QString &message)
{
    const SyncFlow::Occasion occasion = syncOccasion(dialog);
    const SyncFlow::Step step =
        SyncFlow::next(occasion, dialog->failedUnreachable() ? SyncFlow::Failure::Unreachable : SyncFlow::Failure::Other);
    if (step.failureOnToolTip)
        ui->pushButton->setToolTip(message);
    followSync(dialog, occasion, step);
}

void MainWidget::followSync(DataSynchronizationDialog *dialog, SyncFlow::Occasion occasion, const SyncFlow::Step &step)
{
    using Step = SyncFlow::Step;
    switch (step.dialog) {
    case Step::Dialog::StayShown:
        break;
    case Step::Dialog::Close:
        if (m_syncDialog)
            m_syncDialog->close();
        break;
    case Step::Dialog::CloseWhenShown: {
        // The rest of the step follows the close.
        QPointer<DataSynchronizationDialog> shown(dialog);
        QTimer::singleShot(SyncFlow::kFailureShownMs, this, [this, shown, occasion, step] {
            if (!shown || shown != m_syncDialog || syncOccasion(shown) != occasion)
                return; // closed, replaced, or an exit began or was called off meanwhile
            if (step.program == Step::Program::Stays && (shown->isBusy() || !shown->failedUnreachable()))
                return; // started again meanwhile
            // Closed by itself at exit, it tells no outcome any more: the exit goes on here.
            if (step.program == Step::Program::Exits)
                disconnect(shown, &DataSynchronizationDialog::sendDataSychronizationType, this, nullptr);
            shown->close();
            Step rest = step;
            rest.dialog = Step::Dialog::StayShown;
            followSync(shown, occasion, rest);
        });
        return;
    }
    }
    if (step.reloadPages && m_questions)
        m_questions->refresh();
    if (step.automaticOff)
        ui->checkBox->setChecked(false);
    switch (step.program) {
    case Step::Program::Stays:
        break;
    case Step::Program::Exits:
        closeWidget();
        break;
    case Step::Program::ExitCalledOff:
        m_closing = false;
        break;
    case Step::Program::Repairs:
        m_closing = false;
        receiveDataRecoveryWidget(true);
        break;
    }
}

void MainWidget::on_checkBox_clicked()
{
    PublicData::getPublicData()->setDataSynchronization(ui->checkBox->isChecked());
}

bool MainWidget::restartApplication()
{
    // The new instance gets the arguments this one got (without the program path).
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // The new copy waits until this one has ended and let go of the bank.
    if (m_instance)
        m_instance->handOver();
    if (!ProcessLauncher::instance()->startDetached(QCoreApplication::applicationFilePath(), arguments, QDir::currentPath())) {
        if (m_instance)
            m_instance->cancelHandOver();
        qCWarning(lcShell) << "restart failed:" << QCoreApplication::applicationFilePath();
        showMessage(QStringLiteral("程序重新启动失败，请关闭后手动启动程序。"));
        return false;
    }
    QCoreApplication::exit(0);
    return true;
}

void MainWidget::receiveMainWidget()
{
    restartApplication();
}

void MainWidget::receiveCurrentDBPath(QString dbpath)
{
    m_dbFolder = dbpath;
    if (m_subjectDialog)
        m_subjectDialog->close();
    PublicData *data = PublicData::getPublicData();
    data->setConfigValue(ConfigKeys::RemoveType, QStringLiteral("0"));
    data->setConfigValue(ConfigKeys::DBPath, dbpath);
    data->dbPath = dbpath;
    restartApplication();
}

void MainWidget::receiveDataRecovery()
{
    if (m_repairDialog)
        m_repairDialog->close();
    restartApplication();
}

void MainWidget::openSubjectCatalogue()
{
    if (m_subjectDialog)
        m_subjectDialog->deleteLater();
    m_subjectDialog = new SelectSubjectsDialog;
    m_subjectDialog->setSkinColor(m_skinColor);
    connect(m_subjectDialog, &SelectSubjectsDialog::sendCurrentDBPath, this, &MainWidget::receiveCurrentDBPath);
    moveToCenter(m_subjectDialog);
    m_subjectDialog->show();
    m_subjectDialog->startLoad(QString(), SelectSubjectsDialog::Load::Catalogue);
}

void MainWidget::receiveBkData()
{
    if (m_backupDialog)
        m_backupDialog->deleteLater();
    m_backupDialog = new ConfigDialog;
    m_backupDialog->setSkinColor(m_skinColor);
    moveToCenter(m_backupDialog);
    m_backupDialog->show();
}

void MainWidget::openFeedback()
{
    if (m_feedbackDialog)
        m_feedbackDialog->deleteLater();
    m_feedbackDialog = new FeedbackDialog;
    m_feedbackDialog->setFeedbackType(0);
    m_feedbackDialog->setSkinColor(m_skinColor);
    moveToCenter(m_feedbackDialog);
    m_feedbackDialog->show();
}

void MainWidget::receiveDataRecoveryWidget(bool isstart)
{
    if (m_repairDialog)
        m_repairDialog->deleteLater();
    m_repairDialog = new DataRecoveryWidget;
    connect(m_repairDialog, &DataRecoveryWidget::sendDataRecovery, this, &MainWidget::receiveDataRecovery);
    m_repairDialog->setSkinColor(m_skinColor);
    m_repairDialog->init(isstart);
    moveToCenter(m_repairDialog);
    m_repairDialog->show();
}

// --- window handling --------------------------------------------------------------------

void MainWidget::moveToCenter(QWidget *w)
{
    w->move(x() + (width() - w->width()) / 2, y() + (height() - w->height()) / 2);
}

void MainWidget::toggleMaximised()
{
    if (isMaximized()) {
        showNormal();
        ui->pushButton_max->setStyleSheet(kMaxNormalStyle);
    } else {
        showMaximized();
        ui->pushButton_max->setStyleSheet(kMaxMaximisedStyle);
    }
}

void MainWidget::on_pushButton_min_clicked()
{
    showMinimized();
}

void MainWidget::on_pushButton_max_clicked()
{
    toggleMaximised();
}

void MainWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton
        && QRect(QPoint(0, 0), ui->widget_title->size()).contains(event->localPos().toPoint()))
        toggleMaximised();
    QWidget::mouseDoubleClickEvent(event);
}

void MainWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_questions)
        m_questions->hideSearchCompleter();
    QWidget::mouseReleaseEvent(event);
}
