#include "FullDisk.h"
#include "TestSupport.h"
#include "platform/Autostart.h"
#include "platform/DurableFile.h"
#include "platform/DurableIni.h"
#include "jotpad/JotpadState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <memory>

using namespace jotpad;

class TestJotpadState : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stringToColor_data();
    void stringToColor();
    void colorToString();
    void lists();
    void clearModel();
    void configKeepsChineseOfBothPrograms();
    void autoRunWritesEntryAndKey();
    void execQuoting_data();
    void execQuoting();
    void configWriteSyncsItsFolderAfterTheRename();
    void configFullDiskIsTold_data();
    void configFullDiskIsTold();
    void autoRunEntryIsDurable_data();
    void autoRunEntryIsDurable();
    void autoRunFailuresAreTold_data();
    void autoRunFailuresAreTold();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_oldCwd;
    QByteArray m_oldXdg;
};

void TestJotpadState::init()
{
    m_dir = new QTemporaryDir;
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path() + "/xdg"));
}

void TestJotpadState::cleanup()
{
    QDir::setCurrent(m_oldCwd);
    qputenv("XDG_CONFIG_HOME", m_oldXdg);
    delete m_dir;
    m_dir = nullptr;
}

void TestJotpadState::stringToColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::newRow("theme") << "0,159,168,255" << QColor(0, 159, 168, 255);
    QTest::newRow("three parts") << "1,2,3" << QColor(0, 0, 0, 255);
    QTest::newRow("empty") << "" << QColor(0, 0, 0, 255);
    QTest::newRow("no comma") << "red" << QColor(0, 0, 0, 255);
    QTest::newRow("not numbers") << "a,b,c,d" << QColor(0, 0, 0, 0);
    QTest::newRow("empty parts") << ",,," << QColor(0, 0, 0, 0);
    QTest::newRow("five parts") << "1,2,3,4,5" << QColor(0, 0, 0, 255);
}

void TestJotpadState::stringToColor()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    const QColor got = JotpadState::stringToColor(text);
    QCOMPARE(got.rgba(), color.rgba());
}

void TestJotpadState::colorToString()
{
    QCOMPARE(JotpadState::colorToString(JotpadState::instance()->themeColor), QString("0,159,168,255"));
    QCOMPARE(JotpadState::colorToString(JotpadState::instance()->lightColor), QString("236,245,246,255"));
    QCOMPARE(JotpadState::colorToString(JotpadState::stringToColor("1,2,3,4")), QString("1,2,3,4"));
}

void TestJotpadState::lists()
{
    JotpadState *d = JotpadState::instance();
    QCOMPARE(d->categoryList, QStringList({"类别", "工作", "生活"}));
    QCOMPARE(d->levelList, QStringList({"事件等级", "一般", "中等", "紧急"}));
    QCOMPARE(d->completionList, QStringList({"完成情况", "未完成", "已完成"}));
}

void TestJotpadState::clearModel()
{
    auto *model = new QStandardItemModel(5, 1);
    QPointer<QStandardItemModel> guard(model);
    JotpadState::clearModel(model);
    QVERIFY(guard.isNull());
    JotpadState::clearModel(nullptr);
}

// studydesk writes Config.ini as GB2312; Jotpad reads and writes it the same way.
void TestJotpadState::configKeepsChineseOfBothPrograms()
{
    QFile file("Config.ini");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QTextCodec::codecForName("GB2312")->fromUnicode("[Skin]\nName=蓝色天空\n[AutoRun]\nJotpad=0\n"));
    file.close();

    QCOMPARE(JotpadState::readConfig("Skin/Name"), QString("蓝色天空"));
    QCOMPARE(JotpadState::readConfig("AutoRun/Jotpad"), QString("0"));
    QCOMPARE(JotpadState::readConfig("No/Such"), QString());
    JotpadState::writeConfig("Note/Title", "便签");

    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QTextCodec::codecForName("GB2312")->toUnicode(file.readAll());
    QVERIFY2(text.contains("Name=蓝色天空"), qPrintable(text));
    QVERIFY2(text.contains("Title=便签"), qPrintable(text));
    file.close();
    QCOMPARE(JotpadState::readConfig("Note/Title"), QString("便签"));
}

void TestJotpadState::autoRunWritesEntryAndKey()
{
    QCoreApplication::setApplicationName("Jotpad");
    const QString entry = m_dir->path() + "/xdg/autostart/Jotpad.desktop";
    QCOMPARE(Autostart::entryPath("Jotpad"), entry);

    JotpadState::instance()->setAutoRun(true);
    QVERIFY(QFile::exists(entry));
    QCOMPARE(JotpadState::readConfig("AutoRun/Jotpad"), QString("1"));
    QSettings desktop(entry, QSettings::IniFormat);
    QCOMPARE(desktop.value("Desktop Entry/Type").toString(), QString("Application"));
    QFile f(entry);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\"\n"), qPrintable(text));
    QVERIFY(Autostart::isEnabled("Jotpad"));

    JotpadState::instance()->setAutoRun(false);
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(JotpadState::readConfig("AutoRun/Jotpad"), QString("0"));
    JotpadState::instance()->setAutoRun(false);  // removing twice is fine
    QVERIFY(!Autostart::isEnabled("Jotpad"));
}

void TestJotpadState::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/app/Jotpad" << "\"/opt/app/Jotpad\"";
    QTest::newRow("blank") << "/opt/my app/Jotpad" << "\"/opt/my app/Jotpad\"";
    QTest::newRow("quote dollar") << "/opt/a\"b$c/Jotpad" << "\"/opt/a\\\\\"b\\\\$c/Jotpad\"";
    QTest::newRow("percent") << "/opt/100%/Jotpad" << "\"/opt/100%%/Jotpad\"";
    QTest::newRow("backslash") << "/opt/a\\b/Jotpad" << "\"/opt/a\\\\\\\\b/Jotpad\"";
    QTest::newRow("chinese") << "/opt/便签/Jotpad" << "\"/opt/便签/Jotpad\"";
}

void TestJotpadState::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(Autostart::execValue(path), exec);
}

// Config.ini is replaced by a rename; the rename survives a power cut only once the folder is
// synced after it.
void TestJotpadState::configWriteSyncsItsFolderAfterTheRename()
{
    QStringList synced;
    DurableIni::setFolderSyncObserverForTesting([&](const QString &folder) {
        QFile f(QDir(folder).filePath("Config.ini"));
        synced << folder + (f.open(QIODevice::ReadOnly) && f.readAll().contains("Title=") ? " renamed" : " before");
    });
    QVERIFY(JotpadState::writeConfig("Note/Title", "便签"));
    DurableIni::setFolderSyncObserverForTesting({});
    QCOMPARE(synced, QStringList{QDir::currentPath() + " renamed"});
}

// The disk fills up while Config.ini is written (nothing fits, or the write is cut short after
// some bytes): the full disk is told with the folder, and the file keeps what it held.
void TestJotpadState::configFullDiskIsTold_data()
{
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("autoRun"); // through the autostart setting
    QTest::newRow("nothing fits") << qint64(0) << false;
    QTest::newRow("cut after 1000 bytes") << qint64(1000) << false;
    QTest::newRow("the autostart setting, cut after 1000 bytes") << qint64(1000) << true;
}

void TestJotpadState::configFullDiskIsTold()
{
    QFETCH(qint64, room);
    QFETCH(bool, autoRun);
    QCoreApplication::setApplicationName("Jotpad");
    QVERIFY(JotpadState::writeConfig("Skin/Notes", QString(3000, QLatin1Char('n'))));
    QFile file("Config.ini");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QString failure;
    bool ok;
    {
        // The autostart entry lies outside the folder (XDG_CONFIG_HOME), created first.
        QDir().mkpath(m_dir->path() + "/xdg/autostart");
        FullDisk::Limit full(QDir::currentPath(), room);
        ok = autoRun ? JotpadState::instance()->setAutoRun(true, &failure)
                     : JotpadState::writeConfig("Note/Title", "便签", &failure);
    }
    QVERIFY(!ok);
    QCOMPARE(failure, QStringLiteral("设置没有保存：磁盘空间不足，无法写入“%1”，请先腾出磁盘空间。").arg(QDir::toNativeSeparators(QDir::currentPath())));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

namespace {
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray kOlderEntry = "[Desktop Entry]\nType=Application\nName=Jotpad\nExec=\"/opt/old/Jotpad\"\n";

void writeOlderEntry(const QString &entry)
{
    QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(kOlderEntry), qint64(kOlderEntry.size()));
}
} // namespace

// The autostart entry is the user's choice to start Jotpad at log-on. A new entry is synced
// before it takes the entry's name, and the folder is synced after the entry is renamed into
// place or removed: until then a power cut could bring back the old choice, or an empty entry.
void TestJotpadState::autoRunEntryIsDurable_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("set over an older entry") << true;
    QTest::newRow("cleared") << false;
}

void TestJotpadState::autoRunEntryIsDurable()
{
    QFETCH(bool, on);
    QCoreApplication::setApplicationName("Jotpad");
    const QString entry = Autostart::entryPath("Jotpad");
    const QString folder = QFileInfo(entry).absolutePath();
    writeOlderEntry(entry);
    if (QTest::currentTestFailed())
        return;

    // Each sync with what the entry held at that moment: the new choice or not yet.
    struct Sync {
        char kind;
        QString path;
        bool entryNew;
    };
    QVector<Sync> syncs;
    const QByteArray newExec = "Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n";
    DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
        const bool entryNew = on ? contentOf(entry).contains(newExec) : !QFile::exists(entry);
        syncs.append({kind, path, entryNew});
    });
    const bool ok = JotpadState::instance()->setAutoRun(on);
    DurableFile::setSyncObserverForTesting({});
    QVERIFY(ok);
    QCOMPARE(QFile::exists(entry), on);

    const auto folderSynced = std::find_if(syncs.cbegin(), syncs.cend(), [&](const Sync &s) {
        return s.kind == 'd' && QDir(s.path) == QDir(folder) && s.entryNew;
    });
    QVERIFY2(folderSynced != syncs.cend(), "the autostart folder was not synced after the entry changed");
    if (on) {
        const auto contentSynced = std::find_if(syncs.cbegin(), folderSynced, [&](const Sync &s) {
            return s.kind == 'f' && s.path != entry && !s.entryNew;
        });
        QVERIFY2(contentSynced != folderSynced, "the new entry was not synced before it took the entry's name");
    }
}

// The entry cannot be written (its folder's disk fills up on the way, or the user may not write
// its folder): the reason is told with the folder, the entry is left as it was (never empty or
// cut short, which the desktop would not start while the window said it would), and the stored
// choice goes back.
void TestJotpadState::autoRunFailuresAreTold_data()
{
    QTest::addColumn<qint64>("room"); // -1: the disk does not fill up
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<bool>("olderEntry");
    QTest::addColumn<QString>("why"); // %1: the autostart folder
    QTest::newRow("disk full: nothing fits, no entry before") << qint64(0) << false << false << "磁盘空间不足，无法写入“%1”，请先腾出磁盘空间";
    QTest::newRow("disk full: cut after 40 bytes, an older entry") << qint64(40) << false << true << "磁盘空间不足，无法写入“%1”，请先腾出磁盘空间";
    QTest::newRow("a folder the user may not write, an older entry") << qint64(-1) << true << true << "没有写入“%1”的权限，请换用有权限的用户，或请电脑的管理员开放权限";
}

void TestJotpadState::autoRunFailuresAreTold()
{
    QFETCH(qint64, room);
    QFETCH(bool, unwritable);
    QFETCH(bool, olderEntry);
    QFETCH(QString, why);
    QCoreApplication::setApplicationName("Jotpad");
    const QString entry = Autostart::entryPath("Jotpad");
    const QString folder = QFileInfo(entry).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    if (olderEntry)
        writeOlderEntry(entry);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(JotpadState::writeConfig("AutoRun/Jotpad", "0"));

    QString failure;
    bool ok;
    {
        // Config.ini lies outside the autostart folder: only the entry meets the fault. Where
        // the folder may not be written, Config.ini and its folder stay writable for anyone.
        std::unique_ptr<FullDisk::Limit> full;
        if (room >= 0)
            full.reset(new FullDisk::Limit(folder, room));
        std::unique_ptr<TestSupport::FileModes> modes;
        if (unwritable) {
            modes.reset(new TestSupport::FileModes(m_dir->path(), {{m_dir->path(), 0777}, {QDir::current().filePath("Config.ini"), 0666}, {folder, 0555}}));
            QVERIFY(modes->isValid());
        }
        ok = JotpadState::instance()->setAutoRun(true, &failure);
    }
    QVERIFY(!ok);
    QCOMPARE(failure, QStringLiteral("开机启动没有设置：%1。").arg(why.arg(QDir::toNativeSeparators(folder))));
    QCOMPARE(QFile::exists(entry), olderEntry);
    if (olderEntry)
        QCOMPARE(contentOf(entry), kOlderEntry);
    QCOMPARE(JotpadState::readConfig("AutoRun/Jotpad"), QString("0"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), olderEntry ? QStringList{"Jotpad.desktop"} : QStringList{});
}

QTEST_GUILESS_MAIN(TestJotpadState)
#include "tst_jotpadstate.moc"
