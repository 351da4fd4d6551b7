#pragma once
// The one place that turns a failure into the words the user reads: what failed (the step the
// user took), why (the cause the data layer found, core/FailureCause.h, with the file or folder
// it was met on) and what it means. Pages never show the data layer's text (the statement, the
// database's English, a result code): they log it and tell through here.
//
// A sentence is "<what failed>：<why>。<what it means>", for example
//     答题记录没有保存：题库文件“…/DarezedAD.db”是只读的，无法写入，请去掉它的只读属性后再试。
//     练习可以继续，但本页的答案不会被记住。
// The steps and their words form one table (FailureWords.cpp); every text this place can
// produce is listed by tools/failurewords (step × cause), and tests/shell/tst_failurewords
// holds that none of them carries a statement, a Latin word or a number beyond the place named.
//
// A damaged bank is told once in a run, whichever page meets it first, with the offer of
// 数据修复 (RepairOffer); it is told again after the bank was replaced (a restore, a repair).

#include <QObject>
#include <QString>
#include <QVector>

#include "core/BankFiles.h"
#include "core/BankResult.h"
#include "core/FailureCause.h"

class QWidget;

namespace FailureWords {

// What the user was doing when it failed. Writes of the bank (through the bank writer), file
// steps (backup, restore, repair, settings, the bank's open, the video list) and reads of the
// bank.
enum class Step {
    // writes of the bank
    SaveAnswer,           // an answer, favourite or note of a question cell
    ClearRecords,         // 清除记录 of a section
    SaveChapterChoice,    // the simulated exam's chosen chapters
    SaveExamCounts,       // the simulated exam's question counts
    SaveExamDate,         // the exam date
    SaveLessonProgress,   // a lesson's download and play state
    SaveExamReport,       // an exam's report into the learning records
    DeleteLearningRecord, // a learning record deleted
    SaveSearchHistory,    // the search page's history
    SaveSyncRecords,      // the downloaded synchronisation records imported
    SaveSyncState,        // the synchronisation's state after an accepted upload
    SavePhone,            // the phone typed in the feedback dialog
    // file steps
    SaveSettings,         // Config.ini
    Backup,
    Restore,
    RepairCheck,          // what the repair checks before anything is downloaded
    RepairDownload,       // the package's folder "DataRecovery" beside the program
    RepairUnpack,
    RepairPackage,        // the package is not the bank's subject
    RepairCopy,           // the scratch copy of a healthy bank
    RepairRescue,         // the records of a damaged bank carried into the package's bank
    RepairMerge,
    RepairImages,
    RepairPutInPlace,     // the repaired bank put in place of the live one
    OpenBank,             // the bank's open at start
    ReadVideoList,        // the lesson player's list of the user's own video folders
    SaveVideoList,
    // reads of the bank
    ReadRecentChapters,   // the bank home's continue-learning list
    ReadCounts,           // the bank home's answer counts
    ReadChapters,         // the chapter tree
    ReadSections,         // a chapter's sections
    ReadRecords,          // a record list (favourites, wrong answers, notes, review)
    ReadLearningRecords,  // the learning-report history
    ReadLearningRecord,   // one learning record
    ReadPapers,           // a paper list
    ReadPaper,            // the questions of a paper
    ReadTestSites,        // the tree of 考点阅读
    Search,               // a search of the questions (the hits found before are listed)
    ReadChapterCounts,    // the simulated exam's chapter counts
    ReadExamTypes,        // the simulated exam's question types
    ReadSyncJournal,      // the journal rows to synchronise
    ReadSubject,          // the subject of the bank (repair, error reports)
    ReadModules,          // the modules the bank offers, read at start (its settings)
};

// Every step, in the order above (for the table of what the user can be told).
QVector<Step> allSteps();
// The step's name as the enum writes it ("SaveAnswer").
QString name(Step step);
// True for the reads of the bank.
bool isRead(Step step);
// The causes a failure of step can come to (what the table of texts lists for it).
QVector<FailureCause> causesOf(Step step);

// The sentence for a failure of step with cause at place (a file or folder; may be empty).
QString text(Step step, FailureCause cause, const QString &place = QString());
QString text(Step step, const FileFailure &failure);
// Config.ini not written, naming the settings the user chose that were not kept (names from
// ConfigKeys::userSettingName): "设置“皮肤”没有保存：<why>。".
QString settingsNotSaved(const QStringList &names, const FileFailure &failure);
// A failure of the bank's database (a read or write through the bank reader or writer): its cause
// found by its kind and a look at the bank's file (FailureCauses::ofBankError).
QString text(Step step, const BankError &error);
// A step on a bank file that failed (backup, restore, the repair's copies): its cause, or where
// the step did not find one, the cause its result stands for.
QString text(Step step, const BankFileOutcome &outcome);
// The cause a bank failure comes to (for a page that decides by it: a damaged bank).
FileFailure causeOf(const BankError &error);

// Tells a failure of the bank that a page met, in a box of the page's window: a damaged bank
// through RepairOffer (once in a run), anything else in text(step, error). The data layer's
// text goes to the log.
void tell(QWidget *page, Step step, const BankError &error);
// For a page that shows the failure in a place of its own (a label, a status line): the data
// layer's text goes to the log, a damaged bank is offered the repair (RepairOffer, once in a
// run), and the words to show are returned (text(step, error)).
QString meet(QWidget *page, Step step, const BankError &error);
// For a page that tells in a box of its own (UserNotice::showIn): as meet(), but empty where
// the failure was told already (a damaged bank, through RepairOffer): nothing more to show.
QString forBox(QWidget *page, Step step, const BankError &error);

// For a page that read only a part of what it shows: as forBox(), in the page's own words of what
// failed and of what is shown, with the cause between them: "<failed>：<why>。<shown>" (for
// example "记录没有全部读出：<why>。列出的只是已读出的记录。"). Empty where the failure was told
// already (a damaged bank, through RepairOffer).
QString partForBox(QWidget *page, Step step, const BankError &error, const QString &failed, const QString &shown);

// The offer of 数据修复 for a damaged bank: made once per bank, whichever page meets the damage
// first. The main window connects repairWanted to the repair dialog.
class RepairOffer : public QObject
{
    Q_OBJECT
public:
    static RepairOffer &instance();
    // Shows the offer (for step: "<what failed>：题库文件已损坏…") unless it was shown for this
    // bank already. True when it was shown now.
    bool offer(QWidget *page, Step step);
    // The bank was replaced (restored, repaired): its damage is told again.
    void forget() { m_offered = false; }

signals:
    // The user chose 数据修复.
    void repairWanted();

private:
    explicit RepairOffer(QObject *parent);
    bool m_offered = false;
};

} // namespace FailureWords
