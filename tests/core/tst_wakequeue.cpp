// The hand-over from any thread to one receiving thread (WakeQueue): what several threads post
// runs on the receiving thread, each thread's in the order it posted; a function posted while
// the receiver sits in a nested event loop, or waiting behind one that runs such a loop, runs in
// that loop; once the queue has gone, what still waited is freed on its thread unrun and later
// posts are refused; and thousands of posts made while the receiver is busy wake it a few times,
// not once each.

#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "EventWait.h"
#include "platform/WakeQueue.h"

namespace {
// What became of the functions a test posted: how many ran, and on which threads the ones that
// never ran were freed.
struct Fate
{
    std::mutex lock;
    int called = 0;
    std::vector<QThread *> freedUnrunOn;

    int calledCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return called;
    }
    std::vector<QThread *> freedUnrun()
    {
        std::lock_guard<std::mutex> guard(lock);
        return freedUnrunOn;
    }
};

// Held by one posted function: tells its fate where it is freed.
class Tracked
{
public:
    explicit Tracked(std::shared_ptr<Fate> fate)
        : m_fate(std::move(fate))
    {
    }
    ~Tracked()
    {
        std::lock_guard<std::mutex> guard(m_fate->lock);
        if (!m_ran)
            m_fate->freedUnrunOn.push_back(QThread::currentThread());
    }
    void run()
    {
        std::lock_guard<std::mutex> guard(m_fate->lock);
        m_ran = true;
        ++m_fate->called;
    }

private:
    std::shared_ptr<Fate> m_fate;
    bool m_ran = false;
};

std::function<void()> tracked(const std::shared_ptr<Fate> &fate)
{
    auto held = std::make_shared<Tracked>(fate);
    return [held] { held->run(); };
}

// Counts the wakes of the queue's receiving thread: the activations of its notifier.
int *countWakes(WakeQueue &queue, QObject *context)
{
    auto *notifier = queue.findChild<QSocketNotifier *>();
    if (!notifier)
        return nullptr;
    auto *wakes = new int(0);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [wakes] { ++*wakes; });
    QObject::connect(context, &QObject::destroyed, [wakes] { delete wakes; });
    return wakes;
}
} // namespace

class tst_WakeQueue : public QObject
{
    Q_OBJECT

private slots:
    // Each thread's posts run in the order it posted them, every one once, on the receiving
    // thread, however the threads interleave.
    void postsRunInOrderPerThread_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("posts");
        QTest::newRow("one post") << 1 << 1;
        QTest::newRow("one thread, many posts") << 1 << 3000;
        QTest::newRow("four threads") << 4 << 1000;
        QTest::newRow("eight threads, few posts each") << 8 << 50;
    }
    void postsRunInOrderPerThread()
    {
        QFETCH(int, threads);
        QFETCH(int, posts);
        WakeQueue queue;
        std::vector<std::vector<int>> seen(threads);
        int total = 0;
        bool offThread = false;
        std::atomic<int> refused{0};
        std::vector<std::thread> posting;
        for (int t = 0; t < threads; ++t) {
            posting.emplace_back([&, t, inbox = queue.inbox()] {
                for (int i = 0; i < posts; ++i) {
                    const bool taken = inbox->post([&, t, i] {
                        seen[t].push_back(i);
                        ++total;
                        offThread = offThread || QThread::currentThread() != thread();
                    });
                    if (!taken)
                        ++refused;
                }
            });
        }
        // The receiver runs its loop while the threads post.
        const bool allRan = TestSupport::waitUntil([&] { return total == threads * posts; });
        for (std::thread &t : posting)
            t.join();
        QVERIFY2(allRan, qPrintable(QString::number(total)));
        QCOMPARE(refused.load(), 0);
        QVERIFY(!offThread);
        for (int t = 0; t < threads; ++t) {
            QCOMPARE(int(seen[t].size()), posts);
            for (int i = 0; i < posts; ++i)
                QVERIFY2(seen[t][i] == i, qPrintable(QStringLiteral("thread %1: %2 ran as number %3").arg(t).arg(seen[t][i]).arg(i)));
        }
    }

    // A function that runs a nested event loop (a modal dialog, a wait for an answer) does not
    // hold up the others: what is posted while it waits, and what was waiting behind it, runs
    // inside its loop.
    void nestedLoopReceives_data()
    {
        QTest::addColumn<bool>("postedWhileWaiting");
        QTest::newRow("posted while the receiver waits in a nested loop") << true;
        QTest::newRow("waiting behind the function that runs the loop") << false;
    }
    void nestedLoopReceives()
    {
        QFETCH(bool, postedWhileWaiting);
        WakeQueue queue;
        QEventLoop nested;
        bool inNested = false;
        QStringList ran;
        std::thread later;
        auto inbox = queue.inbox();
        auto last = [&] {
            ran << (inNested ? QStringLiteral("last, in the loop") : QStringLiteral("last, after it"));
            nested.quit();
        };
        queue.post([&] {
            ran << QStringLiteral("first");
            inNested = true;
            if (postedWhileWaiting) {
                // From another thread, once this function waits.
                QTimer::singleShot(0, [&] {
                    later = std::thread([&, inbox] {
                        inbox->post([&] { ran << (inNested ? QStringLiteral("middle, in the loop") : QStringLiteral("middle, after it")); });
                        inbox->post(last);
                    });
                });
            }
            QTimer guard;
            QObject::connect(&guard, &QTimer::timeout, &nested, &QEventLoop::quit);
            guard.start(TestSupport::kWaitGuardMs);
            nested.exec();
            inNested = false;
        });
        if (!postedWhileWaiting) {
            std::thread([&, inbox] {
                inbox->post([&] { ran << (inNested ? QStringLiteral("middle, in the loop") : QStringLiteral("middle, after it")); });
                inbox->post(last);
            }).join();
        }
        // (Longer than the nested loop's own guard: a loop that never receives is told below.)
        const bool allRan = TestSupport::waitUntil([&] { return ran.size() == 3; }, 2 * TestSupport::kWaitGuardMs);
        if (later.joinable())
            later.join();
        QVERIFY2(allRan, qPrintable(ran.join(QLatin1Char(','))));
        QCOMPARE(ran, QStringList({QStringLiteral("first"), QStringLiteral("middle, in the loop"), QStringLiteral("last, in the loop")}));
    }

    // Once the queue has gone: what waited is freed on its thread and never runs, and a thread
    // that kept its inbox has its later posts refused (freed on that thread, never run).
    void goneOwnerRefusesAndFrees_data()
    {
        QTest::addColumn<bool>("deletedByOwnFunction");
        QTest::newRow("deleted with posts waiting to be taken") << false;
        QTest::newRow("deleted by a function, posts waiting behind it") << true;
    }
    void goneOwnerRefusesAndFrees()
    {
        QFETCH(bool, deletedByOwnFunction);
        auto fate = std::make_shared<Fate>();
        QPointer<WakeQueue> queue = new WakeQueue;
        WakeQueue *const raw = queue.data();
        std::promise<bool> posted; // the first posts made (and whether the first was taken)
        std::promise<void> gone;   // the queue has gone
        std::promise<QThread *> refusedOn; // the later post refused, on this thread (else null)
        // A thread that keeps the inbox beyond the queue posts what is to wait, then posts again
        // once the queue has gone, and lets go of the inbox last.
        std::thread posting([&, inbox = queue->inbox()]() mutable {
            bool taken = true;
            if (deletedByOwnFunction)
                taken = inbox->post([raw] { delete raw; });
            for (int i = 0; i < 3; ++i)
                taken = inbox->post(tracked(fate)) && taken;
            posted.set_value(taken);
            gone.get_future().wait();
            const bool refused = !inbox->post(tracked(fate));
            refusedOn.set_value(refused ? QThread::currentThread() : nullptr);
            inbox.reset();
        });
        const bool firstTaken = posted.get_future().get();
        if (!deletedByOwnFunction)
            delete raw; // before the receiving thread took anything
        const bool wentAway = TestSupport::waitUntil([&] { return !queue; });
        TestSupport::drainEvents();
        gone.set_value();
        QThread *const refusingThread = refusedOn.get_future().get();
        posting.join();
        QVERIFY(firstTaken);
        QVERIFY(wentAway);
        QCOMPARE(fate->calledCount(), 0);
        QVERIFY2(refusingThread, "a post after the queue went was taken");
        const std::vector<QThread *> freed = fate->freedUnrun();
        QCOMPARE(int(freed.size()), 4);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(freed[i] == thread(), qPrintable(QStringLiteral("waiting function %1 freed off the queue's thread").arg(i)));
        QVERIFY2(freed[3] == refusingThread, "the refused post was not freed on the thread that posted it");
    }

    // Thousands of posts made while the receiving thread is busy (a walk reporting while the
    // page paints) wake it a few times, not once each, and all of them run.
    void manyPostsFewWakes_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("posts");
        QTest::newRow("one thread") << 1 << 5000;
        QTest::newRow("four threads") << 4 << 2000;
    }
    void manyPostsFewWakes()
    {
        QFETCH(int, threads);
        QFETCH(int, posts);
        WakeQueue queue;
        QObject context;
        int *wakes = countWakes(queue, &context);
        QVERIFY(wakes);
        int ran = 0;
        std::vector<std::thread> posting;
        for (int t = 0; t < threads; ++t) {
            posting.emplace_back([&ran, posts, inbox = queue.inbox()] {
                for (int i = 0; i < posts; ++i)
                    inbox->post([&ran] { ++ran; });
            });
        }
        for (std::thread &t : posting)
            t.join(); // the receiving thread is busy meanwhile
        QVERIFY(TestSupport::waitUntil([&] { return ran == threads * posts; }));
        QVERIFY2(TestSupport::nextTurns(), "the loop did not turn");
        QVERIFY2(*wakes >= 1 && *wakes <= 3, qPrintable(QStringLiteral("%1 wakes for %2 posts").arg(*wakes).arg(ran)));
    }
};

QTEST_GUILESS_MAIN(tst_WakeQueue)
#include "tst_wakequeue.moc"
