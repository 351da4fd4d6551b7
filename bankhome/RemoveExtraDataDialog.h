#pragma once
// The small progress dialog of the one-time maintenance of a newly installed bank. The
// maintenance runs on the bank's writer (core/BankWriter.h) while the dialog, modal, shows how far
// the clean-up has got; nothing waits for it in a loop of its own, so no event is handled inside
// a call while the bank is rewritten. The dialog takes no input meanwhile (Esc and closing are
// ignored while the work runs) and deletes itself when closed.

#include <QDialog>

#include <optional>

#include "core/BankWriter.h"
#include "core/MaintenanceStore.h"

class QLabel;
class QProgressBar;

class RemoveExtraDataDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RemoveExtraDataDialog(QWidget *parent = nullptr);
    // A run goes on to its end on the writer (it cannot be stopped half-way); it is not told.
    ~RemoveExtraDataDialog() override;

    // Starts the whole maintenance (clean-up, then regrade) and returns at once; false (nothing
    // started) while a run is still going. Its end comes as maintenanceEnded() on this thread.
    bool removeData();
    bool isRunning() const { return m_running; }
    // What the last finished run did (as maintenanceEnded() told it); none before a run ended.
    std::optional<MaintenanceResult> result() const { return m_result; }

signals:
    // The run has ended: the clean-up's result (0, or -1 when a step failed or the clean-up was
    // refused: nothing of it stays), the regrade's result and the error text.
    void maintenanceEnded(const MaintenanceResult &result);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void ended(const MaintenanceResult &done);

    QProgressBar *m_progressBar = nullptr;
    QLabel *m_label = nullptr;
    bool m_running = false;
    std::optional<MaintenanceResult> m_result;
    BankRequest<MaintenanceResult, int> m_run;
};
