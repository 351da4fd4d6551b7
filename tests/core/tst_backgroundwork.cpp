// Freeing plain data off the GUI thread (BackgroundFree) and GUI-thread work in slices
// (SlicedWork): where and in which order the work runs, that each slice keeps to its deadline,
// and that nothing is left undone when the program ends.

#include <QTest>
#include <QThread>
#include <memory>
#include <mutex>

#include "core/BackgroundFree.h"
#include "core/SlicedWork.h"
#include "EventWait.h"

namespace {
std::mutex g_lock;
QList<int> g_freed;
QList<QThread *> g_threads;

struct Noted {
    explicit Noted(int id)
        : id(id)
    {
    }
    ~Noted()
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_freed << id;
        g_threads << QThread::currentThread();
    }
    int id;
};
} // namespace

class tst_BackgroundWork : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_freed.clear();
        g_threads.clear();
    }

    // Lists and containers handed over are freed on the freeing thread, in order.
    void freedOffThisThreadInOrder()
    {
        QList<Noted *> first{new Noted(1), new Noted(2)};
        BackgroundFree::deleteAll(std::move(first));
        QVector<std::shared_ptr<Noted>> second{std::make_shared<Noted>(3)};
        BackgroundFree::destroy(std::move(second));
        BackgroundFree::deleteAll(QList<Noted *>{}); // nothing to do
        BackgroundFree::waitForIdle();
        std::lock_guard<std::mutex> lock(g_lock);
        QCOMPARE(g_freed, (QList<int>{1, 2, 3}));
        for (QThread *thread : qAsConst(g_threads))
            QVERIFY(thread != QThread::currentThread());
    }

    // Sliced work starts in a later turn, gets one deadline per turn and goes on until it says
    // it is done.
    void slicesPerTurn()
    {
        auto left = std::make_shared<int>(5);
        auto calls = std::make_shared<int>(0);
        auto unbounded = std::make_shared<int>(0);
        SlicedWork::run([left, calls, unbounded](const QDeadlineTimer &deadline) {
            ++*calls;
            if (deadline.isForever() || deadline.remainingTime() > SlicedWork::kSliceMs)
                ++*unbounded;
            --*left;
            return *left == 0;
        });
        QCOMPARE(*calls, 0);
        QVERIFY(!SlicedWork::isIdle());
        QTRY_VERIFY_WITH_TIMEOUT(SlicedWork::isIdle(), TestSupport::kWaitGuardMs);
        QCOMPARE(*calls, 5);
        QCOMPARE(*left, 0);
        QCOMPARE(*unbounded, 0);
    }

    // What is left is done at once when asked (or when the application object goes).
    void finishAllDoesTheRest()
    {
        auto left = std::make_shared<int>(1000);
        SlicedWork::run([left](const QDeadlineTimer &deadline) {
            while (*left > 0) {
                --*left;
                if (*left % 10 == 0 && !deadline.isForever())
                    return false; // one small step per slice
            }
            return true;
        });
        SlicedWork::finishAll();
        QCOMPARE(*left, 0);
        QVERIFY(SlicedWork::isIdle());
    }
};

QTEST_GUILESS_MAIN(tst_BackgroundWork)
#include "tst_backgroundwork.moc"
