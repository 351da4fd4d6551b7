#include "questionbank/QuestionsMainUI.h"
#include "ui_QuestionsMainUI.h"

#include <QDebug>
#include <QLayoutItem>
#include <QResizeEvent>
#include <QTimer>
#include <QVector>

#include "bankhome/CollectionWidget.h"
#include "bankhome/ErrorQuestionWidget.h"
#include "practice/ExamQuestionsWidget.h"
#include "bankhome/FindQuestionWidget.h"
#include "bankhome/HomePageWidget.h"
#include "platform/FocusFrame.h"
#include "platform/FreedMemory.h"
#include "questionbank/Logging.h"
#include "reports/LearnReportWidget.h"
#include "questionbank/NavigationForm.h"
#include "reports/NewKnowWidget.h"
#include "practice/ProxyReadHtmlWidget.h"
#include "core/BankReader.h"
#include "core/Kinds.h"
#include "core/PublicData.h"
#include "practice/QuickBackQuestions.h"
#include "core/Records.h"
#include "exam/SimulatedExamWidget.h"
#include "practice/ChapterPracticePage.h"
#include "exam/ComputerExamWidget.h"
#include "bankhome/UserTextWidget.h"

namespace {
// How often the pages still to be made look whether the home page has listed its rows.
const int kHomeListingPollMs = 10;
} // namespace

QuestionsMainUI::QuestionsMainUI(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QuestionsMainUI)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->widget_title->hide();
    ui->widget_right2->setStyleSheet(QStringLiteral("border:0px;border-image: none;background-color: transparent;"));
    // A restored bank replaces the one the pages were read from: the page shown reads again.
    connect(&BankReader::instance(), &BankReader::bankReplaced, this, &QuestionsMainUI::refresh);
}

QuestionsMainUI::~QuestionsMainUI()
{
    delete m_navigation;
    // The pages may sit in the page area (children of the form) or never have been shown;
    // each goes here, before the form's widgets.
    delete m_practice.data();
    delete m_skill.data();
    delete m_homePage;
    delete m_examQuestions;
    delete m_errorQuestions;
    delete m_collection;
    delete m_userText;
    delete m_computerExam;
    delete m_simulated;
    delete m_find;
    delete m_newKnow;
    delete m_learnReport;
    delete m_quickBack;
    delete ui;
}

void QuestionsMainUI::setContactText(QString text)
{
    ui->label_Contactus->setText(text.replace(QLatin1Char('\n'), QLatin1Char('\t')));
}

void QuestionsMainUI::initModulePages()
{
    createPages();
    createNavigation();
}

// The module's pages as the bar chooses them (refresh() opens the page again). A kept page is made with the module's pages
// and stays; a page made per showing is made each time it is shown and goes when another
// page comes.
struct QuestionsMainUI::PageEntry {
    BankPage shows;
    // The module's title bar shows above the page.
    bool title;
    // Made each time it is shown instead of with the module's pages.
    bool perShowing;
    // Makes the page (connected to the module) when it is not there yet and returns it.
    QWidget *(*make)(QuestionsMainUI &);
    // The kept page, null before the module's pages are made; null for a page made per showing.
    QWidget *(*page)(const QuestionsMainUI &);
    // Done after the page is in the page area (its records are read again, say).
    void (*opened)(QuestionsMainUI &);
    // Done to the kept page whenever the module changes pages: what it listed goes.
    void (*left)(QuestionsMainUI &);
};

const QVector<QuestionsMainUI::PageEntry> &QuestionsMainUI::pageTable()
{
    using M = QuestionsMainUI;
    static const QVector<PageEntry> table = {
        {BankPage::Home, true, false,
         [](M &m) -> QWidget * {
             if (!m.m_homePage) {
                 m.m_homePage = new HomePageWidget;
                 connect(m.m_homePage, &HomePageWidget::sendStartlearn, &m, &QuestionsMainUI::receiveStartlearn);
                 connect(m.m_homePage, &HomePageWidget::chapterChosen, &m, &QuestionsMainUI::receiveChapterPracticePage);
             }
             return m.m_homePage;
         },
         [](const M &m) -> QWidget * { return m.m_homePage; }, [](M &m) { m.m_homePage->initData(); },
         [](M &m) { m.m_homePage->closePage(); }},
        {BankPage::ChapterList, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_examQuestions) {
                 m.m_examQuestions = new ExamQuestionsWidget;
                 connect(m.m_examQuestions, &ExamQuestionsWidget::sendDataToSingleQuestionForm, &m,
                         &QuestionsMainUI::receiveChapterPracticePage);
             }
             return m.m_examQuestions;
         },
         [](const M &m) -> QWidget * { return m.m_examQuestions; }, [](M &m) { m.m_examQuestions->initData(); }, nullptr},
        {BankPage::WrongAnswers, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_errorQuestions)
                 m.m_errorQuestions = new ErrorQuestionWidget;
             return m.m_errorQuestions;
         },
         [](const M &m) -> QWidget * { return m.m_errorQuestions; }, [](M &m) { m.m_errorQuestions->initData(); },
         [](M &m) { m.m_errorQuestions->clearData(); }},
        {BankPage::Favourites, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_collection)
                 m.m_collection = new CollectionWidget;
             return m.m_collection;
         },
         [](const M &m) -> QWidget * { return m.m_collection; }, [](M &m) { m.m_collection->initData(); },
         [](M &m) { m.m_collection->clearData(); }},
        {BankPage::Notes, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_userText)
                 m.m_userText = new UserTextWidget;
             return m.m_userText;
         },
         [](const M &m) -> QWidget * { return m.m_userText; }, [](M &m) { m.m_userText->initData(); },
         [](M &m) { m.m_userText->clearData(); }},
        {BankPage::SimulatedExam, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_simulated)
                 m.m_simulated = new SimulatedExamWidget;
             return m.m_simulated;
         },
         [](const M &m) -> QWidget * { return m.m_simulated; }, nullptr, nullptr},
        {BankPage::ComputerExam, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_computerExam)
                 m.m_computerExam = new ComputerExamWidget;
             return m.m_computerExam;
         },
         [](const M &m) -> QWidget * { return m.m_computerExam; }, nullptr, nullptr},
        {BankPage::Search, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_find)
                 m.m_find = new FindQuestionWidget;
             return m.m_find;
         },
         [](const M &m) -> QWidget * { return m.m_find; }, nullptr, [](M &m) { m.m_find->clearData(); }},
        {BankPage::Review, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_newKnow)
                 m.m_newKnow = new NewKnowWidget;
             return m.m_newKnow;
         },
         [](const M &m) -> QWidget * { return m.m_newKnow; }, [](M &m) { m.m_newKnow->initData(); },
         [](M &m) { m.m_newKnow->clearData(); }},
        {BankPage::QuickRecitation, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_quickBack)
                 m.m_quickBack = new QuickBackQuestions;
             return m.m_quickBack;
         },
         [](const M &m) -> QWidget * { return m.m_quickBack; },
         [](M &m) {
             m.m_quickBack->initData();
         },
         nullptr},
        {BankPage::LearningReport, false, false,
         [](M &m) -> QWidget * {
             if (!m.m_learnReport)
                 m.m_learnReport = new LearnReportWidget;
             return m.m_learnReport;
         },
         [](const M &m) -> QWidget * { return m.m_learnReport; },
         [](M &m) {
             // The report takes the room of the bar, which stays highlighted while collapsed.
             if (m.m_navigation) {
                 m.m_navigation->keepHoverButton(true);
                 m.m_navigation->collapseForPage();
             }
             m.m_learnReport->setType(ExamKind::ComputerExam);
         },
         nullptr},
        {BankPage::SkillPractice, false, true,
         [](M &m) -> QWidget * {
             m.m_skill = new ProxyReadHtmlWidget;
             m.m_skill->start();
             return m.m_skill;
         },
         nullptr, nullptr, nullptr},
    };
    return table;
}

QList<BankPage> QuestionsMainUI::pages()
{
    QList<BankPage> pages;
    for (const PageEntry &entry : pageTable())
        pages << entry.shows;
    return pages;
}

void QuestionsMainUI::initFirstPage()
{
    makePage(pageTable().first());
    ui->label_title->setText(PublicData::getPublicData()->subjectTitle);
    createNavigation();
}

void QuestionsMainUI::makeFirstPageInStages()
{
    // Each a stretch of its own: the home page's form, the bar with its eleven buttons and their
    // pictures, the home page opened by the bar (laid out, its reads asked for).
    QTimer::singleShot(0, this, [this] {
        makePage(pageTable().first());
        ui->label_title->setText(PublicData::getPublicData()->subjectTitle);
        QTimer::singleShot(0, this, [this] {
            createNavigation(false);
            QTimer::singleShot(0, this, [this] {
                if (m_navigation && !m_navigation->selectedPage())
                    m_navigation->clickHomePage(); // unless a page was opened meanwhile
                emit firstPageMade();
            });
        });
    });
}

bool QuestionsMainUI::allPagesMade() const
{
    for (const PageEntry &entry : pageTable()) {
        if (!entry.perShowing && !entry.page(*this))
            return false;
    }
    return true;
}

void QuestionsMainUI::makeRemainingPages()
{
    if (m_makingPages)
        return;
    m_makingPages = true;
    QTimer::singleShot(0, this, &QuestionsMainUI::makeNextPage);
}

void QuestionsMainUI::makeNextPage()
{
    // The home page lists its rows over turns of its own (after the bank's one-time upkeep, if
    // due): a page waits until it is done, so that a page and a slice of rows never share a turn.
    if (m_homePage && (m_homePage->isMaintaining() || m_homePage->isLoading())) {
        QTimer::singleShot(kHomeListingPollMs, this, &QuestionsMainUI::makeNextPage);
        return;
    }
    for (const PageEntry &entry : pageTable()) {
        if (entry.perShowing || entry.page(*this))
            continue;
        makePage(entry);
        QTimer::singleShot(0, this, &QuestionsMainUI::makeNextPage);
        return;
    }
    m_makingPages = false;
}

QWidget *QuestionsMainUI::makePage(const PageEntry &entry)
{
    if (QWidget *made = entry.page(*this))
        return made;
    return entry.make(*this);
}

void QuestionsMainUI::createPages()
{
    for (const PageEntry &entry : pageTable()) {
        if (!entry.perShowing)
            makePage(entry);
    }
    ui->label_title->setText(PublicData::getPublicData()->subjectTitle);
}

void QuestionsMainUI::createNavigation(bool openHome)
{
    if (!m_navigation) {
        m_navigation = new NavigationForm(this);
        connect(m_navigation, &NavigationForm::pageChosen, this, &QuestionsMainUI::choosePage);
        connect(m_navigation, &NavigationForm::sendHoverIn, this, &QuestionsMainUI::receiveHoverIn);
        connect(m_navigation, &NavigationForm::sendHoverOut, this, &QuestionsMainUI::receiveHoverOut);
    }
    m_navigation->show();
    m_navigation->setGeometry(-m_navigation->width(), 0, m_navigation->width(), height() - 2);
    m_navigation->raise();
    m_navigation->initWidth();
    m_navigation->expand();
    if (openHome)
        m_navigation->initButtons();
    else
        m_navigation->setUpButtons();
    keysToShownEntry();
}

void QuestionsMainUI::keysToShownEntry()
{
    // The module shown again (its tile, the title bar's button) gives the keys to the entry of
    // the page it shows, not to the bar's first entry: the framed entry is the page on screen.
    FocusFrame::setEntry(this, m_navigation ? m_navigation->button(m_shownPage) : nullptr);
}

void QuestionsMainUI::refresh()
{
    // The records the practice page shows came from the bank as it was: the page opens again on
    // its section, keeping the question shown and what was typed (nothing typed is lost).
    if (m_practice && currentPage() == m_practice && m_practiceRow && !m_practice->isDismantling()) {
        const ChapterPracticePage::KeptState kept = m_practice->keptState();
        m_carriedAnswers = kept.typedAnswers;
        m_carriedFirstRow = kept.firstRow;
        const ChapterRow row = *m_practiceRow;
        receiveChapterPracticePage(row, m_chapterType, m_parentName);
        return;
    }
    showPage(m_shownPage);
}

bool QuestionsMainUI::hasUnrecordedAnswers() const
{
    return m_practice && !m_practice->isDismantling() && m_practice->hasUnrecordedAnswers();
}

void QuestionsMainUI::hideSearchCompleter()
{
    if (m_find)
        m_find->hideCompleter();
}

void QuestionsMainUI::receiveVideoComputerExam(ExamKind kind)
{
    for (const PageEntry &entry : pageTable()) {
        if (entry.shows == BankPage::ComputerExam)
            makePage(entry);
    }
    m_computerExam->setVideoComputerExam(kind);
    m_computerExam->openWelcome();
}

ChapterPracticePage *QuestionsMainUI::practicePage() const
{
    return m_practice.data();
}

ProxyReadHtmlWidget *QuestionsMainUI::skillPage() const
{
    return m_skill.data();
}

QWidget *QuestionsMainUI::currentPage() const
{
    QLayoutItem *item = ui->verticalLayout_main->itemAt(0);
    return item ? item->widget() : nullptr;
}

bool QuestionsMainUI::isTitleShown() const
{
    return !ui->widget_title->isHidden();
}

int QuestionsMainUI::roomWidth() const
{
    return ui->widget_right2->maximumWidth();
}

void QuestionsMainUI::clearPageArea()
{
    while (QLayoutItem *item = ui->verticalLayout_main->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->hide();
        delete item;
    }
}

void QuestionsMainUI::placePage(QWidget *page)
{
    ui->verticalLayout_main->addWidget(page);
    page->show();
}

void QuestionsMainUI::retire(QWidget *page)
{
    if (!page)
        return;
    page->hide();
    if (QWidget *holder = page->parentWidget()) {
        if (QLayout *layout = holder->layout())
            layout->removeWidget(page);
    }
    // Only what the page tells this module is cut: its other ties stay, among them the notice of
    // its going that Qt's style sheet caches wait for to let go of what they keep for it.
    QObject::disconnect(page, nullptr, this, nullptr);
    page->deleteLater();
}

void QuestionsMainUI::closeSubForms()
{
    if (m_practice) {
        ui->verticalLayout_main->removeWidget(m_practice);
        retire(m_practice);
        m_practice = nullptr;
    }
}

void QuestionsMainUI::showPage(BankPage shown)
{
    // Keys that worked the page left go on in the page shown (a button of the navigation bar
    // keeps them).
    const bool keysInPage = focusInPageArea();
    ui->widget_title->hide();
    clearPageArea();
    for (const PageEntry &entry : pageTable()) {
        if (entry.left && entry.page(*this))
            entry.left(*this);
    }
    if (m_skill) {
        ui->verticalLayout_main->removeWidget(m_skill);
        retire(m_skill);
        m_skill = nullptr;
    }
    if (m_navigation)
        m_navigation->keepHoverButton(false);
    m_shownPage = shown;
    keysToShownEntry();
    // What the page left freed (a practice's cells, a search's hits, a report's records) goes back.
    FreedMemory::giveBackSoon();

    for (const PageEntry &entry : pageTable()) {
        if (entry.shows != shown)
            continue;
        // A kept page not made yet (the module is being built in stages) is made now.
        QWidget *page = entry.perShowing ? entry.make(*this) : makePage(entry);
        if (!page)
            break;
        if (entry.title)
            ui->widget_title->show();
        placePage(page);
        if (entry.opened)
            entry.opened(*this);
        if (keysInPage)
            FocusFrame::focusFirstIn(page);
        break;
    }
    closeSubForms();
}

void QuestionsMainUI::choosePage(BankPage page)
{
    // The practice page with typed, unrecorded answers asks first; while it asks (and when the
    // user stays) the bar shows the page still shown.
    ChapterPracticePage *practice = m_practice && currentPage() == m_practice ? m_practice.data() : nullptr;
    if (!practice) {
        showPage(page);
        return;
    }
    const BankPage shown = m_shownPage;
    const bool left = practice->askBeforeLeaving([this, page] {
        if (m_navigation)
            m_navigation->showSelected(page);
        showPage(page);
    });
    if (!left && m_navigation)
        m_navigation->showSelected(shown);
}

bool QuestionsMainUI::focusInPageArea() const
{
    QWidget *focus = window()->focusWidget();
    QWidget *area = ui->verticalLayout_main->parentWidget();
    return !focus || !focus->isVisible() || (area && area->isAncestorOf(focus));
}

void QuestionsMainUI::receiveHoverIn(int max, int value)
{
    Q_UNUSED(value)
    if (max >= -157)
        ui->widget_right2->setFixedWidth(max + 158);
}

void QuestionsMainUI::receiveHoverOut(int max, int value)
{
    if (max >= -157)
        ui->widget_right2->setFixedWidth(max + 158);
    if (value == 3)
        ui->widget_right2->setFixedWidth(0);
}

void QuestionsMainUI::receiveStartlearn()
{
    if (m_navigation)
        m_navigation->clickExamQuestions();
}

void QuestionsMainUI::receiveChapterPracticePage(const ChapterRow &data, SectionEntry entry, QString twoclass)
{
    ui->widget_title->hide();
    if (!m_keptChapter)
        m_keptChapter.emplace();
    m_keptChapter->id = data.id;
    m_practiceRow = data;
    m_parentName = twoclass;
    m_chapterType = entry;
    closeSubForms();

    const bool keysInPage = focusInPageArea();
    auto *page = new ChapterPracticePage;
    m_practice = page;
    connect(page, &ChapterPracticePage::sendQuestionsFormCloseEvent, this, &QuestionsMainUI::receiveSingReturn);
    clearPageArea();
    placePage(page);
    if (m_carriedFirstRow >= 0) {
        page->keepState({m_carriedAnswers, m_carriedFirstRow});
        m_carriedAnswers.clear();
        m_carriedFirstRow = -1;
    }
    page->start(data, entry, twoclass);
    if (keysInPage)
        FocusFrame::focusFirstIn(page);
}

void QuestionsMainUI::receiveSingReturn(PracticeExit exit)
{
    if (exit == PracticeExit::BackToBank) {
        showPage(BankPage::ChapterList);
        return;
    }
    if (exit != PracticeExit::NextSection)
        return;
    switch (m_chapterType) {
    case SectionEntry::ChapterList:
        if (m_examQuestions)
            m_examQuestions->openRow(m_examQuestions->getOpenedRow() + 1);
        break;
    case SectionEntry::ContinueLearning: {
        if (!m_keptChapter)
            break;
        // The next section is read in the background; its page opens when it arrives.
        m_nextSection = BankReader::instance().nextSection(*m_keptChapter);
        m_nextSection
            .then(this,
                  [this](const ChapterRow &next) {
                      *m_keptChapter = next;
                      receiveChapterPracticePage(next, SectionEntry::ContinueLearning, m_parentName);
                  })
            .orElse(this, [](const BankError &error) { qCWarning(lcQuestionBank) << error.text; });
        break;
    }
    case SectionEntry::LastSection:
        break;
    }
}

void QuestionsMainUI::resizeEvent(QResizeEvent *event)
{
    if (m_navigation)
        m_navigation->setFixedHeight(height() - 2);
    QWidget::resizeEvent(event);
}
