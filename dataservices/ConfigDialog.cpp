#include "dataservices/ConfigDialog.h"
#include "ui_ConfigDialog.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>

#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FramelessDialog.h"
#include "widgets/Theme.h"

ConfigDialog::ConfigDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ConfigDialog)
{
    ui->setupUi(this);
    FramelessDialog::setUpModal(this);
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
    delete m_confirm;
    delete ui;
}

bool ConfigDialog::isBusy() const
{
    return m_copy.isPending();
}

void ConfigDialog::applySkin()
{
    const QString colour = Theme::current().color();
    m_skinColor = colour;
}

QString ConfigDialog::statusText() const
{
    return ui->label_text->text();
}

QString ConfigDialog::backupPath() const
{
    return BankReader::dataDir() + QStringLiteral("/BKDarezedAD.db");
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
    ui->label_text->setText(text);
}

void ConfigDialog::on_pushButton_databk_clicked()
{
    if (isBusy())
        return;
    setStatus(QStringLiteral("正在备份，请稍候..."));
    runJob(Job::Backup);
}

void ConfigDialog::on_pushButton_Reduction_clicked()
{
    if (isBusy())
        return;
    if (!QFileInfo(backupPath()).isFile()) {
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
    m_confirm->setMessage(QStringLiteral("您确定要把备份还原吗？"));
    m_confirm->show();
}

void ConfigDialog::receiveChoiceDialog()
{
    if (isBusy())
        return;
    setStatus(QStringLiteral("正在还原，请稍候..."));
    runJob(Job::Restore);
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
        .then(this, [this, job](const BankFileOutcome &outcome) { jobFinished(job, outcome.result, outcome.error); })
        .orElse(this, [this, job](const BankError &error) {
            // Not run at all (the writer has stopped): told as a failed copy.
            jobFinished(job, BankFileResult::Failed, error.text);
        });
}

void ConfigDialog::jobFinished(Job job, BankFileResult result, const QString &error)
{
    ui->pushButton_databk->setEnabled(true);
    ui->pushButton_Reduction->setEnabled(true);
    if (m_keysOn && !focusWidget())
        m_keysOn->setFocus(Qt::OtherFocusReason);
    m_keysOn.clear();
    const bool ok = result == BankFileResult::Done;
    const QString busy = QStringLiteral("题库正被其他程序使用，请关闭该程序后再试.");
    // A full disk, or a folder that may not be written, is told as the copy found it: the
    // reason with the folder that could not be written.
    const bool toldByFolder = result == BankFileResult::DiskFull || result == BankFileResult::NotWritable;
    if (job == Job::Backup) {
        if (ok)
            setStatus(QStringLiteral("%1 %2").arg(QStringLiteral("您已备份成功!"), fileTimeText(backupPath(), true)));
        else if (result == BankFileResult::Busy)
            setStatus(QStringLiteral("备份失败，") + busy);
        else if (result == BankFileResult::Damaged)
            setStatus(QStringLiteral("备份失败，题库文件已损坏，请使用“数据修复”修复题库."));
        else if (result == BankFileResult::InUse)
            setStatus(QStringLiteral("备份失败，另一个备份正在进行，请稍后再试."));
        else if (result == BankFileResult::Missing) // the error names what is gone
            setStatus(QStringLiteral("备份失败，%1.").arg(error));
        else
            setStatus(QStringLiteral("备份失败!") + (toldByFolder ? error : QString()));
    } else {
        if (ok)
            setStatus(QStringLiteral("还原:") + m_backupTime + QStringLiteral("文件成功."));
        else if (result == BankFileResult::Busy)
            setStatus(QStringLiteral("还原失败，") + busy);
        else if (result == BankFileResult::Damaged)
            setStatus(QStringLiteral("还原失败，备份文件已损坏，题库没有改变."));
        else if (result == BankFileResult::Changed)
            setStatus(QStringLiteral("还原失败，还原期间题库被其他程序修改过，题库没有改变，请重新尝试."));
        else if (result == BankFileResult::InUse)
            setStatus(QStringLiteral("还原失败，另一个还原正在进行，请稍后再试."));
        else if (result == BankFileResult::Missing)
            setStatus(QStringLiteral("还原失败，%1，题库没有改变.").arg(error));
        else
            setStatus(toldByFolder ? QStringLiteral("还原失败,") + error : QStringLiteral("还原失败"));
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



