#include "shell/MainWidget.h"
#include "ui_MainWidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoopLocker>
#include <QFile>
#include <QPropertyAnimation>
#include <QTimer>

#include "core/BankReader.h"
#include "core/IndexBuild.h"
#include "core/InstalledEdition.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "platform/DesktopDefaults.h"
#include "platform/FreedMemory.h"
#include "platform/SingleInstance.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "shell/ExamDateController.h"
#include "shell/HomeOverlay.h"
#include "shell/HomePageUpUi.h"
#include "shell/IndexBuildBar.h"
#include "shell/MainDialogs.h"
#include "shell/ModulePages.h"
#include "shell/RepairController.h"
#include "shell/RestartController.h"
#include "shell/SkinController.h"
#include "shell/SkinDialog.h"
#include "shell/StartUpController.h"
#include "shell/SyncSession.h"
#include "shell/TitleBar.h"
#include "widgets/FramelessDialog.h"
#include "widgets/HoverPictures.h"
#include "widgets/SheetPictures.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"
#include "widgets/WebLink.h"

namespace {
const QString kDataFolder = QStringLiteral("./data");
// The title bar with all its module buttons fits this width; the pages fit below it.
const QSize kMinimumSize(1078, 600);
} // namespace

MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MainWidget)
{
    // Its flags before its form, and a first polish that reads the sheets set after the form
    // (widgets/FramelessDialog.h).
    FramelessDialog::setUp(this, FramelessDialog::Kind::Window,
                           FramelessDialog::Option::MinMaxButtons | FramelessDialog::Option::NoSheetPictures,
                           [this] { ui->setupUi(this); });
    m_pages = new ModulePages(this);
    m_home = new HomeOverlay(this, ui->verticalLayout_Main);
    m_titleBar = new TitleBar(this, ui->widget_title);
    m_sync = new SyncSession(this);
    m_indexes = new IndexBuild(this);
    // The window moves by its title bar, and anywhere while the home screen is up.
    WindowMove::attach(this, [this](const QPoint &at) {
        return m_home->isMade() || QRect(ui->widget_title->pos(), QSize(width(), ui->widget_title->height())).contains(at);
    });
    // The title bar's hover pictures wait for the pointer (the home screen covers the bar at start).
    HoverPictures::deferTo(this);

    // The smallest window is set here, not taken from the page shown: every page fits it, so no
    // page widens the window (or pushes its buttons off the screen) and the window keeps the
    // size the user gave it from page to page.
    setMinimumSize(kMinimumSize);

    readSettings();
    // The title bar in the stored skin and the edition's logos before the window's first polish
    // (the posted polish request of its widgets, served before the first step of the start): set
    // after it, each sheet polished the whole bar again. The logos that stay hidden decode no
    // picture.
    applySkin(m_skin->skin());
    applyLogos();
    HoverPictures::deferWhileHidden(ui->widget_user);
    // It opens centred in the screen's room, at most that size: on a 600 px high screen the
    // first size (1078 x 700) gives way to the smallest, which every page fits.
    ScreenRoom::centre(this);

    const QString discFolder = StartUpController::takeOverDiscInstallation();
    if (!discFolder.isEmpty())
        m_dbFolder = discFolder;
    m_startUp = new StartUpController(this);
    connectStartUp();
    connectFlows();
}

MainWidget::~MainWidget()
{
    // The skin chooser first: hidden while it holds the focus, it has the window move the focus
    // on (focusNextPrevChild), which asks the home screen. The other parts, pages and dialogs
    // are the window's children and go with it.
    delete m_skinDialog;
    delete ui;
}

void MainWidget::readSettings()
{
    PublicIniData::getPublicIniData()->readIni(QStringLiteral("Config.ini"));
    ConfigIni ini;
    m_contactText = ini.value(ConfigKeys::Contact1).toString();
    m_programVersion = ini.value(ConfigKeys::VersionProgram).toString();
    m_dbFolder = ini.value(ConfigKeys::DBPath).toString();
    StartUpController::takeStoredSettings();
    m_packageUrl = ini.value(ConfigKeys::DownLoadUrl).toString();
    m_skin = new SkinController(this);
    m_skin->load();
    m_pages->setContactText(m_contactText);
    m_edition = editionFromStored(ini.value(ConfigKeys::LogoType).toString());
    InstalledEdition::current().setEdition(m_edition);
    if (m_dbFolder.isEmpty())
        m_dbFolder = kDataFolder;
}

QVector<MainWidget::StartStep> MainWidget::startSteps()
{
    return {
        // Fontconfig set up in a turn of its own, before any text is measured: the window's
        // layout or, without a bank, the subject catalogue's. The title bar's captions then ask
        // for their face by its own name.
        [this] {
            DesktopDefaults::setUpFonts();
            m_titleBar->nameCaptionFace();
            return true;
        },
        [this] {
            // Until the window or the catalogue stands, no window closed meanwhile (the notice
            // of a bank that did not open) ends the program for want of one.
            m_startHold = std::make_shared<QEventLoopLocker>();
            m_startUp->setBankFolder(m_dbFolder);
            m_startUp->setSynchronisationOffered(!ui->pushButton_synchronise->isHidden());
            const bool goesOn = m_startUp->begin();
            m_dbFolder = m_startUp->bankFolder();
            return goesOn;
        },
        // What needs no bank is done while the key of the bank is derived: the skin stored (the
        // title bar has its sheets from the constructor), the style sheets of the whole window
        // and its native window (otherwise made by show()).
        [this] {
            m_skin->choose(m_skin->skin());
            return true;
        },
        [this] {
            ensurePolished();
            return true;
        },
        [this] {
            winId();
            if (layout())
                layout()->activate();
            return true;
        },
        // The open taken over; the window is shown (bankOpened) or the catalogue instead.
        [this] {
            m_startUp->finish();
            m_dbFolder = m_startUp->bankFolder();
            return true;
        },
    };
}

void MainWidget::initStartUp()
{
    for (const StartStep &step : startSteps()) {
        if (!step())
            break;
    }
}

void MainWidget::startInTurns()
{
    m_stepsLeft = startSteps();
    QTimer::singleShot(0, this, &MainWidget::runStartStep);
}

void MainWidget::runStartStep()
{
    if (m_stepsLeft.isEmpty())
        return;
    const StartStep step = m_stepsLeft.takeFirst();
    if (!step())
        m_stepsLeft.clear();
    if (!m_stepsLeft.isEmpty())
        QTimer::singleShot(0, this, &MainWidget::runStartStep);
}

void MainWidget::connectStartUp()
{
    StartUpController *startUp = m_startUp;
    connect(startUp, &StartUpController::catalogueWanted, this, &MainWidget::showSelectSubjectsDialog);
    connect(startUp, &StartUpController::bankFailed, this, [this, startUp](const StartUpController::OpenFailure &failure) {
        UserNotice::Notice notice;
        notice.text = FailureWords::text(FailureWords::Step::OpenBank, failure.cause);
        notice.centred = true;
        // The notice is the only window until the catalogue (and 数据修复) stand: its 确定 does
        // not end the program (the start's hold, m_startHold).
        UserNotice::showAndWait(notice);
        m_repair->bankFailed(startUp->bankFolder(), failure.kind());
    });
    connect(startUp, &StartUpController::modulesAbsent, m_titleBar, &TitleBar::hideModules);
    // Told once the window is there: why the home lacks modules (a damaged bank is offered the
    // repair).
    connect(startUp, &StartUpController::modulesNotRead, this, [this](const BankError &failure) {
        FailureWords::tell(this, FailureWords::Step::ReadModules, failure);
    }, Qt::QueuedConnection);
    connect(startUp, &StartUpController::bankOpened, this, [this] {
        ui->checkBox_autoSynchronise->setChecked(PublicData::getPublicData()->isDataSynchronization);
        // The home screen comes first. The question-bank module stays selected in the
        // navigation but is built when it is first shown (a click on its tile or button), so
        // the window paints at once instead of after the whole module is made.
        m_titleBar->select(ModuleId::Questions);
        // The home screen slides in from no height after the window's first paint, which shows
        // nothing of it: it is made in the turn after that paint (event()), unless a page was
        // opened before.
        m_homeAfterPaint = true;
        // Until then the window itself holds the keys: no button of the title bar takes them
        // (and their frame) at the window's activation for that moment.
        setFocus(Qt::OtherFocusReason);
        // The bank's missing indexes are built after the first paint, off the GUI thread: on a
        // large bank they take seconds, which the window no longer waits for.
        m_buildIndexesAfterPaint = true;
        show();
        m_startHold.reset();
    });
    connect(startUp, &StartUpController::synchronisationWanted, this,
            [this] { m_sync->open(ui->checkBox_autoSynchronise->isChecked(), true); });
}

void MainWidget::connectFlows()
{
    m_dialogs = new MainDialogs(this, m_skin);
    connect(m_skin, &SkinController::skinChanged, this, &MainWidget::applySkin);
    m_examDate = new ExamDateController(this);
    connect(m_examDate, &ExamDateController::dateRead, m_dialogs, &MainDialogs::setExamDate);
    connect(m_dialogs, &MainDialogs::examDateChosen, m_examDate, &ExamDateController::choose);
    connect(m_examDate, &ExamDateController::countdownChanged, this, [this](const QString &text) {
        if (m_home->up())
            m_home->up()->setExamTimeText(text);
    });
    connect(m_examDate, &ExamDateController::refused, m_dialogs, &MainDialogs::showMessage);
    m_restart = new RestartController(this);
    connect(m_restart, &RestartController::failed, m_dialogs, &MainDialogs::showMessage);
    m_repair = new RepairController(this);
    const auto restart = [this] { askBeforeRestart([this] { m_restart->restart(); }); };
    connect(m_repair, &RepairController::restartWanted, this, restart);
    connect(m_dialogs, &MainDialogs::repaired, m_repair, &RepairController::repaired);
    connect(m_dialogs, &MainDialogs::bankChosen, this, &MainWidget::receiveCurrentDBPath);
    connect(m_dialogs, &MainDialogs::exitConfirmed, this, &MainWidget::closeMainWidget);
    connect(m_pages, &ModulePages::restartWanted, this, restart);
    connect(m_pages, &ModulePages::commandChosen, this, &MainWidget::run);
    connect(m_pages, &ModulePages::failed, m_dialogs, &MainDialogs::showMessage);
    connect(m_home, &HomeOverlay::commandChosen, this, &MainWidget::run);
    connect(m_home, &HomeOverlay::moduleChosen, this, &MainWidget::openModule);
    connect(m_titleBar, &TitleBar::moduleClicked, this, &MainWidget::openModule);
    connect(m_titleBar, &TitleBar::commandChosen, this, &MainWidget::run);
    connect(m_sync, &SyncSession::toolTipChanged, ui->pushButton_synchronise, &QWidget::setToolTip);
    connect(m_sync, &SyncSession::pagesReloadWanted, m_pages, &ModulePages::refreshQuestions);
    connect(m_sync, &SyncSession::automaticOffWanted, this, [this] { ui->checkBox_autoSynchronise->setChecked(false); });
    connect(m_sync, &SyncSession::exitGoesOn, this, &MainWidget::closeWidget);
    connect(m_sync, &SyncSession::repairWanted, this, [this] { m_dialogs->openRepair(true); });
    // A restored or repaired bank may lack the indexes too.
    connect(&BankReader::instance(), &BankReader::bankReplaced, this, &MainWidget::startIndexBuild);
    // A page met a damaged bank and the user chose 数据修复 (widgets/FailureWords.h).
    connect(&FailureWords::RepairOffer::instance(), &FailureWords::RepairOffer::repairWanted, this,
            [this] { m_dialogs->openRepair(false); });
}

void MainWidget::applyLogos()
{
    const Edition edition = InstalledEdition::current().edition();
    const QString logo = QStringLiteral("Logo/logo.png");
    const bool partnerLogo = edition == Edition::PartnerSite
                             || (edition != Edition::Maker && edition != Edition::MakerSecond && QFile::exists(logo));
    ui->label_onlymylogo->setVisible(!partnerLogo);
    ui->label_mylogo->setVisible(partnerLogo);
    ui->label_proxy->setVisible(partnerLogo);
    if (partnerLogo && edition != Edition::PartnerSite)
        ui->label_proxy->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(logo));
}

void MainWidget::startIndexBuild()
{
    // The strip that tells of a build is made with the first build: nothing of it is shown
    // before the window's first paint.
    if (!m_indexBar)
        m_indexBar = new IndexBuildBar(this, m_indexes);
    m_indexes->start();
}

void MainWidget::takeOverUpdater()
{
    m_startUp->takeOverUpdater();
}

// --- navigation -------------------------------------------------------------------------

void MainWidget::clearPageArea()
{
    while (QLayoutItem *item = ui->verticalLayout_Main->takeAt(0)) {
        if (QWidget *page = item->widget())
            page->close();
        delete item;
    }
}

void MainWidget::showHomePage()
{
    m_homeAfterPaint = false;
    m_home->show(m_contactText, MainCommands::menuTexts());
}

void MainWidget::openModule(ModuleId module)
{
    m_opening.reset();
    m_homeAfterPaint = false;
    if (m_navLocked || !ModulePages::hasPage(module) || m_pages->madePage(module)) {
        showModule(module);
        return;
    }
    m_opening = module;
    // The title bar comes into view with the module (the home screen covers it until then): its
    // buttons' strips are decoded on a thread meanwhile.
    m_titleBar->prepareStrips();
    // The first opening loads the module library on a thread and goes on once it is there.
    if (!ModulePages::ready()) {
        m_pages->prepare(this, [this, module] {
            if (m_opening == module)
                openModule(module);
        });
        return;
    }
    const auto showMade = [this, module] {
        if (m_opening != module)
            return; // another choice came in between
        m_opening.reset();
        showModule(module);
        if (module == ModuleId::Questions)
            m_pages->makeRemainingQuestionPages();
    };
    // Made in this turn, shown in the next; the question-bank module's frame in this turn, its
    // home page and bar over the next turns (QuestionsMainUI::makeFirstPageInStages), shown in
    // the turn after them. A page that cannot be made (ModulePages::failed) leaves the window as
    // it is.
    if (module == ModuleId::Questions) {
        if (m_pages->questions(true))
            m_pages->whenQuestionsFirstPageMade(this, showMade);
        else
            m_opening.reset();
        return;
    }
    if (!m_pages->page(module)) {
        m_opening.reset();
        return;
    }
    QTimer::singleShot(0, this, showMade);
}

void MainWidget::showModule(ModuleId module)
{
    if (m_navLocked)
        return;
    m_opening.reset();
    m_homeAfterPaint = false;
    // The skin chooser belongs to the page it was opened over.
    if (m_skinDialog)
        m_skinDialog->close();
    const bool hasPage = ModulePages::hasPage(module);
    if (module == m_currentModule && m_currentModule != ModuleId::Video && !m_home->isMade())
        return;
    QWidget *page = hasPage ? m_pages->page(module) : nullptr;
    if (hasPage && !page)
        return; // told (ModulePages::failed)
    m_titleBar->loadPictures(); // the title bar comes into view
    m_titleBar->select(module);
    m_currentModule = module;
    // The home screen slides over the page that is there.
    if (hasPage)
        clearPageArea();
    // What the module left freed (its pages' lists, a lesson's pictures) goes back.
    FreedMemory::giveBackSoon();

    m_navLocked = true;
    if (hasPage) {
        ui->verticalLayout_Main->addWidget(page, 0, Qt::Alignment());
        page->show();
        m_pages->shown(module);
        // Opening a module page slides the home screen away.
        m_home->slideAway(page);
    } else {
        showHomePage();
    }
    m_navLocked = false;
}

void MainWidget::run(MainCommand command)
{
    switch (command) {
    case MainCommand::None:
        break;
    case MainCommand::SubjectCatalogue:
        m_dialogs->openCatalogue(true);
        break;
    case MainCommand::Backup:
        m_dialogs->openBackup();
        break;
    case MainCommand::Feedback:
        m_dialogs->openFeedback();
        break;
    case MainCommand::About:
        m_dialogs->openAbout(m_programVersion, m_edition);
        break;
    case MainCommand::Repair:
        m_dialogs->openRepair(false);
        break;
    case MainCommand::Synchronise:
        on_pushButton_synchronise_clicked();
        break;
    case MainCommand::ExamDate:
        // A new dialog for every opening, with the stored date once it is read.
        m_dialogs->openExamDate();
        m_examDate->read();
        break;
    case MainCommand::OnLineCurriculum:
    case MainCommand::OnLineInformation:
    case MainCommand::WebSite:
        WebLink::open(this, MainCommands::webAddress(command, m_edition));
        break;
    }
}

bool MainWidget::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The large pictures of the home screen and the dialogs are decoded from the turn after the
    // first paint on (widgets/SheetPictures.h), asked before the home screen that waits for them.
    if (event->type() == QEvent::Paint && !m_sheetPicturesAsked) {
        m_sheetPicturesAsked = true;
        QTimer::singleShot(0, this, [] { SheetPictures::start(); });
    }
    // The home screen in the turn after the first paint, unless a page came first (it ends the
    // wait, as showHomePage() does: a second paint before that turn then asks for nothing).
    if (event->type() == QEvent::Paint && m_homeAfterPaint) {
        QTimer::singleShot(0, this, [this] {
            if (m_homeAfterPaint)
                showHomePage();
        });
    }
    // The indexes in the turn after the first paint too (after the home screen, whose reads
    // are asked first).
    if (event->type() == QEvent::Paint && m_buildIndexesAfterPaint) {
        m_buildIndexesAfterPaint = false;
        QTimer::singleShot(0, this, &MainWidget::startIndexBuild);
    }
    return handled;
}

// --- exit, restart and the dialogs ---------------------------------------------------------

void MainWidget::on_pushButton_exit_clicked()
{
    // Esc (the exit button's shortcut) closes the skin chooser when it is up, and nothing more.
    if (m_skinDialog && m_skinDialog->isVisible()) {
        m_skinDialog->close();
        return;
    }
    // Typed answers of chapter practice not recorded would go with the program: the question says so.
    m_dialogs->confirmExit(MainDialogs::exitQuestion(m_pages->hasUnrecordedAnswers()));
}

void MainWidget::closeMainWidget()
{
    m_sync->setExiting(true);
    if (ui->checkBox_autoSynchronise->isChecked() && !ui->pushButton_synchronise->isHidden()
        && !PublicData::getPublicData()->subjectCode.isEmpty())
        on_pushButton_synchronise_clicked();
    else
        closeWidget();
}

void MainWidget::closeWidget()
{
    // The program ends with the fade: a later start no longer reaches this copy (there is no
    // window to bring to the front) and waits for it to end.
    if (m_instance)
        m_instance->handOver();
    if (!m_fadeOut) {
        m_fadeOut = new QPropertyAnimation(this, "windowOpacity", this);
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

void MainWidget::on_pushButton_synchronise_clicked()
{
    m_sync->open(ui->checkBox_autoSynchronise->isChecked());
}

void MainWidget::on_checkBox_autoSynchronise_clicked()
{
    PublicData::getPublicData()->setDataSynchronization(ui->checkBox_autoSynchronise->isChecked());
}

void MainWidget::setSingleInstance(SingleInstance *instance)
{
    m_instance = instance;
    m_restart->setSingleInstance(instance);
}

bool MainWidget::restartApplication()
{
    return m_restart->restart();
}

void MainWidget::receiveCurrentDBPath(const QString &dbpath)
{
    // 取消 keeps the subject, the catalogue and the typed answers.
    askBeforeRestart([this, dbpath] {
        m_dbFolder = dbpath;
        m_dialogs->closeCatalogue();
        m_restart->switchBank(dbpath);
    });
}

void MainWidget::askBeforeRestart(std::function<void()> go)
{
    if (!m_pages->hasUnrecordedAnswers()) {
        go();
        return;
    }
    m_dialogs->confirmRestart(MainDialogs::restartQuestion(), std::move(go));
}

void MainWidget::showSelectSubjectsDialog()
{
    m_dialogs->openCatalogue(false, m_packageUrl);
    if (m_repair->takeOffer())
        m_dialogs->openRepair(false);
    // The start's hold goes once they are open (or their failure told): a window stands then.
    m_dialogs->holdUntilOpened(std::move(m_startHold));
}
