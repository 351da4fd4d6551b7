#pragma once
// Page 0 of the question-bank module: how far the whole bank has been worked (five counts and
// two bars), how long ago the user last practised, the chapters practised most recently (one
// row each, "继续学习" opens chapter practice there), a start button and the service links of
// the edition. Building the page starts the one-time maintenance of a newly installed bank (in
// its modal progress dialog, bankhome/RemoveExtraDataDialog); the page reads the bank only after
// it has ended.
//
// The counts and the continue-learning list come from requests of the bank reader
// (questionStateCounts, recentChapters), as does the check whether the maintenance is due; until
// the first counts arrive their labels show no numbers. The page never writes to the bank itself.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/BankReader.h"
#include "core/MaintenanceStore.h"

namespace Ui {
class HomePageWidget;
}
class RemoveExtraDataDialog;

class HomePageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HomePageWidget(QWidget *parent = nullptr);
    ~HomePageWidget() override;

    // Reads the counts and the continue-learning list again (shown as they arrive); while a load
    // runs nothing changes. Returns 0.
    int initData();
    void closePage();
    // Opens the address stored under "ContactUs/<key>" in the browser (http and https only).
    void openContactUrl(const QString &key);

    // The study-state line for the latest answer seen from today.
    // hasRecord false: nothing practised yet.
    static QString studyStateText(bool hasRecord, const QDateTime &latest, const QDate &today);
    // The study-state line when the chapters practised last could not be read, and why.
    static QString recentNotReadText(const BankError &error);
    // What the study-state line says until the user's study is read.
    static QString loadingText();
    // True while the counts or the continue-learning list load, and while the list's rows are
    // made (a few per turn of the event loop).
    bool isLoading() const { return m_counts.isPending() || m_recent.isPending() || m_listing; }
    // True while the page checks whether the one-time maintenance is due and while it runs; an
    // initData() meanwhile is made once it ends.
    bool isMaintaining() const { return m_maintenanceCheck.isPending() || !m_maintenance.isNull(); }

signals:
    void sendStartlearn();
    // A row was chosen: the chapter with its counts, the continue-learning entry and the
    // parent's name.
    void chapterChosen(const ChapterRow &chapter, SectionEntry entry, QString parentName);
    // The check for the one-time maintenance started with the page has ended, with the
    // maintenance it started if it was due (its state is in Config.ini).
    void maintenanceEnded();

private slots:
    void receivetQueLogAnswerHistory(int index, const RecentChapter &chapter);
    void receiveTableCellData(int row);
    void on_tableWidget_doubleClicked(QModelIndex index);
    void on_pushButton_startlearn_clicked();
    void on_pushButton_hygienicQualification_clicked();
    void on_pushButton_physicianQualification_clicked();
    void on_pushButton_licensedPharmacist_clicked();

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void applyServiceArea();
    // The one-time maintenance, as far as Config.ini "Remove/Type" and the bank say it is due.
    void runOneTimeMaintenance();
    void startMaintenance(MaintenanceDue due);
    void maintenanceDone(const MaintenanceResult &result);
    void maintenanceOver();
    void recordMaintenance(const MaintenanceResult &result);
    void showNoCounts();
    // The counts could not be read: the words of the failure where they stand.
    void showCountsFailed(const QString &words);
    void showCountLabels(bool shown);
    void showCounts(const QuestionStateCounts &counts);
    void showStudyState();
    void releaseRecords();
    // Makes the next rows of the continue-learning list received; the rest in the next turn.
    void listRecentSlice();

    Ui::HomePageWidget *ui;
    QVector<RecentChapter> m_records;  // the chapters of the rows made, by row
    QVector<RecentChapter> m_unlisted; // the list received, while its rows are made
    int m_nextUnlisted = 0;            // its first chapter without a row
    bool m_listing = false;
    QString m_skinColor;
    Edition m_edition = Edition::Maker;
    BankRequest<MaintenanceDue> m_maintenanceCheck;
    BankRequest<QuestionStateCounts> m_counts;
    BankRequest<QVector<RecentChapter>> m_recent;
    QPointer<RemoveExtraDataDialog> m_maintenance; // while the one-time maintenance runs
    bool m_refreshAfterMaintenance = false;
};
