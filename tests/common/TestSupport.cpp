#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <mutex>

namespace TestSupport {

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
    if (trap && type != QtDebugMsg && type != QtInfoMsg) {
        for (const QString &fragment : trap->m_fragments) {
            if (message.contains(fragment, Qt::CaseInsensitive)) {
                std::lock_guard<std::mutex> lock(trap->m_lock);
                trap->m_caught << message;
                break;
            }
        }
    }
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
        const QString letter(QChar('A' + i));
        list << qMakePair(letter, prefix + letter);
    }
    return list;
}

QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("SD_SOURCE_DIR"));
}

QString binaryDir()
{
    return QString::fromLocal8Bit(qgetenv("SD_BINARY_DIR"));
}

} // namespace TestSupport
