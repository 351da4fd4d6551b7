#pragma once
// A page's background load that every new request starts afresh: the page's own worker
// (DataToUiThreadClass, owned here) runs one WorkerMode (core/Kinds.h); start() while a load still runs abandons
// it (nothing more of it reaches the page) and starts the new one as soon as its thread has
// ended, without the GUI thread waiting for it. The page connects to worker()'s signals and
// calls finish() from the slot of the mode's final signal.

#include <QObject>

class DataToUiThreadClass;

class PageLoad : public QObject
{
    Q_OBJECT
public:
    PageLoad(int mode, QObject *parent);
    // Abandons a running load and waits for its thread.
    ~PageLoad() override;

    DataToUiThreadClass *worker() const { return m_worker; }
    // The mode's value for the next start() (-1 until set).
    void setValue(int value) { m_value = value; }
    void start();
    // Nothing more of a running load reaches the page.
    void abandon();
    // The final signal arrived: waits for the thread to end; the load is over.
    void finish();
    // From start() until finish() or abandon().
    bool isLoading() const { return m_loading; }

private:
    void startNow();

    DataToUiThreadClass *m_worker = nullptr;
    int m_mode;
    int m_value = -1;
    bool m_loading = false;
    bool m_restartWhenIdle = false;
};
