#include "dataservices/ConfigDialog.h"
#include "ui_ConfigDialog.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include <memory>

#include "core/BankReader.h"
#include "core/BankRescue.h"
#include "core/BankWriter.h"
#include "core/PublicData.h"
#include "dataservices/Logging.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"
#include "widgets/FramelessDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"
#include "widgets/UserNotice.h"

ConfigDialog::ConfigDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ConfigDialog)
{
    FramelessDialog::setUpModal(this, [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton);
    if (QFileInfo(backupPath()).isFile())
        setStatus(fileTimeText(backupPath(), false));
    else
        setStatus(QStringLiteral("您还未备份数据库"));
    Theme::follow(this, [this] { applySkin(); });
}

ConfigDialog::~ConfigDialog()
{
    // A copy the writer has begun is never left half done: it ends on the writer's thread, and
    // nothing of it is told any more.
    m_jobs->wait();
    delete m_subjectQuestion;
    delete m_confirm;
    delete m_notice;
    delete ui;
}

bool ConfigDialog::isBusy() const
{
    return m_copy.isPending() || m_checkingSubject || !m_subjectQuestion.isNull();
}

void ConfigDialog::applySkin()
{
    const QString colour = Theme::current().color();
    m_skinColor = colour;
}

QString ConfigDialog::statusText() const
{
    return m_status;
}

QString ConfigDialog::backupPath() const
{
    // One form in every text: the full path.
    return QFileInfo(BankReader::dataDir() + QStringLiteral("/BKDarezedAD.db")).absoluteFilePath();
}

QString ConfigDialog::fileTimeText(const QString &path, bool created)
{
    const QFileInfo info(path);
    QDateTime time = created ? info.birthTime() : QDateTime();
    if (!time.isValid())
        time = info.lastModified();
    return timeText(time);
}

QString ConfigDialog::timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy年M月d日 hh:mm"));
}

void ConfigDialog::setStatus(const QString &text)
{
    m_status = text;
    QLabel *line = ui->label_text;
    line->ensurePolished();
    const QFontMetrics metrics = line->fontMetrics();
    if (metrics.horizontalAdvance(text) <= line->width()) {
        line->setText(text);
        return;
    }
    line->setText(metrics.elidedText(text, Qt::ElideRight, line->width()));
    UserNotice::showIn(m_notice, UserNotice::Notice{text, this, m_skinColor});
}

void ConfigDialog::on_pushButton_databk_clicked()
{
    if (isBusy())
        return;
    setStatus(QStringLiteral("正在备份，请稍候……"));
    runJob(Job::Backup);
}

void ConfigDialog::on_pushButton_Reduction_clicked()
{
    if (isBusy())
        return;
    if (!QFileInfo(backupPath()).isFile()) {
        // Something else in the backup's place (a folder, a link to nothing) is told as such.
        const FileFailure blocked = FailureCauses::ofRead(backupPath());
        if (blocked.isKnown() && blocked.cause != FailureCause::Missing)
            setStatus(FailureWords::text(FailureWords::Step::Restore, blocked));
        else
            setStatus(QStringLiteral("您还没有备份文件"));
        return;
    }
    m_backupTime = fileTimeText(backupPath(), false);
    if (!m_confirm) {
        m_confirm = new ChoiceDialog(nullptr);
        connect(m_confirm, &ChoiceDialog::sendOk, this, &ConfigDialog::receiveChoiceDialog);
    }
    m_confirm->setButtonColor(m_skinColor);
    m_confirm->setTitle(QStringLiteral("提示"));
    m_confirm->setMessage(restoreQuestion(m_backupTime));
    // 确定 replaces what was recorded since the backup: Return keeps it.
    m_confirm->setOpensOnCancel(true);
    // Shown once the backup's subject is checked (the restore is asked for at 确定, in its
    // place among the writes).
    checkSubjectThenAsk();
}

void ConfigDialog::receiveChoiceDialog()
{
    if (isBusy())
        return;
    setStatus(QStringLiteral("正在还原，请稍候……"));
    runJob(Job::Restore);
}

void ConfigDialog::checkSubjectThenAsk()
{
    struct Subject {
        bool undecided = false;
        QString backupTitle;
        QString liveTitle;
    };
    const QString backup = backupPath();
    const QString live = QFileInfo(BankReader::dataDir() + QStringLiteral("/DarezedAD.db")).absoluteFilePath();
    m_checkingSubject = true;
    // The backup and the bank are read on connections of their own (their keys are derived).
    m_jobs->run(
        this,
        [backup, live](JobControl &) {
            Subject subject;
            bool undecided = false;
            // Another subject's backup is refused by the restore itself, with its reason.
            const FileFailure other = BankRescue::checkSubject(backup, live, QString(), &undecided);
            subject.undecided = undecided && !other.isKnown();
            if (subject.undecided) {
                subject.backupTitle = BankRescue::subjectTitle(backup);
                subject.liveTitle = BankRescue::subjectTitle(live);
            }
            return subject;
        },
        [this](const Subject &subject, const QString &) {
            m_checkingSubject = false;
            if (!subject.undecided) {
                m_confirm->show();
                return;
            }
            askSubject(subject.backupTitle, subject.liveTitle);
        });
}

void ConfigDialog::askSubject(const QString &backupTitle, QString liveTitle)
{
    // The bank's own settings may not read: the subject the program read at start.
    if (liveTitle.isEmpty())
        liveTitle = PublicData::getPublicData()->subjectTitle.trimmed();
    const QString backupSays = backupTitle.isEmpty() ? QStringLiteral("备份没有记下它的科目")
                                                     : QStringLiteral("备份是“%1”的题库").arg(backupTitle);
    const QString liveSays = liveTitle.isEmpty() ? QStringLiteral("现在的题库没有记下它的科目")
                                                 : QStringLiteral("现在的题库是“%1”").arg(liveTitle);
    delete m_subjectQuestion;
    m_subjectQuestion = new ChoiceDialog(nullptr);
    m_subjectQuestion->setButtonColor(m_skinColor);
    m_subjectQuestion->setTitle(QStringLiteral("提示"));
    m_subjectQuestion->setMessage(
        QStringLiteral("无法确定备份和现在的题库是否属于同一个科目：%1，%2，只核对了做过的题目编号。"
                       "如果科目不对，做题记录、笔记和收藏会放到别的题目上。确定用这个备份还原吗？")
            .arg(backupSays, liveSays));
    m_subjectQuestion->setOkText(QStringLiteral("继续还原"));
    // 继续还原 goes on to the restore's own question: Return keeps the bank.
    m_subjectQuestion->setOpensOnCancel(true);
    auto answered = std::make_shared<bool>(false);
    connect(m_subjectQuestion, &ChoiceDialog::sendOk, this, [this, answered] {
        *answered = true;
        m_subjectQuestion->deleteLater();
        m_subjectQuestion.clear();
        // Then what the restore replaces, as for any backup.
        m_confirm->show();
    });
    connect(m_subjectQuestion, &QDialog::rejected, this, [this, answered] {
        if (*answered)
            return;
        *answered = true;
        m_subjectQuestion->deleteLater();
        m_subjectQuestion.clear();
        setStatus(QStringLiteral("没有确认备份的科目，还原没有进行，题库没有改变。"));
    });
    m_subjectQuestion->show();
}

void ConfigDialog::runJob(Job job)
{
    // The copy runs on the bank's writer, after every write asked for before it and before any
    // asked for after it.
    const QString backup = backupPath();
    // Both buttons wait for the copy; the keys come back to the one they were on.
    m_keysOn = focusWidget();
    ui->pushButton_databk->setEnabled(false);
    ui->pushButton_Reduction->setEnabled(false);
    m_copy = job == Job::Backup ? BankWriter::instance().backupBank(backup) : BankWriter::instance().restoreBank(backup);
    m_copy
        .then(this, [this, job](const BankFileOutcome &outcome) { jobFinished(job, outcome); })
        .orElse(this, [this, job](const BankError &error) {
            // Not run at all (the writer has stopped): told as a failed copy.
            jobFinished(job, BankFileOutcome::failed(BankFileResult::Failed, error.text));
        });
}

QString ConfigDialog::restoreQuestion(const QString &backupTime)
{
    // Three lines of the question's box.
    return QStringLiteral("还原会用%1的备份替换现在的题库：备份之后做的题、笔记、收藏和学习记录都会被替换，"
                          "现在的题库另存一份。")
        .arg(backupTime);
}

void ConfigDialog::jobFinished(Job job, const BankFileOutcome &outcome)
{
    ui->pushButton_databk->setEnabled(true);
    ui->pushButton_Reduction->setEnabled(true);
    if (m_keysOn && !focusWidget())
        m_keysOn->setFocus(Qt::OtherFocusReason);
    m_keysOn.clear();
    const bool ok = outcome.ok();
    if (!ok)
        qCWarning(lcServices).noquote() << (job == Job::Backup ? "backup:" : "restore:") << outcome.error;
    if (job == Job::Backup) {
        if (ok)
            setStatus(QStringLiteral("%1 %2").arg(QStringLiteral("您已备份成功！"), fileTimeText(backupPath(), true)));
        else
            setStatus(FailureWords::text(FailureWords::Step::Backup, outcome));
        // A bank that is damaged is offered the repair (once for it).
        if (outcome.cause == FailureCause::Damaged && outcome.result == BankFileResult::Damaged)
            FailureWords::RepairOffer::instance().offer(this, FailureWords::Step::Backup);
    } else {
        if (ok) {
            QString done = QStringLiteral("还原：") + m_backupTime + QStringLiteral("文件成功。");
            if (!outcome.keptAside.isEmpty())
                done += QStringLiteral("还原前的题库另存为%1。").arg(QDir::toNativeSeparators(outcome.keptAside));
            setStatus(done);
        } else {
            setStatus(FailureWords::text(FailureWords::Step::Restore, outcome));
        }
    }
    emit sendFinished(ok);
}

void ConfigDialog::on_pushButton_clicked()
{
    close();
}

void ConfigDialog::closeEvent(QCloseEvent *event)
{
    if (isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ConfigDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape must not close the dialog while a copy runs.
    if (event->key() == Qt::Key_Escape && isBusy())
        return;
    QDialog::keyPressEvent(event);
}

void ConfigDialog::paintEvent(QPaintEvent *)
{
}



