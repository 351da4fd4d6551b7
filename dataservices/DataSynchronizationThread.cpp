/*
 * Runs one synchronisation step, importing downloaded records or exporting the journal, on a
 * BackgroundJob so the caller's thread is not blocked. The caller sets the table states, the step
 * and, for an import, the reply, then calls start(). The job hands an Outcome to takeOutcome,
 * which keeps its message, unreadable flag and encoded document and announces the end with
 * sendThreadOver. requestStop raises a shared atomic flag that the running job polls.
 */
#include "dataservices/DataSynchronizationThread.h"

#include <QDebug>

#include <utility>

#include "core/BackgroundJob.h"
#include "core/SqliteClass.h"
#include "dataservices/FormQuery.h"
#include "dataservices/Logging.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/ReadAndWriteAddDataXML.h"
#include "dataservices/ReadJsonAndWriteJson.h"

namespace {
// Only downloaded tables with this name are imported; every other table in the reply is skipped.
const QString kJournalTable = QStringLiteral("tQueLog");
const QString kQuestionTable = QStringLiteral("tQue");
} // namespace

DataSynchronizationThread::DataSynchronizationThread(QObject *parent)
    : QObject(parent)
    , m_job(new BackgroundJob(this))
{
    // sendThreadOver reaches the dialog from the run's thread: its step crosses by name.
    qRegisterMetaType<Step>();
}

DataSynchronizationThread::~DataSynchronizationThread()
{
    // The stop flag is raised before waiting so that a running import's progress callback returns
    // false and the job can end sooner.
    requestStop();
    m_job->wait(); // its result is not delivered
}

void DataSynchronizationThread::setTableList(const QList<SyncTableData *> &tables)
{
    // Only the pointers are kept: takeOutcome writes a successful export's states back through
    // them, so these tables must outlive the run.
    m_tables = tables;
}

void DataSynchronizationThread::setStep(Step step)
{
    m_step = step;
}

void DataSynchronizationThread::setReplyText(QString text)
{
    m_replyText = text;
    // Only one form of the reply is held at a time; setReplyBody clears the text in the same way.
    m_replyBody.clear();
}

void DataSynchronizationThread::setReplyBody(const QByteArray &body)
{
    m_replyBody = body;
    m_replyText.clear();
}

QString DataSynchronizationThread::getMessage() const
{
    return m_message;
}

void DataSynchronizationThread::requestStop()
{
    // A relaxed store is enough for this flag, since it carries only a request to stop and no
    // other data.
    m_stop.storeRelaxed(1);
}

void DataSynchronizationThread::start()
{
    if (isRunning())
        return;
    // The flag is cleared so that a stop requested for an earlier run does not cancel this one.
    m_stop.storeRelaxed(0);
    const auto done = [this](Outcome outcome, const QString &) { takeOutcome(std::move(outcome)); };
    if (m_step == Step::Import) {
        // The reply goes with the job: this object keeps none of it.
        QString text;
        QByteArray body;
        std::swap(text, m_replyText);
        std::swap(body, m_replyBody);
        m_job->run(this, [this, text, body](JobControl &) mutable {
            // The exchange moves the bytes out of the lambda's own capture, so that copy does not
            // keep the reply alive while importRecords decodes it.
            return importRecords(std::move(text), std::exchange(body, QByteArray()));
        }, done);
        return;
    }
    // The run works on copies of the table states; they come back with the result.
    QVector<SyncTableData> tables;
    tables.reserve(m_tables.size());
    // The run works on copies, so the caller's tables are only touched again by takeOutcome, on
    // this object's side.
    for (const SyncTableData *table : qAsConst(m_tables))
        tables.append(*table);
    m_job->run(this, [this, tables](JobControl &) { return exportRecords(tables); }, done);
}

bool DataSynchronizationThread::isRunning() const
{
    return m_job->isBusy();
}

bool DataSynchronizationThread::wait(int msecs)
{
    return m_job->wait(msecs);
}

void DataSynchronizationThread::takeOutcome(Outcome outcome)
{
    m_message = outcome.message;
    m_unreadable = outcome.unreadable;
    m_encodedDocument = std::move(outcome.encodedDocument);
    // A failed or cancelled export leaves the caller's sync states as they were, so its rows are
    // read again next time.
    if (outcome.step == Step::Export && outcome.ret == 0) {
        for (int i = 0; i < m_tables.size() && i < outcome.tables.size(); ++i)
            *m_tables[i] = outcome.tables.at(i);
    }
    emit sendThreadOver(outcome.ret, outcome.step, outcome.document);
}

DataSynchronizationThread::Outcome DataSynchronizationThread::importRecords(QString replyText, QByteArray replyBody)
{
    Outcome outcome;
    outcome.step = Step::Import;
    // Decoded here rather than on the GUI thread; the bytes go once they are text.
    if (!replyBody.isNull()) {
        // Once the body is turned into text it is dropped, so the reply is not held twice while
        // the XML is parsed.
        replyText = NetworkManager::decode(replyBody);
        replyBody = QByteArray();
    }
    // An empty answer holds no records.
    if (replyText.trimmed().isEmpty()) {
        // Here ret keeps Outcome's default and no records are imported.
        outcome.message = QStringLiteral("没有需要下载的数据");
        return outcome;
    }
    ReadAndWriteAddDataXML document;
    QList<SyncTableData *> tables;
    if (document.readSyncXml(replyText, tables) < 0) {
        outcome.message = document.getErrorString();
        outcome.unreadable = true;
        outcome.ret = -1;
        qCWarning(lcSync) << "download unreadable:" << outcome.message;
        return outcome;
    }
    replyText.clear();
    SqliteClass *db = SqliteClass::getSqliteClass();
    for (SyncTableData *table : qAsConst(tables)) {
        if (table->tableName != kJournalTable)
            continue;
        const auto progress = [this](int done, int total) {
            emit sendPressValueAndText(done, total, QStringLiteral("正在同步数据...%1/%2").arg(done).arg(total));
            // Returning false asks importSyncRecords to stop, which happens once requestStop has
            // been called.
            return m_stop.loadRelaxed() == 0;
        };
        int applied = 0;
        if (db->importSyncRecords(kQuestionTable, table->rows, progress, &applied) < 0) {
            outcome.message = db->lastErrorText();
            outcome.ret = -1;
            // Stopping at the first failure means no later journal table is imported in this run.
            break;
        }
        qCDebug(lcSync) << "imported" << applied << "of" << table->rows.size() << "rows";
    }
    // The tables allocated by readSyncXml are freed after the loop, whether the import succeeded
    // or broke off.
    ReadJsonAndWriteJson::deleteTables(tables);
    return outcome;
}

DataSynchronizationThread::Outcome DataSynchronizationThread::exportRecords(QVector<SyncTableData> tables)
{
    Outcome outcome;
    outcome.step = Step::Export;
    // ret starts at -1, so every early return below counts as a failure.
    outcome.ret = -1;
    emit sendPressValueAndText(10, 100, QStringLiteral("正在获取需要同步的数据"));
    QList<SyncTableData *> states;
    for (SyncTableData &table : tables)
        states.append(&table);
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->getJournalSince(states) < 0) {
        outcome.message = db->lastErrorText();
        emit sendPressValueAndText(100, 100, outcome.message);
        return outcome;
    }
    // The stop flag is only checked once the journal has been read in full; that read itself is
    // not interrupted.
    if (m_stop.loadRelaxed()) {
        outcome.message = QStringLiteral("数据同步已取消");
        return outcome;
    }
    ReadAndWriteAddDataXML document;
    // The upload text is kept even when the file cannot be written; the file is only a copy.
    if (document.writeSyncXml(documentFileName(), states) < 0)
        qCWarning(lcSync) << "sync document file:" << document.getErrorString();
    outcome.document = document.getXmlString();
    // The upload body is large: its encoding is done here, not on the GUI thread.
    outcome.encodedDocument = FormQuery::encode(outcome.document);
    outcome.message = QStringLiteral("获取同步数据完毕正在同步");
    outcome.tables = std::move(tables);
    outcome.ret = 0;
    emit sendPressValueAndText(30, 100, outcome.message);
    qCDebug(lcSync) << outcome.message;
    return outcome;
}
