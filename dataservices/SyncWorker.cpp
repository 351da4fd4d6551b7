#include "dataservices/SyncWorker.h"

#include <QDebug>
#include <QIODevice>

#include <memory>
#include <numeric>
#include <utility>

#include "core/BackgroundFree.h"
#include "core/BackgroundJob.h"
#include "dataservices/FormQuery.h"
#include "dataservices/Logging.h"
#include "dataservices/ReadAndWriteAddDataXML.h"

namespace {
const QString kJournalTable = QStringLiteral("tQueLog");
const QString kQuestionTable = QStringLiteral("tQue");
} // namespace

SyncWorker::SyncWorker(QObject *parent)
    : QObject(parent)
    , m_job(new BackgroundJob(this))
{
    // A run's result may cross threads in a queued connection (and a test's spy).
    qRegisterMetaType<SyncWorker::Result>();
}

SyncWorker::~SyncWorker()
{
    requestStop();
    // The import's progress reaches this object from the writer's thread: the import (rolled
    // back now) ends before this object goes. Nothing of the run is delivered.
    m_import.waitForWork();
    m_import.drop();
    m_journal.drop();
    m_job->wait();
    // The journal rows of an export (tens of thousands) are freed off the GUI thread.
    BackgroundFree::destroy(std::exchange(m_tables, {}));
}

void SyncWorker::setTableList(const QVector<SyncTableData> &tables)
{
    BackgroundFree::destroy(std::exchange(m_tables, tables));
}

void SyncWorker::setStep(Step step)
{
    m_step = step;
}

void SyncWorker::setReplyText(QString text)
{
    m_replyText = text;
    m_replyBody.clear();
}

void SyncWorker::setReplyBody(ReplyBody body)
{
    m_replyBody.clear();
    m_replyBody.append(std::move(body));
    m_replyText.clear();
}

QString SyncWorker::getMessage() const
{
    return m_message;
}

void SyncWorker::requestStop()
{
    m_stop.storeRelaxed(1);
}

void SyncWorker::start()
{
    if (isRunning())
        return;
    m_stop.storeRelaxed(0);
    if (m_step == Step::Import) {
        // The reply goes with the job: this object keeps none of it.
        QString text;
        ReplyBody body;
        std::swap(text, m_replyText);
        body.append(std::move(m_replyBody));
        m_job->run(
            this,
            [text, body](JobControl &) mutable { return readDownload(std::move(text), std::exchange(body, ReplyBody())); },
            [this](Download download, const QString &) { importDownload(std::move(download)); });
        return;
    }
    // The run works on copies of the table states; they come back with the result.
    emit sendPressValueAndText(10, 100, QStringLiteral("正在获取需要同步的数据"));
    m_journal = BankReader::instance().journalSince(m_tables);
    m_journal
        .then(this, [this](QVector<SyncTableData> read) {
            if (m_stop.loadRelaxed()) {
                Outcome outcome;
                outcome.result.step = Step::Export;
                outcome.result.ending = Ending::Cancelled;
                outcome.message = QStringLiteral("数据同步已取消");
                takeOutcome(std::move(outcome));
                return;
            }
            writeDocument(std::move(read));
        })
        .orElse(this, [this](const BankError &error) {
            Outcome outcome;
            outcome.result.step = Step::Export;
            outcome.result.ending = Ending::BankFailed;
            outcome.result.error = error;
            outcome.message = error.text;
            qCWarning(lcSync).noquote() << "journal not read:" << error.text;
            emit sendPressValueAndText(100, 100, QString());
            takeOutcome(std::move(outcome));
        });
}

bool SyncWorker::isRunning() const
{
    return m_job->isBusy() || m_import.isPending() || m_journal.isPending();
}

bool SyncWorker::wait(int msecs)
{
    // The bank's part of a run ends on its own thread; what follows it is delivered here
    // through the event loop, which this does not run.
    return m_import.waitForWork(msecs) && m_journal.waitForWork(msecs) && m_job->wait(msecs);
}

void SyncWorker::takeOutcome(Outcome outcome)
{
    m_message = outcome.message;
    m_parts = std::move(outcome.parts);
    if (outcome.result.step == Step::Export && outcome.result.ending == Ending::Done)
        m_tables = std::move(outcome.tables);
    emit sendThreadOver(outcome.result);
}

SyncWorker::Download SyncWorker::readDownload(QString replyText, ReplyBody replyBody)
{
    Download download;
    download.outcome.result.step = Step::Import;
    // An empty answer holds no records.
    const bool fromBody = !replyBody.isEmpty();
    if (fromBody ? replyBody.isBlankText() : replyText.trimmed().isEmpty()) {
        download.outcome.result.ending = Ending::NothingToImport;
        download.outcome.message = QStringLiteral("没有需要下载的数据");
        return download;
    }
    ReadAndWriteAddDataXML document;
    QVector<SyncTableData> tables;
    // The bytes are read as UTF-8 up to their first NUL a few kilobytes at a time, here rather
    // than on the GUI thread, and each piece goes once read: the download is never held twice.
    int read = 0;
    if (fromBody) {
        const std::unique_ptr<QIODevice> reader = replyBody.takeReader(true);
        read = document.readSyncXml(reader.get(), tables);
    } else {
        read = document.readSyncXml(replyText, tables);
    }
    if (read < 0) {
        download.outcome.message = document.getErrorString(); // for the log
        download.outcome.result.ending = Ending::Unreadable;
        qCWarning(lcSync) << "download unreadable:" << download.outcome.message;
        return download;
    }
    replyText.clear();
    for (SyncTableData &table : tables) {
        if (table.tableName == kJournalTable)
            download.batches.append(std::move(table.rows));
    }
    return download;
}

void SyncWorker::importDownload(Download download)
{
    if (download.outcome.result.ending != Ending::Done) {
        takeOutcome(std::move(download.outcome));
        return;
    }
    // Each journal table of the download in one transaction of its own, in order; the first
    // that fails ends the import. The progress comes from the writer's thread, which stops
    // (and rolls back) when a stop is asked for.
    const auto progress = [this](int done, int total) {
        emit sendPressValueAndText(done, total, QStringLiteral("正在同步数据……%1/%2").arg(done).arg(total));
        return m_stop.loadRelaxed() == 0;
    };
    m_import = BankWriter::instance().importSyncRecords(kQuestionTable, std::move(download.batches), progress);
    m_import
        .then(this, [this](int applied) {
            qCDebug(lcSync) << "imported" << applied << "rows";
            Outcome outcome;
            outcome.result.step = Step::Import;
            takeOutcome(std::move(outcome));
        })
        .orElse(this, [this](const BankError &error) {
            // A stop asked for rolls the import back: that is its only failure then.
            Outcome outcome;
            outcome.result.step = Step::Import;
            outcome.result.ending = m_stop.loadRelaxed() ? Ending::Cancelled : Ending::BankFailed;
            outcome.result.error = error;
            outcome.message = error.text;
            if (outcome.result.ending == Ending::BankFailed)
                qCWarning(lcSync).noquote() << "import refused:" << error.text;
            takeOutcome(std::move(outcome));
        });
}

void SyncWorker::writeDocument(QVector<SyncTableData> tables)
{
    m_job->run(this, [tables](JobControl &) { return documentOf(tables); },
               [this](Outcome outcome, const QString &) {
                   emit sendPressValueAndText(30, 100, outcome.message);
                   takeOutcome(std::move(outcome));
               });
}

QVector<SyncWorker::UploadPart> SyncWorker::uploadPartsOf(const QVector<SyncTableData> &tables, const QString &document)
{
    // Rows of a journal are of about one size: as many to a part as kUploadPartBytes of the
    // whole encoded document hold.
    int rows = 0;
    for (const SyncTableData &table : tables)
        rows += table.rows.size();
    // The encoded size from a sample of the document (its encoding is done part by part).
    const QString sample = document.left(64 * 1024);
    const qint64 encodedSize = sample.isEmpty() ? 0 : qint64(document.size()) * FormQuery::encode(sample).size() / sample.size();
    const int perPart = encodedSize <= kUploadPartBytes || rows == 0
                            ? qMax(1, rows)
                            : qMax(1, int(qint64(rows) * kUploadPartBytes / encodedSize));
    QVector<UploadPart> parts;
    // Each table's serial before the first part (the journal read has moved the tables' own to
    // their last row): below the first row to send.
    QVector<int> serials;
    for (const SyncTableData &table : tables)
        serials.append(table.rows.isEmpty() ? table.serial : table.rows.constFirst().lsh.toInt() - 1);
    QVector<int> from(tables.size(), 0); // where the parts so far left each table's rows
    do {
        QVector<SyncTableData> slice = tables;
        int left = perPart;
        UploadPart part;
        for (int t = 0; t < tables.size(); ++t) {
            const QVector<SyncRow> &all = tables.at(t).rows;
            const int n = qMin(left, all.size() - from.at(t));
            slice[t].rows = all.mid(from.at(t), n);
            from[t] += n;
            left -= n;
            part.rows += n;
            if (n > 0)
                serials[t] = slice.at(t).rows.constLast().lsh.toInt();
        }
        part.serials = serials;
        part.encodedDocument = FormQuery::encode(ReadAndWriteAddDataXML::syncDocument(slice, 1));
        parts.append(std::move(part));
    } while (std::accumulate(from.cbegin(), from.cend(), 0) < rows);
    return parts;
}

SyncWorker::Outcome SyncWorker::documentOf(QVector<SyncTableData> tables)
{
    Outcome outcome;
    outcome.result.step = Step::Export;
    ReadAndWriteAddDataXML document;
    // The upload text is kept even when the file cannot be written; the file is only a copy.
    if (document.writeSyncXml(documentFileName(), tables) < 0)
        qCWarning(lcSync) << "sync document file:" << document.getErrorString();
    outcome.result.document = document.getXmlString();
    // The upload body is large: its encoding is done here, not on the GUI thread.
    outcome.parts = uploadPartsOf(tables, outcome.result.document);
    outcome.message = QStringLiteral("获取同步数据完毕正在同步");
    outcome.tables = std::move(tables);
    qCDebug(lcSync) << outcome.message;
    return outcome;
}
