// Our layer for what the programs take from the Windows desktop.

#include <QtTest>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include "platform/DesktopBrowser.h"
#include "platform/FileAttributes.h"
#include "platform/MachineIdentity.h"
#include "platform/ModuleLibrary.h"
#include "platform/ProgramFiles.h"
#include "platform/SingleInstance.h"

#include <atomic>
#include <memory>
#include <thread>

class tst_PlatformLayer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString file(const QString &name, QFile::Permissions permissions)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        f.setPermissions(permissions);
        return path;
    }

private slots:
    void fileAttributes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("normalBefore");
        QTest::addColumn<bool>("setResult");
        QTest::newRow("writable") << "writable" << true << true;
        QTest::newRow("read-only") << "readonly" << false << true;
        QTest::newRow("no permissions") << "none" << false << true;
        QTest::newRow("missing") << "missing" << false << false;
    }
    void fileAttributes()
    {
        QFETCH(QString, setup);
        QFETCH(bool, normalBefore);
        QFETCH(bool, setResult);
        QString path = m_dir.filePath(setup);
        if (setup == "writable")
            path = file(setup, QFile::ReadOwner | QFile::WriteOwner);
        else if (setup == "readonly")
            path = file(setup, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        else if (setup == "none")
            path = file(setup, {});

        QCOMPARE(FileAttributes::isNormal(path), normalBefore);
        QCOMPARE(FileAttributes::setNormal(path), setResult);
        QCOMPARE(FileAttributes::isNormal(path), setResult);
        if (setup == "readonly") {
            // Only the owner's write permission is added.
            QVERIFY(QFileInfo(path).permissions() & QFile::ReadOther);
            QVERIFY(!(QFileInfo(path).permissions() & QFile::WriteOther));
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
        }
    }

    void installationId()
    {
        const QString a = MachineIdentity::installationId(m_dir.path());
        QCOMPARE(a.size(), 32);
        QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(a).hasMatch());
        QCOMPARE(MachineIdentity::installationId(m_dir.path()), a);
        QCOMPARE(MachineIdentity::installationId(m_dir.path() + "/"), a);
        QTemporaryDir other;
        QVERIFY(MachineIdentity::installationId(other.path()) != a);
        // The machine's own id is not what is handed out.
        const QByteArray machine = QSysInfo::machineUniqueId();
        if (!machine.isEmpty())
            QVERIFY(!a.contains(QString::fromLatin1(machine), Qt::CaseInsensitive));
    }

    void programNames()
    {
        QCOMPARE(ProgramFiles::programFileName("Jotpad.exe"), QStringLiteral("Jotpad"));
        QCOMPARE(ProgramFiles::programFileName("Jotpad"), QStringLiteral("Jotpad"));
        QCOMPARE(ProgramFiles::programFileName("TOOL.EXE"), QStringLiteral("TOOL"));
        QCOMPARE(ProgramFiles::updaterFileName(), QStringLiteral("UpdateKestra"));
        QCOMPARE(ProgramFiles::newUpdaterFileName(), QStringLiteral("NewUpdateKestra"));
        QCOMPARE(ProgramFiles::executablePath("Jotpad.exe"), QCoreApplication::applicationDirPath() + "/Jotpad");
    }

    // Only http and https addresses with a host go to the browser.
    void webAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://www.example.com/chanpin" << true;
        QTest::newRow("http with port") << "http://127.0.0.1:8080/x?y=1" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://www.example.com" << true;
        QTest::newRow("blanks around") << "  https://www.example.com  " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no scheme") << "www.example.com" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("mail") << "mailto:a@example.com" << false;
        QTest::newRow("windows path") << "C:\\Windows\\calc.exe" << false;
        QTest::newRow("no host") << "http:///etc/passwd" << false;
    }
    void webAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, web);
        QCOMPARE(DesktopBrowser::isWebAddress(address), web);
        if (!web)
            QVERIFY(!DesktopBrowser::open(address)); // refused before the desktop is asked
    }

    void oneCopyPerProgramFolder()
    {
        QTemporaryDir folder, other;
        SingleInstance first(QStringLiteral("JotpadTest"), folder.path());
        QVERIFY(first.claim());
        QSignalSpy shown(&first, &SingleInstance::activationRequested);
        // A second start in the same folder is told to end and brings the first to the front.
        SingleInstance second(QStringLiteral("JotpadTest"), folder.path());
        QVERIFY(!second.claim());
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.count(), 1);
        // Another program folder has its own copy.
        SingleInstance elsewhere(QStringLiteral("JotpadTest"), other.path());
        QVERIFY(elsewhere.claim());
    }

    // A restart: the running copy hands over before it starts its successor, which then waits
    // for the running copy to end and runs; a hand-over taken back answers again.
    void handOverToTheSuccessor()
    {
        QTemporaryDir folder;
        auto first = std::make_unique<SingleInstance>(QStringLiteral("StudyTest"), folder.path());
        QVERIFY(first->claim());
        first->handOver();
        std::atomic<int> successor(-1);
        std::thread start([&] {
            SingleInstance next(QStringLiteral("StudyTest"), folder.path());
            successor = next.claim() ? 1 : 0;
        });
        QThread::msleep(700);
        QCOMPARE(successor.load(), -1); // still waiting while the first copy runs
        first.reset();
        start.join();
        QCOMPARE(successor.load(), 1);

        SingleInstance running(QStringLiteral("StudyTest"), folder.path());
        QVERIFY(running.claim());
        QSignalSpy shown(&running, &SingleInstance::activationRequested);
        running.handOver();
        running.cancelHandOver();
        SingleInstance later(QStringLiteral("StudyTest"), folder.path());
        QVERIFY(!later.claim());
        QVERIFY(shown.wait(5000));
    }

    // A module is resolved by file and entry name; what fails says why (Qt Core itself serves
    // as a loadable library with and without the entry asked for).
    void moduleEntries_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("reasonPart");
        const QString core = QLibraryInfo::location(QLibraryInfo::LibrariesPath) + "/libQt5Core.so.5";
        QTest::newRow("entry found") << core << QByteArray() << QByteArray("qVersion") << QString();
        QTest::newRow("entry missing") << core << QByteArray() << QByteArray("sd_no_such_entry") << QStringLiteral("sd_no_such_entry");
        QTest::newRow("file missing") << "missing.so" << QByteArray() << QByteArray("qVersion") << QStringLiteral("找不到文件");
        QTest::newRow("not a library") << "broken.so" << QByteArray("not a shared object\n") << QByteArray("qVersion") << QStringLiteral("broken.so");
        QTest::newRow("a folder") << "folder.so" << QByteArray() << QByteArray("qVersion") << QStringLiteral("找不到文件");
    }

    void moduleEntries()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, fileContent);
        QFETCH(QByteArray, entry);
        QFETCH(QString, reasonPart);
        QTemporaryDir dir;
        QString path = file;
        if (!QFileInfo(file).isAbsolute()) {
            path = dir.filePath(file);
            if (!fileContent.isEmpty()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(fileContent);
            } else if (file == QLatin1String("folder.so")) {
                QVERIFY(QDir().mkpath(path));
            }
        }
        QString reason = QStringLiteral("unset");
        const QFunctionPointer function = ModuleLibrary::resolve(path, entry.constData(), &reason);
        if (reasonPart.isEmpty()) {
            QVERIFY2(function, qPrintable(reason));
            QVERIFY(reason.isEmpty());
            QCOMPARE(QString::fromLatin1(reinterpret_cast<const char *(*)()>(function)()), QString::fromLatin1(qVersion()));
        } else {
            QVERIFY(!function);
            QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
        }
        QCOMPARE(ModuleLibrary::resolve(path, entry.constData(), nullptr) != nullptr, reasonPart.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_PlatformLayer)
#include "tst_platformlayer.moc"
