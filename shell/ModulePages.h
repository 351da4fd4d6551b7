#pragma once
// The main window's modules (shell/ModuleId.h): the table of its module buttons and their
// pages. A module page is made and set up the first time it is wanted and kept afterwards; each
// page follows the skin of the theme (widgets/Theme) by itself. Home is the home screen (the
// window's own, no page here).
//
//   module           button                 caption  plate            strip  page
//   Home             button_HomePage        首页     214, 250, 178    5      – (the home screen)
//   Questions        button_Questions       题库     228, 229, 179    1      QuestionsMainUI (a child of the window)
//   PredictedPapers  button_predictedPaper  押题     249, 240, 152    2      PaperPage, predicted papers
//   CircledPapers    button_circledPaper    圈题     249, 240, 152    8      PaperPage, circled papers
//   Video            button_Video           视频     214, 250, 178    3      VideoMainUi
//   SecretPapers     button_secretPaper     密卷     214, 250, 178    4      PaperPage, secret papers (list read when shown)
//   TestSites        button_ReadTestSites   考点     160, 252, 216    7      ReadTestSitesUi
//   MoreFunctions    button_moreFunctions   更多     214, 250, 178    6      MoreFunctionsPage (a child of the window)

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "core/ModuleSet.h"
#include "shell/MainCommands.h"
#include "shell/ModuleId.h"

class ModuleKit;
class QWidget;

class ModulePages : public QObject
{
    Q_OBJECT
public:
    struct Button {
        ModuleId module;
        const char *name; // object name of the NavigateButton
        const char *text; // caption (translated in the context "MainWidget")
        QColor plate;
        int strip; // the animation strip ":/images/NavigationLabel/OneNavigation_<strip>_Animation.png"
    };
    static const Button &button(ModuleId module);
    // True for the modules that show a page (all but Home).
    static bool hasPage(ModuleId module) { return module != ModuleId::Home; }
    // The module of the bank's module (ModuleSet).
    static ModuleId moduleOf(Module module);

    // window: its parent, and the parent of the pages that are its children.
    explicit ModulePages(QWidget *window);
    // Deletes the pages made that are not gone yet.
    ~ModulePages() override;

    void setContactText(const QString &text) { m_contactText = text; }

    // True when the pages can be made at once: the module library is loaded.
    static bool ready();
    // Loads the module library on a thread of its own; then runs in context's thread once it is
    // there (failed tells when it cannot be loaded, and then does not run).
    void prepare(QObject *context, std::function<void()> then);
    // The page of the module, made on first use; null for Home, and when the module library
    // cannot be loaded (failed tells why).
    QWidget *page(ModuleId module);
    // The page of the module when it is made, else null.
    QWidget *madePage(ModuleId module) const;
    // What is done each time a page has been shown (the secret papers read their list).
    void shown(ModuleId module);
    // The question-bank module, made on first use (null as page()); staged: its frame only,
    // which makes its home page and bar over the next turns of the event loop (done runs, queued,
    // once they are: whenQuestionsFirstPageMade) and its other pages later
    // (makeRemainingQuestionPages).
    QWidget *questions(bool staged = false);
    QWidget *madeQuestions() const;
    void whenQuestionsFirstPageMade(QObject *context, std::function<void()> done);
    void makeRemainingQuestionPages();
    // What the question-bank module does when it is made; nothing before.
    void refreshQuestions();
    void hideSearchCompleter();
    // Typed answers of chapter practice not recorded, which an exit or restart would drop.
    bool hasUnrecordedAnswers() const;

signals:
    // The question-bank module asks for a restart (a bank of another subject was put in place).
    void restartWanted();
    // The command of a tile of the more-functions page.
    void commandChosen(MainCommand command);
    // A page could not be made: the module library did not load (the message to show).
    void failed(const QString &message);

private:
    struct Maker;
    static const Maker *maker(ModuleId module);
    // The module library, loaded on first use; null after failed.
    ModuleKit *kit();
    QWidget *makeFromKit(QWidget *(*make)(ModuleKit &kit));
    QWidget *makeQuestions(bool staged);
    QWidget *makeVideo();
    QWidget *makeMoreFunctions();

    QWidget *const m_window;
    QString m_contactText;
    QPointer<QWidget> m_pages[ModuleIds::all.size()];
};
