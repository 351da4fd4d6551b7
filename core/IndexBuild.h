#pragma once
// The data layer's indexes of the user's bank (SqliteClass::missingIndexes) built after the
// window is up instead of inside the open, which on a large bank took seconds before the first
// paint. The work runs on the bank writer (core/BankWriter.h), one index per write, the next one
// asked only when the one before has been built: an answer, a note or a read asked meanwhile
// waits for one index at most (at the bank's lock), never for the whole build, and is never
// refused. Pages work without the indexes, more slowly.
//
//   m_indexes = new IndexBuild(this);
//   connect(m_indexes, &IndexBuild::progress, strip, &Strip::show);
//   m_indexes->start();
//
// GUI thread only. A failed index is logged and the build goes on (the bank works without it;
// the next start tries again). A build cut off by the program's end, a crash or a power cut
// leaves the bank as before the index in hand; the next start builds what is missing.

#include <QObject>
#include <QStringList>

#include "core/BankRequest.h"

class IndexBuild : public QObject
{
    Q_OBJECT
public:
    explicit IndexBuild(QObject *parent = nullptr);

    // Asks which indexes are missing and builds them. Asked while a build runs (the bank was
    // replaced), it asks again once the index in hand is built.
    void start();
    // From start() until finished().
    bool isRunning() const { return m_running; }
    int built() const { return m_built; }
    int total() const { return m_total; }

signals:
    // How far the build is: built of total indexes (total > 0); first with 0 once the missing
    // ones are known, then after each.
    void progress(int built, int total);
    // Every missing index has been tried (at once when none was missing).
    void finished();

private:
    void askMissing();
    void buildNext();
    void end();

    QStringList m_todo;
    int m_built = 0;
    int m_total = 0;
    bool m_running = false;
    bool m_askAgain = false;
    BankRequest<QStringList> m_missing;
    BankRequest<bool> m_step;
};
