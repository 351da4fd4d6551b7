/*
 * Keeps one process-wide folder text behind a mutex, so any thread may read or replace it.
 */
#include "core/BankFolder.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_lock;
QString g_dataDir; // guarded by g_lock
} // namespace

QString BankFolder::dataDir()
{
    QMutexLocker lock(&g_lock);
    return g_dataDir;
}

void BankFolder::setDataDir(const QString &folder)
{
    QMutexLocker lock(&g_lock);
    g_dataDir = folder;
}
