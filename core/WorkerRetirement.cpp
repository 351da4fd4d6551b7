#include "core/WorkerRetirement.h"

#include <QCoreApplication>

#include "core/DataToUiThreadClass.h"

namespace WorkerRetirement {

void retire(DataToUiThreadClass *worker)
{
    if (!worker)
        return;
    worker->abandon();
    // Connected before the check, so a run that ends right now still deletes the worker.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (!worker->isRunning()) {
        delete worker;
        return;
    }
    worker->setParent(QCoreApplication::instance());
}

} // namespace WorkerRetirement
