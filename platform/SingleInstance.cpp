#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent)
{
    const QByteArray hash =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_key = name + QLatin1Char('-') + QString::fromLatin1(hash);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(QDir::temp().filePath(m_key + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);  // a lock of a process that is gone is taken over
    // The running copy may still be starting, or ending after it handed over to this start:
    // reach it, or take the lock once it is gone, for a moment.
    QElapsedTimer waited;
    waited.start();
    do {
        if (m_lock->tryLock(0))
            return listen();
        QLocalSocket socket;
        socket.connectToServer(m_key);
        if (socket.waitForConnected(500)) {
            socket.write("show");
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(100);
    } while (waited.elapsed() < 10000);
    // A lock held by a copy that does not answer: this start still ends, the data stays with one program.
    return false;
}

bool SingleInstance::listen()
{
    // A socket left by a copy that crashed is in the way: the lock says it is ours now.
    QLocalServer::removeServer(m_key);
    if (!m_server) {
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                emit activationRequested();
            }
        });
    }
    if (!m_server->listen(m_key))
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(m_key), qPrintable(m_server->errorString()));
    return true;
}

void SingleInstance::handOver()
{
    if (m_server)
        m_server->close();
}

void SingleInstance::cancelHandOver()
{
    if (m_server && m_lock && m_lock->isLocked())
        listen();
}
