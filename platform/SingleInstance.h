#pragma once
#include <QObject>
#include <QString>
#include <QWidgetList>
#include <memory>

class QLockFile;
class QSocketNotifier;

// One running copy of a program per program folder, whatever the environment it was started
// from (another TMPDIR, another session, another user who can write the folder).
//
// The first start holds the lock file "<name>.lock" in the program folder itself and listens on a
// local socket in Linux's abstract namespace whose name is derived from the folder's canonical
// path (so it does not depend on TMPDIR, has no file of its own and is short whatever the
// folder's path). A later start finds the lock taken, asks the running copy over that socket to
// come to the front and is told to end; where it cannot reach the running copy (another
// machine sharing the folder, another network namespace), it is told that the folder is in use.
// A copy that starts its own successor (a restart) stops answering first: the successor then
// waits for the lock and runs once this copy has ended.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        Run,   // this process is the one to run
        Shown, // another copy runs and has been asked to come to the front: end
        InUse, // another copy holds the folder but did not answer within the wait: tell, and end
    };

    // `name` names the program ("studydesk", "Jotpad"); `folder` is the program folder.
    explicit SingleInstance(const QString &name, const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder, or reaches the copy that holds it. A copy that holds the lock but does
    // not answer (one that is ending after it handed over to this start) is waited for, trying
    // again every 100 ms for waitMs at most.
    Claim claim(int waitMs = 10000);

    // Before this copy starts its successor: later starts no longer reach this copy and wait
    // (a few seconds) for its lock instead. The lock is held until this object goes.
    void handOver();
    // The successor did not start: this copy answers again.
    void cancelHandOver();

    // The lock file and the socket's name (without its leading zero byte), for the log and tests.
    QString lockPath() const { return m_lockPath; }
    QByteArray socketName() const { return m_socketName; }

    // What a start that got Claim::InUse tells the user before it ends.
    static QString folderInUseText(const QString &folder);

    // Brings the program to the front after an activationRequested: the window the user must
    // answer, that is the open modal dialog when there is one (raising the window under it,
    // without a window manager, would leave on top a window that takes no click), else each
    // visible window of `windows`.
    static void bringToFront(const QWidgetList &windows);

signals:
    // Another start asked this copy to show itself.
    void activationRequested();

private:
    bool listen();
    void stopListening();
    void acceptPending();

    QString m_folder;
    QString m_lockPath;
    QByteArray m_socketName;
    std::unique_ptr<QLockFile> m_lock;
    int m_listener = -1;
    QSocketNotifier *m_notifier = nullptr;
};
