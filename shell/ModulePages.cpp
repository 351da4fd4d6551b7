/*
 * Keeps a QPointer slot per module, indexed like ModuleIds::all, and fills it the first time
 * page() or questions() asks. Each module's Maker builds the page, and most makers go through
 * kit(), which loads the module library and emits failed when it cannot. The question-bank calls
 * first check madeQuestions() and then go straight to the loaded kit, so they do nothing until
 * that module exists. prepare() loads the library off the GUI thread ahead of time, so later
 * makers find it already loaded.
 */
#include "shell/ModulePages.h"

#include "shell/ModuleKit.h"
#include "shell/MoreFunctionsPage.h"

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
    // The enum's own value is the index, so Home is 0 and MoreFunctions is 7. This holds only
    // while kButtons, makers and m_pages keep the enum's order.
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
    // Reached only by a value outside the named enumerators, such as an int cast to ModuleId.
    return QString();
}

// How the page of a module is made (it follows the skin of the theme by itself) and what is done
// each time it has been shown.
struct ModulePages::Maker {
    // Returns null when the module library cannot be had; page() then stores nothing.
    QWidget *(*make)(ModulePages &pages);
    // Left null for modules with nothing to do on showing; only SecretPapers sets it.
    void (*shown)(ModulePages &pages, QWidget *page) = nullptr;
};

const ModulePages::Maker *ModulePages::maker(ModuleId module)
{
    using P = ModulePages;
    // In the order of ModuleIds::all, without Home.
    static const Maker makers[ModuleIds::all.size() - 1] = {
        {[](P &p) { return p.makeQuestions(false); }},
        {[](P &p) { return p.makeFromKit([](ModuleKit &kit) { return kit.makePaperPage(ExamKind::PredictedPaper); }); }},
        {[](P &p) { return p.makeFromKit([](ModuleKit &kit) { return kit.makePaperPage(ExamKind::CircledPaper); }); }},
        {[](P &p) { return p.makeVideo(); }},
        {[](P &p) { return p.makeFromKit([](ModuleKit &kit) { return kit.makePaperPage(ExamKind::SecretPaper); }); },
         [](P &p, QWidget *page) {
             // kit() emits failed when the library cannot be got, so showing the page then reads
             // no list.
             if (ModuleKit *kit = p.kit())
                 kit->secretPapersShown(page);
         }},
        {[](P &p) { return p.makeFromKit([](ModuleKit &kit) { return kit.makeTestSites(); }); }},
        {[](P &p) { return p.makeMoreFunctions(); }},
    };
    // makers has no Home entry, so the index is one less than the slot. For example, Questions
    // (slot 1) takes makers[0] and SecretPapers (slot 5) takes makers[4].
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
    // Every Module value returns above; the return below only keeps compilers from warning about a
    // missing value.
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
    // A QPointer reads null once its page is deleted, for instance with its parent window, and
    // deleting null does nothing.
    for (const QPointer<QWidget> &page : m_pages)
        delete page.data();
}

QWidget *ModulePages::page(ModuleId module)
{
    const Maker *make = maker(module);
    if (!make)
        return nullptr;
    // A reference to the slot, so the made page is stored in place. A failed make leaves null and
    // is tried again on the next call, and a page deleted elsewhere is made anew.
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
    if (make && make->shown) {
        // Acts only on a page already made; showing never makes one.
        if (QWidget *made = madePage(module))
            make->shown(*this, made);
    }
}

bool ModulePages::ready()
{
    return ModuleKit::loaded();
}

void ModulePages::prepare(QObject *context, std::function<void()> then)
{
    // this is captured raw, but guard tells whether ModulePages still exists when the loader calls
    // back; then is dropped on failure.
    ModuleKit::load(context, [this, guard = QPointer<ModulePages>(this), then = std::move(then)](ModuleKit *kit, const QString &reason) {
        if (!guard)
            return;
        if (!kit) {
            emit failed(ModuleKit::failureMessage(reason));
            return;
        }
        then();
    });
}

ModuleKit *ModulePages::kit()
{
    QString reason;
    // get() loads the library on the GUI thread if prepare() has not loaded it yet.
    ModuleKit *kit = ModuleKit::get(&reason);
    if (!kit)
        emit failed(ModuleKit::failureMessage(reason));
    return kit;
}

QWidget *ModulePages::makeFromKit(QWidget *(*make)(ModuleKit &kit))
{
    ModuleKit *made = kit();
    return made ? make(*made) : nullptr;
}

QWidget *ModulePages::questions(bool staged)
{
    QPointer<QWidget> &page = m_pages[slot(ModuleId::Questions)];
    // staged counts only when the module is first made; later calls return the existing module
    // whatever staged is.
    if (!page)
        page = makeQuestions(staged);
    return madeQuestions();
}

QWidget *ModulePages::madeQuestions() const
{
    return m_pages[slot(ModuleId::Questions)].data();
}

QWidget *ModulePages::makeQuestions(bool staged)
{
    ModuleKit *made = kit();
    return made ? made->makeQuestions(m_window, m_contactText, staged, [this] { emit restartWanted(); }) : nullptr;
}

void ModulePages::whenQuestionsFirstPageMade(QObject *context, std::function<void()> done)
{
    // Only a made module has a first page to wait for, and only a loaded kit makes one.
    if (QWidget *questions = madeQuestions())
        ModuleKit::get(nullptr)->whenFirstPageMade(questions, context, std::move(done));
}

void ModulePages::makeRemainingQuestionPages()
{
    if (QWidget *questions = madeQuestions())
        ModuleKit::get(nullptr)->makeRemainingPages(questions);
}

void ModulePages::refreshQuestions()
{
    if (QWidget *questions = madeQuestions())
        ModuleKit::get(nullptr)->refresh(questions);
}

bool ModulePages::hasUnrecordedAnswers() const
{
    QWidget *questions = madeQuestions();
    // With no module made this is false without touching the kit.
    return questions && ModuleKit::get(nullptr)->hasUnrecordedAnswers(questions);
}

void ModulePages::hideSearchCompleter()
{
    if (QWidget *questions = madeQuestions())
        ModuleKit::get(nullptr)->hideSearchCompleter(questions);
}

QWidget *ModulePages::makeVideo()
{
    ModuleKit *made = kit();
    if (!made)
        return nullptr;
    // The video page's exam tab runs in the question-bank module, made when first needed.
    return made->makeVideo(this, [this](ExamKind kind) {
        // Asks with staged false, so the first exam request makes all of the module's first pages
        // at once; a null result (library not loadable) opens nothing.
        if (QWidget *questions = this->questions())
            ModuleKit::get(nullptr)->openVideoComputerExam(questions, kind);
    });
}

QWidget *ModulePages::makeMoreFunctions()
{
    // A child of the window, not of ModulePages; the destructor deletes it through m_pages.
    auto *more = new MoreFunctionsPage(m_window);
    // Forwarded signal to signal, so the window connects only to ModulePages.
    connect(more, &MoreFunctionsPage::commandChosen, this, &ModulePages::commandChosen);
    return more;
}
