#pragma once
// What a server has taken of what this process sent it over TCP, read from the system's own
// count of each connection (Linux: TCP_INFO's acknowledged bytes, SIOCOUTQ's bytes waiting).
// Qt tells an upload's progress only as its bytes go into the system's buffers, which take
// megabytes at once and then nothing for as long as a slow server needs to read them; the
// server's acknowledgements tell what it has read, as it reads.
//
// The connections are found among the process's own sockets by the server's address and port:
// every connection to it counts, those that were there when the peer was set from the bytes
// they had taken by then, later ones from their start. A client that sends to the same server
// on several connections at once sees their progress together. No connection is found through
// a proxy (the connection goes to the proxy) or where the system does not keep the count:
// reading() then says none was seen, and the caller judges by Qt's own count.
//
// GUI-free; read() costs a look at the process's open files (a few microseconds per socket).

#include <QHash>
#include <QHostAddress>
#include <QList>

class PeerProgress
{
public:
    struct Reading {
        bool seen = false;  // a connection to the server was found
        qint64 taken = 0;   // bytes it acknowledged since the peer was set, over every connection
        qint64 waiting = 0; // bytes sent on them and not acknowledged yet
    };

    // No peer yet: read() sees nothing.
    PeerProgress() = default;
    // The server: any of addresses, at port. The connections to it open now count from here.
    void setPeer(const QList<QHostAddress> &addresses, quint16 port);
    bool hasPeer() const { return !m_addresses.isEmpty(); }
    Reading read();

private:
    struct Socket {
        quint64 inode = 0;
        qint64 acknowledged = 0;
        qint64 waiting = 0;
    };
    QList<Socket> sockets() const;

    QList<QHostAddress> m_addresses;
    quint16 m_port = 0;
    // Per connection (its socket's inode): the acknowledged bytes not counted (taken at the
    // start) and the most counted so far.
    QHash<quint64, qint64> m_base;
    QHash<quint64, qint64> m_counted;
    qint64 m_gone = 0; // what connections that closed had taken
};
