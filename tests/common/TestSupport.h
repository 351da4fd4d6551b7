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

// Folder of the source tree and of the build (set by the test runner).
QString sourceDir();
QString binaryDir();

} // namespace TestSupport
