#pragma once
// The question-bank module: the widget the main window shows for "题库". It holds the sliding
// navigation bar at its left edge, a page area that shows one page at a time, a title bar
// (above the home page only) and a contact bar. It owns the module's twelve pages and switches
// them by the page the bar chooses (questionbank/BankPage.h), opens chapter practice in place of
// the page that asked for it and moves on to the next section or back.
//
// The main window calls, once: setContactText and initModulePages (the bar is made usable and
// opens the home page); later refresh after a synchronisation and hideSearchCompleter on mouse
// releases. The pages and the bar follow the skin of the theme (widgets/Theme) by themselves.
// The module refreshes itself when a restore puts another bank in place.
//
// A click of the user opens the module in stages instead, so that no turn of the event loop is
// long: the module's frame in the click's turn, then makeFirstPageInStages (the home page, the
// bar and the home page opened, each in a turn of its own, then firstPageMade) or initFirstPage
// (all at once) in place of
// initModulePages, then, once the module is shown, makeRemainingPages makes the other kept pages
// one per turn of the event loop, after the home page has listed its rows (never in a turn of
// its listing). A page asked for before its turn is made when it is shown;
// initModulePages makes the rest at once.
//
// The practice page and the skill-practice page are never deleted while one of their own
// signals is being delivered: a page that goes is hidden and taken out of the page area at
// once and deleted later; the practice page's bank request is dropped with the page.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <optional>

#include "core/BankReader.h"
#include "core/Records.h"

#include "core/Kinds.h"
#include "practice/ReturnQuestionsDialog.h"
#include "questionbank/BankPage.h"

class CollectionWidget;
class ErrorQuestionWidget;
class ExamQuestionsWidget;
class FindQuestionWidget;
class HomePageWidget;
class LearnReportWidget;
class NavigationForm;
class NewKnowWidget;
class ProxyReadHtmlWidget;
class QuickBackQuestions;
class SimulatedExamWidget;
class ChapterPracticePage;
class ComputerExamWidget;
class UserTextWidget;

namespace Ui {
class QuestionsMainUI;
}

class QuestionsMainUI : public QWidget
{
    Q_OBJECT
public:
    explicit QuestionsMainUI(QWidget *parent = nullptr);
    ~QuestionsMainUI() override;

    void setContactText(QString text);
    void initModulePages();
    // The home page and the navigation bar only (see above).
    void initFirstPage();
    // The same over the next three turns of the event loop: the home page in the first, the
    // bar in the second, the home page opened beside it in the third; then firstPageMade.
    void makeFirstPageInStages();
    // Makes the kept pages not made yet, one per turn of the event loop, once the home page is
    // not loading.
    void makeRemainingPages();
    // True once every kept page is made.
    bool allPagesMade() const;
    // The page shown reads again. Chapter practice shown opens again on its section, at the
    // question it showed, with the answers typed and not recorded back in their cells.
    void refresh();
    void hideSearchCompleter();
    // Chapter practice is open with typed answers not recorded (they go when the program ends).
    bool hasUnrecordedAnswers() const;
    // The module's pages, in the order of its page table.
    static QList<BankPage> pages();

    // The module's parts, for the main window's tests and the pages' owners.
    NavigationForm *navigation() const { return m_navigation; }
    QWidget *currentPage() const;
    // The page shown last by showPage (chapter practice takes the place of the page it was
    // opened from, which stays the page shown here).
    BankPage shownPage() const { return m_shownPage; }
    bool isTitleShown() const;
    int roomWidth() const;
    HomePageWidget *homePage() const { return m_homePage; }
    ExamQuestionsWidget *chapterList() const { return m_examQuestions; }
    ErrorQuestionWidget *errorPage() const { return m_errorQuestions; }
    CollectionWidget *collectionPage() const { return m_collection; }
    UserTextWidget *notesPage() const { return m_userText; }
    ComputerExamWidget *computerExamPage() const { return m_computerExam; }
    SimulatedExamWidget *simulatedPage() const { return m_simulated; }
    FindQuestionWidget *findPage() const { return m_find; }
    NewKnowWidget *reviewPage() const { return m_newKnow; }
    LearnReportWidget *learnReportPage() const { return m_learnReport; }
    QuickBackQuestions *quickPage() const { return m_quickBack; }
    ChapterPracticePage *practicePage() const;
    ProxyReadHtmlWidget *skillPage() const;
    SectionEntry keptChapterType() const { return m_chapterType; }
    // The chapter practice runs in (null before any).
    const ChapterRow *keptChapter() const { return m_keptChapter ? &*m_keptChapter : nullptr; }
    QString keptParentName() const { return m_parentName; }
    // "下一节" of a continued chapter is reading the next section.
    bool isOpeningNextSection() const { return m_nextSection.isPending(); }

signals:
    // Asks the main window to restart the program (declared for the main window; the module
    // itself never asks).
    void sendMainWidget();
    // makeFirstPageInStages is done: the home page is open beside the bar.
    void firstPageMade();

public slots:
    void receiveVideoComputerExam(ExamKind kind);
    // The page is shown in the page area (made when it is not made yet); what the page shown
    // before listed goes, chapter practice shown goes.
    void showPage(BankPage page);
    void receiveHoverIn(int max, int value);
    void receiveHoverOut(int max, int value);
    void receiveStartlearn();
    // A button of the navigation bar: its page is shown, after the practice page shown asks
    // when typed answers would be lost.
    void choosePage(BankPage page);
    void receiveChapterPracticePage(const ChapterRow &data, SectionEntry entry, QString twoclass);
    void receiveSingReturn(PracticeExit exit);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The window's focus is nowhere shown or in the page area (not on the navigation bar).
    bool focusInPageArea() const;
    // The entry of the page shown takes the keys when the module is shown again.
    void keysToShownEntry();
    struct PageEntry;
    // The module's pages: how each is made, shown and left.
    static const QVector<PageEntry> &pageTable();
    void createPages();
    // Makes the kept page of the entry when it is not there yet (with the skin colour, once the
    // module has one) and returns it.
    QWidget *makePage(const PageEntry &entry);
    void makeNextPage();
    // The navigation bar, made and slid in; with openHome its buttons open the home page.
    void createNavigation(bool openHome = true);
    void closeSubForms();
    // Takes every page out of the page area and hides it.
    void clearPageArea();
    void placePage(QWidget *page);
    // Hides a page that goes, takes it out of the page area, cuts what it tells this module and
    // deletes it later.
    void retire(QWidget *page);

    Ui::QuestionsMainUI *ui;
    NavigationForm *m_navigation = nullptr;
    HomePageWidget *m_homePage = nullptr;
    ExamQuestionsWidget *m_examQuestions = nullptr;
    ErrorQuestionWidget *m_errorQuestions = nullptr;
    CollectionWidget *m_collection = nullptr;
    UserTextWidget *m_userText = nullptr;
    ComputerExamWidget *m_computerExam = nullptr;
    SimulatedExamWidget *m_simulated = nullptr;
    FindQuestionWidget *m_find = nullptr;
    QPointer<ChapterPracticePage> m_practice;
    NewKnowWidget *m_newKnow = nullptr;
    LearnReportWidget *m_learnReport = nullptr;
    QuickBackQuestions *m_quickBack = nullptr;
    QPointer<ProxyReadHtmlWidget> m_skill;
    SectionEntry m_chapterType = SectionEntry::ChapterList;
    std::optional<ChapterRow> m_keptChapter;
    BankRequest<ChapterRow> m_nextSection; // the section that "下一节" opens
    std::optional<ChapterRow> m_practiceRow; // the section chapter practice was opened on
    // What the practice page opened next takes over from the one it replaces (refresh).
    QHash<int, QString> m_carriedAnswers;
    int m_carriedFirstRow = -1;
    QString m_parentName;
    BankPage m_shownPage = BankPage::Home;
    bool m_makingPages = false; // makeRemainingPages is at work
};
