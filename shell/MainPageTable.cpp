/*
 * Maps each page or command id of the main window to one static entry: an object name, a caption
 * marked for translation under "MainWidget", four numbers, and lambdas. These make or return the
 * entry's page, run an action, and paint the page in a skin colour. Ids 0 to 7 are the home screen
 * and the module pages; the pages of ids 2 to 7 are made on first request and kept in MainWidget
 * members. Ids 10 to 16 have no page, only an action. pageEntry finds an entry by its id.
 */
#include "shell/MainPageTable.h"

#include "core/PublicIniData.h"
#include "papers/PaperPage.h"
#include "papers/ReadTestSitesUi.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/HomePageUpUi.h"
#include "shell/MoreFunctionsPage.h"
#include "video/VideoMainUi.h"
#include "widgets/WebLink.h"

// The table is a function-local static built on the first call, so a returned pointer stays valid
// for the rest of the process.
const MainWidget::PageEntry *MainWidget::pageEntry(int id)
{
    using W = MainWidget;
    // Fields are positional: a null lambda means the entry has no such step.
    static const PageEntry table[] = {
        {0, "button_HomePage", QT_TRANSLATE_NOOP("MainWidget", "首页"), 214, 250, 178, 5, nullptr, nullptr,
         [](W &w) { w.showHomePage(); },
         [](W &w, const QString &c) {
             // Each skin painter checks its member, because the page may not have been made yet; a
             // page made later takes m_skinColor when it is made.
             if (w.m_homeUp)
                 w.m_homeUp->setSkinColor(c);
         }},
        {1, "button_Questions", QT_TRANSLATE_NOOP("MainWidget", "题库"), 228, 229, 179, 1,
         [](W &w) -> QWidget * { return w.questionsModule(); },
         [](const W &w) -> QWidget * { return w.m_questions; }, nullptr,
         [](W &w, const QString &c) {
             // The question-bank module is also given the skin's name.
             if (w.m_questions)
                 w.m_questions->setSkinColor(w.m_skinName, c);
         }},
        {2, "button_YaTi", QT_TRANSLATE_NOOP("MainWidget", "押题"), 249, 240, 152, 2,
         [](W &w) -> QWidget * {
             // The first call makes the page, with tab buttons and skin colour; later calls return
             // the same page.
             if (!w.m_yaTi) {
                 w.m_yaTi = new PaperPage(ExamKind::PredictedPaper);
                 w.m_yaTi->initTabButtons(w.m_skinColor);
                 w.m_yaTi->setSkinColor(w.m_skinColor);
             }
             return w.m_yaTi;
         },
         [](const W &w) -> QWidget * { return w.m_yaTi; }, nullptr,
         [](W &w, const QString &c) {
             if (w.m_yaTi)
                 w.m_yaTi->setSkinColor(c);
         }},
        {3, "button_QuanTi", QT_TRANSLATE_NOOP("MainWidget", "圈题"), 249, 240, 152, 8,
         [](W &w) -> QWidget * {
             if (!w.m_quanTi) {
                 w.m_quanTi = new PaperPage(ExamKind::CircledPaper);
                 w.m_quanTi->initTabButtons(w.m_skinColor);
                 w.m_quanTi->setSkinColor(w.m_skinColor);
             }
             return w.m_quanTi;
         },
         [](const W &w) -> QWidget * { return w.m_quanTi; }, nullptr,
         [](W &w, const QString &c) {
             if (w.m_quanTi)
                 w.m_quanTi->setSkinColor(c);
         }},
        {4, "button_Video", QT_TRANSLATE_NOOP("MainWidget", "视频"), 214, 250, 178, 3,
         [](W &w) -> QWidget * {
             // The video page is made without a parent and kept in m_video.
             if (!w.m_video) {
                 w.m_video = new VideoMainUi;
                 // The video page's exam tab runs in the question-bank module, made when first needed.
                 W *window = &w;
                 // The window is the connection's context, so the connection goes with the window.
                 // questionsModule() is called each time the signal arrives, not here.
                 connect(w.m_video, &VideoMainUi::sendVideoTalk, window,
                         [window](ExamKind kind) { window->questionsModule()->receiveVideoTalk(kind); });
                 w.m_video->initTabButtons(w.m_skinColor);
                 w.m_video->setSkinColor(w.m_skinColor);
             }
             return w.m_video;
         },
         [](const W &w) -> QWidget * { return w.m_video; }, nullptr,
         [](W &w, const QString &c) {
             if (w.m_video)
                 w.m_video->setSkinColor(c);
         }},
        {5, "button_MiJuan", QT_TRANSLATE_NOOP("MainWidget", "密卷"), 214, 250, 178, 4,
         [](W &w) -> QWidget * {
             // No tab buttons here. This entry's action calls initPaperList on m_miJuan without a
             // check, so it may run only after this maker has made the page.
             if (!w.m_miJuan) {
                 w.m_miJuan = new PaperPage(ExamKind::SecretPaper);
                 w.m_miJuan->setSkinColor(w.m_skinColor);
             }
             return w.m_miJuan;
         },
         [](const W &w) -> QWidget * { return w.m_miJuan; },
         [](W &w) { w.m_miJuan->initPaperList(); },
         [](W &w, const QString &c) {
             if (w.m_miJuan)
                 w.m_miJuan->setSkinColor(c);
         }},
        {6, "button_ReadTestSites", QT_TRANSLATE_NOOP("MainWidget", "考点"), 160, 252, 216, 7,
         [](W &w) -> QWidget * {
             // Made once and painted in the current colour; later calls return the same page.
             if (!w.m_testSites) {
                 w.m_testSites = new ReadTestSitesUi;
                 w.m_testSites->setSkinColor(w.m_skinColor);
             }
             return w.m_testSites;
         },
         [](const W &w) -> QWidget * { return w.m_testSites; }, nullptr,
         [](W &w, const QString &c) {
             if (w.m_testSites)
                 w.m_testSites->setSkinColor(c);
         }},
        {7, "button_movefuntions", QT_TRANSLATE_NOOP("MainWidget", "更多"), 214, 250, 178, 6,
         [](W &w) -> QWidget * {
             if (!w.m_moreFunctions) {
                 // The one page made with the window as its parent; its tile presses go to
                 // receiveCellPress, as entry 11 does with tile 4 (SubjectCatalogue in
                 // MainCommands' table).
                 w.m_moreFunctions = new MoreFunctionsPage(&w);
                 connect(w.m_moreFunctions, &MoreFunctionsPage::sendCellPress, &w, &MainWidget::receiveCellPress);
                 w.m_moreFunctions->setSkinColor(w.m_skinColor);
             }
             return w.m_moreFunctions;
         },
         [](const W &w) -> QWidget * { return w.m_moreFunctions; }, nullptr,
         [](W &w, const QString &c) {
             if (w.m_moreFunctions)
                 w.m_moreFunctions->setSkinColor(c);
         }},
        {10, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, [](W &w) { w.openFeedback(); }, nullptr},
        {11, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, [](W &w) { w.receiveCellPress(4); }, nullptr},
        {12, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, [](W &w) { w.showSetExamTime(); }, nullptr},
        {13, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, [](W &w) { w.receiveAboutApp(); }, nullptr},
        {14, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, [](W &w) { w.receiveBkData(); }, nullptr},
        {15, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr,
         [](W &w) { WebLink::open(&w, WebServices::host(WebServices::Host::WebSite)); }, nullptr},
        {16, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, [](W &w) { w.receiveDataRecoveryWidget(false); }, nullptr},
    };
    // A linear scan over 15 entries; ids 8 and 9, like any other id the table does not hold, find
    // nothing.
    for (const PageEntry &entry : table) {
        // The first entry with the id is returned, and the ids as written are unique.
        if (entry.id == id)
            return &entry;
    }
    // Callers get null for an id with no entry.
    return nullptr;
}
