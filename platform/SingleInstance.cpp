#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Logging.h"

namespace {
// The folder as every route to it names it (links resolved), so two starts through different
// paths of one folder meet.
QString canonicalFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// An address in the abstract namespace: a zero byte, then the name (no file, no length limit of
// the folder's path to mind: the name is a short hash).
socklen_t abstractAddress(const QByteArray &name, sockaddr_un *address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    const int length = qMin(name.size(), int(sizeof(address->sun_path)) - 1);
    std::memcpy(address->sun_path + 1, name.constData(), size_t(length));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(length));
}

// Asks the copy listening on name to come to the front; false when nobody listens there.
bool reach(const QByteArray &name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    timeval limit{0, 500000}; // a copy whose queue is full is not waited for long
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, &address);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        ::send(fd, "show", 4, MSG_NOSIGNAL);
    ::close(fd);
    return rc == 0;
}
} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(canonicalFolder(folder))
    , m_lockPath(QDir(m_folder).filePath(name + QStringLiteral(".lock")))
{
    const QByteArray hash = QCryptographicHash::hash(m_folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    m_socketName = name.toUtf8().left(40) + '-' + hash;
}

SingleInstance::~SingleInstance()
{
    stopListening();
}

SingleInstance::Claim SingleInstance::claim(int waitMs)
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0); // a lock of a process that is gone is taken over
    bool inFolder = true;
    // The running copy may still be starting, or ending after it handed over to this start:
    // reach it, or take the lock once it is gone, for a moment.
    QElapsedTimer waited;
    waited.start();
    do {
        if (m_lock->tryLock(0)) {
            listen();
            return Claim::Run;
        }
        if (inFolder && m_lock->error() != QLockFile::LockFailedError) {
            // The folder does not take a file (read-only for this user): no copy of this user
            // writes in it either. The lock goes where this user's copies find it.
            qCWarning(lcPlatform, "SingleInstance: no lock file in %s, the temporary folder holds it", qPrintable(m_folder));
            inFolder = false;
            m_lock = std::make_unique<QLockFile>(
                QDir::temp().filePath(QString::fromLatin1(m_socketName) + QStringLiteral(".lock")));
            m_lock->setStaleLockTime(0);
            continue;
        }
        if (reach(m_socketName))
            return Claim::Shown;
        QThread::msleep(100);
    } while (waited.elapsed() < waitMs);
    // A lock held by a copy that does not answer: this start ends, the data stays with one program.
    m_lock.reset();
    return Claim::InUse;
}

bool SingleInstance::listen()
{
    stopListening();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        qCWarning(lcPlatform, "SingleInstance: no socket: %s", std::strerror(errno));
        return false;
    }
    sockaddr_un address;
    const socklen_t length = abstractAddress(m_socketName, &address);
    // The name of a copy that ended went with its socket; the lock says the name is ours now.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 || ::listen(fd, 16) != 0) {
        qCWarning(lcPlatform, "SingleInstance: cannot listen on %s: %s", m_socketName.constData(), std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_listener = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    return true;
}

void SingleInstance::acceptPending()
{
    for (;;) {
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            if (errno == EINTR)
                continue;
            break; // EAGAIN: all taken
        }
        ::close(peer);
        emit activationRequested();
    }
}

void SingleInstance::stopListening()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

void SingleInstance::handOver()
{
    stopListening();
}

void SingleInstance::cancelHandOver()
{
    if (m_lock && m_lock->isLocked() && m_listener < 0)
        listen();
}

QString SingleInstance::folderInUseText(const QString &folder)
{
    return QStringLiteral("程序文件夹“%1”正被另一个运行中的程序使用，本次启动将退出。")
        .arg(QDir::toNativeSeparators(canonicalFolder(folder)));
}

void SingleInstance::bringToFront(const QWidgetList &windows)
{
    QWidget *modal = QApplication::activeModalWidget();
    for (QWidget *w : windows) {
        if (!w->isVisible())
            continue;
        if (w->isMinimized())
            w->showNormal();
        if (!modal) {
            w->raise();
            w->activateWindow();
        }
    }
    if (!modal)
        return;
    // The dialog is what takes input; it is raised last, over the windows just restored.
    QWidget *dialog = modal->window();
    if (dialog->isMinimized())
        dialog->showNormal();
    dialog->raise();
    dialog->activateWindow();
}
