/*
 * Counts what a server has acknowledged of this process's TCP sends by scanning the process's own
 * descriptors. sockets() lists each socket connected to the set addresses and port, with the
 * kernel's counts. setPeer records each one's acknowledged bytes as a baseline, and read() turns
 * later counts into bytes taken since then. Per-inode maxima keep each connection's count from
 * dropping, and connections that disappear fold their last count into a running sum. On systems
 * other than Linux sockets() finds nothing, so read() reports nothing seen.
 */
#include "dataservices/PeerProgress.h"

#include <QSet>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#endif

// Resets every count, then records each matching socket's current acknowledged bytes, so read()
// counts only what is acknowledged after this call; a socket opened later has no baseline and
// counts from zero.
void PeerProgress::setPeer(const QList<QHostAddress> &addresses, quint16 port)
{
    m_addresses = addresses;
    m_port = port;
    m_base.clear();
    m_counted.clear();
    m_gone = 0;
    for (const Socket &s : sockets())
        m_base.insert(s.inode, s.acknowledged);
}

PeerProgress::Reading PeerProgress::read()
{
    Reading reading;
    // With no peer nothing is scanned and the reading says no connection was seen.
    if (m_addresses.isEmpty())
        return reading;
    QSet<quint64> present;
    qint64 taken = 0;
    for (const Socket &s : sockets()) {
        present.insert(s.inode);
        reading.seen = true;
        reading.waiting += s.waiting;
        // Example: a baseline of 5000 and 12000 acknowledged now counts 7000; a negative
        // difference becomes 0, and a smaller figure than an earlier scan's keeps the earlier one.
        const qint64 counted = qMax<qint64>(0, s.acknowledged - m_base.value(s.inode, 0));
        m_counted.insert(s.inode, qMax(counted, m_counted.value(s.inode, 0)));
        taken += m_counted.value(s.inode);
    }
    // A connection that closed keeps what it had taken.
    for (auto it = m_counted.begin(); it != m_counted.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        m_gone += it.value();
        m_base.remove(it.key());
        it = m_counted.erase(it);
    }
    reading.taken = m_gone + taken;
    return reading;
}

QList<PeerProgress::Socket> PeerProgress::sockets() const
{
    QList<Socket> found;
#ifdef Q_OS_LINUX
    // Each entry of /proc/self/fd is one descriptor of this process; without the directory the
    // list is empty.
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return found;
    // The directory's own descriptor appears among the entries and is skipped; it also anchors
    // readlinkat on the entry names.
    const int own = dirfd(fds);
    while (const dirent *entry = readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Names that are not wholly a decimal number, such as "." and "..", are skipped.
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        // "socket:[<inode>]": the connection's own name, which a reused descriptor does not keep.
        char link[64];
        // One byte is left for the terminator; a target of nine bytes or fewer cannot hold
        // "socket:[", a digit and "]", and other targets name files or pipes.
        const ssize_t n = readlinkat(own, entry->d_name, link, sizeof link - 1);
        if (n <= 9 || std::strncmp(link, "socket:[", 8) != 0)
            continue;
        link[n] = '\0';
        const quint64 inode = std::strtoull(link + 8, nullptr, 10);
        sockaddr_storage peer;
        socklen_t peerSize = sizeof peer;
        // Unconnected sockets and those neither IPv4 nor IPv6, such as Unix sockets, are skipped.
        if (getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0
            || (peer.ss_family != AF_INET && peer.ss_family != AF_INET6))
            continue;
        const QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
        const quint16 port = ntohs(peer.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in *>(&peer)->sin_port
                                                             : reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port);
        if (port != m_port)
            continue;
        bool ours = false;
        // An IPv4-mapped IPv6 peer compares equal to its plain IPv4 form, so a dual-stack socket
        // still matches an IPv4 address.
        for (const QHostAddress &a : m_addresses)
            ours = ours || a.isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
        if (!ours)
            continue;
        tcp_info info;
        std::memset(&info, 0, sizeof info);
        socklen_t infoSize = sizeof info;
        int waiting = 0;
        // The zeroed structure and the size check reject a shorter tcp_info that does not reach
        // tcpi_bytes_acked; SIOCOUTQ gives the bytes still in the send queue.
        if (getsockopt(int(fd), IPPROTO_TCP, TCP_INFO, &info, &infoSize) != 0
            || infoSize < socklen_t(offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
            || ioctl(int(fd), SIOCOUTQ, &waiting) != 0)
            continue; // a system without the count: judged by Qt's
        found.append({inode, qint64(info.tcpi_bytes_acked), qint64(waiting)});
    }
    closedir(fds);
#endif
    return found;
}
