#pragma once
// Jotpad's tests of a store the user may not read or write: the modes a row sets are to stop the
// program as they stop a user. Root is not stopped by modes, so where the test runs as root the
// process works as the user "nobody" while an OtherUser lives (its effective user and group, in
// every thread), with the test's folder made passable. A test that does not run as root is
// already such a user for the modes it sets, though not for what only another owner can make
// (anotherOwnerPossible() says whether that can be made).

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

class OtherUser
{
public:
    // top: the test's own folder (a temporary one), made passable while the process is "nobody".
    explicit OtherUser(const QString &top)
        : m_top(QFile::encodeName(QFileInfo(top).absoluteFilePath()))
    {
        if (::geteuid() != 0) {
            m_valid = true;
            return;
        }
        struct stat st;
        if (::stat(m_top.constData(), &st) != 0)
            return;
        m_topMode = st.st_mode & 07777;
        if (::chmod(m_top.constData(), m_topMode | 0055) != 0)
            return;
        if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) {
            ::setegid(0);
            return;
        }
        m_switched = true;
        m_valid = true;
    }
    ~OtherUser()
    {
        if (m_switched && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("OtherUser: cannot become root again");
        if (m_topMode)
            ::chmod(m_top.constData(), m_topMode);
    }
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;

    // False when the process could not become the other user (the test should fail).
    bool isValid() const { return m_valid; }
    // Whether files of another owner than the process can be made (as root, they are root's).
    static bool anotherOwnerPossible() { return ::geteuid() == 0; }

private:
    static const uid_t kNobody = 65534;
    QByteArray m_top;
    mode_t m_topMode = 0;
    bool m_switched = false;
    bool m_valid = false;
};
