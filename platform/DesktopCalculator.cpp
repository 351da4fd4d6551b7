/*
 * Starts the first installed calculator program of a list as a child process, or else shows an
 * in-process calculator window. open() turns each entry into an absolute path and arguments in
 * m_candidates, and tryNext() hands these one at a time to the launcher. The launcher's started
 * signal records the running program; failedToStart moves on to the next candidate. With no
 * candidates left, no launcher, or no window manager placing programs, the own window is shown
 * beside the opener and opened("") is emitted.
 */
#include "platform/DesktopCalculator.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include "platform/CalculatorWindow.h"
#include "platform/FocusFrame.h"
#include "platform/Logging.h"
#include "platform/WindowManager.h"

CalculatorLauncher::~CalculatorLauncher() = default;

ProcessCalculatorLauncher::~ProcessCalculatorLauncher()
{
    stop();
}

void ProcessCalculatorLauncher::start(const QString &program, const QStringList &arguments)
{
    stop();
    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    // The child gets none of this process's standard streams; all three go to the null device.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::started, this, &CalculatorLauncher::started);
    // Only a failure to start is reported. A crash after start emits nothing, so that program
    // stays the running one.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit failedToStart();
    });
    m_process->start(QIODevice::ReadOnly);
}

void ProcessCalculatorLauncher::stop()
{
    if (!m_process)
        return;
    // The member is cleared and the signals cut before the kill, so nothing the kill emits reaches
    // the calculator as a failed start.
    QProcess *process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        // Waits at most 200 ms for the killed child before its QProcess is deleted.
        process->waitForFinished(200);
    }
    delete process;
}

DesktopCalculator::DesktopCalculator(QObject *parent)
    : QObject(parent)
    , m_entries(defaultPrograms())
    , m_finder([](const QString &name) {
        // An absolute path counts only when it is executable; "" means not installed.
        if (QFileInfo(name).isAbsolute())
            return QFileInfo(name).isExecutable() ? name : QString();
        return QStandardPaths::findExecutable(name);
    })
{
    setLauncher(new ProcessCalculatorLauncher);
}

DesktopCalculator::~DesktopCalculator()
{
    closeAll();
    delete m_window;
}

QStringList DesktopCalculator::defaultPrograms()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),     QStringLiteral("mate-calc"),
            QStringLiteral("galculator"),       QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QStringList DesktopCalculator::programsFromSetting(const QString &value)
{
    QStringList entries;
    // For example, "kcalc; ;xcalc -rpn" gives "kcalc" and "xcalc -rpn", while ";;" gives the
    // default list.
    for (const QString &entry : value.split(QLatin1Char(';'))) {
        if (!entry.trimmed().isEmpty())
            entries << entry.trimmed();
    }
    return entries.isEmpty() ? defaultPrograms() : entries;
}

void DesktopCalculator::setPrograms(const QStringList &entries)
{
    m_entries = entries;
}

void DesktopCalculator::setLauncher(CalculatorLauncher *launcher)
{
    // The old launcher is stopped before it is deleted, so its program ends with it.
    if (m_launcher) {
        m_launcher->stop();
        delete m_launcher;
    }
    m_launcher = launcher;
    if (!m_launcher)
        return;
    m_launcher->setParent(this);
    connect(m_launcher, &CalculatorLauncher::started, this, [this] {
        // With nothing being tried (after closeAll()), a late answer from the launcher is ignored.
        if (m_trying.isEmpty())
            return;
        m_running = m_trying;
        m_trying.clear();
        emit opened(m_running);
    });
    connect(m_launcher, &CalculatorLauncher::failedToStart, this, [this] {
        if (m_trying.isEmpty())
            return;
        qCWarning(lcPlatform) << "calculator did not start:" << m_trying;
        m_trying.clear();
        // A failed start moves on to the next candidate; once none remain, tryNext() opens the own
        // window.
        tryNext();
    });
}

void DesktopCalculator::setProgramFinder(std::function<QString(const QString &)> finder)
{
    m_finder = std::move(finder);
}

void DesktopCalculator::closeAll()
{
    m_trying.clear();
    m_candidates.clear();
    m_running.clear();
    if (m_launcher)
        m_launcher->stop();
    if (m_window)
        m_window->close();
}

void DesktopCalculator::open()
{
    if (m_window && m_window->isVisible()) {
        // Our own calculator is open already: it keeps its figures, and comes to the front
        // with the keys.
        FocusFrame::bringForward(m_window);
        emit opened(QString());
        return;
    }
    // Ends the program and window of an earlier open() and drops the candidates left from it.
    closeAll();
    // Without a window manager a desktop calculator would open at the screen's corner, under
    // the exam window and without the keys: our own window is the one the user can work.
    if (!WindowManager::placesOtherPrograms()) {
        tryNext();
        return;
    }
    for (const QString &entry : qAsConst(m_entries)) {
        QStringList parts = QProcess::splitCommand(entry);
        if (parts.isEmpty())
            continue;
        const QString name = parts.takeFirst();
        // A relative path ("bin/calc") is never resolved against the working directory.
        if (!QFileInfo(name).isAbsolute() && name.contains(QLatin1Char('/')))
            continue;
        const QString path = m_finder ? m_finder(name) : QString();
        // The finder's answer must also be absolute, so a replaced finder cannot bring in a
        // relative path.
        if (!path.isEmpty() && QFileInfo(path).isAbsolute())
            m_candidates.append({path, parts});
    }
    tryNext();
}

// Where no window manager places it, a new window would open at the screen's corner, over the
// opener's question: it opens at the right edge of the opener's window, in the middle of its
// height, inside the screen.
void DesktopCalculator::placeBesideOpener()
{
    auto *opener = qobject_cast<QWidget *>(parent());
    if (!opener || !m_window)
        return;
    const QRect around = opener->window()->geometry();
    m_window->adjustSize();
    const QSize size = m_window->size();
    // With the opener's right edge at 999 and its middle at 400, a 200×300 window goes to (783,
    // 250), 16 pixels inside the right edge.
    QPoint at(around.right() - size.width() - 16, around.center().y() - size.height() / 2);
    if (const QScreen *screen = opener->window()->screen()) {
        const QRect room = screen->availableGeometry();
        // qMax keeps the upper bound at or above the lower one, so a window wider than the screen
        // sits at its left edge.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - size.width())));
        at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() - size.height())));
    }
    m_window->move(at);
}

void DesktopCalculator::tryNext()
{
    if (m_candidates.isEmpty() || !m_launcher) {
        // The window deletes itself on close and the QPointer then reads null, so the next
        // fallback makes and places a new one.
        if (!m_window) {
            m_window = new CalculatorWindow;
            m_window->setAttribute(Qt::WA_DeleteOnClose);
            placeBesideOpener();
        }
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        emit opened(QString());
        return;
    }
    const auto next = m_candidates.takeFirst();
    // m_trying is set before start() because the launcher may answer at once, and its handlers
    // ignore an answer while m_trying is empty.
    m_trying = next.first;
    m_launcher->start(next.first, next.second);
}
