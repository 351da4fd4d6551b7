#include "bankhome/RemoveExtraDataDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/PublicData.h"

RemoveExtraDataDialog::RemoveExtraDataDialog(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("RemoveExtraDataDialog"));
    resize(447, 65);
    setWindowTitle(QStringLiteral("Dialog"));
    auto *layout = new QVBoxLayout(this);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setValue(0);
    m_progressBar->setAlignment(Qt::AlignCenter);
    m_progressBar->setOrientation(Qt::Horizontal);
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar{\n\t\tbackground-color: rgb(230, 230, 230);\n\n\tborder-image: "
                                                "none;\n\tborder:none;\n\n    border-radius:3px;\n\n}\n"));
    m_label = new QLabel(QStringLiteral("正在清除多余的题库数据……"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setStyleSheet(QStringLiteral("font: 75 12pt \"微软雅黑\";"));
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_label);
}

RemoveExtraDataDialog::~RemoveExtraDataDialog() = default; // a run goes on on the writer

bool RemoveExtraDataDialog::removeData()
{
    // The bank is changed on the bank's writer inside one transaction; the GUI thread goes on
    // with its own loop, keeps the dialog painted and shows the steps as they end.
    if (m_running)
        return false;
    m_running = true;
    m_run = BankWriter::instance().runMaintenance();
    m_run.onPart(this, [this](int value) { m_progressBar->setValue(value); })
        .then(this, [this](const MaintenanceResult &done) { ended(done); })
        .orElse(this, [this](const BankError &error) {
            // Not run at all (the writer has stopped): nothing of it is in the bank.
            ended(MaintenanceResult::notRun(error));
        });
    return true;
}

void RemoveExtraDataDialog::ended(const MaintenanceResult &done)
{
    m_running = false;
    m_result = done;
    // The shared copy of the synchronisation state follows the stored one here, on the GUI
    // thread that reads it (the run only says what it stored).
    PublicData *shared = PublicData::getPublicData();
    if (!done.syncState.after.isNull() && shared->sysDataSynchronization == done.syncState.before)
        shared->sysDataSynchronization = done.syncState.after;
    emit maintenanceEnded(done);
}

void RemoveExtraDataDialog::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RemoveExtraDataDialog::reject()
{
    if (!m_running)
        QDialog::reject();
}
