#pragma once
// The backup dialog (数据备份还原): one backup copy "BKDarezedAD.db" of the bank beside it in the
// data folder. Backup copies the live bank there, restore puts a copy of it back after a
// confirmation, which says what is replaced and opens on 取消; the bank it replaces is kept aside
// beside it ("DarezedAD-replaced-<time>.db"), and the status line says where. Both copy through a
// temporary file that is renamed into place, so a failed copy
// leaves the old backup and the live bank whole; a copy is told as done only once it passes the
// bank's integrity check, and a bank another program holds is refused after a short wait. They
// run on the bank's writer (core/BankWriter.h), in order with every write of the program, and
// the dialog cannot be closed meanwhile. A status line tells how it went. A backup whose
// subject nothing but the ids of the user's questions can tell (core/BankRescue.h) is asked
// about first, naming the subject the backup keeps and the current one.

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>

#include "core/BackgroundJob.h"
#include "core/BankWriter.h"


class ChoiceDialog;

class MyMessageBox;

namespace Ui {
class ConfigDialog;
}

class ConfigDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConfigDialog(QWidget *parent = nullptr);
    ~ConfigDialog() override;

    // True while a backup or restore runs.
    bool isBusy() const;
    QString statusText() const;
    ChoiceDialog *confirmation() const { return m_confirm; }
    // A file time as the dialog tells it: "2026年12月13日 07:24".
    static QString timeText(const QDateTime &time);
    // The restore's question for a backup of that time: what is replaced.
    static QString restoreQuestion(const QString &backupTime);

signals:
    // A backup or restore has ended (the status line tells how).
    void sendFinished(bool ok);

private slots:
    void receiveChoiceDialog();
    void on_pushButton_databk_clicked();
    void on_pushButton_Reduction_clicked();
    void on_pushButton_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    enum class Job { Backup, Restore };
    QString backupPath() const;
    static QString fileTimeText(const QString &path, bool created);
    void runJob(Job job);
    // 数据还原 pressed: the backup's subject checked off the GUI thread, then the restore's
    // question, or first the question of its subject where only the ids tell it (askSubject).
    void checkSubjectThenAsk();
    void askSubject(const QString &backupTitle, QString liveTitle);
    // A failure is told in the words of widgets/FailureWords.h, its cause with it.
    void jobFinished(Job job, const BankFileOutcome &outcome);
    // Shows text on the status line; a sentence longer than the line (a failure with its cause
    // and file, where the replaced bank is kept) is told whole in a box over the dialog, and the
    // line keeps what fits of it.
    void setStatus(const QString &text);

    Ui::ConfigDialog *ui;
    QString m_status;                // what the status line says, whole
    QPointer<MyMessageBox> m_notice; // the box a status too long for its line is told in
    ChoiceDialog *m_confirm = nullptr;
    QString m_backupTime;
    QString m_skinColor;
    BankRequest<BankFileOutcome> m_copy; // the backup or restore
    BackgroundJob *m_jobs = new BackgroundJob(this); // the backup's subject checked before the question
    bool m_checkingSubject = false;
    QPointer<ChoiceDialog> m_subjectQuestion; // whether the backup is of the bank's subject
    QPointer<QWidget> m_keysOn; // the button that had the keys when the copy began
};
