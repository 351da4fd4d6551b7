#pragma once
// The synchronisation of the answer records with the synchronisation service: download the
// records newer than the stored time stamp and import them, export the journal rows not yet
// uploaded, upload them part by part (SyncWorker::uploadParts), and store the new state
// (sysConfig "sysDataSynchronization") each time the service accepted a part. A failure at any
// step leaves the stored state as the last accepted part left it, so the next synchronisation
// sends the rows not accepted again, and no accepted one.
//
// Result signal sendDataSychronizationType (widgets/SyncOutcome.h): finished or closed, no
// synchronisation wanted, data repair wanted. With the automatic start an accepted upload
// reports Finished by itself.
// A synchronisation that ends, either way, has finished: the hint under the title tells the
// outcome, and a failure is also reported by sendSynchronizationFailed (the dialog stays open);
// failedUnreachable() tells a failure to reach the service (no connection) from the others.

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/SyncTableState.h"
#include "dataservices/SyncWorker.h"
#include "widgets/SyncOutcome.h"

namespace Ui {
class DataSynchronizationDialog;
}
class BackgroundJob;
class FormQuery;
class NetworkManager;

class DataSynchronizationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DataSynchronizationDialog(QWidget *parent = nullptr);
    ~DataSynchronizationDialog() override;

    // With true a synchronisation starts at once.
    void setAutoStart(bool autoStart);
    // The program ends after this synchronisation (the one at exit). Left while it runs (the close
    // button, Escape), the run stops, a notice tells what became of the upload, and the dialog
    // tells its outcome (Finished) once the user has closed that notice. What the service did not
    // accept stays in the journal for the next synchronisation.
    void setAtExit(bool atExit) { m_atExit = atExit; }
    bool isBusy() const { return m_busy; }
    // The last synchronisation failed because the service could not be reached (no network,
    // unknown host, refused connection); false after a refusal, a wrong reply or a success.
    bool failedUnreachable() const { return m_unreachable; }
    // What the dialog says of a run stopped on the way.
    static QString cancelledText();
    // What the user is told when leaving the wait for the server's answer to a part it took.
    static QString leftWaitText();
    // What the user is told when a synchronisation at exit is left before the server took the
    // upload whole (downloading, importing, reading the journal, uploading).
    static QString stoppedText();

signals:
    void sendDataSychronizationType(SyncOutcome outcome);
    // The synchronisation ended with a failure; message is what the dialog shows.
    void sendSynchronizationFailed(const QString &message);

public slots:
    void receiveReplyFinished(int status, ReplyBody body);
    void receiveThreadOver(const SyncWorker::Result &result);
    void receivePressValueAndText(int value, int max, QString text);

private slots:
    void on_pushButton_startdatasync_clicked();
    void on_pushButton_exit_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_datarecovery_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // The parameters every request carries, with the account values read afresh.
    FormQuery accountQuery(const QString &dataKey, const QByteArray &encodedValue) const;
    // Ends a synchronisation that failed: the text shown, the start button ready again.
    void fail(const QString &text, bool unreachable = false);
    void startWorker(SyncWorker::Step step, ReplyBody reply = ReplyBody());
    // Reads the stored user record (the account values), then send() while still busy.
    void withAccount(const std::function<void()> &send);
    // Uploads the part m_part of the journal (the next once it is accepted and its state stored).
    void postPart();
    // The records of the upload's first count parts.
    int rowsOfParts(int count) const;
    // The server has taken the upload whole: the wait for its answer is shown as it runs.
    void awaitAnswer(qint64 waitMs);
    void showAnswerWait();
    // Ends the run where it stands: the pending request goes with its client, a running import
    // rolls back, and nothing of the run is told or stored any more.
    void stop();

    Ui::DataSynchronizationDialog *ui;
    SyncWorker *m_worker = nullptr;
    BackgroundJob *m_bodyJob = nullptr; // puts the upload body together
    NetworkManager *m_client = nullptr;
    QVector<SyncTableData> m_tables;
    QVector<SyncWorker::UploadPart> m_parts; // the journal's parts to upload, in order
    int m_part = 0;                          // the one being uploaded
    int m_stage = 0;
    bool m_busy = false;
    bool m_autoStart = false;
    bool m_unreachable = false;
    bool m_atExit = false;
    QString m_runningHint;
    QTimer m_answerWait;          // ticks while the upload's answer is waited for
    QElapsedTimer m_answerClock;
    qint64 m_answerWaitMs = 0;
    BankRequest<QVector<UserRecord>> m_accountRead;
    BankRequest<Written> m_stateStore;
};
