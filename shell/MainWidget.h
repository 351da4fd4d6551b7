#pragma once
// The main window of studydesk: a frameless window with the module buttons, the window and
// synchronisation buttons in its title bar and one page area for the current module page. It
// composes the parts that decide without a widget and shows what they tell:
//   StartUpController   the start-up (initStartUp): the window, or the subject catalogue when
//                       no usable bank exists;
//   SyncFlow            what follows a synchronisation (SyncSession runs its dialogs);
//   SkinController, ExamDateController, RepairController, RestartController  their flows;
//   MainCommands        what the menu entries, tiles and buttons past the modules stand for
//                       (run() does a command);
// and the widget parts: TitleBar, ModulePages (the modules' table and their pages, made once),
// HomeOverlay (the home screen sliding over the page area) and MainDialogs.

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/Kinds.h"
#include "core/ModuleSet.h"
#include "shell/HomeOverlay.h"
#include "shell/MainCommands.h"
#include "shell/ModuleId.h"
#include "shell/SyncFlow.h"

class ExamDateController;
class IndexBuild;
class QEventLoopLocker;
class IndexBuildBar;
class MainDialogs;
class ModulePages;
class QPropertyAnimation;
class RepairController;
class RestartController;
class SingleInstance;
class SkinController;
class SkinDialog;
class StartUpController;
class SyncSession;
class TitleBar;
struct Skin;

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

    // Start-up: the window is up afterwards (its home screen is made in the turn after its first
    // paint), or the subject catalogue is open instead.
    void initStartUp();
    // The same start, each of its steps in a turn of the event loop of its own (fontconfig set
    // up, the bank's open begun, the skin, the window's style sheets, its native window and
    // layout, the open taken over and the window shown), so that none keeps the event loop
    // waiting for the others: the program's main() starts so, and the window is up once the
    // loop has run them.
    void startInTurns();
    // The subject catalogue in place of the main window.
    void showSelectSubjectsDialog();
    // Starts a new instance of the program (same arguments, same working folder) and ends this
    // one; when the start fails the user is told and this instance stays open. True when the
    // new instance was started (RestartController).
    bool restartApplication();
    // The guard that keeps this the one copy of the program in its folder (main() sets it):
    // a restart hands it over to the new copy, the exit stops it answering as the window fades.
    // Without one a restart only starts the new copy.
    void setSingleInstance(SingleInstance *instance);
    // True while the home overlay is shown (or sliding in).
    bool isHomePageShown() const { return m_home->isShown(); }
    // The build of the bank's indexes that the window starts after its first paint.
    IndexBuild *indexBuild() const { return m_indexes; }

public slots:
    // The updater's hand-over (StartUpController::takeOverUpdater), also before its time.
    void takeOverUpdater();
    // The module is selected and its page shown (made when it is not made yet), the home screen
    // slid away; Home slides the home screen in over the page shown.
    void showModule(ModuleId module);
    // A click on a module button of the title bar or a module picture of the home screen: a
    // module page not made yet is made in this turn of the event loop and shown (showModule) in
    // the next, so that neither keeps input waiting long; the question-bank module makes its frame
    // in this turn, its home page and bar over the next turns, is shown after them and then makes
    // its other pages one per turn. A module made already is shown at once.
    void openModule(ModuleId module);
    // Does a command of the menu, the tiles and the home screen's buttons (MainCommands.h).
    void run(MainCommand command);
    // A skin chosen (SkinDialog): the window, its menus and every page made take it.
    void receiveSkinDialogColor(const QString &skinimage, const QString &color, const QString &hovercolor);
    // A subject chosen in the catalogue: its bank folder is stored and the program restarts
    // (after the question about typed answers not recorded, when there are any).
    void receiveCurrentDBPath(const QString &dbpath);
    // The exit the user confirmed: the synchronisation first when it is on, then the fade-out.
    void closeMainWidget();

private slots:
    void on_pushButton_skin_clicked();
    void on_pushButton_min_clicked();
    void on_pushButton_max_clicked();
    void on_pushButton_exit_clicked();
    // 数据同步: synchronises now.
    void on_pushButton_synchronise_clicked();
    // 自动同步: the synchronisation at start and at exit switched on or off (stored).
    void on_checkBox_autoSynchronise_clicked();

protected:
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    using StartStep = std::function<bool()>;
    // The steps of the start in their order; a step that returns false ends the start there.
    QVector<StartStep> startSteps();
    void runStartStep();
    void readSettings();
    // Connects the start-up's and the flows' signals to what the window shows.
    void connectStartUp();
    void connectFlows();
    void showHomePage();
    // Builds the bank's missing indexes (after the first paint, after a restore or repair), with
    // the strip that tells of it.
    void startIndexBuild();
    void applySkin(const Skin &skin);
    void applyLogos();
    void clearPageArea();
    void toggleMaximised();
    void closeWidget();
    // Typed answers of chapter practice not recorded would go with a restart: go runs after the
    // question (the exit's) is confirmed, or at once when there are none.
    void askBeforeRestart(std::function<void()> go);

    Ui::MainWidget *ui;

    // Settings taken at construction.
    QString m_dbFolder;
    QString m_packageUrl;
    Edition m_edition = Edition::Maker;
    QString m_contactText;
    QString m_programVersion;

    // The parts the window composes, its children.
    StartUpController *m_startUp = nullptr;
    SkinController *m_skin = nullptr;
    ExamDateController *m_examDate = nullptr;
    RepairController *m_repair = nullptr;
    RestartController *m_restart = nullptr;
    ModulePages *m_pages = nullptr;
    HomeOverlay *m_home = nullptr;
    TitleBar *m_titleBar = nullptr;
    SyncSession *m_sync = nullptr;
    // The bank's indexes, built after the first paint (and again after a restore), and the strip
    // that tells of it (made with the first build).
    IndexBuild *m_indexes = nullptr;
    IndexBuildBar *m_indexBar = nullptr;
    bool m_buildIndexesAfterPaint = false;
    // The large pictures of the style sheets asked for at the first paint (event()).
    bool m_sheetPicturesAsked = false;

    // Navigation state. Choosing the module selected again does nothing until the home screen
    // is made, but for the video module, the one selected at construction.
    ModuleId m_currentModule = ModuleId::Video;
    bool m_navLocked = false;
    std::optional<ModuleId> m_opening; // a module openModule made, to be shown once made
    // The home screen is made in the turn after the window's first paint (event()).
    bool m_homeAfterPaint = false;
    // The steps of a start in turns not run yet.
    QVector<StartStep> m_stepsLeft;
    // Keeps the program from ending for want of a window while it starts (the notice of a bank
    // that did not open closed before the catalogue stands): taken as the start looks for the
    // bank, let go once the window is shown or the catalogue (and 数据修复) are open.
    std::shared_ptr<QEventLoopLocker> m_startHold;

    SingleInstance *m_instance = nullptr;
    MainDialogs *m_dialogs = nullptr;
    QPointer<SkinDialog> m_skinDialog;
    QPropertyAnimation *m_fadeOut = nullptr;
};
