#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
{
    const QByteArray hash = QCryptographicHash::hash(m_folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    m_socketName = name.toUtf8().left(40) + '-' + hash;
    // studydesk and Jotpad share their folder, and each is one copy per folder on its own: the
    // flock goes on the program's own file there (its executable), so that one program's lock
    // never keeps the other from starting; on the folder itself only where no such file is.
    const QFileInfo own(m_folder + QLatin1Char('/') + name);
    m_lockTarget = own.isFile() ? own.absoluteFilePath() : m_folder;
}

SingleInstance::~SingleInstance()
{
    stopListening();
    unlock();
}

SingleInstance::Claim SingleInstance::claim(int waitMs)
{
    // The running copy may still be starting, or ending after it handed over to this start:
    // reach it, or take the locks once it is gone, for a moment.
    QElapsedTimer waited;
    waited.start();
    do {
        const Hold folder = lockFolder();
        const Hold name = folder == Hold::Taken ? Hold::Unavailable : lockName();
        if (folder != Hold::Taken && name != Hold::Taken) {
            if (folder == Hold::Unavailable && name == Hold::Unavailable)
                qCWarning(lcPlatform, "SingleInstance: %s can be locked neither way; this copy runs unguarded",
                          qPrintable(m_folder));
            // A copy that answers on the folder's name holds the folder, whatever locks it took.
            if (listen() != Listen::Taken) {
                m_running = true;
                return Claim::Run;
            }
            qCWarning(lcPlatform, "SingleInstance: another copy answers for %s", qPrintable(m_folder));
        }
        unlock();
        if (reach(m_socketName))
            return Claim::Shown;
        QThread::msleep(100);
    } while (waited.elapsed() < waitMs);
    // Locks held by a copy that does not answer: this start ends, the data stays with one program.
    return Claim::InUse;
}

SingleInstance::Hold SingleInstance::lockFolder()
{
    // Read-only: a folder that takes no file (or no write of this user) is locked all the same.
    const int fd = ::open(QFile::encodeName(m_lockTarget).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcPlatform, "SingleInstance: cannot open %s to lock it: %s", qPrintable(m_lockTarget), std::strerror(errno));
        return Hold::Unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_folderLock = fd;
        return Hold::Held;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return Hold::Taken;
    // A file system without flock (some network ones): the name holds on its own.
    qCWarning(lcPlatform, "SingleInstance: cannot lock %s: %s", qPrintable(m_lockTarget), std::strerror(error));
    return Hold::Unavailable;
}

SingleInstance::Hold SingleInstance::lockName()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        qCWarning(lcPlatform, "SingleInstance: no socket: %s", std::strerror(errno));
        return Hold::Unavailable;
    }
    sockaddr_un address;
    const socklen_t length = abstractAddress(m_socketName + ".lock", &address);
    // Bound and never listening: a name that exists exactly as long as this process keeps it.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
        m_nameLock = fd;
        return Hold::Held;
    }
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE)
        return Hold::Taken;
    qCWarning(lcPlatform, "SingleInstance: cannot bind %s.lock: %s", m_socketName.constData(), std::strerror(error));
    return Hold::Unavailable;
}

void SingleInstance::unlock()
{
    m_running = false;
    if (m_folderLock >= 0)
        ::close(m_folderLock); // the last descriptor of that open lets go of its flock
    m_folderLock = -1;
    if (m_nameLock >= 0)
        ::close(m_nameLock);
    m_nameLock = -1;
}

SingleInstance::Listen SingleInstance::listen()
{
    stopListening();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        qCWarning(lcPlatform, "SingleInstance: no socket: %s", std::strerror(errno));
        return Listen::Failed;
    }
    sockaddr_un address;
    const socklen_t length = abstractAddress(m_socketName, &address);
    // The name of a copy that ended went with its socket.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 || ::listen(fd, 16) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EADDRINUSE)
            return Listen::Taken;
        qCWarning(lcPlatform, "SingleInstance: cannot listen on %s: %s", m_socketName.constData(), std::strerror(error));
        return Listen::Failed;
    }
    m_listener = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    return Listen::Listening;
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
    if (m_running && m_listener < 0)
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
