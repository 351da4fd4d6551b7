#include "dataservices/DataRecoveryWidget.h"
#include "ui_DataRecoveryWidget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

#include "platform/DurableFile.h"
#include "core/FileOps.h"
#include "core/InstalledEdition.h"
#include "core/Kinds.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/BankWriter.h"
#include "core/SqliteClass.h"
#include "dataservices/InstalledSubjects.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "dataservices/ByteProgress.h"
#include "dataservices/Logging.h"
#include "dataservices/WebDownload.h"
#include "dataservices/WebRequest.h"
#include "dataservices/SafeUnzip.h"
#include "dataservices/SubjectPackage.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/DialogStyles.h"
#include "widgets/FailureWords.h"
#include "widgets/FramelessDialog.h"
#include "widgets/Theme.h"

namespace {
// The hint above the status once nothing runs any more: a repair that ended without its end
// replaced nothing (the live bank is replaced only by its last step).
const QString kRepairFailedHint = QStringLiteral("提示：数据修复没有完成。\n题库和做题记录没有改动。");
const QString kRepairDoneHint = QStringLiteral("提示：数据修复已完成，请看下面的结果。\n按“重新启动”后，程序在修复后的题库上重新启动。");
const QString kRestartText = QStringLiteral("重新启动");
} // namespace

DataRecoveryWidget::DataRecoveryWidget(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DataRecoveryWidget)
{
    FramelessDialog::setUpModal(this, [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton);
    m_runningHint = ui->label_tip->text();
    m_statusHeight = ui->label_text->height();
    Theme::follow(this, [this] { applySkin(); });
}

DataRecoveryWidget::~DataRecoveryWidget()
{
    // A file step is never cut off: it is waited for. The bank's steps run on the writer, in
    // order: deleted before their ends ran, the dialog asks the writer to put the connection
    // back on the live bank after them, so no answer lands in a file that the next repair
    // deletes; the scratch file goes once the writer is done with it.
    m_jobs->wait();
    if (m_picker) {
        disconnect(m_picker, nullptr, this, nullptr);
        delete m_picker;
    }
    cleanUp(m_onScratch, m_stage != 2);
    m_bankStep.drop();
    m_restoreStep.drop();
    m_merge.drop();
    // Waited for, as the merge was: once the dialog is gone the connection is on the live bank.
    m_cleanUp.waitForWork();
    delete m_net;
    delete ui;
}

void DataRecoveryWidget::applySkin()
{
    const QString colour = Theme::current().color();
    ui->pushButton_startdatarecovery->setStyleSheet(
        DialogStyles::textButtonStyle(colour));
    ui->progressBar->setStyleSheet(QStringLiteral("QProgressBar{ border:none; background-color: rgb(230, 230, 230); "
                                                  "text-align:center;} QProgressBar::chunk { background-color: rgba(%1);}")
                                       .arg(colour));
}

void DataRecoveryWidget::init(bool isstart)
{
    m_packageFolder = QStringLiteral("DataRecovery");
    m_dataDir = BankReader::dataDir();
    m_stage = 0;
    if (isstart)
        on_pushButton_startdatarecovery_clicked();
}

QString DataRecoveryWidget::statusText() const
{
    return ui->label_text->text();
}

void DataRecoveryWidget::setStatus(const QString &text)
{
    ui->label_text->setText(text);
    fitStatus();
}

void DataRecoveryWidget::fitStatus()
{
    // The form places its parts by hand: what lies below the status line moves down with it.
    QLabel *status = ui->label_text;
    const int growth = qMax(0, status->heightForWidth(status->width()) - m_statusHeight);
    const int by = growth - m_statusGrowth;
    if (by == 0)
        return;
    m_statusGrowth = growth;
    status->resize(status->width(), m_statusHeight + growth);
    ui->pushButton_startdatarecovery->move(ui->pushButton_startdatarecovery->pos() + QPoint(0, by));
    setFixedHeight(height() + by);
}

QString DataRecoveryWidget::scratchPath() const
{
    return m_dataDir + QStringLiteral("/DarezedAD.db.repair");
}

void DataRecoveryWidget::cleanUp(bool reopen, bool removeScratch)
{
    // A scratch copy that is not there, and that no step still to run on the writer makes,
    // needs no clean-up.
    removeScratch = removeScratch
        && (QFileInfo::exists(scratchPath()) || QFileInfo::exists(scratchPath() + QStringLiteral("-journal"))
            || m_bankStep.isWorking() || m_merge.isWorking() || m_restoreStep.isWorking());
    if (m_dataDir.isEmpty() || (!reopen && !removeScratch))
        return;
    // On the writer, after the repair's own steps: the connection goes back to the live bank,
    // then the scratch copy goes (with the journal a merge cut off leaves: beside a new scratch
    // copy it would be played back into it). A clean-up asked for before is still made (the
    // writer drops no request).
    m_cleanUp = BankWriter::instance().afterRepair(reopen ? m_dataDir : QString(), removeScratch ? scratchPath() : QString());
    if (reopen)
        m_onScratch = false;
}

QString DataRecoveryWidget::packageFolderPath() const
{
    return QFileInfo(m_packageFolder).absoluteFilePath();
}

FileFailure DataRecoveryWidget::checkBeforeRepair() const
{
    // The bank itself: it must be there and be read (a folder that may not be entered, a folder
    // or a broken link in its place, a file this user may not read are not put right by a new
    // bank), and it and its folder must take the repaired bank.
    const QString bank = m_dataDir + QStringLiteral("/DarezedAD.db");
    FileFailure found = FailureCauses::ofRead(bank);
    if (!found.isKnown())
        found = FailureCauses::ofWrite(bank);
    if (found.isKnown())
        return found;
    // The package's folder beside the program: made anew (an old one removed first).
    // The scratch copy a repair cut off left beside the bank is removed by the next: a folder in
    // its place is not.
    for (const QString &scratch : {scratchPath(), scratchPath() + QStringLiteral("-journal")}) {
        const QFileInfo left(scratch);
        if (left.isDir() && !left.isSymLink())
            return {FailureCause::FolderInPlace, left.absoluteFilePath()};
    }
    // The package's folder beside the program: made anew (an old one removed first, with
    // everything it holds).
    const QString packages = packageFolderPath();
    if (QFileInfo::exists(packages)) {
        found = FailureCauses::ofFolderWrite(packages);
        if (!found.isKnown())
            found = FailureCauses::ofRemove(packages);
        if (found.isKnown())
            return found;
    }
    return FailureCauses::ofFolderWrite(QFileInfo(packages).absolutePath());
}

void DataRecoveryWidget::refuse(FailureWords::Step step, const FileFailure &why)
{
    ui->pushButton_startdatarecovery->setEnabled(true);
    setStatus(FailureWords::text(step, why));
    backToReady();
}

void DataRecoveryWidget::on_pushButton_startdatarecovery_clicked()
{
    // 停止修复 in the unpacking or the pictures' copy: the step ends at its next file.
    if (m_stage == 1 && m_fileStep) {
        if (m_stopAsked && !m_stopAsked->exchange(true)) {
            ui->pushButton_startdatarecovery->setEnabled(false);
            setStatus(QStringLiteral("正在停止数据修复。"));
        }
        return;
    }
    if (m_stage != 0) {
        close();
        return;
    }
    // A press while the package information is on its way asks for it again (the pending
    // request is dropped); a request that gets no answer fails after the time-out.
    // The subject's rows are read first; a failure is told when the read ends.
    startRecovery();
}

int DataRecoveryWidget::startRecovery()
{
    ui->label_tip->setText(m_runningHint);
    setStatus(QStringLiteral("正在获取数据包的信息。"));
    if (m_dataDir.isEmpty())
        m_dataDir = BankReader::dataDir();
    m_keptAside.clear();
    // What keeps the repair from its end is told before anything is downloaded.
    if (!m_dataDir.isEmpty()) {
        const FileFailure blocked = checkBeforeRepair();
        if (blocked.isKnown()) {
            qCWarning(lcServices).noquote() << "repair refused:" << FailureCauses::name(blocked.cause) << blocked.place;
            refuse(FailureWords::Step::RepairCheck, blocked);
            return 0;
        }
    }
    // The subject picked last was not the bank's: the user picks it again.
    if (m_pickNext) {
        m_pickNext = false;
        m_subjectCode.clear();
        m_pickedPackage.clear();
        m_pickedName.clear();
        pickSubject();
        return 0;
    }
    m_subjectCode = PublicData::getPublicData()->subjectCode;
    m_pickedPackage.clear();
    m_pickedName.clear();
    ui->pushButton_startdatarecovery->setEnabled(false);
    m_subjectRead = BankReader::instance().subjectRows();
    m_subjectRead
        .then(this, [this](const SubjectRows &rows) {
            // A bank that does not open, or does not say its subject, is repaired all the same:
            // the subject is found where else it is known.
            // The goods and ISN the package information asks by are found there too when
            // the subject's code was known at start.
            if (!rows.bankOpen || rows.goods.isEmpty()) {
                findSubjectElsewhere();
                return;
            }
            ui->pushButton_startdatarecovery->setEnabled(true);
            if (askForPackage(rows.goods, rows.isn) != 0) {
                setStatus(QStringLiteral("读取科目信息失败，请重新尝试。"));
                backToReady();
            }
        })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcServices).noquote() << error.text;
            // Another program holds the bank: the repair could not go on either.
            if (error.kind() == BankError::Kind::Busy) {
                refuse(FailureWords::Step::ReadSubject, FailureWords::causeOf(error));
                return;
            }
            // A bank that opens but whose settings cannot be read (a damaged page of sysConfig)
            // is repaired as one that does not open.
            findSubjectElsewhere();
        });
    return 0;
}

void DataRecoveryWidget::findSubjectElsewhere()
{
    if (m_dataDir.isEmpty()) {
        ui->pushButton_startdatarecovery->setEnabled(true);
        setStatus(QStringLiteral("读取科目信息失败，请重新尝试。"));
        backToReady();
        return;
    }
    // What the program read from the bank at start, the backup beside it, Config.ini and the
    // folder the catalogue installed it into; off the GUI thread (the backup's key is derived).
    PublicData *data = PublicData::getPublicData();
    const InstalledSubjects::Subject known{data->sysTypeGoods, data->sysTypeISN, m_subjectCode};
    const QString folder = m_dataDir;
    const QString installedPackage = data->getConfigValue(ConfigKeys::DownLoadUrl);
    const QString key = SqliteClass::bankKey();
    ui->pushButton_startdatarecovery->setEnabled(false);
    m_jobs->run(
        this,
        [folder, key, known, installedPackage](JobControl &) {
            return InstalledSubjects::subjectOf(folder, key, known, installedPackage);
        },
        [this](const InstalledSubjects::Subject &subject, const QString &) {
            ui->pushButton_startdatarecovery->setEnabled(true);
            if (!subject.isKnown()) {
                pickSubject();
                return;
            }
            m_subjectCode = subject.code;
            if (askForPackage(subject.goods, subject.isn) != 0) {
                setStatus(QStringLiteral("读取科目信息失败，请重新尝试。"));
                backToReady();
            }
        });
}

void DataRecoveryWidget::pickSubject()
{
    // Nothing knows the subject: the user picks it from the subject catalogue.
    setStatus(QStringLiteral("无法确定题库所属的科目，请在科目列表中选择要修复的科目。"));
    if (m_picker) {
        disconnect(m_picker, nullptr, this, nullptr);
        delete m_picker;
    }
    m_picker = new SelectSubjectsDialog;
    connect(m_picker, &SelectSubjectsDialog::subjectPicked, this, [this](const QString &packageUrl, const QString &name) {
        m_pickedPackage = packageUrl;
        m_pickedName = name;
        m_subjectCode = InstalledSubjects::codeOfPackage(SubjectPackage::packageName(packageUrl));
        qCDebug(lcServices).noquote() << "repair: subject picked:" << name << packageUrl;
        setStatus(QStringLiteral("正在获取数据包的信息。"));
        if (askForPackage(QString(), QString()) != 0) {
            setStatus(QStringLiteral("读取科目信息失败，请重新尝试。"));
            backToReady();
        }
    });
    connect(m_picker, &QObject::destroyed, this, [this] {
        if (m_pickedPackage.isEmpty() && m_stage == 0 && m_waiting == Waiting::Nothing) {
            setStatus(QStringLiteral("没有选择科目，修复没有开始，请重新尝试。"));
            backToReady();
        }
    });
    m_picker->startLoad(QString(), SelectSubjectsDialog::Load::Pick);
    m_picker->show();
}

int DataRecoveryWidget::askForPackage(const QString &goods, const QString &isn)
{
    if (!m_net) {
        m_net = new WebDownload(nullptr);
        connect(m_net, &WebDownload::sendUpdateDataProgress, this, &DataRecoveryWidget::receiveUpdateDataProgress);
        connect(m_net, &WebDownload::sendGetJsonFinish, this, &DataRecoveryWidget::receiveGetJsonFinish);
        connect(m_net, &WebDownload::sendDownFileFinish, this, &DataRecoveryWidget::receiveDownFileFinish);
        connect(m_net, &WebDownload::sendNetworkError, this, &DataRecoveryWidget::receiveNetworkError);
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("dir1"), goods);
    query.addQueryItem(QStringLiteral("dir2"), isn.size() >= 3 ? isn.mid(1, isn.size() - 2) : QString());
    const QString url = WebServices::address(WebServices::Host::Api, QStringLiteral("/mobi/verDb.php?")
                                                 + query.toString(QUrl::FullyEncoded));
    qCDebug(lcServices).noquote() << QStringLiteral("tempurl:") << url;
    m_waiting = Waiting::Json;
    return m_net->getJson(url);
}

QString DataRecoveryWidget::parseDownlink(const QByteArray &json)
{
    setStatus(QStringLiteral("正在查找数据包的下载地址。"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QString();
    const QJsonValue link = doc.object().value(QStringLiteral("downlink"));
    return link.isString() ? SubjectPackage::packageUrl(link.toString()) : QString();
}

void DataRecoveryWidget::receiveGetJsonFinish(QByteArray json)
{
    m_waiting = Waiting::Nothing;
    qCDebug(lcServices).noquote() << QStringLiteral("json:") << QString::fromUtf8(json);
    if (json.isEmpty()) {
        setStatus(WebRequest::message(WebRequest::refused(WebRequest::Refusal::Empty, 200), QStringLiteral("获取数据包信息失败")));
        backToReady();
        return;
    }
    m_stage = 1;
    ui->pushButton_startdatarecovery->setText(QStringLiteral("停止修复"));

    PublicData *data = PublicData::getPublicData();
    const QString download = WebServices::host(WebServices::Host::Download);
    QString url;
    const bool dental = InstalledEdition::current().edition() == Edition::DentalPartner;
    if (data->sysTypeISN == QLatin1String("[KQZYZL_Y]") && dental)
        url = download + QStringLiteral("/installnew_N12_全国_口腔执业助理医师.zip");
    else if (data->sysTypeISN == QLatin1String("[KQ_S]") && dental)
        url = download + QStringLiteral("/installnew_N11_全国_口腔执业医师.zip");
    else if (!m_subjectCode.isEmpty())
        url = download + QStringLiteral("/installnew_%1.zip").arg(m_subjectCode);
    else if (!m_pickedPackage.isEmpty())
        url = m_pickedPackage;
    else
        url = parseDownlink(json);
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https"))
        || parsed.fileName().isEmpty()) {
        setStatus(QStringLiteral("没有获取到数据包的下载地址。"));
        backToReady();
        return;
    }

    if (QFileInfo::exists(m_packageFolder) || QFileInfo(m_packageFolder).isSymLink()) {
        setStatus(QStringLiteral("正在删除上次下载的数据包。"));
        QString error;
        if (!FileOps::removeAll(m_packageFolder, &error)) {
            qCWarning(lcServices).noquote() << "repair: the old package not removed:" << error;
            FileFailure why = FailureCauses::ofFolderWrite(packageFolderPath());
            if (!why.isKnown())
                why = FailureCauses::ofFolderWrite(QFileInfo(packageFolderPath()).absolutePath());
            if (!why.isKnown())
                why = {FailureCause::Unknown, packageFolderPath()};
            refuse(FailureWords::Step::RepairDownload, why);
            return;
        }
    }
    if (!QDir().mkpath(m_packageFolder)) {
        const FileFailure why = FailureCauses::ofFolderWrite(QFileInfo(packageFolderPath()).absolutePath());
        refuse(FailureWords::Step::RepairDownload, why.isKnown() ? why : FileFailure{FailureCause::Unknown, packageFolderPath()});
        return;
    }
    setStatus(QStringLiteral("正在下载数据包。"));
    m_waiting = Waiting::Package;
    if (m_net->downloadFile(url, m_packageFolder) != 0) {
        qCWarning(lcServices).noquote() << "repair: the download did not start:" << m_net->getErrorString();
        const FileFailure why = FailureCauses::ofFolderWrite(packageFolderPath());
        refuse(FailureWords::Step::RepairDownload, why.isKnown() ? why : FileFailure{FailureCause::Unknown, packageFolderPath()});
    }
}

void DataRecoveryWidget::receiveUpdateDataProgress(qint64 current, qint64 total)
{
    if (!ByteProgress::show(*ui->progressBar, current, total))
        return;
    const int percent = int(current * 100 / total);
    setStatus(QStringLiteral("正在下载数据包：%1%").arg(percent));
}

void DataRecoveryWidget::receiveNetworkError(QNetworkReply::NetworkError error)
{
    qCWarning(lcServices) << "DataRecoveryWidget: network error" << int(error);
    if (m_waiting == Waiting::Package && m_net->fileNotWritten()) {
        // The package could not be written beside the program: its folder says why.
        const QString folder = m_net->fileFolder();
        FileFailure why{FailureCause::DiskFull, folder};
        if (!m_net->diskWasFull()) {
            why = FailureCauses::ofFolderWrite(folder);
            if (!why.isKnown())
                why = {FailureCause::Unknown, folder};
        }
        setStatus(FailureWords::text(FailureWords::Step::RepairDownload, why));
    } else {
        setStatus(m_net->userMessage(m_waiting == Waiting::Package ? QStringLiteral("数据包下载失败")
                                                                    : QStringLiteral("获取数据包信息失败")));
    }
    if (m_waiting != Waiting::Nothing)
        backToReady();
}

std::atomic<void (*)(const char *)> DataRecoveryWidget::beforeFileStepForTests{nullptr};

void DataRecoveryWidget::runFileStep(const char *step, const std::function<QString(const std::atomic<bool> &stop)> &work,
                                     const std::function<void(const QString &)> &done)
{
    // The button stays 停止修复 and may be pressed.
    ui->pushButton_startdatarecovery->setEnabled(true);
    m_fileStep = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stopAsked = stop;
    struct Ended {
        bool stopped = false;
        QString message;
    };
    m_jobs->run(
        this,
        [step, work, stop](JobControl &) {
            if (auto seam = beforeFileStepForTests.load())
                seam(step);
            Ended ended;
            ended.message = work(*stop);
            // Stopped, whatever the step met on its way out.
            ended.stopped = stop->load();
            return ended;
        },
        [this, done, stop](const Ended &ended, const QString &) {
            m_fileStep = false;
            m_stopAsked.reset();
            // Pressed after the step's end, before this: stopped all the same (nothing is
            // replaced before the last step).
            const bool stopped = ended.stopped || stop->load();
            // The next step is not stopped by this button: it holds the bank.
            ui->pushButton_startdatarecovery->setEnabled(false);
            if (stopped) {
                repairStopped();
                return;
            }
            done(ended.message);
        });
}

void DataRecoveryWidget::repairStopped()
{
    qCWarning(lcServices) << "repair: stopped by the user";
    // As a failed attempt: the package goes, the scratch copy goes, the live bank is kept.
    repairFailed(QStringLiteral("数据修复已停止，题库没有改变。"));
}

void DataRecoveryWidget::receiveDownFileFinish(QString filename)
{
    m_waiting = Waiting::Nothing;
    setStatus(QStringLiteral("正在解压数据包。"));
    m_dataDir = BankReader::dataDir();
    const QString folder = m_packageFolder;
    const QString scratch = scratchPath();
    runFileStep(
        "unpack",
        [filename, folder, scratch](const std::atomic<bool> &stop) -> QString {
            SafeUnzip::Result r = SafeUnzip::extract(filename, folder, &stop);
            if (r.ok() && QFileInfo(folder + QStringLiteral("/images.zip")).isFile())
                r = SafeUnzip::extract(folder + QStringLiteral("/images.zip"), folder, &stop);
            if (r.failure == SafeUnzip::Failure::Stopped)
                return QString();
            if (!r.ok()) {
                qCWarning(lcServices).noquote() << QStringLiteral("DataRecoveryWidget:") << r.detail;
                // A file that could not be written: the folder says why.
                if (r.failure == SafeUnzip::Failure::DiskFull)
                    return FailureWords::text(FailureWords::Step::RepairUnpack, FailureCause::DiskFull,
                                              QFileInfo(r.folder.isEmpty() ? folder : r.folder).absoluteFilePath());
                if (r.failure == SafeUnzip::Failure::Write) {
                    const FileFailure why = FailureCauses::ofFolderWrite(QFileInfo(folder).absoluteFilePath());
                    if (why.isKnown())
                        return FailureWords::text(FailureWords::Step::RepairUnpack, why);
                }
                // Not a zip, a damaged one, or one with entries that may not be written: a
                // package that cannot be used (a web page was told as one by the download).
                return FailureWords::text(FailureWords::Step::RepairUnpack, FailureCause::Damaged,
                                          QFileInfo(filename).absoluteFilePath());
            }
            const BankResult<> probed = BankFiles::probeBankFile(folder + QStringLiteral("/DarezedAD.db"), SqliteClass::bankKey());
            if (!probed) {
                qCWarning(lcServices).noquote() << QStringLiteral("DataRecoveryWidget:") << probed.error();
                return FailureWords::text(FailureWords::Step::RepairPackage, FailureCause::Damaged,
                                          QFileInfo(filename).absoluteFilePath());
            }
            // The merge works on a scratch copy; the live bank stays as it is until the end.
            QFile::remove(scratch + QStringLiteral("-journal"));
            return QString();
        },
        [this, folder, scratch](const QString &message) {
            if (!message.isEmpty()) {
                ui->pushButton_startdatarecovery->setEnabled(true);
                setStatus(message);
                backToReady();
                return;
            }
            copyLiveBank(folder + QStringLiteral("/DarezedAD.db"), scratch);
        });
}

void DataRecoveryWidget::copyLiveBank(const QString &packageBank, const QString &scratch)
{
    // The scratch copy is taken on the writer, after every write asked for before it; what it
    // was taken from is kept: the merged bank replaces the live one only while the live one is
    // still in that state. A damaged bank is rescued into a copy of the package's bank instead.
    m_bankStep = BankWriter::instance().repairCopy(m_dataDir + QStringLiteral("/DarezedAD.db"), packageBank, scratch);
    m_bankStep
        .then(this, [this](const RepairCopy &copy) {
            ui->pushButton_startdatarecovery->setEnabled(true);
            if (copy.copy.result != BankFileResult::Done) {
                qCWarning(lcServices).noquote() << "repair: the copy failed:" << copy.copy.error;
                // The subject was not the bank's: the next attempt asks the user for it.
                if (copy.copy.cause == FailureCause::OtherSubject)
                    m_pickNext = true;
                m_keptAside = copy.keptAt;
                const FailureWords::Step step = copy.copy.cause == FailureCause::OtherSubject ? FailureWords::Step::RepairPackage
                    : copy.rescue                                                     ? FailureWords::Step::RepairRescue
                                                                                      : FailureWords::Step::RepairCopy;
                repairFailed(FailureWords::text(step, copy.copy));
                return;
            }
            m_copiedState = copy.copy.copied;
            m_rescued = copy.rescued;
            m_keptAside = copy.keptAt;
            const auto goOn = [this] {
                if (!m_rescued.isEmpty())
                    finishRepair();
                else
                    startMerge();
            };
            // Nothing could tell the bank's subject but its questions' ids: the user says
            // whether the package is the bank's before anything is replaced.
            if (copy.subjectUndecided) {
                confirmSubject(goOn);
                return;
            }
            goOn();
        })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcServices).noquote() << "repair: the copy did not run:" << error.text;
            repairFailed(FailureWords::text(FailureWords::Step::RepairCopy, FailureCause::Unknown, scratchPath()));
        });
}

void DataRecoveryWidget::confirmSubject(const std::function<void()> &goOn)
{
    const QString subject = m_pickedName.isEmpty() ? QStringLiteral("下载的数据包") : QStringLiteral("“%1”").arg(m_pickedName);
    setStatus(QStringLiteral("无法核对题库所属的科目，请确认是否用%1修复。").arg(subject));
    delete m_subjectQuestion;
    m_subjectQuestion = new ChoiceDialog(this);
    m_subjectQuestion->setButtonColor(Theme::current().color());
    m_subjectQuestion->setTitle(QStringLiteral("提示"));
    m_subjectQuestion->setMessage(
        QStringLiteral("题库和备份都不能说明它属于哪个科目，只核对了做过的题目编号。用%1修复时，如果科目不对，"
                       "做题记录、笔记和收藏会放到别的题目上。确定用它修复吗？")
            .arg(subject));
    m_subjectQuestion->setOkText(QStringLiteral("继续修复"));
    // 继续修复 replaces the bank: Return keeps it.
    m_subjectQuestion->setOpensOnCancel(true);
    auto answered = std::make_shared<bool>(false);
    connect(m_subjectQuestion, &ChoiceDialog::sendOk, this, [this, answered, goOn] {
        *answered = true;
        m_subjectQuestion->deleteLater();
        goOn();
    });
    connect(m_subjectQuestion, &QDialog::rejected, this, [this, answered] {
        if (*answered)
            return;
        *answered = true;
        m_subjectQuestion->deleteLater();
        // The subject stays the user's to pick at the next attempt.
        m_pickNext = true;
        repairFailed(QStringLiteral("没有确认数据包的科目，修复没有完成，题库没有改变。"));
    });
    m_subjectQuestion->show();
}

void DataRecoveryWidget::startMerge()
{
    qCDebug(lcServices).noquote() << QStringLiteral("开始备份数据");
    setStatus(QStringLiteral("开始对比数据库表。"));
    m_merging = true;
    // The merge reopens the one connection on the scratch copy.
    m_onScratch = true;
    ui->pushButton_startdatarecovery->setEnabled(false);
    ui->pushButton->setEnabled(false);
    m_merge = BankWriter::instance().mergeBanks(scratchPath(), m_packageFolder + QStringLiteral("/DarezedAD.db"));
    m_merge.onPart(this, [this](const MergeStep &step) { showMergeStep(step); })
        .then(this, [this](int) {
            mergeEnded();
            finishRepair();
        })
        .orElse(this, [this](const BankError &error) {
            mergeEnded();
            mergeFailed(error);
        });
}

void DataRecoveryWidget::showMergeStep(const MergeStep &step)
{
    ui->progressBar->setRange(0, qMax(1, step.total));
    ui->progressBar->setValue(qMin(step.index + 1, qMax(1, step.total)));
    // The merge's own words name the bank's tables: they go to the log, the user reads how far
    // it has come.
    qCDebug(lcServices).noquote() << "repair: merge:" << step.text;
    setStatus(QStringLiteral("正在合并题库数据：第%1项，共%2项。").arg(qMin(step.index + 1, qMax(1, step.total))).arg(qMax(1, step.total)));
}

void DataRecoveryWidget::mergeEnded()
{
    m_merging = false;
    ui->pushButton_startdatarecovery->setEnabled(true);
    ui->pushButton->setEnabled(true);
}

void DataRecoveryWidget::mergeFailed(const BankError &error)
{
    qCWarning(lcServices).noquote() << error.text;
    // The merge writes the scratch copy beside the bank: what kept it from growing is told.
    repairFailed(FailureWords::text(FailureWords::Step::RepairMerge, FailureCauses::ofBankError(error, scratchPath())));
}

void DataRecoveryWidget::finishRepair()
{
    setStatus(QStringLiteral("拷贝覆盖图片。"));
    const QString images = m_packageFolder + QStringLiteral("/images");
    const QString dataDir = m_dataDir;
    runFileStep(
        "images",
        [images, dataDir](const std::atomic<bool> &stop) -> QString {
            if (QFileInfo(images).isDir()) {
                QString error;
                if (!FileOps::copyFolder(images, dataDir + QStringLiteral("/images"), true, &error, &stop)) {
                    if (stop.load())
                        return QString();
                    const int number = DurableFile::lastErrorNumber();
                    qCWarning(lcServices).noquote() << QStringLiteral("DataRecoveryWidget:") << error;
                    FileFailure why = DurableFile::isDiskFull(number)
                        ? FileFailure{FailureCause::DiskFull, dataDir + QStringLiteral("/images")}
                        : FailureCauses::ofFolderWrite(dataDir + QStringLiteral("/images"));
                    if (!why.isKnown())
                        why = FailureCauses::ofErrorNumber(number, dataDir + QStringLiteral("/images"));
                    return FailureWords::text(FailureWords::Step::RepairImages, why);
                }
            }
            return QString();
        },
        [this](const QString &message) {
            if (!message.isEmpty()) {
                repairFailed(message);
                return;
            }
            putMergedBankInPlace();
        });
}

void DataRecoveryWidget::putMergedBankInPlace()
{
    // The merged bank replaces the live one in one rename; refused when the live bank was
    // changed after the scratch copy was taken. The backup stays what the user's last backup
    // made.
    m_restoreStep = BankWriter::instance().restoreRepair(scratchPath(), m_copiedState);
    m_restoreStep
        .then(this, [this](const BankFileOutcome &restored) {
            if (restored.result != BankFileResult::Done) {
                qCWarning(lcServices).noquote() << "repair: the bank not put in place:" << restored.error;
                repairFailed(FailureWords::text(FailureWords::Step::RepairPutInPlace, restored));
                return;
            }
            ui->pushButton_startdatarecovery->setEnabled(true);
            m_stage = 2;
            m_onScratch = false; // the restore reopened the live bank
            ui->pushButton_startdatarecovery->setText(kRestartText);
            ui->label_tip->setText(kRepairDoneHint);
            setStatus(m_rescued.isEmpty() ? QStringLiteral("数据修复完成。") : QStringLiteral("数据修复完成：") + m_rescued);
            qCDebug(lcServices).noquote() << statusText();
            QString error;
            if (!FileOps::removeAll(m_packageFolder, &error))
                qCWarning(lcServices).noquote() << error;
            emit sendDataRecovery();
        })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcServices).noquote() << "repair: the bank not put in place:" << error.text;
            repairFailed(FailureWords::text(FailureWords::Step::RepairPutInPlace, FailureCause::Unknown,
                                            m_dataDir + QStringLiteral("/DarezedAD.db")));
        });
}

void DataRecoveryWidget::repairFailed(const QString &message)
{
    ui->pushButton_startdatarecovery->setEnabled(true);
    backToReady();
    // The download is of no more use (a new attempt downloads it again): it goes, so a disk
    // that filled up gets its room back; what stays is said, with where it is.
    QString left = message;
    QString error;
    const QString packages = packageFolderPath();
    if (QFileInfo::exists(packages) && !FileOps::removeAll(m_packageFolder, &error)) {
        qCWarning(lcServices).noquote() << "repair: the package not removed:" << error;
        left += QStringLiteral("下载的数据包仍在“%1”中，可以删除。").arg(QDir::toNativeSeparators(packages));
    }
    if (!m_keptAside.isEmpty() && QFileInfo::exists(m_keptAside))
        left += QStringLiteral("损坏题库的副本另存在“%1”，与题库相同，可以删除以腾出磁盘空间。")
                    .arg(QDir::toNativeSeparators(m_keptAside));
    setStatus(left);
}

void DataRecoveryWidget::backToReady()
{
    m_stage = 0;
    m_waiting = Waiting::Nothing;
    ui->pushButton_startdatarecovery->setText(QStringLiteral("重新尝试"));
    // Nothing runs any more: the hint no longer asks to keep the program open.
    ui->label_tip->setText(kRepairFailedHint);
    cleanUp(m_onScratch, true);
}

void DataRecoveryWidget::on_pushButton_clicked()
{
    close();
}

void DataRecoveryWidget::closeEvent(QCloseEvent *event)
{
    // While the merge or a file step runs the bank belongs to it: the dialog stays.
    if (isWorking()) {
        event->ignore();
        return;
    }
    cleanUp(true, m_stage != 2);
    QDialog::closeEvent(event);
    // A finished repair closed: the user has seen its outcome and goes on.
    if (event->isAccepted() && m_stage == 2 && !m_restartTold) {
        m_restartTold = true;
        emit restartChosen();
    }
}

void DataRecoveryWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isWorking())
        return;
    // Esc on a finished repair goes on as its close button does (QDialog would only hide it).
    if (event->key() == Qt::Key_Escape && m_stage == 2) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}



