#pragma once
// Helpers shared by the tests: small fixture banks and a guard that fails a test on Qt
// warnings about threads and connections.

#include <QAtomicInt>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace TestSupport {

// Collects Qt warnings whose text matches any of the given fragments while it lives.
class WarningTrap
{
public:
    explicit WarningTrap(const QStringList &fragments);
    ~WarningTrap();
    QStringList caught() const;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QtMessageHandler m_previous;
    QStringList m_fragments;
    mutable std::mutex m_lock;
    QStringList m_caught;
};

// Fragments of Qt's warnings about objects, connections and timers used across threads.
QStringList threadWarningFragments();

// Copies a folder with everything below it, replacing files of the same name.
bool copyTree(const QString &from, const QString &to);

// n lettered options whose texts are the prefix followed by the letter.
QList<QPair<QString, QString>> letterOptions(int n, const QString &prefix);

// While it lives, this process may not make or change files in folder, as a user who lacks the
// right to write it: the folder's mode is 0555 and, where the test runs as root (whom modes do
// not stop), the process works as the user "nobody" (its effective user and group, in every
// thread), with the folder's parents up to the first other than its own top made passable.
// Undone when it goes.
class UnwritableFolder
{
public:
    // top: the folder the test made (a temporary one) that holds folder.
    UnwritableFolder(const QString &folder, const QString &top);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;
    // False when it could not be arranged (the test should fail).
    bool isValid() const { return m_valid; }

private:
    QString m_folder;
    QList<QPair<QString, unsigned>> m_modes; // the modes to put back
    bool m_switchedUser = false;
    bool m_valid = false;
};

// While it lives, the paths given have the modes given (files and folders the test made below
// top) and this process works as a user who owns none of them: where the test runs as root
// (whom modes do not stop), the user "nobody" (its effective user and group, in every thread),
// with the folders from top down to each path made passable; otherwise the test's own user, for
// whom the modes are enough. Undone when it goes (the modes put back, the user root again).
// A file of another user's that this user may not write (a permission rather than a read-only
// mark) can be arranged only as root: isAnotherUsers() says whether the files are another's.
class FileModes
{
public:
    FileModes(const QString &top, const QList<QPair<QString, unsigned>> &modes);
    ~FileModes();
    FileModes(const FileModes &) = delete;
    FileModes &operator=(const FileModes &) = delete;
    // False when it could not be arranged (the test should fail).
    bool isValid() const { return m_valid; }
    // Whether the files belong to another user than the one the process now works as.
    bool isAnotherUsers() const { return m_switchedUser; }

private:
    QList<QPair<QString, unsigned>> m_modes; // the modes to put back, last set first
    bool m_switchedUser = false;
    bool m_valid = false;
};

// Folder of the source tree and of the build (set by the test runner).
QString sourceDir();
QString binaryDir();

// The folder this test program writes its pictures in (screenshots to look at, a grab written
// to be read back): a temporary folder of its own, made on the first call and removed with
// everything in it when the program ends; or, when SD_SHOT_DIR names a folder to keep them in,
// its subfolder named after the program. Never a fixed folder under the shared temporary one:
// another user's run owns that, and a second run at once would write the same files. Empty
// when the folder cannot be made.
QString shotFolder();
// The path of the file name in shotFolder().
QString shotPath(const QString &name);

} // namespace TestSupport
