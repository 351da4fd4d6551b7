#pragma once
// Worker of the synchronisation: Step::Import imports a downloaded synchronisation document into
// the question table (all rows in one transaction; a row only when it is newer than the local
// state), Step::Export collects the journal rows not yet uploaded into the synchronisation
// document.
// The bank is reached through the bank's one writer (the import, in order with every other
// write of the program) and the bank reader (the journal rows); the document is read and
// written on a job of this object. The table states are copies of the dialog's: the run works on
// copies of them and hands them back in its result, with its message and the encoded document;
// everything the GUI thread reads here is written on the GUI thread, when the result arrives.

#include <QAtomicInt>
#include <QVector>
#include <QString>
#include <QObject>

#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/SyncTableState.h"
#include "dataservices/ReplyBody.h"

class BackgroundJob;
class ReadAndWriteAddDataXML;
class JobControl;

// sendPressValueAndText comes from the thread of the run's step (the import's progress from the
// writer's thread), sendThreadOver on this object's thread once the run's result is here.
class SyncWorker : public QObject
{
    Q_OBJECT
public:
    enum class Step { Import, Export };
    Q_ENUM(Step)
    // How a run ended.
    enum class Ending {
        Done,            // imported, or the document of the journal made
        NothingToImport, // the download was empty: nothing to import (the export follows)
        Cancelled,       // a stop was asked for: nothing of the import stays
        Unreadable,      // the download is no record document (its error in the log)
        BankFailed,      // the bank refused the import, or the journal could not be read
    };
    Q_ENUM(Ending)
    // What a run came to: its step, how it ended, the bank's failure (BankFailed) and the
    // export's document.
    struct Result {
        Step step = Step::Import;
        Ending ending = Ending::Done;
        BankError error;
        QString document;
        bool ok() const { return ending == Ending::Done || ending == Ending::NothingToImport; }
    };

    // The file that keeps the document of the last export (never read back).
    static QString documentFileName() { return QStringLiteral("DataSynchronizationDialog.xml"); }

    explicit SyncWorker(QObject *parent = nullptr);
    ~SyncWorker() override;

    void setTableList(const QVector<SyncTableData> &tables);
    // The table states: as set, and after an export that succeeded with its journal rows (the
    // serial of the last row read).
    QVector<SyncTableData> tableList() const { return m_tables; }
    void setStep(Step step);
    void setReplyText(QString text);
    // The download as it came: the run reads it as UTF-8 text up to its first NUL byte, off the
    // GUI thread, letting go of each piece once read (it is not copied into one block).
    void setReplyBody(ReplyBody body);
    // The last run's message for the log, set when its result arrives (before sendThreadOver).
    QString getMessage() const;
    // The journal of the last export in the parts it is uploaded in, each a document of its own
    // (percent-encoded for the upload body) of at most about kUploadPartBytes, in journal order:
    // a part is recorded as uploaded (its serials stored) when the service has accepted it, so a
    // slow server or proxy that takes a part only whole never holds more than one, and a failure
    // sends no accepted part again. At least one part (without rows when there are none).
    struct UploadPart {
        QByteArray encodedDocument;
        QVector<int> serials; // per table state, its serial once this part is accepted
        int rows = 0;
    };
    static constexpr int kUploadPartBytes = 256 * 1024;
    QVector<UploadPart> uploadParts() const { return m_parts; }
    // Starts the set step (nothing while a run is going on). The stop flag is cleared here,
    // before the thread runs, so a stop asked for right after this call is kept.
    void start();
    bool isRunning() const;
    // Waits for the run to end (msecs at most); false when it still runs then.
    bool wait(int msecs = -1);
    // Asks a running or starting import to roll back and end soon (and an export to end);
    // wait() after it.
    void requestStop();

signals:
    void sendPressValueAndText(int value, int max, QString text);
    void sendThreadOver(const SyncWorker::Result &result);

private:
    // What a run made; it travels in the job's result to this object's thread.
    struct Outcome {
        Result result;
        QString message; // for the log
        QVector<UploadPart> parts;
        QVector<SyncTableData> tables; // the export's copies of the table states
    };
    // The download read into its journal tables (off the GUI thread).
    struct Download {
        Outcome outcome; // not Done: the import ends with it
        QVector<QVector<SyncRow>> batches;
    };
    static Download readDownload(QString replyText, ReplyBody replyBody);
    void importDownload(Download download);
    void writeDocument(QVector<SyncTableData> tables);
    static Outcome documentOf(QVector<SyncTableData> tables);
    static QVector<UploadPart> uploadPartsOf(const QVector<SyncTableData> &tables, const QString &document);
    void takeOutcome(Outcome outcome);

    QVector<SyncTableData> m_tables;
    Step m_step = Step::Import;
    QString m_replyText;
    ReplyBody m_replyBody;
    QString m_message;
    QVector<UploadPart> m_parts;
    QAtomicInt m_stop; // read by the run's steps on their threads
    BackgroundJob *m_job; // reads the download, writes the document
    BankRequest<int> m_import;
    BankRequest<QVector<SyncTableData>> m_journal;
};

Q_DECLARE_METATYPE(SyncWorker::Result)
