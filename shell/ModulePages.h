#pragma once
// The main window's modules: the table of its module buttons (navigation ids 0–7: the title
// bar's buttons and the home screen's module tiles send them as numbers, so an id keeps its
// number) and their pages. A module page is made and set up the first time it is wanted and
// kept afterwards; each page follows the skin of the theme (widgets/Theme) by itself. Id 0 is the home
// screen (the window's own, no page here).
//
//   id  button                caption  plate            strip  page
//   0   button_HomePage       首页     214, 250, 178    5      – (the home screen)
//   1   button_Questions      题库     228, 229, 179    1      QuestionsMainUI (a child of the window)
//   2   button_predictedPaper           押题     249, 240, 152    2      PaperPage, predicted papers
//   3   button_circledPaper         圈题     249, 240, 152    8      PaperPage, circled papers
//   4   button_Video          视频     214, 250, 178    3      VideoMainUi
//   5   button_secretPaper         密卷     214, 250, 178    4      PaperPage, secret papers (list read when shown)
//   6   button_ReadTestSites  考点     160, 252, 216    7      ReadTestSitesUi
//   7   button_moreFunctions   更多     214, 250, 178    6      MoreFunctionsPage (a child of the window)

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/ModuleSet.h"

class QuestionsMainUI;
class QWidget;

class ModulePages : public QObject
{
    Q_OBJECT
public:
    struct Button {
        int id;
        const char *name; // object name of the NavigateButton
        const char *text; // caption (translated in the context "MainWidget")
        QColor plate;
        int strip; // the animation strip ":/images/NavigationLabel/OneNavigation_<strip>_Animation.png"
    };
    // The module ids, 0–7.
    static constexpr int kModules = 8;
    // The button of a module id; null for any other id.
    static const Button *button(int id);
    // True for the ids that show a page (1–7).
    static bool hasPage(int id) { return id >= 1 && id < kModules; }
    // The navigation id of a module of the bank (ModuleSet).
    static int idOf(Module module);

    // window: the parent of the pages that are its children.
    explicit ModulePages(QWidget *window);
    // Deletes the pages made.
    ~ModulePages() override;

    void setContactText(const QString &text) { m_contactText = text; }

    // The page of id, made on first use; null for an id without a page.
    QWidget *page(int id);
    // The page of id when it is made, else null.
    QWidget *madePage(int id) const;
    // What is done each time a page has been shown (the secret papers read their list).
    void shown(int id);
    // The question-bank module, made on first use; staged: its frame only, which makes its home
    // page and bar over the next turns of the event loop (QuestionsMainUI::makeFirstPageInStages,
    // firstPageMade) and its other pages later (QuestionsMainUI::makeRemainingPages).
    QuestionsMainUI *questions(bool staged = false);
    QuestionsMainUI *madeQuestions() const;

signals:
    // The question-bank module asks for a restart (a bank of another subject was put in place).
    void restartWanted();
    // A tile of the more-functions page (MainCommands::ofTile).
    void tilePressed(int tile);

private:
    struct Maker;
    static const Maker *maker(int id);
    QWidget *makeQuestions(bool staged);
    QWidget *makeVideo();
    QWidget *makeMoreFunctions();

    QWidget *const m_window;
    QString m_contactText;
    QPointer<QWidget> m_pages[kModules];
};
