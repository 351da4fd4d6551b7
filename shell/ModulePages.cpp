#include "shell/ModulePages.h"

#include "papers/PaperPage.h"
#include "papers/ReadTestSitesUi.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/MoreFunctionsPage.h"
#include "video/VideoMainUi.h"

namespace {
const ModulePages::Button kButtons[ModulePages::kModules] = {
    {0, "button_HomePage", QT_TRANSLATE_NOOP("MainWidget", "首页"), QColor(214, 250, 178), 5},
    {1, "button_Questions", QT_TRANSLATE_NOOP("MainWidget", "题库"), QColor(228, 229, 179), 1},
    {2, "button_predictedPaper", QT_TRANSLATE_NOOP("MainWidget", "押题"), QColor(249, 240, 152), 2},
    {3, "button_circledPaper", QT_TRANSLATE_NOOP("MainWidget", "圈题"), QColor(249, 240, 152), 8},
    {4, "button_Video", QT_TRANSLATE_NOOP("MainWidget", "视频"), QColor(214, 250, 178), 3},
    {5, "button_secretPaper", QT_TRANSLATE_NOOP("MainWidget", "密卷"), QColor(214, 250, 178), 4},
    {6, "button_ReadTestSites", QT_TRANSLATE_NOOP("MainWidget", "考点"), QColor(160, 252, 216), 7},
    {7, "button_moreFunctions", QT_TRANSLATE_NOOP("MainWidget", "更多"), QColor(214, 250, 178), 6},
};

} // namespace

// How the page of an id is made (it follows the skin of the theme by itself) and what is done
// each time it has been shown.
struct ModulePages::Maker {
    QWidget *(*make)(ModulePages &pages);
    void (*shown)(QWidget *page) = nullptr;
};

const ModulePages::Maker *ModulePages::maker(int id)
{
    using P = ModulePages;
    static const Maker makers[kModules - 1] = {
        {[](P &p) { return p.makeQuestions(false); }},
        {[](P &) -> QWidget * { return new PaperPage(ExamKind::PredictedPaper); }},
        {[](P &) -> QWidget * { return new PaperPage(ExamKind::CircledPaper); }},
        {[](P &p) { return p.makeVideo(); }},
        {[](P &) -> QWidget * { return new PaperPage(ExamKind::SecretPaper); },
         [](QWidget *page) { static_cast<PaperPage *>(page)->initPaperList(); }},
        {[](P &) -> QWidget * { return new ReadTestSitesUi; }},
        {[](P &p) { return p.makeMoreFunctions(); }},
    };
    return hasPage(id) ? &makers[id - 1] : nullptr;
}

const ModulePages::Button *ModulePages::button(int id)
{
    return id >= 0 && id < kModules ? &kButtons[id] : nullptr;
}

int ModulePages::idOf(Module module)
{
    switch (module) {
    case Module::QuestionBank:
        return 1;
    case Module::PredictedPapers:
        return 2;
    case Module::CircledPapers:
        return 3;
    case Module::Video:
        return 4;
    case Module::SecretPapers:
        return 5;
    case Module::TestSites:
        return 6;
    }
    return -1;
}

ModulePages::ModulePages(QWidget *window)
    : m_window(window)
{
}

ModulePages::~ModulePages()
{
    for (const QPointer<QWidget> &page : m_pages)
        delete page.data();
}

QWidget *ModulePages::page(int id)
{
    const Maker *make = maker(id);
    if (!make)
        return nullptr;
    if (!m_pages[id])
        m_pages[id] = make->make(*this);
    return m_pages[id];
}

QWidget *ModulePages::madePage(int id) const
{
    return hasPage(id) ? m_pages[id].data() : nullptr;
}

void ModulePages::shown(int id)
{
    const Maker *make = maker(id);
    if (make && make->shown)
        make->shown(page(id));
}

QuestionsMainUI *ModulePages::questions(bool staged)
{
    if (!m_pages[1])
        m_pages[1] = makeQuestions(staged);
    return madeQuestions();
}

QuestionsMainUI *ModulePages::madeQuestions() const
{
    return static_cast<QuestionsMainUI *>(m_pages[1].data());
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
    connect(more, &MoreFunctionsPage::sendCellPress, this, &ModulePages::tilePressed);
    return more;
}
