#pragma once
// The main window of studydesk: a frameless window with the module buttons, the window and
// synchronisation buttons in its title bar and one page area for the current module page.
// The constructor only reads settings; initStartUp() finds and opens the bank and shows the
// window (or the subject catalogue when no usable bank exists).

#include <QDate>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/Kinds.h"
#include "dataservices/SyncOutcome.h"

class AboutApp;
class ChoiceDialog;
class ConfigDialog;
class DataRecoveryWidget;
class DataSynchronizationDialog;
class FeedBaceDialog;
class HomePageDownUi;
class HomePageUpUi;
class MiJuanUi;
class MoreFuntionsUi;
class MyMessageBox;
class NavigateButton;
class QMenu;
class QParallelAnimationGroup;
class QPropertyAnimation;
class QTimer;
class QuanTiWidget;
class QuestionsMainUI;
class ReadTestSitesUi;
class SelectSubjectsDialog;
class SingleInstance;
class SetExamTime;
class SkinDialog;
class VideoMainUi;
class WelcomeWidget;
class YaTiWidget;

namespace Ui {
class MainWidget;
}

class MainWidget : public QWidget
{
    Q_OBJECT
public:
    // How long a failed synchronisation at exit stays on screen before the program closes.
    static constexpr int kSyncFailureShownMs = 1500;
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    // Built-in versions that the stored ones are raised to at start.
    static const char *const ProgramVersion;
    static const char *const DatabaseVersion;
    static const char *const ImagesVersion;

    // Start-up: 0 in every case (the window is up, or the subject catalogue is open instead).
    int initStartUp();
    // Opens the bank through the start-up widget and prepares the window: 0, or -2 when the
    // bank did not open.
    int initWelcomeWidget();
    // Hides the module buttons of modules the bank lacks; -1 when a sysConfig read fails.
    int initModuleVisibility();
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
    // atStart: the synchronisation at start-up, whose failure to reach the service (offline)
    // closes its dialog by itself after kSyncFailureShownMs and stays on the button's tool tip.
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
    void receiveStaredOK();
    void receiveButtonSlot(int id);
    // A click on a module button of the title bar or a tile of the home screen: a module page
    // not made yet is made in this turn of the event loop and shown (receiveButtonSlot) in the
    // next, so that neither keeps input waiting long; the question-bank module then makes its
    // other pages one per turn. Any other id goes to receiveButtonSlot at once.
    void openModule(int id);
    void receiveNavigateButton(bool);
    void receiveConfigAction(bool);
    void receiveCellPress(int id);
    void receiveMoveFunctionOutOutline(int index);
    void receiveSkinDialogColor(QString skinimage, QString color, QString hovercolor);
    void receiveDataSynchronization(SyncOutcome outcome);
    // A synchronisation ended with a failure: at exit, shown for kSyncFailureShownMs, then the
    // exit goes on; at start, one that could not reach the service likewise goes by itself.
    void receiveSynchronizationFailed(const QString &message);
    void receiveChoiceDialogOk();
    void closeMainWidget();
    void closeWidget();
    void receiveMainWidget();
    void receiveCurrentDBPath(QString dbpath);
    void receiveDataRecovery();
    void recieveFeedbace();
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

private:
    void raiseStoredVersions();
    void takeOverDiscInstallation();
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
    // What a navigation id does (see the table); null for an id that does nothing.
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
    YaTiWidget *m_yaTi = nullptr;
    QuanTiWidget *m_quanTi = nullptr;
    VideoMainUi *m_video = nullptr;
    MiJuanUi *m_miJuan = nullptr;
    ReadTestSitesUi *m_testSites = nullptr;
    MoreFuntionsUi *m_moreFunctions = nullptr;
    HomePageUpUi *m_homeUp = nullptr;
    HomePageDownUi *m_homeDown = nullptr;

    // Dialogs and helpers (created without parent; a new one replaces and frees the last).
    WelcomeWidget *m_welcome = nullptr;
    QTimer *m_startTimer = nullptr;
    ChoiceDialog *m_exitDialog = nullptr;
    QPointer<MyMessageBox> m_messageBox;
    QPointer<SelectSubjectsDialog> m_subjectDialog;
    QPointer<ConfigDialog> m_backupDialog;
    SingleInstance *m_instance = nullptr;
    QPointer<FeedBaceDialog> m_feedbackDialog;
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
    int m_openingId = -1; // a module openModule made, to be shown in the next turn
};
