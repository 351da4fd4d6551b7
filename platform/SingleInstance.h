#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running copy of a program per program folder. The first start holds a lock file and
// listens on a local socket; a later start finds the lock taken, asks the running copy to come
// to the front and is told to end. A copy that starts its own successor (a restart) stops
// answering first: the successor then waits for the lock and runs once this copy has ended.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `name` names the program; the program folder is part of the key.
    explicit SingleInstance(const QString &name, const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one to run. False when another copy runs: it has been
    // asked to come to the front.
    bool claim();

    // Before this copy starts its successor: later starts no longer reach this copy and wait
    // (a few seconds) for its lock instead. The lock is held until this object goes.
    void handOver();
    // The successor did not start: this copy answers again.
    void cancelHandOver();

signals:
    // Another start asked this copy to show itself.
    void activationRequested();

private:
    bool listen();

    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
