/*
 * Arranges test conditions around the process. UnwritableFolder and FileModes change the modes of
 * paths below a test's top folder and, when running as root, also make the folders above them
 * passable and switch the effective user and group to kNobody. Each records every old mode as it
 * goes, and its destructor becomes root again before putting the modes back, last set first.
 * WarningTrap installs a process-wide Qt message handler that records matching warnings and passes
 * each message on to the handler it replaced. The remaining helpers read folders from environment
 * variables, copy trees and build lettered option lists.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

namespace {
// Used as both the effective user ID and the group ID when the process runs as root.
const uid_t kNobody = 65534;
} // namespace

UnwritableFolder::UnwritableFolder(const QString &folder, const QString &top)
    : m_folder(QFileInfo(folder).absoluteFilePath())
{
    const QString root = QFileInfo(top).absoluteFilePath();
    // A folder outside top gives up before changing anything, leaving m_valid false.
    if (!m_folder.startsWith(root))
        return;
    // Records the path's current mode bits (07777) before chmod, prepending so the destructor
    // restores the last change first; a failed stat records nothing and returns false.
    const auto keep = [this](const QString &path, unsigned mode) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        m_modes.prepend({path, unsigned(st.st_mode & 07777)});
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const bool asRoot = ::geteuid() == 0;
    // Where the test works as another user, it must still reach the folder.
    if (asRoot) {
        QString path = m_folder;
        QStringList passable;
        // Climbs from the folder's parent up to root. For example, folder /t/a/b with top /t
        // yields passable = [/t, /t/a], so they are handled top down.
        while ((path = QFileInfo(path).absolutePath()).startsWith(root) && path.size() >= root.size()) {
            passable.prepend(path);
            if (path == root)
                break;
        }
        for (const QString &p : qAsConst(passable)) {
            struct stat st;
            // Adds read and search for group and others (0055) so the switched user can enter each
            // parent.
            if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !keep(p, (st.st_mode & 07777) | 0055))
                return;
        }
    }
    if (!keep(m_folder, 0555))
        return;
    if (asRoot) {
        // The group goes first: once the effective user is no longer root, setegid would be
        // refused.
        if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)
            return;
        m_switchedUser = true;
    }
    const QByteArray name = QFile::encodeName(m_folder);
    // AT_EACCESS checks with the effective IDs, so this confirms the switched user can read and
    // enter the folder but not write it.
    m_valid = ::faccessat(AT_FDCWD, name.constData(), R_OK | X_OK, AT_EACCESS) == 0
        && ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0;
}

UnwritableFolder::~UnwritableFolder()
{
    if (m_switchedUser) {
        // User first, then group, the reverse of the switch, because regaining root is what allows
        // setegid(0).
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            qFatal("UnwritableFolder: cannot become root again");
    }
    // Runs after regaining root, so modes on folders the switched user could not change are
    // restored too.
    for (const auto &mode : qAsConst(m_modes))
        ::chmod(QFile::encodeName(mode.first).constData(), mode.second);
}

FileModes::FileModes(const QString &top, const QList<QPair<QString, unsigned>> &modes)
{
    const QString root = QFileInfo(top).absoluteFilePath();
    const auto keep = [this](const QString &path, unsigned mode) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        m_modes.prepend({path, unsigned(st.st_mode & 07777)});
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // Every folder from top down to each path is passable for the other user.
        QStringList passable;
        for (const auto &mode : modes) {
            QString path = QFileInfo(mode.first).absoluteFilePath();
            // Any path outside top abandons the setup before any mode is changed.
            if (!path.startsWith(root))
                return;
            while ((path = QFileInfo(path).absolutePath()).startsWith(root) && path.size() >= root.size()) {
                // A parent shared by several paths is recorded and changed only once.
                if (!passable.contains(path))
                    passable.prepend(path);
                if (path == root)
                    break;
            }
        }
        for (const QString &p : qAsConst(passable)) {
            struct stat st;
            if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !keep(p, (st.st_mode & 07777) | 0055))
                return;
        }
    }
    for (const auto &mode : modes) {
        // On a failure the modes already set stay recorded, so the destructor still undoes them.
        if (!keep(QFileInfo(mode.first).absoluteFilePath(), mode.second))
            return;
    }
    if (asRoot) {
        if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)
            return;
        m_switchedUser = true;
    }
    m_valid = true;
}

FileModes::~FileModes()
{
    if (m_switchedUser) {
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            qFatal("FileModes: cannot become root again");
    }
    for (const auto &mode : qAsConst(m_modes))
        ::chmod(QFile::encodeName(mode.first).constData(), mode.second);
}

namespace {
// Messages come from any thread (a warning of the bank writer's thread, say) while a test sets
// its trap or takes it away on its own thread: the lock keeps the trap from going while a
// message passes through it (recursive: the handler before a trap may be a trap's).
std::recursive_mutex g_trapLock;
WarningTrap *g_trap = nullptr; // guarded by g_trapLock
} // namespace

WarningTrap::WarningTrap(const QStringList &fragments)
    : m_fragments(fragments)
{
    // Setting g_trap and installing the handler under one lock keeps a message on another thread
    // from seeing g_trap without m_previous.
    std::lock_guard<std::recursive_mutex> lock(g_trapLock);
    g_trap = this;
    m_previous = qInstallMessageHandler(&WarningTrap::handler);
}

WarningTrap::~WarningTrap()
{
    std::lock_guard<std::recursive_mutex> lock(g_trapLock);
    qInstallMessageHandler(m_previous);
    g_trap = nullptr;
}

QStringList WarningTrap::caught() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_caught;
}

void WarningTrap::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    std::lock_guard<std::recursive_mutex> guard(g_trapLock);
    WarningTrap *trap = g_trap;
    // Debug and info messages are never recorded; a message is recorded once, at its first
    // fragment found case-insensitively.
    if (trap && type != QtDebugMsg && type != QtInfoMsg) {
        for (const QString &fragment : trap->m_fragments) {
            if (message.contains(fragment, Qt::CaseInsensitive)) {
                std::lock_guard<std::mutex> lock(trap->m_lock);
                trap->m_caught << message;
                break;
            }
        }
    }
    // Every message, recorded or not, still reaches the replaced handler.
    if (trap && trap->m_previous)
        trap->m_previous(type, context, message);
}

QStringList threadWarningFragments()
{
    return {QStringLiteral("thread"), QStringLiteral("QSqlDatabase"), QStringLiteral("connection"),
            QStringLiteral("QObject::"), QStringLiteral("QSocketNotifier"), QStringLiteral("QBasicTimer"),
            QStringLiteral("QSqlQuery")};
}

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files)) {
        // QFile::copy does not overwrite, so an existing file of that name is removed first.
        QFile::remove(to + QLatin1Char('/') + name);
        if (!QFile::copy(source.filePath(name), to + QLatin1Char('/') + name))
            return false;
    }
    for (const QString &dir : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!copyTree(source.filePath(dir), to + QLatin1Char('/') + dir))
            return false;
    }
    return true;
}

QList<QPair<QString, QString>> letterOptions(int n, const QString &prefix)
{
    QList<QPair<QString, QString>> list;
    for (int i = 0; i < n; ++i) {
        // For n = 2 and prefix "Choice ", the result is (A, Choice A) and (B, Choice B).
        const QString letter(QChar('A' + i));
        list << qMakePair(letter, prefix + letter);
    }
    return list;
}

QString sourceDir()
{
    // Empty when the variable is unset.
    return QString::fromLocal8Bit(qgetenv("SD_SOURCE_DIR"));
}

QString binaryDir()
{
    return QString::fromLocal8Bit(qgetenv("SD_BINARY_DIR"));
}

QString shotFolder()
{
    // Computed once per process; later calls return the same folder even if SD_SHOT_DIR changes.
    static const QString folder = [] {
        const QString kept = qEnvironmentVariable("SD_SHOT_DIR");
        if (!kept.isEmpty()) {
            const QString own = QDir(kept).filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            // Empty when the subfolder cannot be made.
            return QDir().mkpath(own) ? own : QString();
        }
        // Made once and kept until the program ends, when it goes with what is in it.
        static QTemporaryDir temporary;
        // Empty when the temporary folder could not be created.
        return temporary.isValid() ? temporary.path() : QString();
    }();
    return folder;
}

QString shotPath(const QString &name)
{
    const QString folder = shotFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

} // namespace TestSupport
