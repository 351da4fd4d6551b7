// Crash safety of the synchronisation: a helper synchronises in a loop and is killed (SIGKILL)
// at 20 random moments. After each kill the bank opens and is intact, each download was
// imported whole or not at all, and the stored serial never passes a journal row that the
// service has not accepted (so no unsent row is ever skipped).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include "core/SettingStore.h"
#include "EventWait.h"
#include "ServiceFixture.h"
#include "ShellFixtures.h"
#include "core/SqliteClass.h"

class tst_SyncCrash : public QObject
{
    Q_OBJECT

private:
    // The uploads the service has accepted so far.
    static int acceptedUploads(ShellFixtures::ProgramFolder &program)
    {
        QFile log(program.path("accepted.log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    }

    // Starts the child, kills it after waitMs (or, with waitMs < 0, once the service has accepted
    // two more uploads) and checks what it left.
    void killOnce(ShellFixtures::ProgramFolder &program, const QString &child, int waitMs, int &roundsSeen, int &lastSerial)
    {
        const int uploadsBefore = acceptedUploads(program);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(child, {program.path()});
        QVERIFY(process.waitForStarted());
        if (waitMs >= 0) {
            QTest::qWait(waitMs); // on purpose: the moment of the kill is what each round varies
        } else {
            // The state of the first accepted upload is stored before the next upload goes.
            QVERIFY(TestSupport::waitUntil([&] { return acceptedUploads(program) >= uploadsBefore + 2; },
                                           TestSupport::kWaitGuardMs * 4));
        }
        QCOMPARE(process.state(), QProcess::Running); // it never stops by itself
        process.kill();
        QVERIFY(process.waitForFinished());

        // The bank opens and is intact.
        QCOMPARE(ServiceFixture::openBank(program.path("data")).state, SqliteClass::OpenState::Opened);
        QCOMPARE(ServiceFixture::scalar("pragma integrity_check"), QStringLiteral("ok"));
        // Each download is imported whole or not at all.
        const int notes = ServiceFixture::scalar("select count(distinct userNote) from tQue where queId <= 2000").toInt();
        const int noted = ServiceFixture::scalar("select count(*) from tQue where queId <= 2000 and userNote is not null").toInt();
        QVERIFY2(notes <= 1, qPrintable(QString::number(notes)));
        QVERIFY(noted == 0 || noted == 2000);
        roundsSeen += noted ? 1 : 0;
        // The stored serial: never above what the service accepted, never going back.
        const BankResult<std::optional<SysConfigRow>> row =
            SqliteClass::getSqliteClass()->settings().sysConfig(QStringLiteral("sysDataSynchronization"));
        QVERIFY2(row, qPrintable(row.error()));
        const QString state = *row ? (*row)->value : QString();
        const int serial = QJsonDocument::fromJson(state.toUtf8()).array().at(0).toObject().value("id").toInt();
        int accepted = 0;
        QFile log(program.path("accepted.log"));
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : log.readAll().split('\n'))
                accepted = qMax(accepted, line.toInt());
        }
        QVERIFY2(serial <= accepted, qPrintable(QStringLiteral("%1 > %2").arg(serial).arg(accepted)));
        QVERIFY(serial >= lastSerial);
        lastSerial = serial;
        // Every row above the serial is still in the journal.
        const int largest = ServiceFixture::scalar("select max(lsh) from tQueLog").toInt();
        QCOMPARE(ServiceFixture::scalar("select count(*) from tQueLog where lsh > ?", {serial}).toInt(), largest - serial);
        SqliteClass::getSqliteClass()->closeDatabase();
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
    }

    void killedAtRandomMoments()
    {
        ShellFixtures::ProgramFolder program;
        ServiceFixture::BankRecipe recipe;
        recipe.questions = 2050;
        recipe.sysConfig = {{"sysKeMu", "ZYYS01"}};
        QVERIFY(ServiceFixture::makeBank(program.path("data"), recipe));
        QVERIFY(program.writeConfig({}));
        const QString child = QDir(QCoreApplication::applicationDirPath()).filePath("sync_crash_child");
        QVERIFY(QFile::exists(child));
        QRandomGenerator random(20241212);
        int roundsSeen = 0;
        int lastSerial = 0;
        int kills = 0;
        for (; kills < 20; ++kills) {
            killOnce(program, child, int(random.bounded(600, 3500)), roundsSeen, lastSerial);
            if (QTest::currentTestFailed())
                return;
        }
        // On a loaded machine no run may have finished a synchronisation within those moments:
        // one more run is killed once the service has accepted two of its uploads (measured
        // progress, not time), so the last check is about the stored serial and not about the
        // machine's speed.
        if (lastSerial == 0) {
            killOnce(program, child, -1, roundsSeen, lastSerial);
            ++kills;
            if (QTest::currentTestFailed())
                return;
        }
        qInfo() << "kills:" << kills << "with a download imported before:" << roundsSeen << "stored serial:" << lastSerial;
        QVERIFY(lastSerial > 0);
    }
};

QTEST_MAIN(tst_SyncCrash)
#include "tst_synccrash.moc"
