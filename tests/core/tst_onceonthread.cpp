// Work started once on a thread of its own (platform/OnceOnThread): started once however often
// and from however many threads it is asked for, waited for until it has ended, and joined as
// the process exits, without a hang.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/OnceOnThread.h"

namespace {

const char kChildFile[] = "SD_ONCE_CHILD_FILE";

// The child process: starts work that writes a file after a while, and returns from main at
// once; the file is there only where the exit waited for the work.
int childRun(const QString &file)
{
    static OnceOnThread job;
    job.start([file] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write("done");
    });
    return 0;
}

} // namespace

class tst_OnceOnThread : public QObject
{
    Q_OBJECT

private slots:
    // Asked by two threads at the same moment, and again after: one start, the work run once.
    void startedOnceFromTwoThreads()
    {
        for (int round = 0; round < 20; ++round) {
            OnceOnThread once;
            std::atomic<int> runs{0};
            std::atomic<int> ready{0};
            std::promise<void> go;
            std::shared_future<void> goSignal = go.get_future().share();
            const auto ask = [&] {
                ++ready;
                goSignal.wait();
                return once.start([&runs] { ++runs; });
            };
            std::future<bool> first = std::async(std::launch::async, ask);
            std::future<bool> second = std::async(std::launch::async, ask);
            while (ready.load() < 2)
                std::this_thread::yield();
            go.set_value();
            const bool a = first.get();
            const bool b = second.get();
            QVERIFY2(a != b, qPrintable(QStringLiteral("round %1: started by %2 calls").arg(round).arg(int(a) + int(b))));
            QVERIFY(once.started());
            QVERIFY(!once.start([&runs] { ++runs; }));
            once.wait();
            QCOMPARE(runs.load(), 1);
        }
    }

    // wait() returns once the work has ended, from another thread too; at once where nothing was
    // started.
    void waitReturnsAfterTheWork_data()
    {
        QTest::addColumn<bool>("fromAnotherThread");
        QTest::newRow("the thread that started it") << false;
        QTest::newRow("another thread") << true;
    }
    void waitReturnsAfterTheWork()
    {
        QFETCH(bool, fromAnotherThread);
        OnceOnThread idle;
        idle.wait(); // never started: returns
        QVERIFY(!idle.started());

        OnceOnThread once;
        std::promise<void> open;
        std::shared_future<void> gate = open.get_future().share();
        std::atomic<bool> ended{false};
        QVERIFY(once.start([gate, &ended] {
            gate.wait();
            ended = true;
        }));
        // The work is held until a while later, by a thread of the test's.
        std::thread opener([&open] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            open.set_value();
        });
        bool endedAtReturn = false;
        if (fromAnotherThread) {
            std::async(std::launch::async, [&] {
                once.wait();
                endedAtReturn = ended.load();
            }).get();
        } else {
            once.wait();
            endedAtReturn = ended.load();
        }
        opener.join();
        QVERIFY2(endedAtReturn, "wait() returned before the work ended");
    }

    // A process that exits while the work runs waits for it: the work's file is written, and the
    // process ends.
    void joinedAtExit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("work.txt"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildFile), file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        // A bound for a hang, far above the work's 0.3 s.
        QVERIFY2(child.waitForFinished(60000), "the process did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QFile written(file);
        QVERIFY2(written.open(QIODevice::ReadOnly), "the work did not end before the process");
        QCOMPARE(written.readAll(), QByteArray("done"));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildFile))
        return childRun(qEnvironmentVariable(kChildFile));
    QCoreApplication app(argc, argv);
    tst_OnceOnThread test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_onceonthread.moc"
