#pragma once
// The data repair dialog (数据修复): asks the API host which package holds the subject's bank,
// downloads it into "DataRecovery", unpacks it (checked, off the GUI thread), merges the fresh
// bank into a scratch copy of the user's bank (the bank writer's mergeBanks; every step that
// holds the bank runs on the writer, in order with the program's writes), copies the
// package's pictures into the data folder and only then puts the merged bank in place over
// "DarezedAD.db" by a rename; the user's backup "BKDarezedAD.db" is never written (only
// 数据备份 replaces it). The merged bank goes in place only while the
// live bank is in the state the scratch copy was taken from: a change another program commits
// meanwhile refuses the repair (it is never thrown away). A failure at any step leaves the live
// bank and the backup as they were and offers a retry. A bank that fails its integrity check
// is not merged: the records of the user that can still be read go into the package's bank
// (core/BankRescue.h), which then goes in place the same way; the damaged file is kept aside and
// the user is told how many records were rescued and whether some were lost. The dialog
// cannot be closed while the merge runs; deleted meanwhile, it waits for the merge and puts the
// connection back on the live bank.
//
// A finished repair stays on screen with its outcome (what was saved, what was lost, where the
// damaged bank was kept) and the button 重新启动: the user reads it and goes on when they choose,
// by that button, Return, the close button or Esc (restartChosen). Nothing restarts before.

#include <QDialog>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "core/BackgroundJob.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/SqliteClass.h"
#include "widgets/FailureWords.h"

class ChoiceDialog;
class SelectSubjectsDialog;
class WebDownload;

namespace Ui {
class DataRecoveryWidget;
}

class DataRecoveryWidget : public QDialog
{
    Q_OBJECT
public:
    explicit DataRecoveryWidget(QWidget *parent = nullptr);
    ~DataRecoveryWidget() override;

    void init(bool isstart);
    // Reads the subject (from the bank; where the bank cannot say, from every other place that
    // knows it, else the user picks it), then asks for its package; a failure is told in the
    // status line. 0.
    int startRecovery();
    QString parseDownlink(const QByteArray &json);

    // 0 ready, 1 repairing, 2 finished.
    int stage() const { return m_stage; }
    // Called off the GUI thread as a file step begins ("unpack", "images"), for tests that hold
    // the step there.
    static std::atomic<void (*)(const char *step)> beforeFileStepForTests;
    // True while a step of the repair runs off the GUI thread (the subject's read, a file step,
    // the scratch copy, the merge, the merged bank put in place) or its clean-up (the connection
    // back on the live bank, the scratch copy removed) is still to be done.
    bool isBusy() const { return isWorking() || m_cleanUp.isPending(); }
    bool isMerging() const { return m_merging; }
    QString statusText() const;

signals:
    // The repair has finished: its outcome is shown, the dialog stays.
    void sendDataRecovery();
    // The user has seen the finished repair's outcome and goes on (once): the program restarts
    // on the repaired bank.
    void restartChosen();

private slots:
    void on_pushButton_clicked();
    void on_pushButton_startdatarecovery_clicked();
    void receiveUpdateDataProgress(qint64 current, qint64 total);
    void receiveGetJsonFinish(QByteArray json);
    void receiveDownFileFinish(QString filename);
    void receiveNetworkError(QNetworkReply::NetworkError error);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    enum class Waiting { Nothing, Json, Package };
    // A step of the repair runs: the dialog cannot be closed.
    bool isWorking() const
    {
        return m_jobs->isBusy() || m_merging || m_subjectRead.isPending() || m_bankStep.isPending()
            || m_restoreStep.isPending() || !m_subjectQuestion.isNull();
    }
    void setStatus(const QString &text);
    // The status line grows (and the dialog with it) until its whole text shows.
    void fitStatus();
    // Asks the API host which package holds the subject (goods and isn: its sysConfig values).
    int askForPackage(const QString &goods, const QString &isn);
    void backToReady();
    // The subject where the bank cannot say it (it does not open, its settings cannot be read):
    // InstalledSubjects::subjectOf, off the GUI thread; else the user picks it (pickSubject).
    void findSubjectElsewhere();
    // Opens the subject catalogue for the user to pick the subject of the bank.
    void pickSubject();
    // Runs a file step (step: "unpack", "images") off the GUI thread; then, on the GUI thread,
    // done with work's message (empty: ok). While it runs, 停止修复 raises the flag work is
    // given: a step that ends stopped ends the attempt as stopped (repairStopped), not done.
    void runFileStep(const char *step, const std::function<QString(const std::atomic<bool> &stop)> &work,
                     const std::function<void(const QString &)> &done);
    // The user stopped the repair in a file step: the attempt ends with nothing replaced.
    void repairStopped();
    // The scratch copy of the live bank (or the rescue of a damaged one) on the bank's writer.
    void copyLiveBank(const QString &packageBank, const QString &scratch);
    // Asks whether the package is of the bank's subject (nothing else could tell); goOn on
    // 继续修复, else the attempt ends with nothing replaced.
    void confirmSubject(const std::function<void()> &goOn);
    void startMerge();
    void showMergeStep(const MergeStep &step);
    // The merge has ended, either way: the dialog may be closed again.
    void mergeEnded();
    void mergeFailed(const BankError &error);
    void finishRepair();
    void putMergedBankInPlace();
    void repairFailed(const QString &message);
    QString scratchPath() const;
    // On the bank's writer, after the steps asked for before: reopen puts the connection back on
    // the live bank, removeScratch removes the scratch copy and its journal.
    void cleanUp(bool reopen, bool removeScratch);
    // The package's folder "DataRecovery" beside the program, as a full path.
    QString packageFolderPath() const;
    // What keeps the repair from its end, looked for before anything is downloaded: the bank
    // that cannot be read or written (a folder in its place, a broken link, another user's or
    // read-only file, its folder), a folder where the scratch copy goes, the program's folder
    // that takes no package, a package folder left by an earlier attempt that cannot be
    // removed (a folder inside it of another user's). Unknown: none.
    FileFailure checkBeforeRepair() const;
    // Ends the attempt with the failure of step told (FailureWords), ready for another.
    void refuse(FailureWords::Step step, const FileFailure &why);

    Ui::DataRecoveryWidget *ui;
    WebDownload *m_net = nullptr;
    QString m_packageFolder = QStringLiteral("DataRecovery");
    QString m_dataDir;
    BankRequest<SubjectRows> m_subjectRead;
    BankRequest<RepairCopy> m_bankStep; // the scratch copy
    BankRequest<BankFileOutcome> m_restoreStep; // the merged bank put in place
    BankRequest<int, MergeStep> m_merge;
    BankRequest<SqliteClass::OpenResult> m_cleanUp; // the last clean-up asked for
    BackgroundJob *m_jobs = new BackgroundJob(this); // the file steps, one at a time
    bool m_fileStep = false; // a file step that 停止修复 stops runs
    std::shared_ptr<std::atomic<bool>> m_stopAsked; // raised by 停止修复 for the file step that runs
    bool m_merging = false;
    bool m_onScratch = false; // the connection is (or will be) on the scratch copy
    BankState m_copiedState; // the live bank's state the scratch copy was taken from
    QString m_subjectCode; // the subject's code (sysKeMu): its package is "installnew_<code>.zip"
    QString m_pickedPackage; // the package of the subject the user picked, where nothing knew it
    QPointer<SelectSubjectsDialog> m_picker; // the catalogue the subject is picked from
    QString m_pickedName; // the name of the subject the user picked
    QPointer<ChoiceDialog> m_subjectQuestion; // whether the package is the bank's subject
    QString m_rescued; // what a repair of a damaged bank rescued (empty for a healthy bank)
    QString m_keptAside; // the copy of a damaged bank kept aside by this attempt
    QString m_runningHint; // the form's hint while the repair runs
    bool m_pickNext = false; // the subject found was not the bank's: the user picks it next time
    Waiting m_waiting = Waiting::Nothing;
    int m_stage = 0;
    int m_statusHeight = 0; // the status line's height in the form
    int m_statusGrowth = 0; // how much it has grown for its text
    bool m_restartTold = false;
};
