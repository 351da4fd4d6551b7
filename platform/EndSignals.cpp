/*
 * Turns the end signals into a quit of the event loop. install creates a non-blocking socket pair
 * and watches its read end with a QSocketNotifier owned by the application. It then sets
 * onEndSignal for each signal that is not already ignored. The handler only writes the signal's
 * number as one byte. The notifier drains the pair, sets g_received and quits. A second call to
 * install returns true at once.
 */
#include "platform/EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Logging.h"

namespace {
int g_pair[2] = {-1, -1}; // [0] written by the handler, [1] read on the GUI thread
bool g_received = false;  // GUI thread

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void onEndSignal(int number)
{
    // errno is put back because the handler may interrupt code that is about to read errno after a
    // failed call.
    const int saved = errno;
    const char byte = char(number);
    // Non-blocking: a full pair already holds a wake-up.
    (void)!::write(g_pair[0], &byte, 1);
    errno = saved;
}
} // namespace

namespace EndSignals {

bool install()
{
    if (g_pair[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) {
        qCWarning(lcPlatform, "EndSignals: no socket pair: %s", std::strerror(errno));
        g_pair[0] = g_pair[1] = -1;
        return false;
    }
    auto *notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        ssize_t got;
        int number = 0;
        // Reads until the non-blocking pair is empty, retrying on EINTR. Several signals leave
        // several bytes, and only the last one read is kept.
        while ((got = ::read(g_pair[1], bytes, sizeof(bytes))) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0)
                number = bytes[got - 1];
        }
        // Zero means nothing was read.
        if (number == 0)
            return;
        qCWarning(lcPlatform, "EndSignals: signal %d, the program ends", number);
        g_received = true;
        QCoreApplication::quit();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (const int number : kSignals) {
        struct sigaction before;
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue; // started to ignore it (nohup, a background job): it stays ignored
        if (::sigaction(number, &action, nullptr) != 0) {
            qCWarning(lcPlatform, "EndSignals: signal %d keeps its default: %s", number, std::strerror(errno));
            all = false;
        }
    }
    return all;
}

bool received()
{
    return g_received;
}

} // namespace EndSignals
