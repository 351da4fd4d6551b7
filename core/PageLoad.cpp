/*
 * Runs a page's loads on its one worker: a request made during a run abandons that run, and is
 * carried out once its thread has finished, without the GUI thread waiting.
 */
#include "core/PageLoad.h"

#include "core/DataToUiThreadClass.h"

PageLoad::PageLoad(int mode, QObject *parent)
    : QObject(parent)
    , m_worker(new DataToUiThreadClass)
    , m_mode(mode)
{
    connect(m_worker, &QThread::finished, this, [this] {
        if (m_restartWhenIdle)
            startNow();
    });
}

PageLoad::~PageLoad()
{
    delete m_worker; // abandons the request and waits for the thread
}

void PageLoad::start()
{
    if (m_worker->isRunning()) {
        m_worker->abandon();
        m_restartWhenIdle = true;
        m_loading = true;
        return;
    }
    startNow();
}

void PageLoad::startNow()
{
    m_restartWhenIdle = false;
    // Only a thread that has already finished reaches this point, so the wait returns at once.
    m_worker->wait(); // a run that is just ending
    m_worker->setMode(m_mode, m_value);
    m_loading = m_worker->start();
}

void PageLoad::abandon()
{
    if (m_worker->isRunning())
        m_worker->abandon();
    m_restartWhenIdle = false;
    m_loading = false;
}

void PageLoad::finish()
{
    m_worker->wait();
    m_loading = false;
}
