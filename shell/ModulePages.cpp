#include "shell/ModulePages.h"

#include "papers/PaperPage.h"
#include "papers/ReadTestSitesUi.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/MoreFunctionsPage.h"
#include "video/VideoMainUi.h"

namespace {
// In the order of ModuleIds::all.
const ModulePages::Button kButtons[ModuleIds::all.size()] = {
    {ModuleId::Home, "button_HomePage", QT_TRANSLATE_NOOP("MainWidget", "首页"), QColor(214, 250, 178), 5},
    {ModuleId::Questions, "button_Questions", QT_TRANSLATE_NOOP("MainWidget", "题库"), QColor(228, 229, 179), 1},
    {ModuleId::PredictedPapers, "button_predictedPaper", QT_TRANSLATE_NOOP("MainWidget", "押题"), QColor(249, 240, 152), 2},
    {ModuleId::CircledPapers, "button_circledPaper", QT_TRANSLATE_NOOP("MainWidget", "圈题"), QColor(249, 240, 152), 8},
    {ModuleId::Video, "button_Video", QT_TRANSLATE_NOOP("MainWidget", "视频"), QColor(214, 250, 178), 3},
    {ModuleId::SecretPapers, "button_secretPaper", QT_TRANSLATE_NOOP("MainWidget", "密卷"), QColor(214, 250, 178), 4},
    {ModuleId::TestSites, "button_ReadTestSites", QT_TRANSLATE_NOOP("MainWidget", "考点"), QColor(160, 252, 216), 7},
    {ModuleId::MoreFunctions, "button_moreFunctions", QT_TRANSLATE_NOOP("MainWidget", "更多"), QColor(214, 250, 178), 6},
};

// The place of a module in the tables of this file.
std::size_t slot(ModuleId module)
{
    return static_cast<std::size_t>(module);
}
} // namespace

QString ModuleIds::name(ModuleId module)
{
    switch (module) {
    case ModuleId::Home:
        return QStringLiteral("Home");
    case ModuleId::Questions:
        return QStringLiteral("Questions");
    case ModuleId::PredictedPapers:
        return QStringLiteral("PredictedPapers");
    case ModuleId::CircledPapers:
        return QStringLiteral("CircledPapers");
    case ModuleId::Video:
        return QStringLiteral("Video");
    case ModuleId::SecretPapers:
        return QStringLiteral("SecretPapers");
    case ModuleId::TestSites:
        return QStringLiteral("TestSites");
    case ModuleId::MoreFunctions:
        return QStringLiteral("MoreFunctions");
    }
    return QString();
}

// How the page of a module is made (it follows the skin of the theme by itself) and what is done
// each time it has been shown.
struct ModulePages::Maker {
    QWidget *(*make)(ModulePages &pages);
    void (*shown)(QWidget *page) = nullptr;
};

const ModulePages::Maker *ModulePages::maker(ModuleId module)
{
    using P = ModulePages;
    // In the order of ModuleIds::all, without Home.
    static const Maker makers[ModuleIds::all.size() - 1] = {
        {[](P &p) { return p.makeQuestions(false); }},
        {[](P &) -> QWidget * { return new PaperPage(ExamKind::PredictedPaper); }},
        {[](P &) -> QWidget * { return new PaperPage(ExamKind::CircledPaper); }},
        {[](P &p) { return p.makeVideo(); }},
        {[](P &) -> QWidget * { return new PaperPage(ExamKind::SecretPaper); },
         [](QWidget *page) { static_cast<PaperPage *>(page)->initPaperList(); }},
        {[](P &) -> QWidget * { return new ReadTestSitesUi; }},
        {[](P &p) { return p.makeMoreFunctions(); }},
    };
    return hasPage(module) ? &makers[slot(module) - 1] : nullptr;
}

const ModulePages::Button &ModulePages::button(ModuleId module)
{
    return kButtons[slot(module)];
}

ModuleId ModulePages::moduleOf(Module module)
{
    switch (module) {
    case Module::QuestionBank:
        return ModuleId::Questions;
    case Module::PredictedPapers:
        return ModuleId::PredictedPapers;
    case Module::CircledPapers:
        return ModuleId::CircledPapers;
    case Module::Video:
        return ModuleId::Video;
    case Module::SecretPapers:
        return ModuleId::SecretPapers;
    case Module::TestSites:
        return ModuleId::TestSites;
    }
    Q_UNREACHABLE();
    return ModuleId::Home;
}

ModulePages::ModulePages(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

ModulePages::~ModulePages()
{
    for (const QPointer<QWidget> &page : m_pages)
        delete page.data();
}

QWidget *ModulePages::page(ModuleId module)
{
    const Maker *make = maker(module);
    if (!make)
        return nullptr;
    QPointer<QWidget> &page = m_pages[slot(module)];
    if (!page)
        page = make->make(*this);
    return page;
}

QWidget *ModulePages::madePage(ModuleId module) const
{
    return hasPage(module) ? m_pages[slot(module)].data() : nullptr;
}

void ModulePages::shown(ModuleId module)
{
    const Maker *make = maker(module);
    if (make && make->shown)
        make->shown(page(module));
}

QuestionsMainUI *ModulePages::questions(bool staged)
{
    QPointer<QWidget> &page = m_pages[slot(ModuleId::Questions)];
    if (!page)
        page = makeQuestions(staged);
    return madeQuestions();
}

QuestionsMainUI *ModulePages::madeQuestions() const
{
    return static_cast<QuestionsMainUI *>(m_pages[slot(ModuleId::Questions)].data());
}

QWidget *ModulePages::makeQuestions(bool staged)
{
    // It stays a hidden child of the window until it is shown.
    auto *questions = new QuestionsMainUI(m_window);
    questions->hide();
    connect(questions, &QuestionsMainUI::sendMainWidget, this, &ModulePages::restartWanted);
    questions->setContactText(m_contactText);
    if (staged)
        questions->makeFirstPageInStages();
    else
        questions->initModulePages();
    return questions;
}

QWidget *ModulePages::makeVideo()
{
    auto *video = new VideoMainUi;
    // The video page's exam tab runs in the question-bank module, made when first needed.
    connect(video, &VideoMainUi::sendVideoComputerExam, this, [this](ExamKind kind) { questions()->receiveVideoComputerExam(kind); });
    return video;
}

QWidget *ModulePages::makeMoreFunctions()
{
    auto *more = new MoreFunctionsPage(m_window);
    // A tile holds its number (shell/MainCommands.h).
    connect(more, &MoreFunctionsPage::sendCellPress, this, [this](int tile) { emit commandChosen(MainCommands::ofTile(tile)); });
    return more;
}
