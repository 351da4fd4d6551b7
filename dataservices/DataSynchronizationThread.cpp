#include "dataservices/DataSynchronizationThread.h"

#include <QDebug>

#include "core/BackgroundJob.h"
#include "core/SqliteClass.h"
#include "dataservices/FormQuery.h"
#include "dataservices/Logging.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/ReadAndWriteAddDataXML.h"
#include "dataservices/ReadJsonAndWriteJson.h"

namespace {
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
    requestStop();
    m_job->wait(); // before the run's data goes
    delete m_document;
}

void DataSynchronizationThread::setTableList(const QList<SyncTableData *> &tables)
{
    m_tables = tables;
}

void DataSynchronizationThread::setStep(Step step)
{
    m_step = step;
}

void DataSynchronizationThread::setReplyText(QString text)
{
    m_replyText = text;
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
    m_stop.storeRelaxed(1);
}

void DataSynchronizationThread::start()
{
    if (isRunning())
        return;
    m_stop.storeRelaxed(0);
    m_job->run([this](JobControl &) { run(); });
}

bool DataSynchronizationThread::isRunning() const
{
    return m_job->isBusy();
}

bool DataSynchronizationThread::wait(int msecs)
{
    return m_job->wait(msecs);
}

void DataSynchronizationThread::run()
{
    if (!m_document)
        m_document = new ReadAndWriteAddDataXML;
    if (m_step == Step::Import) {
        const int ret = importRecords();
        emit sendThreadOver(ret, Step::Import, QString());
    } else {
        const int ret = exportRecords();
        emit sendThreadOver(ret, Step::Export, ret == 0 ? m_document->getXmlString() : QString());
    }
}

int DataSynchronizationThread::importRecords()
{
    m_unreadable = false;
    if (!m_replyBody.isNull()) {
        // Decoded here rather than on the GUI thread; the bytes go once they are text.
        m_replyText = NetworkManager::decode(m_replyBody);
        m_replyBody = QByteArray();
    }
    // An empty answer holds no records.
    if (m_replyText.trimmed().isEmpty()) {
        m_message = QStringLiteral("没有需要下载的数据");
        return 0;
    }
    QList<SyncTableData *> tables;
    if (m_document->readSyncXml(m_replyText, tables) < 0) {
        m_message = m_document->getErrorString();
        m_unreadable = true;
        qCWarning(lcSync) << "download unreadable:" << m_message;
        return -1;
    }
    int ret = 0;
    SqliteClass *db = SqliteClass::getSqliteClass();
    for (SyncTableData *table : qAsConst(tables)) {
        if (table->tableName != kJournalTable)
            continue;
        const auto progress = [this](int done, int total) {
            emit sendPressValueAndText(done, total, QStringLiteral("正在同步数据...%1/%2").arg(done).arg(total));
            return m_stop.loadRelaxed() == 0;
        };
        int applied = 0;
        if (db->importSyncRecords(kQuestionTable, table->rows, progress, &applied) < 0) {
            m_message = db->lastErrorText();
            ret = -1;
            break;
        }
        qCDebug(lcSync) << "imported" << applied << "of" << table->rows.size() << "rows";
    }
    ReadJsonAndWriteJson::deleteTables(tables);
    m_replyText.clear();
    return ret;
}

int DataSynchronizationThread::exportRecords()
{
    m_encodedDocument.clear();
    emit sendPressValueAndText(10, 100, QStringLiteral("正在获取需要同步的数据"));
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->getJournalSince(m_tables) < 0) {
        m_message = db->lastErrorText();
        emit sendPressValueAndText(100, 100, m_message);
        return -1;
    }
    if (m_stop.loadRelaxed()) {
        m_message = QStringLiteral("数据同步已取消");
        return -1;
    }
    // The upload text is kept even when the file cannot be written; the file is only a copy.
    if (m_document->writeSyncXml(documentFileName(), m_tables) < 0)
        qCWarning(lcSync) << "sync document file:" << m_document->getErrorString();
    // The upload body is large: its encoding is done here, not on the GUI thread.
    m_encodedDocument = FormQuery::encode(m_document->getXmlString());
    m_message = QStringLiteral("获取同步数据完毕正在同步");
    emit sendPressValueAndText(30, 100, m_message);
    qCDebug(lcSync) << m_message;
    return 0;
}
