// One-off jobs off the GUI thread (BackgroundJob): the result and the job's own error text
// reach the receiver on the owner's thread; a receiver that is gone gets nothing; an owner that
// goes waits for its jobs and they see the stop flag; a serial owner keeps the order.

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "core/BackgroundJob.h"
#include "core/SqliteClass.h"
#include "EventWait.h"

class tst_BackgroundJob : public QObject
{
    Q_OBJECT

private slots:
    // What a job returns and the error it set reach the receiver, on the owner's thread.
    void resultAndErrorDelivered_data()
    {
        QTest::addColumn<bool>("failInBank");
        QTest::addColumn<QString>("ownError");
        QTest::newRow("ok") << false << QString();
        QTest::newRow("own error text") << false << QStringLiteral("文件写入失败");
        QTest::newRow("a bank result's failure") << true << QString();
    }
    void resultAndErrorDelivered()
    {
        QFETCH(bool, failInBank);
        QFETCH(QString, ownError);
        SqliteClass *db = SqliteClass::getSqliteClass();
        const QString statement = QStringLiteral("SELECT * FROM no_such_table_here");
        // A failure of the GUI thread's own: the job's failure never shows it.
        QVERIFY(!db->execSql(QStringLiteral("SELECT 'the GUI thread''s own failure' FROM nowhere_else")));

        BackgroundJob jobs;
        QObject receiver;
        auto jobThread = std::make_shared<QThread *>(nullptr);
        int result = 0;
        QString error;
        QThread *deliveredOn = nullptr;
        bool delivered = false;
        jobs.run(
            &receiver,
            [=](JobControl &job) {
                *jobThread = QThread::currentThread();
                if (const BankResult<> done = failInBank ? db->execSql(statement) : BankResult<>::success(); !done)
                    job.setError(QStringLiteral("[Error:]") + done.error());
                else if (!ownError.isEmpty())
                    job.setError(ownError);
                return 42;
            },
            [&](int value, const QString &text) {
                result = value;
                error = text;
                deliveredOn = QThread::currentThread();
                delivered = true;
            });
        QVERIFY(jobs.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(delivered, TestSupport::kWaitGuardMs);
        QVERIFY(!jobs.isBusy());
        QCOMPARE(result, 42);
        QCOMPARE(deliveredOn, QThread::currentThread());
        QVERIFY(*jobThread != QThread::currentThread());
        if (failInBank) {
            QVERIFY2(error.contains(statement), qPrintable(error));
            QVERIFY(!error.contains(QStringLiteral("nowhere_else")));
        } else {
            QCOMPARE(error, ownError);
        }
    }

    // A receiver destroyed before the job ends gets nothing (and nothing crashes); a stopped
    // job's result is dropped too; the owner is no longer busy either way.
    void goneReceiverOrStoppedJobGetsNothing_data()
    {
        QTest::addColumn<bool>("destroyReceiver");
        QTest::newRow("receiver destroyed") << true;
        QTest::newRow("jobs stopped") << false;
    }
    void goneReceiverOrStoppedJobGetsNothing()
    {
        QFETCH(bool, destroyReceiver);
        BackgroundJob jobs;
        auto receiver = std::make_unique<QObject>();
        QSemaphore go;
        auto sawStop = std::make_shared<std::atomic<bool>>(false);
        int calls = 0;
        jobs.run(
            receiver.get(),
            [&go, sawStop](JobControl &job) {
                go.acquire();
                *sawStop = job.stopRequested();
                return QStringList{QStringLiteral("行")};
            },
            [&calls](const QStringList &, const QString &) { ++calls; });
        if (destroyReceiver)
            receiver.reset();
        else
            jobs.stop();
        go.release();
        QTRY_VERIFY_WITH_TIMEOUT(!jobs.isBusy(), TestSupport::kWaitGuardMs);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
        QCOMPARE(sawStop->load(), !destroyReceiver);

        // Jobs handed over after a stop run and deliver as usual.
        QObject other;
        bool later = false;
        jobs.run(&other, [](JobControl &job) { return job.stopRequested(); },
                 [&later](bool stopped, const QString &) { later = !stopped; });
        QTRY_VERIFY_WITH_TIMEOUT(later, TestSupport::kWaitGuardMs);
    }

    // An owner destroyed while its job runs asks it to stop and waits for it: the job sees the
    // flag, ends before the destructor returns, and nothing is delivered.
    void ownerWaitsAndJobSeesStop()
    {
        auto started = std::make_shared<QSemaphore>();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        auto sawStop = std::make_shared<std::atomic<bool>>(false);
        QObject receiver;
        bool delivered = false;
        {
            BackgroundJob jobs;
            jobs.run(
                &receiver,
                [=](JobControl &job) {
                    started->release();
                    while (!job.stopRequested())
                        QThread::msleep(1); // on purpose: a job at work that looks at its flag now and then
                    *sawStop = true;
                    QThread::msleep(20); // on purpose: still busy after the flag, the owner must wait
                    *ended = true;
                },
                [&delivered](const QString &) { delivered = true; });
            started->acquire();
        }
        QVERIFY(sawStop->load());
        QVERIFY(ended->load());
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }

    // A serial owner runs its jobs one after the other in the order handed over, and
    // finish() makes the queued deliveries at once.
    void serialKeepsOrder()
    {
        BackgroundJob jobs(nullptr, BackgroundJob::Serial);
        QObject receiver;
        auto ran = std::make_shared<QList<int>>();
        auto overlap = std::make_shared<std::atomic<int>>(0);
        auto inside = std::make_shared<std::atomic<int>>(0);
        QList<int> delivered;
        for (int i = 0; i < 20; ++i) {
            jobs.run(
                &receiver,
                [=](JobControl &) {
                    if (inside->fetch_add(1) != 0)
                        ++*overlap;
                    ran->append(i); // one job at a time: no lock needed if serial holds
                    inside->fetch_sub(1);
                    return i;
                },
                [&delivered](int i, const QString &) { delivered << i; });
        }
        jobs.finish();
        QVERIFY(!jobs.isBusy());
        QCOMPARE(overlap->load(), 0);
        QList<int> expected;
        for (int i = 0; i < 20; ++i)
            expected << i;
        QCOMPARE(*ran, expected);
        QCOMPARE(delivered, expected);
    }

    // A queued delivery is run on the owner's thread and destroyed where Qt lets go of it
    // last, which may be the job's thread that posted it, after the owner ran it; Qt orders the
    // two with a reference count the race checker does not see. What the call wrote is read by
    // the destruction: HandedOver shows the checker that order itself. Here the threads are
    // ordered by a relaxed flag, which the checker does not count either, so the race checker's
    // run of this test reports a race unless HandedOver shows it.
    void handedOverOrdersItsCallBeforeItsEnd()
    {
        class Recorder
        {
        public:
            explicit Recorder(std::atomic<int> *seen)
                : m_seen(seen)
            {
            }
            Recorder(Recorder &&other) noexcept
                : m_value(other.m_value)
                , m_seen(std::exchange(other.m_seen, nullptr))
            {
            }
            ~Recorder()
            {
                if (m_seen)
                    m_seen->store(m_value, std::memory_order_relaxed);
            }
            void operator()() { m_value = 42; }

        private:
            int m_value = 0;
            std::atomic<int> *m_seen;
        };
        std::atomic<int> seen{-1};
        std::atomic<bool> called{false};
        auto function = std::make_unique<HandedOver<Recorder>>(Recorder(&seen));
        std::thread receiver([target = function.get(), &called] {
            (*target)();
            called.store(true, std::memory_order_relaxed);
        });
        while (!called.load(std::memory_order_relaxed))
            std::this_thread::yield();
        function.reset(); // on the thread that made it, after the call
        receiver.join();
        QCOMPARE(seen.load(), 42);
    }
};

QTEST_MAIN(tst_BackgroundJob)
#include "tst_backgroundjob.moc"
