/*
 * Builds the ground each shell test runs on: a temporary program folder made the current
 * directory, its Config.ini, small encrypted banks and ways to spoil them, and a reset of the
 * shared singletons. A test makes a ProgramFolder first, so relative paths the program uses land
 * in it. It then writes the config and banks through path(). cleanUp and resetPublicData undo what
 * the test left in the singletons.
 */
#include "ShellFixtures.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QWidget>

#include "BankBuilder.h"
#include "BankFixture.h"
#include "TestSupport.h"
#include "core/Account.h"
#include "core/InstalledEdition.h"
#include "core/ModuleSet.h"
#include "platform/DesktopDefaults.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/BankWriter.h"
#include "core/SqliteClass.h"
#include "shell/StudyApplication.h"
#include "widgets/StudyResources.h"
#include "widgets/Theme.h"

namespace ShellFixtures {

void initShellTest()
{
    initStudyResources();
    DesktopDefaults::apply();
    // Tests close windows between cases; without this, the first close would end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    StudyApplication::installErrorReportForm();
}

ProgramFolder::ProgramFolder()
{
    // Kept so the destructor can restore it, even when the temporary folder could not be made and
    // the directory never changed.
    m_previous = QDir::currentPath();
    if (m_dir.isValid())
        QDir::setCurrent(m_dir.path());
}

ProgramFolder::~ProgramFolder()
{
    QDir::setCurrent(m_previous);
}

QString ProgramFolder::path(const QString &relative) const
{
    // An empty relative gives the folder itself rather than a path with a trailing separator.
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
}

bool ProgramFolder::writeConfig(const QMap<QString, QString> &values, const QString &fileName) const
{
    // Grouped by section, raw GB2312 bytes, tabs escaped as the shipped files do.
    QMap<QString, QString> all = values;
    if (fileName == QLatin1String("Config.ini")) {
        // The tests never reach the internet: unless a test names its own, the web services
        // are a closed port on this machine.
        for (const QString &key : {ConfigKeys::ApiHost, ConfigKeys::DownloadHost, ConfigKeys::SyncHost})
            if (!all.contains(key))
                all.insert(key, closedHost());
    }
    QMap<QString, QStringList> sections;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        // For "Data/DBPath" the slash is at 4, so section "Data" gets the line "DBPath=...". With
        // no slash, indexOf gives -1, and both left(-1) and mid(0) yield the whole key.
        const int slash = it.key().indexOf(QLatin1Char('/'));
        QString value = it.value();
        value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
        sections[it.key().left(slash)] << it.key().mid(slash + 1) + QLatin1Char('=') + value;
    }
    QString text;
    // QMap iterates in key order, so sections come out sorted by name, and their lines keep the
    // key order within each section.
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it)
        text += QLatin1Char('[') + it.key() + QStringLiteral("]\n") + it.value().join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    // A new file renamed over the old, as the program writes it: a thread of the program reading
    // the file meanwhile reads the old or the new one, never an emptied file.
    QSaveFile file(path(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The text is encoded whole, so section and key names as well as values become GB2312 bytes.
    const QByteArray bytes = QTextCodec::codecForName("GB2312")->fromUnicode(text);
    // The file replaces the old one only when every byte was written and commit succeeds;
    // otherwise the old file stays.
    return file.write(bytes) == bytes.size() && file.commit();
}

QString ProgramFolder::config(const QString &key, const QString &fileName) const
{
    // Read back through ConfigIni, the program's own reader, so a test checks what the program
    // would see rather than the raw bytes.
    ConfigIni ini(path(fileName));
    return ini.value(key).toString();
}

QString closedHost()
{
    // Port 1 on loopback, where connections are refused at once, so network calls fail fast
    // instead of timing out.
    return QStringLiteral("http://127.0.0.1:1");
}

SyncService::SyncService()
{
    // A failed start is only logged; the routes are still registered and the test goes on, failing
    // later when it uses host().
    if (!m_server.start())
        qWarning() << "synchronisation service: no port";
    // Downloads find no records, and every upload gets a "Y" status, so a synchronisation run ends
    // without work.
    m_server.route("GET", QStringLiteral("/getRec.php"), TestHttpServer::Reply::text(QByteArray()));
    m_server.route("POST", QStringLiteral("/recInput.php"),
                   TestHttpServer::Reply::json(R"({"status":"Y","msg":"","sysTime":"2024-01-01 00:00:00"})"));
}

bool makeUnopenableBank(const ProgramFolder &program, const QString &kind)
{
    const QString folder = program.path(QStringLiteral("data/A"));
    // 4096 bytes of 'x' in the bank's file name. On success this branch falls through to the
    // config write at the end, which also names a wrong key.
    if (kind == QLatin1String("garbage")) {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/DarezedAD.db"));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'x')) != 4096)
            return false;
    } else if (!makeBank(folder)) {
        return false;
    } else if (kind == QLatin1String("firstpage")) {
        // The bank's first page (its schema) overwritten: the configured key no longer opens it.
        QFile file(folder + QStringLiteral("/DarezedAD.db"));
        // Overwrites offset 0 to 1024 in place, leaving the rest of the file as written.
        if (!file.open(QIODevice::ReadWrite) || file.write(QByteArray(1024, char(0xA5))) != 1024)
            return false;
        return program.writeConfig({{"Data/DBPath", "data/A"}});
    }
    // Reached by "garbage" and by every kind other than "firstpage": the bank opens under the
    // program's key, but Config.ini names another.
    return program.writeConfig({{"Data/DBPath", "data/A"}, {"Data/BankKey", "another key"}});
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file and an empty file both give an empty array.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool makeBank(const QString &folder, const QMap<QString, QString> &sysConfig, const QStringList &absent,
              const QString &phone, const QString &idCard)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    bool ok = b.create();
    // `ok` chains every step: after the first failure, no later step runs, and errorString tells
    // which one failed.
    ok = ok && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0;
    QMap<QString, QString> rows = sysConfig;
    for (const char *n : {"1", "2", "4", "7", "8", "9"}) {
        const QString key = QStringLiteral("sysGoodsHave") + QLatin1String(n);
        // A key given in sysConfig keeps its value, and a key in absent is left out of the bank
        // entirely.
        if (!rows.contains(key) && !absent.contains(key))
            rows.insert(key, QStringLiteral("Y"));
    }
    if (!rows.contains(QStringLiteral("sysTypeISN")) && !absent.contains(QStringLiteral("sysTypeISN")))
        rows.insert(QStringLiteral("sysTypeISN"), QStringLiteral("[TEST]"));
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        // sysTypeISN gets a fixed Chinese memo; every other row uses its own key as the memo.
        const QString memo = it.key() == QLatin1String("sysTypeISN") ? QStringLiteral("测试科目") : it.key();
        ok = ok && b.addConfig(it.key(), it.value(), memo);
    }
    // The user row is written only when a phone or an ID card is given.
    if (!phone.isEmpty() || !idCard.isEmpty())
        ok = ok && b.setUser(phone, idCard);
    ok = ok && b.finish();
    if (!ok)
        qWarning() << "bank fixture:" << b.errorString();
    return ok;
}

bool spoilTablePage(const QString &folder, const QString &table)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    // Uses the program's shared connection, so it is closed again before the file is written
    // behind its back.
    if (db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened) {
        qWarning() << "spoiled page: the bank does not open";
        return false;
    }
    int root = 0;
    int pageSize = 0;
    {
        // The lock is released at the end of this scope, before closeDatabase.
        SqlLock lock(db);
        BankResult<BankStatement> q = db->run(QStringLiteral("select rootpage from sqlite_master where name = ?"), {table});
        if (q && q->next())
            root = q->value(0).toInt();
        BankResult<BankStatement> size = db->run(QStringLiteral("PRAGMA page_size"));
        if (size && size->next())
            pageSize = size->value(0).toInt();
    }
    db->closeDatabase();
    // A root of 0 means the table was not found. Page 1 holds sqlite_master itself, so both are
    // refused.
    if (root <= 1 || pageSize < 512) {
        qWarning() << "spoiled page: no page of" << table << root << pageSize;
        return false;
    }
    QFile file(folder + QStringLiteral("/DarezedAD.db"));
    // Pages are numbered from 1: a root of 3 with 4096-byte pages is overwritten at offset 8192.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(root - 1) * pageSize)
        || file.write(QByteArray(pageSize, char(0xA5))) != qint64(pageSize)) {
        qWarning() << "spoiled page: not written" << file.errorString();
        return false;
    }
    return true;
}

bool makeDemoProgram(const ProgramFolder &program)
{
    const QString source = TestSupport::sourceDir();
    QFile shipped(source + QStringLiteral("/tools/demo/Config.ini"));
    QFile config(program.path(QStringLiteral("Config.ini")));
    if (!shipped.open(QIODevice::ReadOnly) || !config.open(QIODevice::WriteOnly)) {
        qWarning() << "demo program: no Config.ini";
        return false;
    }
    // The shipped file's subject placeholder becomes the demo subject, matching the data/ZYYS bank
    // folder.
    config.write(shipped.readAll().replace("@SUBJECT@", "ZYYS"));
    // Closed before ConfigIni opens the same file, so it reads the full contents.
    config.close();
    {
        ConfigIni ini(program.path(QStringLiteral("Config.ini")));
        for (const QString &key : {ConfigKeys::ApiHost, ConfigKeys::DownloadHost, ConfigKeys::SyncHost})
            ini.setValue(key, closedHost());
        ini.setValue(ConfigKeys::LogoType, QStringLiteral("99999"));
        ini.setValue(QStringLiteral("AppModel/IsDataSycnchronization"), QStringLiteral("0"));
    }
    QString error;
    // The demo bank is built by buildDemo and copied from a template rather than built again in
    // each test.
    if (!BankFixture::copyTemplate(BankFixture::buildDemo, program.path(QStringLiteral("data/ZYYS")), &error)) {
        qWarning() << "demo program:" << error;
        return false;
    }
    return true;
}

void resetPublicData()
{
    PublicData *d = PublicData::getPublicData();
    InstalledEdition::current().clear();
    Account::current().clear();
    // The theme as at start, before any skin is loaded or chosen.
    Theme::current().use(Theme::skins().first());
    // Synchronisation is on at start; the other fields start empty.
    d->isDataSynchronization = true;
    d->dbPath.clear();
    d->subjectTitle.clear();
    d->sysTypeISN.clear();
    d->subjectCode.clear();
    d->sysDataSynchronization.clear();
    d->sysTypeGoods.clear();
    d->version.clear();
    ModuleSet::current().clear();
}

void cleanUp()
{
    // What the writer was asked (a window's build of the bank's indexes among it) lands in the
    // bank it was asked for, not in the next test's.
    BankWriter::instance().finish(30000);
    // Closed only after the writer has finished, so no pending write finds the connection gone.
    SqliteClass::getSqliteClass()->closeDatabase();
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    // Only visible windows are closed; hidden ones stay.
    for (QWidget *w : windows) {
        if (w->isVisible())
            w->close();
    }
    // Deletions queued by closed windows run now, since no event loop turns between tests to carry
    // them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace ShellFixtures
