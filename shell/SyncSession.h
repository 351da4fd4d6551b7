#pragma once
// The synchronisation dialogs of the main window and what follows each: a new dialog for each
// synchronisation (the last one goes), and the step SyncFlow answers for its outcome or failure,
// done or told to the window. The window tells it when an exit is under way (the occasion is
// then AtExit) and does what the signals ask. The dialog comes with the data services
// (shell/DataKit.h): while they load, it opens once they are.

#include <QObject>
#include <QPointer>
#include <QString>

#include "shell/SyncFlow.h"

class QWidget;

class SyncSession : public QObject
{
    Q_OBJECT
public:
    // window: the dialogs open centred over it.
    explicit SyncSession(QWidget *window);
    ~SyncSession() override;

    // A new synchronisation dialog; atStart: the synchronisation at start-up.
    void open(bool autoStart, bool atStart = false);
    // An exit under way: the synchronisation's end decides whether it goes on.
    void setExiting(bool exiting) { m_exiting = exiting; }

signals:
    // The text of the 数据同步 button's tool tip: a failure at start, or empty.
    void toolTipChanged(const QString &text);
    void pagesReloadWanted();
    void automaticOffWanted();
    // The exit under way goes on (the dialog is closed).
    void exitGoesOn();
    // The data repair (the exit, if any, is called off).
    void repairWanted();

private:
    SyncFlow::Occasion occasion(const QWidget *dialog) const;
    void outcome(QWidget *dialog, SyncOutcome outcome);
    void failure(QWidget *dialog, const QString &message);
    void follow(QWidget *dialog, SyncFlow::Occasion occasion, const SyncFlow::Step &step);

    QWidget *const m_window;
    QPointer<QWidget> m_dialog;      // the synchronisation dialog (of the data services)
    QPointer<QWidget> m_startDialog; // the synchronisation at start-up
    bool m_exiting = false;
};
