#include "bankhome/RemoveExtraDataDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/BackgroundJob.h"
#include "core/PublicData.h"

#include <mutex>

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
    m_label = new QLabel(QStringLiteral("正在清除多余的题库数据..."), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setStyleSheet(QStringLiteral("font: 75 12pt \"微软雅黑\";"));
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_label);
}

namespace {
std::mutex g_progressHandOver;
} // namespace

RemoveExtraDataDialog::~RemoveExtraDataDialog()
{
    m_job.wait(); // a transaction half-way is not left to a thread of a dialog that has gone
}

bool RemoveExtraDataDialog::removeData()
{
    // The bank is changed by a job inside one transaction; the GUI thread goes on with its own
    // loop, keeps the dialog painted and shows the steps as they end.
    if (m_running)
        return false;
    m_running = true;
    auto progress = [this](int value) {
        // The event queue hands the step over under Qt's own lock, which ThreadSanitizer does
        // not see; this one, taken on both sides, it sees. The dialog waits for the job before
        // it goes, so it stands when the step is posted.
        std::lock_guard<std::mutex> lock(g_progressHandOver);
        QMetaObject::invokeMethod(this, [this, value] {
            { std::lock_guard<std::mutex> taken(g_progressHandOver); }
            m_progressBar->setValue(value);
        }, Qt::QueuedConnection);
    };
    m_job.run(
        this, [progress](JobControl &) { return SqliteClass::getSqliteClass()->runMaintenance(progress); },
        [this](const SqliteClass::MaintenanceResult &done, const QString &) {
            m_running = false;
            m_result = done;
            // The shared copy of the synchronisation state follows the stored one here, on the
            // GUI thread that reads it (the job only says what it stored).
            PublicData *shared = PublicData::getPublicData();
            if (!done.syncState.after.isNull() && shared->sysDataSynchronization == done.syncState.before)
                shared->sysDataSynchronization = done.syncState.after;
            emit maintenanceEnded(done);
        });
    return true;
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
