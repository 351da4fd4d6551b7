// Our layer for what the programs take from the Windows desktop.
// Run as a probe (SD_INSTANCE_PROBE set), the program is a second start of another program in
// another environment (see probeMain at the end).

#include <QtTest>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include "platform/DesktopBrowser.h"
#include "platform/FileAttributes.h"
#include "platform/FramelessWindow.h"
#include "platform/MachineIdentity.h"
#include "platform/ModuleLibrary.h"
#include "platform/ProgramFiles.h"
#include "platform/SingleInstance.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

// Records the windows raised (QWidget::raise() sends each a ZOrderChange), by object name.
class ZOrderWatch : public QObject
{
public:
    explicit ZOrderWatch(QStringList *raised) : m_raised(raised) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            *m_raised << watched->objectName();
        return false;
    }

private:
    QStringList *m_raised;
};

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

    // Every route to one program folder meets the copy that runs there: the same path, a path
    // far longer than a socket's file name may be, another path through a link.
    void oneCopyPerProgramFolder_data()
    {
        QTest::addColumn<QString>("depth");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("plain") << QString() << false;
        QTest::newRow("long path") << QString(12, QLatin1Char('x')) << false;
        QTest::newRow("through a link") << QString() << true;
    }
    void oneCopyPerProgramFolder()
    {
        QFETCH(QString, depth);
        QFETCH(bool, throughLink);
        QTemporaryDir top, other;
        QString folder = top.path();
        for (int i = 0; i < depth.size(); ++i)
            folder += QStringLiteral("/program-folder-%1").arg(i); // 12 x 17 characters more
        QVERIFY(QDir().mkpath(folder));
        QString secondRoute = folder;
        if (throughLink) {
            secondRoute = top.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(folder, secondRoute));
        }
        SingleInstance first(QStringLiteral("JotpadTest"), folder);
        QCOMPARE(first.claim(), SingleInstance::Claim::Run);
        // The lock lies in the program folder itself, whatever TMPDIR says.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/JotpadTest.lock")));
        QCOMPARE(first.lockPath(), QFileInfo(folder).canonicalFilePath() + QStringLiteral("/JotpadTest.lock"));
        QVERIFY(first.socketName().size() < 100);
        QSignalSpy shown(&first, &SingleInstance::activationRequested);
        // A second start in the same folder is told to end and brings the first to the front.
        SingleInstance second(QStringLiteral("JotpadTest"), secondRoute);
        QCOMPARE(second.socketName(), first.socketName());
        QCOMPARE(second.claim(), SingleInstance::Claim::Shown);
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.count(), 1);
        // Another program folder has its own copy.
        SingleInstance elsewhere(QStringLiteral("JotpadTest"), other.path());
        QCOMPARE(elsewhere.claim(), SingleInstance::Claim::Run);
        QVERIFY(elsewhere.socketName() != first.socketName());
    }

    // A second start from another environment (its own TMPDIR, as another session or user has)
    // meets the copy that runs in the folder: it brings it to the front, or, where that copy
    // does not answer, is told that the folder is in use. Each start is a process of its own
    // (this program in its probe mode, see probeMain) with a TMPDIR of its own; this process
    // has a third.
    void startsFromAnotherEnvironment_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::addColumn<QByteArray>("secondStart");
        QTest::newRow("running copy answers") << true << QByteArray("shown");
        QTest::newRow("running copy does not answer") << false << QByteArray("in use");
    }
    void startsFromAnotherEnvironment()
    {
        QFETCH(bool, answering);
        QFETCH(QByteArray, secondStart);
        QTemporaryDir folder, firstTemp, secondTemp;
        const auto probe = [&](QProcess &process, const QTemporaryDir &temp, bool silent) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TMPDIR"), temp.path());
            env.insert(QStringLiteral("SD_INSTANCE_PROBE"), folder.path());
            env.insert(QStringLiteral("SD_INSTANCE_SILENT"), silent ? QStringLiteral("1") : QStringLiteral("0"));
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(QCoreApplication::applicationFilePath(), QStringList());
        };
        QProcess first;
        probe(first, firstTemp, !answering);
        QVERIFY(first.waitForReadyRead(30000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("run"));
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("ProbeTest.lock"))));

        QProcess second;
        probe(second, secondTemp, false);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.readAll().trimmed(), secondStart);
        if (answering) {
            QVERIFY(first.bytesAvailable() > 0 || first.waitForReadyRead(10000));
            QCOMPARE(first.readLine().trimmed(), QByteArray("activated"));
        }
        // This process, with the TMPDIR the test was started with, meets it too.
        SingleInstance here(QStringLiteral("ProbeTest"), folder.path());
        QCOMPARE(here.claim(500), answering ? SingleInstance::Claim::Shown : SingleInstance::Claim::InUse);
        if (!answering)
            QVERIFY(SingleInstance::folderInUseText(folder.path()).contains(QFileInfo(folder.path()).canonicalFilePath()));

        // A copy that was killed leaves its lock file behind; the next start takes it over.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("ProbeTest.lock"))));
        SingleInstance next(QStringLiteral("ProbeTest"), folder.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::Run);
    }

    // A restart: the running copy hands over before it starts its successor, which then waits
    // for the running copy to end and runs; a hand-over taken back answers again.
    void handOverToTheSuccessor()
    {
        QTemporaryDir folder;
        auto first = std::make_unique<SingleInstance>(QStringLiteral("StudyTest"), folder.path());
        QCOMPARE(first->claim(), SingleInstance::Claim::Run);
        first->handOver();
        std::atomic<int> successor(-1);
        std::thread start([&] {
            SingleInstance next(QStringLiteral("StudyTest"), folder.path());
            successor = int(next.claim());
        });
        QThread::msleep(700);
        QCOMPARE(successor.load(), -1); // still waiting while the first copy runs
        first.reset();
        start.join();
        QCOMPARE(successor.load(), int(SingleInstance::Claim::Run));

        SingleInstance running(QStringLiteral("StudyTest"), folder.path());
        QCOMPARE(running.claim(), SingleInstance::Claim::Run);
        QSignalSpy shown(&running, &SingleInstance::activationRequested);
        running.handOver();
        running.cancelHandOver();
        SingleInstance later(QStringLiteral("StudyTest"), folder.path());
        QCOMPARE(later.claim(), SingleInstance::Claim::Shown);
        QVERIFY(shown.wait(5000));
    }

    // The hand-over brings up the window the user must answer: with a modal dialog open over
    // the main window (as at start-up), the dialog is raised last and takes the input, so the
    // main window never lies over it (without a window manager it would then take no click).
    // Without a dialog, the main window comes up; a minimised one is restored either way.
    void bringToFrontRaisesTheOpenDialog_data()
    {
        QTest::addColumn<bool>("withDialog");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("dialog open") << true << false;
        QTest::newRow("dialog open, main window minimised") << true << true;
        QTest::newRow("no dialog") << false << false;
        QTest::newRow("no dialog, main window minimised") << false << true;
    }
    void bringToFrontRaisesTheOpenDialog()
    {
        QFETCH(bool, withDialog);
        QFETCH(bool, minimised);
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        main.resize(400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QDialog dialog; // a window of its own, as the start-up dialogs are
        dialog.setObjectName(QStringLiteral("dialog"));
        dialog.setWindowModality(Qt::ApplicationModal);
        if (withDialog) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
        }
        // The user put the main window on top (or minimised it).
        if (minimised)
            main.showMinimized();
        else
            main.raise();
        QStringList raised;
        ZOrderWatch watch(&raised);
        main.installEventFilter(&watch);
        dialog.installEventFilter(&watch);
        SingleInstance::bringToFront({&main});
        QCOMPARE(raised, withDialog ? QStringList{QStringLiteral("dialog")} : QStringList{QStringLiteral("main")});
        QVERIFY(!main.isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), withDialog ? static_cast<QWidget *>(&dialog) : &main);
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

    // What a frameless window is to the desktop: a dialog or window with a page as parent is still
    // a window of its own; a panel is drawn inside its parent; no type brings Qt's frame back.
    void framelessWindowTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("hints");
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("minMax");
        using T = FramelessWindow::Type;
        using H = FramelessWindow::Hint;
        QTest::newRow("dialog") << int(T::Dialog) << int(H::StaysOnTop) << true << true << false;
        QTest::newRow("main window") << int(T::Window) << int(H::MinMaxButtons) << true << false << true;
        QTest::newRow("popup") << int(T::Popup) << 0 << true << false << false;
        QTest::newRow("overlay") << int(T::Overlay) << 0 << true << false << false;
        QTest::newRow("panel") << int(T::Panel) << 0 << false << false << false;
    }
    void framelessWindowTypes()
    {
        QFETCH(int, type);
        QFETCH(int, hints);
        QFETCH(bool, window);
        QFETCH(bool, onTop);
        QFETCH(bool, minMax);
        QWidget page;
        QWidget child(&page);
        child.setWindowFlags(FramelessWindow::flags(FramelessWindow::Type(type), FramelessWindow::Hints(hints)));
        QCOMPARE(child.isWindow(), window);
        QVERIFY(child.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(bool(child.windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        QCOMPARE(bool(child.windowFlags() & Qt::WindowMinimizeButtonHint), minMax);
        if (!minMax)
            QVERIFY(child.windowFlags() & Qt::CustomizeWindowHint);
        if (FramelessWindow::Type(type) == FramelessWindow::Type::Overlay)
            QVERIFY(child.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    }
};

namespace {
// A second start of a program in another environment: claims the folder named by
// SD_INSTANCE_PROBE as "ProbeTest" and prints what it got, "run" (then "activated" each time
// it is asked to come to the front, until it is killed), "shown" or "in use". With
// SD_INSTANCE_SILENT=1 the copy that runs does not answer (it has handed over).
int probeMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(QStringLiteral("ProbeTest"), qEnvironmentVariable("SD_INSTANCE_PROBE"));
    const auto say = [](const char *what) {
        std::printf("%s\n", what);
        std::fflush(stdout);
    };
    switch (instance.claim(500)) {
    case SingleInstance::Claim::Shown:
        say("shown");
        return 0;
    case SingleInstance::Claim::InUse:
        say("in use");
        return 0;
    case SingleInstance::Claim::Run:
        break;
    }
    if (qEnvironmentVariableIntValue("SD_INSTANCE_SILENT") == 1)
        instance.handOver();
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&] { say("activated"); });
    say("run");
    return app.exec();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("SD_INSTANCE_PROBE"))
        return probeMain(argc, argv);
    QApplication app(argc, argv);
    tst_PlatformLayer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_platformlayer.moc"
