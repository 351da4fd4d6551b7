// Writing files that must not be lost (DurableFile) on a disk that fills up: a write cut short
// after some bytes is told as a full disk on every write path of the data layer (a file, its
// flush, a folder copy, a replacing copy, Config.ini), also where the file system refuses with
// another error; a write cut short whose rest then fits is written whole; and the scratch file of
// a replacing copy belongs to one writer at a time, also when the file it locked lost its name.

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "FullDisk.h"
#include "platform/DurableFile.h"
#include "core/FileOps.h"
#include "core/PublicIniData.h"
#include "core/BankFiles.h"
#include "core/SqliteClass.h"

namespace {
// Runs once, right before the next non-blocking exclusive flock of this program.
std::function<void()> g_beforeLock;
} // namespace

// flock as the program calls it, with a moment for the test between a writer's open and its lock.
extern "C" __attribute__((visibility("default"))) int flock(int fd, int operation)
{
    if (g_beforeLock && operation == (LOCK_EX | LOCK_NB)) {
        const std::function<void()> run = std::move(g_beforeLock);
        g_beforeLock = nullptr;
        run();
    }
    return int(::syscall(SYS_flock, fd, operation));
}

namespace {
QByteArray bytes(int size, char fill = 'x')
{
    return QByteArray(size, fill);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class tst_DurableFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        FullDisk::lift();
        DurableFile::setSyncObserverForTesting({});
        ConfigIni::setWriteFailureHandler({});
        BankFiles::setBankLockWaitForTesting(-1);
        g_beforeLock = nullptr;
    }

    // The disk of the tests: the write that reaches the limit is cut short without an error,
    // the next one fails with ENOSPC (as a real file system does; QFile alone then reports
    // the short count with "Unknown error").
    void theDiskFillsUpMidWrite()
    {
        QTemporaryDir dir;
        FullDisk::Limit full(dir.path(), 5000);
        QFile f(dir.filePath("a"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes(64 * 1024)), qint64(5000));
        QCOMPARE(f.error(), QFileDevice::NoError);
        QCOMPARE(f.write(bytes(64 * 1024)), qint64(-1));
        QCOMPARE(f.error(), QFileDevice::ResourceError);
        QCOMPARE(FullDisk::written(), qint64(5000));
    }

    // Each write path of the data layer, cut short after some bytes: told as a full disk.
    void fullDiskIsTold_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<int>("refusal");
        // The files written: 200 KiB (write, copies), 10 KB (flush), 6 KB (Config.ini).
        for (const char *path : {"write", "flush", "copyFolder", "copyFileReplacing", "Config.ini"}) {
            QTest::addRow("%s, nothing fits", path) << path << qint64(0) << ENOSPC;
            QTest::addRow("%s, cut after 3000 bytes", path) << path << qint64(3000) << ENOSPC;
            if (QByteArray(path) != "flush" && QByteArray(path) != "Config.ini")
                QTest::addRow("%s, cut after 70000 bytes", path) << path << qint64(70000) << ENOSPC;
            // A file system that refuses with EIO when it is full: the room left tells why.
            if (QByteArray(path) != "Config.ini") {
                QTest::addRow("%s, nothing fits, refused with EIO", path) << path << qint64(0) << EIO;
                QTest::addRow("%s, cut after 3000 bytes, refused with EIO", path) << path << qint64(3000) << EIO;
            }
        }
    }
    void fullDiskIsTold()
    {
        QFETCH(QString, path);
        QFETCH(qint64, room);
        QFETCH(int, refusal);
        QTemporaryDir dir;
        const QString folder = dir.filePath("full");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray content = bytes(200 * 1024, 'c');
        QVERIFY(writeFile(dir.filePath("source/a.png"), content));
        QVERIFY(writeFile(folder + "/Config.ini", "[Skin]\nSkinName=a\nNotes=" + bytes(6000, 'n') + "\n"));
        QVERIFY(writeFile(folder + "/BKDarezedAD.db", "old"));
        FullDisk::Limit full(folder, room);
        FullDisk::refuseWith(refusal);
        bool ok = true;
        QString why;
        if (path == "write" || path == "flush") {
            QFile f(folder + "/file");
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (path == "write") {
                ok = DurableFile::write(f, content, &why);
            } else {
                // Small writes stay buffered; the flush meets the full disk.
                for (int i = 0; i < 10 && ok; ++i)
                    ok = DurableFile::write(f, bytes(1000), &why);
                QVERIFY(ok);
                ok = DurableFile::syncFile(f, &why);
            }
        } else if (path == "copyFolder") {
            ok = FileOps::copyFolder(dir.filePath("source"), folder + "/images", true, &why);
            QVERIFY(!QFile::exists(folder + "/images/a.png"));
        } else if (path == "copyFileReplacing") {
            const BankFileOutcome copied = BankFiles::copyFileReplacing(dir.filePath("source/a.png"), folder + "/BKDarezedAD.db");
            ok = copied.ok();
            why = copied.error;
            // Told as a full disk in the result itself, naming the folder.
            QCOMPARE(copied.result, BankFileResult::DiskFull);
            QCOMPARE(copied.error, DurableFile::diskFullMessage(folder));
            QCOMPARE(readFile(folder + "/BKDarezedAD.db"), QByteArray("old"));
            QVERIFY(!QFile::exists(folder + "/BKDarezedAD.db.part"));
        } else {
            QStringList failed;
            QString message;
            ConfigIni::setWriteFailureHandler([&](const QString &file) {
                failed << file;
                message = ConfigIni::failureMessage(file);
            });
            {
                ConfigIni ini(folder + "/Config.ini");
                ini.setValue("Trial/Text", QStringLiteral("设置"));
            }
            ok = failed.isEmpty();
            QCOMPARE(message, QStringLiteral("设置没有保存：磁盘空间不足，无法写入“%1”，请先腾出磁盘空间。").arg(QFileInfo(folder).absoluteFilePath()));
            FullDisk::lift();
            QCOMPARE(ConfigIni(folder + "/Config.ini").value("Skin/SkinName").toString(), QStringLiteral("a"));
            return;
        }
        QVERIFY(!ok);
        QVERIFY2(DurableFile::isDiskFull(DurableFile::lastErrorNumber()), qPrintable(why));
        QVERIFY(!why.isEmpty());
    }

    // A write cut short whose rest then fits (room given back meanwhile) is written whole: the
    // short count is tried again, not taken for a failure.
    void shortWriteIsTriedAgain_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"write", "flush", "copyFileReplacing"})
            QTest::newRow(path) << path;
    }
    void shortWriteIsTriedAgain()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString folder = dir.filePath("full");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray content = path == "flush" ? bytes(10 * 1000, 'f') : bytes(200 * 1024, 'c');
        QVERIFY(writeFile(dir.filePath("source"), content));
        const QString target = folder + "/file";
        FullDisk::Limit full(folder, 3000);
        FullDisk::refuseWith(ENOSPC, true);
        QString why;
        if (path == "copyFileReplacing") {
            const BankFileOutcome copied = BankFiles::copyFileReplacing(dir.filePath("source"), target);
            QVERIFY2(copied, qPrintable(copied.error));
        } else {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (path == "write") {
                QVERIFY2(DurableFile::write(f, content, &why), qPrintable(why));
            } else {
                // Small writes stay buffered; the flush is cut short.
                for (int i = 0; i < 10; ++i)
                    QVERIFY(DurableFile::write(f, bytes(1000, 'f')));
                QVERIFY2(DurableFile::syncFile(f, &why), qPrintable(why));
            }
        }
        QVERIFY(FullDisk::written() >= 3000); // it was cut short on the way
        QCOMPARE(readFile(target), content);
    }

    // A writer whose lock lands on a file that has just lost its name (renamed into place or
    // removed by the writer before, between its open and its lock) takes the name again: the file
    // renamed into place is never emptied, and the file it writes is the one it holds locked.
    void lockOnAFileThatLostItsName_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("renamed into place") << true;
        QTest::newRow("removed by a writer that gave up") << false;
    }
    void lockOnAFileThatLostItsName()
    {
        QFETCH(bool, renamed);
        QTemporaryDir dir;
        const QString target = dir.filePath("BKDarezedAD.db");
        QString why;
        auto first = std::make_unique<DurableFile::ScratchFile>(target, ".part");
        QCOMPARE(first->open(0, &why), DurableFile::ScratchFile::Done);
        QVERIFY(DurableFile::write(first->file(), QByteArray("first")));
        bool committed = false;
        // Runs between the second writer's open of the name and its lock.
        g_beforeLock = [&] {
            if (renamed)
                committed = first->commit();
            first.reset();
        };
        DurableFile::ScratchFile second(target, ".part");
        QCOMPARE(second.open(0, &why), DurableFile::ScratchFile::Done);
        QVERIFY(!g_beforeLock);
        QCOMPARE(committed, renamed);
        if (renamed)
            QCOMPARE(readFile(target), QByteArray("first"));
        else
            QVERIFY(!QFile::exists(target));
        // The file named ".part" now is the second writer's, locked: a third one is refused.
        DurableFile::ScratchFile third(target, ".part");
        QCOMPARE(third.open(0, &why), DurableFile::ScratchFile::Busy);
        QVERIFY(DurableFile::write(second.file(), QByteArray("second")));
        QVERIFY(second.commit(&why));
        QCOMPARE(readFile(target), QByteArray("second"));
    }

    // A write that fails for another reason is not called a full disk.
    void otherFailuresAreNotAFullDisk()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("a"));
        QVERIFY(writeFile(f.fileName(), "x"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString why;
        QVERIFY(!DurableFile::write(f, bytes(10), &why));
        QVERIFY(!DurableFile::isDiskFull(DurableFile::lastErrorNumber()));
        QVERIFY(!DurableFile::hasNoRoomFor(dir.path(), 4096));
        QVERIFY(!DurableFile::hasNoRoomFor(dir.filePath("not/yet/made"), 4096));
    }

    // Two writers of one target: the second waits until the first has renamed its file into
    // place, then writes its own; one that waits too long is refused; a file left by a writer
    // that died is taken over.
    void oneWriterPerScratchFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("BKDarezedAD.db");
        QString why;
        {
            DurableFile::ScratchFile first(target, ".part");
            QCOMPARE(first.open(0, &why), DurableFile::ScratchFile::Done);
            QVERIFY(DurableFile::write(first.file(), QByteArray("first")));

            DurableFile::ScratchFile refused(target, ".part");
            QCOMPARE(refused.open(100, &why), DurableFile::ScratchFile::Busy);
            QVERIFY2(why.contains(QStringLiteral("正被另一个备份或还原使用")), qPrintable(why));

            DurableFile::ScratchFile::Outcome second = DurableFile::ScratchFile::Failed;
            QByteArray secondSaw;
            std::thread waiter([&] {
                DurableFile::ScratchFile next(target, ".part");
                second = next.open(10000);
                if (second == DurableFile::ScratchFile::Done) {
                    secondSaw = next.file().readAll();
                    DurableFile::write(next.file(), QByteArray("second"));
                    next.commit();
                }
            });
            QTest::qWait(100); // on purpose: the second opener is left waiting for the lock a while
            QVERIFY(first.commit(&why));
            waiter.join();
            QCOMPARE(second, DurableFile::ScratchFile::Done);
            QCOMPARE(secondSaw, QByteArray()); // its own, empty file, not the first one's
        }
        QCOMPARE(readFile(target), QByteArray("second"));
        QVERIFY(!QFile::exists(target + ".part"));

        // Left by a writer that died: no lock on it.
        QVERIFY(writeFile(target + ".part", "half"));
        {
            DurableFile::ScratchFile next(target, ".part");
            QCOMPARE(next.open(0, &why), DurableFile::ScratchFile::Done);
            QCOMPARE(next.file().size(), qint64(0));
        }
        QVERIFY(!QFile::exists(target + ".part")); // not committed: removed
        QCOMPARE(readFile(target), QByteArray("second"));
    }

    // The rename into place is followed by a sync of the folder, and nothing is synced before
    // the file itself.
    void commitSyncsTheFolderAfterTheRename()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("t.db");
        QStringList seen;
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            if (kind == 'f')
                seen << "file " + QFileInfo(path).fileName();
            else
                seen << QString("folder %1 %2").arg(QFileInfo(path).absoluteFilePath() == QFileInfo(dir.path()).absoluteFilePath())
                            .arg(readFile(target) == "new" && !QFile::exists(target + ".part"));
        });
        DurableFile::ScratchFile scratch(target, ".part");
        QCOMPARE(scratch.open(0), DurableFile::ScratchFile::Done);
        QVERIFY(DurableFile::write(scratch.file(), QByteArray("new")));
        QVERIFY(scratch.commit());
        QCOMPARE(seen, (QStringList{"file t.db.part", "folder 1 1"}));
    }
};

QTEST_GUILESS_MAIN(tst_DurableFile)
#include "tst_durablefile.moc"
