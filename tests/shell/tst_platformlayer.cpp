// Our layer for what the programs take from the Windows desktop.
// Run as a probe (SD_INSTANCE_PROBE set), the program is a second start of another program in
// another environment (see probeMain at the end).

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "platform/DesktopBrowser.h"
#include "platform/EndSignals.h"
#include "platform/FileAttributes.h"
#include "platform/FramelessWindow.h"
#include "platform/MachineIdentity.h"
#include "platform/ModuleLibrary.h"
#include "platform/ProgramFiles.h"
#include "platform/SingleInstance.h"
#include "EventWait.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {
// The path of a module file of the table: an absolute file as it is, else one made in dir with
// that content (a folder for "folder.so", nothing for an empty content). Empty when it cannot be
// made.
QString modulePath(const QTemporaryDir &dir, const QString &file, const QByteArray &content)
{
    if (QFileInfo(file).isAbsolute())
        return file;
    const QString path = dir.filePath(file);
    if (!content.isEmpty()) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return QString();
    } else if (file == QLatin1String("folder.so") && !QDir().mkpath(path)) {
        return QString();
    }
    return path;
}

const uid_t kNobody = 65534; // the user "nobody" of Debian

// The environment of a copy of this test run as a probe: a start of the program name in folder.
QProcessEnvironment probeEnvironment(const QString &folder, const QString &name)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SD_INSTANCE_PROBE"), folder);
    env.insert(QStringLiteral("SD_INSTANCE_NAME"), name);
    return env;
}

// A socket bound to the abstract name, as another copy that holds the name; -1 where the name
// cannot be bound.
int bindAbstractName(const QByteArray &name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}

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
        QTemporaryDir top, other, linkHome;
        QString folder = top.path();
        for (int i = 0; i < depth.size(); ++i)
            folder += QStringLiteral("/program-folder-%1").arg(i); // 12 x 17 characters more
        QVERIFY(QDir().mkpath(folder));
        QString secondRoute = folder;
        if (throughLink) {
            secondRoute = linkHome.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(folder, secondRoute));
        }
        SingleInstance first(QStringLiteral("JotpadTest"), folder);
        QCOMPARE(first.claim(), SingleInstance::Claim::Run);
        // The program folder itself is locked, whatever TMPDIR says, and nothing is written there.
        QCOMPARE(first.folder(), QFileInfo(folder).canonicalFilePath());
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(first.socketName().size() < 100);
        QSignalSpy shown(&first, &SingleInstance::activationRequested);
        // A second start in the same folder is told to end and brings the first to the front.
        SingleInstance second(QStringLiteral("JotpadTest"), secondRoute);
        QCOMPARE(second.socketName(), first.socketName());
        QCOMPARE(second.claim(), SingleInstance::Claim::Shown);
        QVERIFY(shown.wait(TestSupport::kWaitGuardMs));
        QCOMPARE(shown.count(), 1);
        // Another program folder has its own copy.
        SingleInstance elsewhere(QStringLiteral("JotpadTest"), other.path());
        QCOMPARE(elsewhere.claim(), SingleInstance::Claim::Run);
        QVERIFY(elsewhere.socketName() != first.socketName());
    }

    // A second start from another environment (its own TMPDIR, as another session or user has)
    // meets the copy that runs in the folder: it brings it to the front, or, where that copy
    // does not answer, is told that the folder is in use; so does one where the folder takes no
    // file (installed read-only) and one of another user. A copy that was killed blocks no
    // start, whoever it ran as. Each start is a process of its own (this program in its probe
    // mode, see probeMain) with a TMPDIR of its own; this process has a third. Run as root, the
    // starts in a read-only folder and the other user's run as "nobody"; without root, the
    // read-only folder is one this user cannot write and the other user's rows are skipped.
    void startsFromAnotherEnvironment_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("answering");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("otherUser"); // the first copy runs as another user
        QTest::addColumn<QByteArray>("secondStart");
        for (const QString &program : {QStringLiteral("studydesk"), QStringLiteral("Jotpad")}) {
            const auto row = [&](const char *what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(program, QLatin1String(what))));
            };
            *row("running copy answers") << program << true << false << false << QByteArray("shown");
            *row("running copy does not answer") << program << false << false << false << QByteArray("in use");
            *row("read-only folder, answers") << program << true << true << false << QByteArray("shown");
            *row("read-only folder, does not answer") << program << false << true << false << QByteArray("in use");
            *row("another user's copy answers") << program << true << false << true << QByteArray("shown");
            *row("another user's copy, read-only folder") << program << false << true << true << QByteArray("in use");
        }
    }
    void startsFromAnotherEnvironment()
    {
        QFETCH(QString, program);
        QFETCH(bool, answering);
        QFETCH(bool, readOnly);
        QFETCH(bool, otherUser);
        QFETCH(QByteArray, secondStart);
        const bool root = ::geteuid() == 0;
        if (otherUser && !root)
            QSKIP("a copy of another user needs root to start");
        QTemporaryDir top, firstTemp, secondTemp;
        const QString folder = top.filePath(program);
        QVERIFY(QDir().mkpath(folder));
        // Every user may reach the folder and write in each TMPDIR (where a lock once went).
        QVERIFY(QFile::setPermissions(top.path(), QFile::permissions(top.path()) | QFileDevice::ExeOther | QFileDevice::ExeGroup));
        for (const QTemporaryDir *temp : {&firstTemp, &secondTemp})
            QVERIFY(::chmod(QFile::encodeName(temp->path()).constData(), 01777) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), readOnly ? 0555 : 0777) == 0);
        // Run as root, a start in a read-only folder runs as a user the folder refuses.
        const bool firstAsOther = otherUser || (readOnly && root);
        const bool secondAsOther = readOnly && root;
        const auto probe = [&](QProcess &process, const QTemporaryDir &temp, bool silent, bool asOther) {
            QProcessEnvironment env = probeEnvironment(folder, program);
            env.insert(QStringLiteral("TMPDIR"), temp.path());
            env.insert(QStringLiteral("SD_INSTANCE_SILENT"), silent ? QStringLiteral("1") : QStringLiteral("0"));
            if (asOther)
                env.insert(QStringLiteral("SD_INSTANCE_UID"), QString::number(kNobody));
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(QCoreApplication::applicationFilePath(), QStringList());
        };
        QProcess first;
        probe(first, firstTemp, !answering, firstAsOther);
        QVERIFY(first.waitForReadyRead(30000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("run"));

        QProcess second;
        probe(second, secondTemp, false, secondAsOther);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.readAll().trimmed(), secondStart);
        if (answering) {
            QVERIFY(first.bytesAvailable() > 0 || first.waitForReadyRead(10000));
            QCOMPARE(first.readLine().trimmed(), QByteArray("activated"));
        }
        // This process, with the TMPDIR the test was started with, meets it too.
        SingleInstance here(program, folder);
        QCOMPARE(here.claim(500), answering ? SingleInstance::Claim::Shown : SingleInstance::Claim::InUse);
        if (!answering)
            QVERIFY(SingleInstance::folderInUseText(folder).contains(QFileInfo(folder).canonicalFilePath()));
        // Nothing was written in the folder by any start.
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

        // A copy that was killed holds nothing any more; the next start runs.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        SingleInstance next(program, folder);
        QCOMPARE(next.claim(), SingleInstance::Claim::Run);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    }

    // A lock file that an earlier version left behind (here one of a copy that was killed,
    // unreadable to this user where the test can arrange it) blocks no start.
    void leftLockFileBlocksNothing()
    {
        QTemporaryDir folder;
        const QString left = folder.filePath(QStringLiteral("studydesk.lock"));
        QFile file(left);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("999999\nstudydesk\nother-host\n");
        file.close();
        QVERIFY(::chmod(QFile::encodeName(left).constData(), 0) == 0);
        if (::geteuid() == 0)
            QVERIFY(::chown(QFile::encodeName(left).constData(), kNobody, kNobody) == 0);
        SingleInstance start(QStringLiteral("studydesk"), folder.path());
        QCOMPARE(start.claim(500), SingleInstance::Claim::Run);
    }

    // studydesk starts Jotpad from the same folder: each program is one copy per folder, and
    // neither program's locks keep the other from starting (also in a read-only folder).
    void bothProgramsShareTheirFolder()
    {
        QTemporaryDir temp;
        const QString folder = temp.path();
        for (const QString &program : {QStringLiteral("studydesk"), QStringLiteral("Jotpad")}) {
            QFile file(folder + QLatin1Char('/') + program);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
        {
            SingleInstance studydesk(QStringLiteral("studydesk"), folder);
            QCOMPARE(studydesk.claim(500), SingleInstance::Claim::Run);
            SingleInstance jotpad(QStringLiteral("Jotpad"), folder);
            QCOMPARE(jotpad.claim(500), SingleInstance::Claim::Run);
            // A second copy of either still meets the first.
            SingleInstance secondJotpad(QStringLiteral("Jotpad"), folder);
            QVERIFY(secondJotpad.claim(300) != SingleInstance::Claim::Run);
            SingleInstance secondStudydesk(QStringLiteral("studydesk"), folder);
            QVERIFY(secondStudydesk.claim(300) != SingleInstance::Claim::Run);
        }
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    }

    // A socket name that is taken means another copy holds the folder, even where the folder's
    // lock is free (a copy of an earlier version, one that holds only the name): the start
    // brings that copy forward, or says that the folder is in use; it never runs beside it.
    void takenNameMeansInUse_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::newRow("the name's holder answers") << true;
        QTest::newRow("the name's holder does not answer") << false;
    }
    void takenNameMeansInUse()
    {
        QFETCH(bool, answering);
        QTemporaryDir folder;
        SingleInstance probe(QStringLiteral("NameTest"), folder.path());
        const QByteArray name = probe.socketName();
        // Another holder of the name: listening (it answers) or only bound (it does not).
        const int fd = bindAbstractName(name);
        QVERIFY(fd >= 0);
        if (answering)
            QVERIFY(::listen(fd, 4) == 0);
        const SingleInstance::Claim claimed = probe.claim(500);
        ::close(fd);
        QCOMPARE(claimed, answering ? SingleInstance::Claim::Shown : SingleInstance::Claim::InUse);
        // The folder's locks were let go of: with the name free, the next start runs.
        SingleInstance next(QStringLiteral("NameTest"), folder.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::Run);
    }

    // Each of the two locks of a running copy keeps a second start out by itself: with only the
    // flock on the program's file held (a copy on a file system whose abstract names another
    // network namespace keeps apart), or only the abstract name held (a copy on a file system
    // without flock), and no copy answering, the start is told the folder is in use; with both
    // let go, it runs.
    void eachLockAloneKeepsASecondCopyOut_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("only the program file's lock") << "file";
        QTest::newRow("only the abstract name") << "name";
    }
    void eachLockAloneKeepsASecondCopyOut()
    {
        QFETCH(QString, held);
        QTemporaryDir folder;
        {
            QFile program(folder.filePath(QStringLiteral("studydesk")));
            QVERIFY(program.open(QIODevice::WriteOnly));
        }
        SingleInstance probe(QStringLiteral("studydesk"), folder.path());
        int fd = -1;
        if (held == "file") {
            // Another open of the file: its flock stands against this process's own too.
            fd = ::open(QFile::encodeName(folder.filePath(QStringLiteral("studydesk"))).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        } else {
            fd = bindAbstractName(probe.socketName() + ".lock");
            QVERIFY(fd >= 0);
        }
        const SingleInstance::Claim claimed = probe.claim(300);
        ::close(fd);
        QCOMPARE(claimed, SingleInstance::Claim::InUse);
        SingleInstance next(QStringLiteral("studydesk"), folder.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::Run);
    }

    // A signal the program was started to ignore (as nohup leaves SIGHUP, a background job
    // SIGINT) stays ignored: it comes and the program goes on (it still answers a second
    // start); another end signal ends it as usual.
    void ignoredSignalStaysIgnored_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void ignoredSignalStaysIgnored()
    {
        QFETCH(int, number);
        QTemporaryDir folder;
        QProcess copy;
        QProcessEnvironment env = probeEnvironment(folder.path(), QStringLiteral("studydesk"));
        env.insert(QStringLiteral("SD_INSTANCE_REPORT_SIGNALS"), QStringLiteral("1"));
        copy.setProcessEnvironment(env);
        // The copy is started with the signal ignored, as a disposition it inherits.
        struct sigaction ignore;
        struct sigaction before;
        std::memset(&ignore, 0, sizeof(ignore));
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        QCOMPARE(::sigaction(number, &ignore, &before), 0);
        copy.start(QCoreApplication::applicationFilePath(), QStringList());
        ::sigaction(number, &before, nullptr);
        QVERIFY(copy.waitForStarted(30000));
        const auto line = [&copy]() -> QByteArray {
            if (!copy.canReadLine() && !copy.waitForReadyRead(30000))
                return QByteArray("<nothing>");
            while (!copy.canReadLine()) {
                if (!copy.waitForReadyRead(30000))
                    return QByteArray("<no line>");
            }
            return copy.readLine().trimmed();
        };
        QByteArray dispositions;
        for (const int end : {SIGTERM, SIGHUP, SIGINT})
            dispositions += QByteArray::number(end) + (end == number ? ":ignored " : ":handled ");
        QCOMPARE(line(), dispositions.trimmed());
        QCOMPARE(line(), QByteArray("run"));

        QVERIFY(::kill(pid_t(copy.processId()), number) == 0);
        // Past the signal the copy still runs: it comes to the front for a second start.
        SingleInstance second(QStringLiteral("studydesk"), folder.path());
        QCOMPARE(second.claim(), SingleInstance::Claim::Shown);
        QCOMPARE(line(), QByteArray("activated"));

        const int end = number == SIGTERM ? SIGHUP : SIGTERM;
        QVERIFY(::kill(pid_t(copy.processId()), end) == 0);
        QVERIFY(copy.waitForFinished(30000));
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        QCOMPARE(copy.readAllStandardOutput().split('\n').mid(0, 2), QList<QByteArray>({"stored", "ended"}));
        const QByteArray log = copy.readAllStandardError();
        QVERIFY2(log.contains("EndSignals: signal " + QByteArray::number(end) + ","), log.constData());
        QVERIFY2(!log.contains("EndSignals: signal " + QByteArray::number(number) + ","), log.constData());
    }

    // A signal that asks the program to end quits its event loop: what runs at the end
    // (aboutToQuit, and what follows exec()) runs, and the process ends normally.
    void endSignalsEndCleanly_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void endSignalsEndCleanly()
    {
        QFETCH(int, number);
        QTemporaryDir folder;
        QProcess copy;
        QProcessEnvironment env = probeEnvironment(folder.path(), QStringLiteral("studydesk"));
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(copy.waitForReadyRead(30000));
        QCOMPARE(copy.readLine().trimmed(), QByteArray("run"));
        QVERIFY(::kill(pid_t(copy.processId()), number) == 0);
        QVERIFY(copy.waitForFinished(30000));
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        QCOMPARE(copy.readAll().split('\n').mid(0, 2), QList<QByteArray>({"stored", "ended"}));
        // Its locks went with it.
        SingleInstance next(QStringLiteral("studydesk"), folder.path());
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
        QThread::msleep(700); // on purpose: the second copy waits as long as the first runs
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
        QVERIFY(shown.wait(TestSupport::kWaitGuardMs));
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
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), &dialog, TestSupport::kWaitGuardMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), withDialog ? static_cast<QWidget *>(&dialog) : &main, TestSupport::kWaitGuardMs);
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
        QTest::newRow("entry missing") << core << QByteArray() << QByteArray("sd_no_such_entry")
                                       << QStringLiteral("文件 %1 与本程序的版本不符，请重新安装本程序");
        QTest::newRow("file missing") << "missing.so" << QByteArray() << QByteArray("qVersion") << QStringLiteral("找不到文件");
        QTest::newRow("not a library") << "broken.so" << QByteArray("not a shared object\n") << QByteArray("qVersion")
                                       << QStringLiteral("文件 %1 无法载入，它已损坏或缺少它所需的系统组件，请重新安装本程序");
        QTest::newRow("a folder") << "folder.so" << QByteArray() << QByteArray("qVersion") << QStringLiteral("找不到文件");
    }

    void moduleEntries()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, fileContent);
        QFETCH(QByteArray, entry);
        QFETCH(QString, reasonPart);
        QTemporaryDir dir;
        const QString path = modulePath(dir, file, fileContent);
        QVERIFY(!path.isEmpty());
        QString reason = QStringLiteral("unset");
        const QFunctionPointer function = ModuleLibrary::resolve(path, entry.constData(), &reason);
        if (reasonPart.isEmpty()) {
            QVERIFY2(function, qPrintable(reason));
            QVERIFY(reason.isEmpty());
            QCOMPARE(QString::fromLatin1(reinterpret_cast<const char *(*)()>(function)()), QString::fromLatin1(qVersion()));
        } else {
            QVERIFY(!function);
            const QString shownPath = QDir::toNativeSeparators(path);
            if (reasonPart.contains("%1"))
                QCOMPARE(reason, reasonPart.arg(shownPath));
            else
                QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
            // The user reads it (after "…无法加载："): nothing of the loader's English, the file
            // named being the only Latin in it.
            QVERIFY2(!QString(reason).remove(shownPath).contains(QRegularExpression("[A-Za-z]")), qPrintable(reason));
        }
        QCOMPARE(ModuleLibrary::resolve(path, entry.constData(), nullptr) != nullptr, reasonPart.isEmpty());
    }

    // The same found on a thread: the answer comes in a later turn, on the asking thread, with
    // the entry the process has taken first (qVersion is in this process whatever the file) and
    // else what resolve gives, the entry or the reason.
    void moduleLoadedOnAThread_data() { moduleEntries_data(); }
    void moduleLoadedOnAThread()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, fileContent);
        QFETCH(QByteArray, entry);
        QFETCH(QString, reasonPart);
        QTemporaryDir dir;
        const QString path = modulePath(dir, file, fileContent);
        QVERIFY(!path.isEmpty());
        const QFunctionPointer inProcess = ModuleLibrary::loaded(entry.constData());
        QCOMPARE(inProcess != nullptr, entry == "qVersion");
        QString reason;
        const QFunctionPointer expected = inProcess ? inProcess : ModuleLibrary::resolve(path, entry.constData(), &reason);
        const QString part = reasonPart.contains("%1") ? reasonPart.arg(QDir::toNativeSeparators(path)) : reasonPart;
        QVERIFY(inProcess || reasonPart.isEmpty() || reason.contains(part));

        QObject context;
        bool answered = false;
        QFunctionPointer got = nullptr;
        QString gotReason = QStringLiteral("unset");
        QThread *answeredOn = nullptr;
        ModuleLibrary::load(path, entry.constData(), &context, [&](QFunctionPointer function, const QString &why) {
            answered = true;
            got = function;
            gotReason = why;
            answeredOn = QThread::currentThread();
        });
        QVERIFY(!answered);
        QVERIFY(TestSupport::waitUntil([&answered] { return answered; }));
        QCOMPARE(answeredOn, QThread::currentThread());
        QVERIFY(got == expected);
        QCOMPARE(gotReason, reason);
    }

    // What a frameless window is to the desktop: a dialog or window with a page as parent is still
    // a window of its own; a panel is drawn inside its parent; no type brings Qt's frame back,
    // only the hint that keeps the desktop's frame (with its title bar's buttons).
    void framelessWindowTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("hints");
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("minMax");
        QTest::addColumn<bool>("frameless");
        using T = FramelessWindow::Type;
        using H = FramelessWindow::Hint;
        QTest::newRow("dialog") << int(T::Dialog) << int(H::StaysOnTop) << true << true << false << true;
        QTest::newRow("main window") << int(T::Window) << int(H::MinMaxButtons) << true << false << true << true;
        QTest::newRow("popup") << int(T::Popup) << 0 << true << false << false << true;
        QTest::newRow("overlay") << int(T::Overlay) << 0 << true << false << false << true;
        QTest::newRow("tip") << int(T::Tip) << 0 << true << false << false << true;
        QTest::newRow("panel") << int(T::Panel) << 0 << false << false << false << true;
        QTest::newRow("dialog in the desktop's frame")
            << int(T::Dialog) << int(H::StaysOnTop | H::DesktopFrame) << true << true << false << false;
    }
    void framelessWindowTypes()
    {
        QFETCH(int, type);
        QFETCH(int, hints);
        QFETCH(bool, window);
        QFETCH(bool, onTop);
        QFETCH(bool, minMax);
        QFETCH(bool, frameless);
        QWidget page;
        QWidget child(&page);
        child.setWindowFlags(FramelessWindow::flags(FramelessWindow::Type(type), FramelessWindow::Hints(hints)));
        QCOMPARE(child.isWindow(), window);
        QCOMPARE(bool(child.windowFlags() & Qt::FramelessWindowHint), frameless);
        QCOMPARE(bool(child.windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        QCOMPARE(bool(child.windowFlags() & Qt::WindowMinimizeButtonHint), minMax);
        // Only the hints given, none of Qt's defaults; the desktop's frame keeps its buttons.
        QCOMPARE(bool(child.windowFlags() & Qt::CustomizeWindowHint), !minMax && frameless);
        if (FramelessWindow::Type(type) == FramelessWindow::Type::Tip)
            QCOMPARE(child.windowType(), Qt::ToolTip);
        if (FramelessWindow::Type(type) == FramelessWindow::Type::Overlay)
            QVERIFY(child.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    }
};

namespace {
// A second start of a program in another environment: claims the folder named by
// SD_INSTANCE_PROBE as SD_INSTANCE_NAME ("ProbeTest" unless set) and prints what it got, "run"
// (then "activated" each time it is asked to come to the front, until it ends), "shown" or
// "in use". With SD_INSTANCE_SILENT=1 the copy that runs does not answer (it has handed over);
// with SD_INSTANCE_UID it first becomes that user (started as root). The copy that runs ends
// on SIGTERM, SIGHUP or SIGINT as the programs do, printing "stored" as its event loop quits
// and "ended" after it.
int probeMain(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("SD_INSTANCE_UID")) {
        const auto id = uid_t(qEnvironmentVariableIntValue("SD_INSTANCE_UID"));
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(id)) != 0 || ::setuid(id) != 0) {
            std::perror("probe: cannot change user");
            return 2;
        }
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0); // the leak checker's tracer attaches to it
    }
    QCoreApplication app(argc, argv);
    const QString name = qEnvironmentVariableIsSet("SD_INSTANCE_NAME") ? qEnvironmentVariable("SD_INSTANCE_NAME")
                                                                       : QStringLiteral("ProbeTest");
    SingleInstance instance(name, qEnvironmentVariable("SD_INSTANCE_PROBE"));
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
    if (!EndSignals::install())
        return 3;
    if (qEnvironmentVariableIsSet("SD_INSTANCE_REPORT_SIGNALS")) {
        // How the end signals stand once the program took them over.
        QByteArray line;
        for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
            struct sigaction now;
            ::sigaction(number, nullptr, &now);
            line += QByteArray::number(number) + (now.sa_handler == SIG_IGN ? ":ignored " : ":handled ");
        }
        say(line.trimmed().constData());
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&] { say("activated"); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { say("stored"); });
    say("run");
    if (EndSignals::received())
        return 4;
    const int code = app.exec();
    say("ended");
    return code;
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
