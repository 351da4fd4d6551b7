#pragma once
#include <QObject>
#include <QString>
#include <QWidgetList>

class QSocketNotifier;

// One running copy of a program per program folder, whatever the environment it was started
// from (another TMPDIR, another session, another user), and whether or not the folder takes a
// file (a folder installed read-only).
//
// The first start holds two locks that the system lets go of when its process ends, however it
// ends (so a copy that was killed never blocks the next start, whoever it ran as): an exclusive
// flock() on the program folder itself (opened read-only: no file is written, any user who can
// read the folder meets it, and it reaches copies in other network namespaces) and a name in
// Linux's abstract socket namespace derived from the folder's canonical path (no file either;
// it holds where the folder's file system takes no flock). It then answers on a second
// abstract name (the socketName()). A later start finds a lock or that name taken, asks the
// running copy over the socket to come to the front and is told to end; where it cannot reach
// the running copy (another machine sharing the folder, another network namespace), it is told
// that the folder is in use. A copy that starts its own successor (a restart) stops answering
// first: the successor then waits for the locks and runs once this copy has ended.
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

    // The folder locked (canonical) and the name answered on (without its leading zero byte), for
    // the log and tests.
    QString folder() const { return m_folder; }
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
    enum class Hold { Held, Taken, Unavailable };
    enum class Listen { Listening, Taken, Failed };
    Hold lockFolder();
    Hold lockName();
    void unlock();
    Listen listen();
    void stopListening();
    void acceptPending();

    QString m_folder;
    QByteArray m_socketName;
    QString m_lockTarget;   // what the flock is taken on: the program's own file in the folder
    int m_folderLock = -1; // the descriptor holding the flock
    int m_nameLock = -1;   // the socket bound to the lock's name (never listening)
    bool m_running = false;
    int m_listener = -1;
    QSocketNotifier *m_notifier = nullptr;
};
