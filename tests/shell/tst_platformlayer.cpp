// Our layer for what the programs take from the Windows desktop.

#include <QtTest>
#include <QFile>
#include <QTemporaryDir>

#include "FileAttributes.h"
#include "MachineIdentity.h"
#include "ProgramFiles.h"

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
};

QTEST_GUILESS_MAIN(tst_PlatformLayer)
#include "tst_platformlayer.moc"
