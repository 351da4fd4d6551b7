#pragma once
// The small progress dialog of the one-time maintenance of a newly installed bank. The
// maintenance runs on a worker thread while the dialog, modal, shows how far the clean-up has
// got; the dialog cannot be closed by the user while it runs and deletes itself when closed.

#include <QDialog>

#include "core/SqliteClass.h"

class QLabel;
class QProgressBar;

class RemoveExtraDataDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RemoveExtraDataDialog(QWidget *parent = nullptr);

    // Runs the whole maintenance (clean-up, then regrade) and returns the clean-up's result:
    // 0, or -1 when a step failed or the clean-up was refused (nothing of it stays).
    int removeData();
    // What the last removeData did, with the regrade's result and the error text.
    SqliteClass::MaintenanceResult result() const { return m_result; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_label = nullptr;
    bool m_running = false;
    SqliteClass::MaintenanceResult m_result;
};
