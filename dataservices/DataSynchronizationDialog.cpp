#include "dataservices/DataSynchronizationDialog.h"
#include "ui_DataSynchronizationDialog.h"

#include <QDebug>
#include <QKeyEvent>

#include "core/Account.h"
#include "core/BackgroundFree.h"
#include "core/BackgroundJob.h"
#include "core/InstalledEdition.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "dataservices/SyncWorker.h"
#include "dataservices/FormQuery.h"
#include "dataservices/Logging.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/SyncStateJson.h"
#include "dataservices/WebRequest.h"
#include "widgets/DialogStyles.h"
#include "widgets/FailureWords.h"
#include "widgets/FramelessDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"
#include "widgets/UserNotice.h"

namespace {
const QString kStateKey = QStringLiteral("sysDataSynchronization");
const QString kStartText = QStringLiteral("开始同步数据");
const QString kFailed = QStringLiteral("数据同步失败");
const QString kFailedHint = QStringLiteral("提示：数据同步没有完成。\n未上传的答题记录会在下次同步时上传。");
const QString kDoneHint = QStringLiteral("提示：数据同步已完成。");
// Account values stay out of the debug log.
const QStringList kHiddenKeys{QStringLiteral("mobi"), QStringLiteral("IDCard"), QStringLiteral("data")};
} // namespace

DataSynchronizationDialog::DataSynchronizationDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DataSynchronizationDialog)
{
    FramelessDialog::setUpModal(this, [this] { ui->setupUi(this); });
    m_bodyJob = new BackgroundJob(this);
    FramelessDialog::closeButton(ui->pushButton_exit);
    ui->pushButton_cancel->hide();
    ui->pushButton_datarecovery->hide();
    m_runningHint = ui->label_tip_2->text();
    m_answerWait.setInterval(1000);
    connect(&m_answerWait, &QTimer::timeout, this, &DataSynchronizationDialog::showAnswerWait);
    Theme::follow(this, [this] { applySkin(); });
}

DataSynchronizationDialog::~DataSynchronizationDialog()
{
    // An upload body being put together is waited for and not delivered.
    delete m_bodyJob;
    // A running worker rolls its import back (or ends its export) and is waited for.
    if (m_worker) {
        m_worker->disconnect(this);
        m_worker->requestStop();
        m_worker->wait();
        delete m_worker;
    }
    delete m_client;
    delete ui;
}

void DataSynchronizationDialog::applySkin()
{
    const QString colour = Theme::current().color();
    const QString button = DialogStyles::textButtonStyle(colour);
    for (QPushButton *b : {ui->pushButton_startdatasync, ui->pushButton_cancel, ui->pushButton_datarecovery})
        b->setStyleSheet(button);
    ui->progressBar_sync->setStyleSheet(
        QStringLiteral("QProgressBar{ border:none; background-color: rgb(230, 230, 230); text-align:center;} "
                       "QProgressBar::chunk { background-color: rgba(%1);}")
            .arg(colour));
}

void DataSynchronizationDialog::setAutoStart(bool autoStart)
{
    m_autoStart = autoStart;
    if (autoStart)
        on_pushButton_startdatasync_clicked();
}

FormQuery DataSynchronizationDialog::accountQuery(const QString &dataKey, const QByteArray &encodedValue) const
{
    PublicData *shared = PublicData::getPublicData();
    FormQuery query;
    query.add(QStringLiteral("type"), QStringLiteral("client"))
        .add(QStringLiteral("macId"), Account::current().machineId())
        .add(QStringLiteral("keMu"), shared->subjectCode)
        .addEncoded(dataKey, encodedValue)
        .add(QStringLiteral("mobi"), Account::current().mobile())
        .add(QStringLiteral("IDCard"),
             InstalledEdition::current().edition() == Edition::PartnerSite ? Account::current().idCard() : QString());
    return query;
}

void DataSynchronizationDialog::on_pushButton_startdatasync_clicked()
{
    if (PublicData::getPublicData()->subjectCode.isEmpty()) {
        ui->label_text_2->setText(QStringLiteral("您不是最新的数据库无法进行数据同步。\n使用【数据修复】后使用数据同步功能。"));
        ui->pushButton_cancel->show();
        ui->pushButton_datarecovery->show();
        ui->pushButton_startdatasync->hide();
        return;
    }
    if (m_busy)
        return;
    m_busy = true;
    m_unreachable = false;
    ui->label_tip_2->setText(m_runningHint);
    ui->pushButton_startdatasync->setText(QStringLiteral("数据同步中……"));
    ui->progressBar_sync->setMaximum(100);
    ui->progressBar_sync->setValue(0);
    ui->label_text_2->setText(QStringLiteral("正在下载服务器端的同步数据"));

    const QString error =
        SyncStateJson::readJson(PublicData::getPublicData()->sysDataSynchronization, m_tables);
    QString sysTime;
    if (m_tables.isEmpty()) {
        if (!PublicData::getPublicData()->sysDataSynchronization.isEmpty())
            qCWarning(lcSync) << "SyncStateJson::getSyncStateJson():error:" << error;
        SyncTableData table;
        table.tableName = QStringLiteral("tQueLog");
        m_tables.append(std::move(table));
    } else {
        sysTime = m_tables.constFirst().sysTime;
    }
    if (sysTime.isEmpty())
        sysTime = QStringLiteral("0");

    if (!m_client) {
        m_client = new NetworkManager;
        connect(m_client, &NetworkManager::sendReplyFinished, this, &DataSynchronizationDialog::receiveReplyFinished);
        connect(m_client, &NetworkManager::sendAwaitingAnswer, this, &DataSynchronizationDialog::awaitAnswer);
    }
    m_stage = 0;
    withAccount([this, sysTime] {
        const FormQuery query = accountQuery(QStringLiteral("sysTime"), FormQuery::encode(sysTime));
        const QString address = WebServices::address(WebServices::Host::Sync, QStringLiteral("/getRec.php"));
        qCDebug(lcSync) << "getparam:" << query.masked(kHiddenKeys);
        m_client->setNetWorkType(NetworkManager::Get, query.url(address).toString(QUrl::FullyEncoded));
        m_client->get();
    });
}

void DataSynchronizationDialog::withAccount(const std::function<void()> &send)
{
    // The account values are read from the stored user record just before each request (the
    // read brings Account up to date). When it cannot be read, the values known are sent.
    m_accountRead = BankReader::instance().userRecords();
    m_accountRead.then(this, [this, send](const QVector<UserRecord> &) {
        if (m_busy)
            send();
    }).orElse(this, [this, send](const BankError &error) {
        qCWarning(lcSync).noquote() << "user record not read:" << error.text;
        if (m_busy)
            send();
    });
}

void DataSynchronizationDialog::awaitAnswer(qint64 waitMs)
{
    if (!m_busy)
        return;
    m_answerWaitMs = waitMs;
    m_answerClock.start();
    m_answerWait.start();
    showAnswerWait();
}

void DataSynchronizationDialog::showAnswerWait()
{
    if (!m_busy) {
        m_answerWait.stop();
        return;
    }
    const QString waited =
        QStringLiteral("已等待 %1 秒，最多等待 %2 秒").arg(m_answerClock.elapsed() / 1000).arg((m_answerWaitMs + 999) / 1000);
    if (m_parts.size() <= 1) {
        ui->label_text_2->setText(QStringLiteral("数据已全部发出，正在等待服务器确认\n") + waited);
        return;
    }
    // A part of the journal: the records sent so far, this part's included (the bar with them).
    const int sent = rowsOfParts(m_part + 1);
    const int rows = rowsOfParts(int(m_parts.size()));
    ui->progressBar_sync->setMaximum(rows);
    ui->progressBar_sync->setValue(sent);
    ui->label_text_2->setText(QStringLiteral("已发出 %1/%2 条答题记录，正在等待服务器确认\n").arg(sent).arg(rows) + waited);
}

void DataSynchronizationDialog::fail(const QString &text, bool unreachable)
{
    if (!m_busy)
        return; // stopped: nothing more is told
    m_unreachable = unreachable;
    ui->label_text_2->setText(text);
    ui->label_tip_2->setText(kFailedHint);
    ui->pushButton_startdatasync->setText(kStartText);
    m_busy = false;
    emit sendSynchronizationFailed(text);
}

void DataSynchronizationDialog::startWorker(SyncWorker::Step step, ReplyBody reply)
{
    if (!m_worker) {
        m_worker = new SyncWorker;
        connect(m_worker, &SyncWorker::sendPressValueAndText, this,
                &DataSynchronizationDialog::receivePressValueAndText);
        connect(m_worker, &SyncWorker::sendThreadOver, this, &DataSynchronizationDialog::receiveThreadOver);
    }
    m_worker->wait();
    m_worker->setTableList(m_tables);
    m_worker->setStep(step);
    m_worker->setReplyBody(std::move(reply));
    m_worker->start();
}

void DataSynchronizationDialog::receiveReplyFinished(int status, ReplyBody body)
{
    m_answerWait.stop();
    if (!m_busy)
        return;
    WebRequest::Outcome outcome = m_client->outcome();
    if (!outcome.ok() || status != 200) {
        // Whatever part of a body came with a failure means nothing to the user (a server's
        // error page least of all); the log keeps its start.
        if (!body.isEmpty())
            qCWarning(lcSync) << "sync reply" << status << NetworkManager::decode(body.first(200));
        if (outcome.ok())
            outcome = WebRequest::failed(WebRequest::Failure::BadReply, status);
        // Only a server that could not be reached counts as offline (a refused certificate
        // does not: the network is there, and the user has something to check).
        fail(WebRequest::message(outcome, kFailed), outcome.failure == WebRequest::Failure::NoConnection);
        return;
    }
    if (m_stage == 0) {
        if (WebRequest::looksLikeWebPage(body.first(512))) {
            // A portal's login or an error page instead of the records.
            qCWarning(lcSync) << "sync reply is a web page:" << NetworkManager::decode(body.first(200));
            fail(WebRequest::message(WebRequest::refused(WebRequest::Refusal::HtmlPage, status), kFailed));
            return;
        }
        ui->label_text_2->setText(QStringLiteral("正在导入服务器端的同步数据"));
        startWorker(SyncWorker::Step::Import, std::move(body));
        return;
    }

    // The answer to the upload: the server had the whole body, so a failure from here on may
    // come after it stored the records.
    const WebRequest::Outcome answer = WebRequest::ofDataBody(body, status);
    if (!answer.ok()) {
        qCWarning(lcSync) << "upload answer is no answer:" << int(answer.refusal) << NetworkManager::decode(body.first(200));
        fail(WebRequest::message(WebRequest::afterUpload(answer), kFailed));
        return;
    }
    QString sysTime;
    // The upload's answer is small (WebRequest::kSmallReplyBytes at most).
    const QString error = SyncStateJson::readReplyJson(NetworkManager::decode(body.toByteArray()), &sysTime);
    if (!error.isEmpty()) {
        fail(error);
        return;
    }
    qCDebug(lcSync) << "msg:" << sysTime;
    // The part accepted: the serials of its last rows are stored with the new time stamp.
    const QVector<int> serials = m_parts.at(m_part).serials;
    for (int t = 0; t < m_tables.size(); ++t) {
        m_tables[t].sysTime = sysTime;
        m_tables[t].serial = serials.value(t, m_tables.at(t).serial);
    }
    const QString state = SyncStateJson::writeJson(m_tables);
    // The synchronisation is finished once the state of its last part is stored (on the bank's writer).
    m_stateStore = BankWriter::instance().saveSetting(kStateKey, state);
    m_stateStore
        .then(this, [this, state](const Written &) {
            PublicData::getPublicData()->sysDataSynchronization = state;
            if (!m_busy)
                return; // stopped meanwhile: the accepted part stays recorded, nothing more goes
            if (++m_part < m_parts.size()) {
                postPart();
                return;
            }
            m_parts.clear();
            ui->label_text_2->setText(QStringLiteral("数据同步完成。"));
            ui->label_tip_2->setText(kDoneHint);
            ui->pushButton_startdatasync->setText(QStringLiteral("数据同步完成"));
            m_busy = false;
            if (m_autoStart)
                emit sendDataSychronizationType(SyncOutcome::Finished);
        })
        .orElse(this, [this](const BankError &error) {
            fail(FailureWords::meet(this, FailureWords::Step::SaveSyncState, error));
        });
}

void DataSynchronizationDialog::receivePressValueAndText(int value, int max, QString text)
{
    ui->progressBar_sync->setMaximum(max);
    ui->progressBar_sync->setValue(value);
    ui->label_text_2->setText(text);
}

void DataSynchronizationDialog::receiveThreadOver(const SyncWorker::Result &result)
{
    if (!m_busy)
        return; // a run stopped while the worker ran
    // Told on this thread with the run's result: the run has ended.
    if (result.step == SyncWorker::Step::Import) {
        // Records that could not be imported are downloaded again next time: nothing is
        // uploaded now, since the accepted upload would move the time stamp past them.
        switch (result.ending) {
        case SyncWorker::Ending::Unreadable:
            fail(WebRequest::message(WebRequest::refused(WebRequest::Refusal::Unreadable, 200), kFailed));
            return;
        case SyncWorker::Ending::BankFailed:
            fail(FailureWords::meet(this, FailureWords::Step::SaveSyncRecords, result.error));
            return;
        case SyncWorker::Ending::Cancelled:
            fail(cancelledText());
            return;
        case SyncWorker::Ending::Done:
        case SyncWorker::Ending::NothingToImport:
            break;
        }
        startWorker(SyncWorker::Step::Export);
        return;
    }
    switch (result.ending) {
    case SyncWorker::Ending::BankFailed:
        fail(FailureWords::meet(this, FailureWords::Step::ReadSyncJournal, result.error));
        return;
    case SyncWorker::Ending::Cancelled:
        fail(cancelledText());
        return;
    case SyncWorker::Ending::Unreadable: // an export reads no download
    case SyncWorker::Ending::Done:
    case SyncWorker::Ending::NothingToImport:
        break;
    }
    // The export read the journal: the serials to store as its parts are accepted. Its rows
    // are in the encoded parts already; the dialog keeps none of them (freed off the GUI thread).
    m_tables = m_worker->tableList();
    for (SyncTableData &table : m_tables)
        BackgroundFree::destroy(std::exchange(table.rows, {}));
    m_parts = m_worker->uploadParts();
    m_part = 0;
    ui->progressBar_sync->setMaximum(100);
    ui->progressBar_sync->setValue(100);
    ui->label_text_2->setText(QStringLiteral("获取需要同步的数据"));
    m_stage = 1;
    // The worker has encoded the document's parts for the bodies already.
    postPart();
}

int DataSynchronizationDialog::rowsOfParts(int count) const
{
    int rows = 0;
    for (int i = 0; i < count && i < m_parts.size(); ++i)
        rows += m_parts.at(i).rows;
    return rows;
}

void DataSynchronizationDialog::postPart()
{
    if (m_parts.size() > 1) {
        const int sent = rowsOfParts(m_part);
        const int rows = rowsOfParts(int(m_parts.size()));
        ui->progressBar_sync->setMaximum(rows);
        ui->progressBar_sync->setValue(sent);
        ui->label_text_2->setText(QStringLiteral("正在上传答题记录……%1/%2").arg(sent).arg(rows));
    }
    withAccount([this] {
        const FormQuery query = accountQuery(QStringLiteral("data"), m_parts.at(m_part).encodedDocument);
        qCDebug(lcSync) << "postparam:" << query.masked(kHiddenKeys);
        // The body holds a part of the document (its encoding a quarter of a megabyte): it is
        // put together off the GUI thread.
        m_bodyJob->run(this, [query](JobControl &) { return query.encoded(); }, [this](QByteArray body, const QString &) {
            if (!m_busy)
                return;
            m_client->setNetWorkType(NetworkManager::Post,
                                     WebServices::address(WebServices::Host::Sync, QStringLiteral("/recInput.php")));
            m_client->setPostData(body);
            m_client->post();
        });
    });
}

QString DataSynchronizationDialog::cancelledText()
{
    return QStringLiteral("数据同步已取消，没有导入或上传任何记录。");
}

QString DataSynchronizationDialog::leftWaitText()
{
    return QStringLiteral("数据同步没有完成：没有等到服务器的确认，发出的数据可能已经送达服务器。"
                          "没有确认的答题记录将在下次同步时重新上传。");
}

QString DataSynchronizationDialog::stoppedText()
{
    return QStringLiteral("数据同步没有完成：同步已停止，答题记录没有全部上传到服务器。"
                          "没有上传的答题记录保存在电脑上，将在下次同步时上传。");
}

void DataSynchronizationDialog::stop()
{
    m_busy = false;
    m_answerWait.stop();
    delete m_client;
    m_client = nullptr;
    if (m_worker)
        m_worker->requestStop();
    ui->pushButton_startdatasync->setText(kStartText);
}

void DataSynchronizationDialog::on_pushButton_exit_clicked()
{
    if (m_busy && m_atExit) {
        // The program ends with this dialog: the run stops here and the exit waits until the
        // user has read what became of the upload (the notice, a window of its own, centred).
        UserNotice::Notice notice;
        notice.text = m_answerWait.isActive() ? leftWaitText() : stoppedText();
        notice.centred = true;
        stop();
        ui->label_text_2->setText(notice.text);
        ui->label_tip_2->setText(kFailedHint);
        hide();
        MyMessageBox *box = UserNotice::show(notice);
        connect(box, &QDialog::finished, this, [this] { emit sendDataSychronizationType(SyncOutcome::Finished); });
        return;
    }
    // Left while the server's answer to a part it took whole is waited for: that part may
    // have arrived, which the user is told (the dialog goes now).
    if (m_busy && m_answerWait.isActive())
        UserNotice::show(parentWidget(), leftWaitText());
    emit sendDataSychronizationType(SyncOutcome::Finished);
}

void DataSynchronizationDialog::on_pushButton_cancel_clicked()
{
    emit sendDataSychronizationType(SyncOutcome::NotWanted);
}

void DataSynchronizationDialog::on_pushButton_datarecovery_clicked()
{
    emit sendDataSychronizationType(SyncOutcome::RepairWanted);
}

void DataSynchronizationDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape answers like the close button, so the main window learns of it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        on_pushButton_exit_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}



