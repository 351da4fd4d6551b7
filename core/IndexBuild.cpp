/*
 * Builds the bank's missing indexes one at a time through BankWriter's asynchronous results. It
 * asks for the missing names, then starts each build only after the previous one settles, and
 * emits progress as it goes. A start during a run only sets m_askAgain; the next callback then
 * asks for the list again from scratch. finished comes after the list is done or the question
 * fails.
 */
#include "core/IndexBuild.h"

#include <QDebug>

#include "core/BankWriter.h"
#include "core/Logging.h"

IndexBuild::IndexBuild(QObject *parent)
    : QObject(parent)
{
}

void IndexBuild::start()
{
    if (m_running) {
        m_askAgain = true;
        return;
    }
    m_running = true;
    askMissing();
}

void IndexBuild::askMissing()
{
    // Clears the list and counters so that a restarted run counts from zero.
    m_askAgain = false;
    m_todo.clear();
    m_built = 0;
    m_total = 0;
    m_missing = BankWriter::instance().missingIndexes();
    m_missing
        .then(this,
              [this](QStringList missing) {
                  // A start came while the list was being asked for, so this answer may be stale
                  // and is asked again.
                  if (m_askAgain) {
                      askMissing();
                      return;
                  }
                  m_todo = std::move(missing);
                  m_total = m_todo.size();
                  if (m_total > 0)
                      emit progress(0, m_total);
                  // With an empty list, buildNext ends the run at once.
                  buildNext();
              })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcCore).noquote() << "the bank's indexes not looked at:" << error.text;
            if (m_askAgain)
                askMissing();
            else
                end();
        });
}

void IndexBuild::buildNext()
{
    if (m_askAgain) {
        askMissing();
        return;
    }
    if (m_todo.isEmpty()) {
        end();
        return;
    }
    const QString name = m_todo.takeFirst();
    m_step = BankWriter::instance().buildIndex(name);
    const auto next = [this] {
        ++m_built;
        // Progress is held back while a restart is pending, because its totals are about to be
        // reset.
        if (!m_askAgain)
            emit progress(m_built, m_total);
        buildNext();
    };
    m_step.then(this, [next](bool) { next(); })
        .orElse(this, [next, name](const BankError &error) {
            // The bank works without it (more slowly); the next start tries again.
            qCWarning(lcCore).noquote() << "index" << name << "not created:" << error.text;
            next();
        });
}

void IndexBuild::end()
{
    // m_running is cleared before finished is emitted, so a slot on finished can call start again.
    m_running = false;
    emit finished();
}
