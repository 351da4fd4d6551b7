#pragma once
// The main window of studydesk: a frameless window with the module buttons, the window and
// synchronisation buttons in its title bar and one page area for the current module page.
// The constructor only reads settings; initStartUp() runs the start-up (StartUpController: it
// finds and opens the bank) and shows what it decides: the window, or the subject catalogue when
// no usable bank exists. What follows a synchronisation is SyncFlow's table; what each
// navigation id shows is the page table (MainPageTable.h).

#include <QDate>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/Kinds.h"
#include "shell/SyncFlow.h"

class AboutApp;
class ChoiceDialog;
class ConfigDialog;
class DataRecoveryWidget;
class DataSynchronizationDialog;
class FeedbackDialog;
class HomePageDownUi;
class HomePageUpUi;
class MoreFunctionsPage;
class MyMessageBox;
class NavigateButton;
class PaperPage;
class QMenu;
class QParallelAnimationGroup;
class QPropertyAnimation;
class QuestionsMainUI;
class ReadTestSitesUi;
class SelectSubjectsDialog;
class SingleInstance;
class SetExamTime;
class SkinDialog;
class StartUpController;
class VideoMainUi;

namespace Ui {
class MainWidget;
}

class MainWidget : public QWidget
{
    Q_OBJECT
public:
    // How long a failed synchronisation at exit stays on screen before the program closes.
    static constexpr int kSyncFailureShownMs = SyncFlow::kFailureShownMs;
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    // Start-up: 0 in every case (the window is up, or the subject catalogue is open instead).
    int initStartUp();
    // The subject catalogue in place of the main window.
    void showSelectSubjectsDialog();

    void initNavigateButtons();
    // The module buttons' animation strips (after the first paint, or when the title bar is
    // first needed).
    void loadNavigationPictures();
    void initConfigMenu();
    int showHomePage();
    void hideHomePageAnimation(int id);
    void initHomePageAnimations();
    void deleteHomePageAnimations();
    void moveToCenter(QWidget *w);
    // atStart: the synchronisation at start-up (SyncFlow::Occasion::AtStart).
    void showDataSynchronizationDialog(bool autoStart, bool atStart = false);
    // Starts a new instance of the program (same arguments, same working folder) and ends this
    // one; when the start fails the user is told and this instance stays open. True when the
    // new instance was started.
    bool restartApplication();
    // The guard that keeps this the one copy of the program in its folder (main() sets it):
    // a restart hands it over to the new copy. Without one a restart only starts the new copy.
    void setSingleInstance(SingleInstance *instance) { m_instance = instance; }
    // Opens a web page of the edition ("OnLineInformation", "OnLineCurriculum") in the desktop's
    // browser; 0.
    int openOnLinePage(QString name);
    // The address openOnLinePage opens for a name (empty for an unknown name).
    QString onLinePageAddress(const QString &name) const;
    void showSetExamTime();
    // True while the home overlay is shown (or sliding in).
    bool isHomePageShown() const { return m_homeUp && !m_homeHidden; }

public slots:
    // The updater's hand-over (StartUpController::takeOverUpdater), also before its time.
    void takeOverUpdater();
    void receiveButtonSlot(int id);
    // A click on a module button of the title bar or a tile of the home screen: a module page
    // not made yet is made in this turn of the event loop and shown (receiveButtonSlot) in the
    // next, so that neither keeps input waiting long; the question-bank module then makes its
    // other pages one per turn. Any other id goes to receiveButtonSlot at once.
    void openModule(int id);
    // An entry of the settings menu (its index: 0 切换科目 … 5 数据同步); others do nothing.
    void receiveConfigAction(int entry);
    void receiveCellPress(int id);
    void receiveMoveFunctionOutOutline(int index);
    void receiveSkinDialogColor(QString skinimage, QString color, QString hovercolor);
    void receiveChoiceDialogOk();
    void closeMainWidget();
    void closeWidget();
    void receiveMainWidget();
    void receiveCurrentDBPath(QString dbpath);
    void receiveDataRecovery();
    void openFeedback();
    void receiveBkData();
    void receiveDataRecoveryWidget(bool isstart);
    void receiveAboutApp();
    void receiveDateTime(QDate date);

private slots:
    void on_pushButton_skin_clicked();
    void on_pushButton_min_clicked();
    void on_pushButton_max_clicked();
    void on_pushButton_exit_clicked();
    void on_pushButton_clicked();
    void on_checkBox_clicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keepOnScreen(const QSize &oldSize);
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The home screen's controls that take Tab, in their order (shown ones only).
    QList<QWidget *> homeTiles() const;
    // Connects the start-up's signals to what the window shows.
    void connectStartUp();
    // Hides the module buttons of the ids the bank lacks.
    void removeModules(const QList<int> &ids);
    // A synchronisation dialog told its outcome or a failure: SyncFlow's step for it is done.
    void receiveSyncOutcome(DataSynchronizationDialog *dialog, SyncOutcome outcome);
    void receiveSyncFailure(DataSynchronizationDialog *dialog, const QString &message);
    SyncFlow::Occasion syncOccasion(const DataSynchronizationDialog *dialog) const;
    void followSync(DataSynchronizationDialog *dialog, SyncFlow::Occasion occasion, const SyncFlow::Step &step);
    void applyLogos();
    void clearPageArea();
    void showPage(QWidget *page);
    // Keeps keys and shortcuts from the page under the home screen (or lets them through again).
    void coverPage(bool covered);
    // The question-bank module, created on first use; staged: with its home page only (see
    // openModule).
    QuestionsMainUI *questionsModule(bool staged = false);
    // The page of a module id when it is made, else null.
    QWidget *madePage(int id) const;
    void showMessage(const QString &message);
    void toggleMaximised();
    void openSubjectCatalogue();
    NavigateButton *buttonOfModule(int id) const;
    struct PageEntry;
    // What a navigation id does (the table of MainPageTable.cpp); null for an id that does nothing.
    static const PageEntry *pageEntry(int id);

    Ui::MainWidget *ui;

    // Settings taken at construction.
    QString m_dbFolder;
    QString m_packageUrl;
    Edition m_edition = Edition::Maker;
    QString m_contactText;
    QString m_programVersion;
    QString m_skinName;
    QString m_skinColor;
    QString m_lightColor;

    // Navigation state.
    QList<NavigateButton *> m_navButtons;
    int m_currentModule = 4;
    int m_selectedId = -1;
    bool m_navLocked = false;
    bool m_homeHidden = false;
    bool m_pageCovered = false;
    bool m_navBuilt = false;
    bool m_navPicturesLoaded = false;
    QStringList m_menuTexts;
    QMenu *m_menu = nullptr;

    // Module pages, built on first use.
    QuestionsMainUI *m_questions = nullptr;
    PaperPage *m_yaTi = nullptr;
    PaperPage *m_quanTi = nullptr;
    VideoMainUi *m_video = nullptr;
    PaperPage *m_miJuan = nullptr;
    ReadTestSitesUi *m_testSites = nullptr;
    MoreFunctionsPage *m_moreFunctions = nullptr;
    HomePageUpUi *m_homeUp = nullptr;
    HomePageDownUi *m_homeDown = nullptr;

    StartUpController *m_startUp = nullptr;
    // Dialogs and helpers (created without parent; a new one replaces and frees the last).
    ChoiceDialog *m_exitDialog = nullptr;
    QPointer<MyMessageBox> m_messageBox;
    QPointer<SelectSubjectsDialog> m_subjectDialog;
    QPointer<ConfigDialog> m_backupDialog;
    SingleInstance *m_instance = nullptr;
    QPointer<FeedbackDialog> m_feedbackDialog;
    QPointer<DataRecoveryWidget> m_repairDialog;
    QPointer<DataSynchronizationDialog> m_syncDialog;
    QPointer<DataSynchronizationDialog> m_startSyncDialog; // the synchronisation at start-up
    QPointer<SetExamTime> m_examTimeDialog;
    QPointer<SkinDialog> m_skinDialog;
    AboutApp *m_aboutDialog = nullptr;
    QParallelAnimationGroup *m_showGroup = nullptr;
    QParallelAnimationGroup *m_hideGroup = nullptr;
    QPropertyAnimation *m_fadeOut = nullptr;

    bool m_closing = false;
    // The bank did not open and may be damaged: the repair is offered over the catalogue.
    bool m_offerRepair = false;
    int m_openingId = -1; // a module openModule made, to be shown in the next turn
};
