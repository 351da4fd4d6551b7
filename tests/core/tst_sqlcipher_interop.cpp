// Our banks and the SQLCipher command-line tool read each other's files, and the driver's
// library wins over the plain SQLite that QtWebKit brings into the same process when the
// skill-practice web view module is loaded (as the program loads it, here even into the global
// symbol scope).

#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>
#include <sqlcipher/sqlite3.h>

#include "BankBuilder.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "platform/SkillWebHost.h"

namespace {
// Minimal host for creating the web view: it reports a fixed local address as the allowed host,
// and openElsewhere does nothing, so nothing is opened outside the test.
class NoHost : public SkillWebHost
{
public:
    QString allowedHost() const override { return QStringLiteral("http://127.0.0.1:9"); }
    void openElsewhere(QWidget *, const QUrl &) override {}
};
} // namespace

class tst_SqlcipherInterop : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole test case: toolReadsOurBank builds the "ours" bank here
    // and bankOpensBesideAWebView opens it again. Qt Test runs private slots in declaration order,
    // so these two functions depend on that order.
    QTemporaryDir m_dir;
    // Handle that initTestCase gets from dlopen; bankOpensBesideAWebView looks up the view factory
    // through it.
    void *m_module = nullptr;
    NoHost m_host;

    // Passes the file as the tool's argument and writes the script to its stdin. Closing stdin
    // lets the tool end after the last statement. It waits at most 30 seconds and returns stdout
    // and stderr joined and trimmed, so callers search one string for both rows and error text.
    QString runTool(const QString &file, const QByteArray &script, int *exitCode = nullptr)
    {
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("sqlcipher")), {file});
        p.write(script);
        p.closeWriteChannel();
        p.waitForFinished(30000);
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
            QFAIL("the sqlcipher tool is not installed (tools/install-deps.sh installs it)");
        const QByteArray module = qgetenv("SD_APP_DIR") + "/libstudywebview.so";
        // RTLD_GLOBAL puts the module's symbols, including those of the plain SQLite it pulls in,
        // into the global scope, as the program does. RTLD_NOW resolves every symbol at load, so
        // an unresolved one fails here.
        m_module = dlopen(module.constData(), RTLD_NOW | RTLD_GLOBAL);
        QVERIFY2(m_module, dlerror());
        // The process map must really contain libsqlite3; otherwise sqlcipherSymbolsWin would pass
        // without any competing library present.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(maps.readAll().contains("/libsqlite3.so"), "the web view module no longer brings the plain SQLite in");
    }

    void sqlcipherSymbolsWin()
    {
        // The process also holds the system libsqlite3 through the module; our calls must
        // land in SQLCipher.
        Dl_info info;
        // dladdr names the shared object that holds the address this binary resolved for each
        // function. That file name must contain "sqlcipher" for both the open and the key call.
        QVERIFY(dladdr(reinterpret_cast<void *>(&sqlite3_open_v2), &info));
        QVERIFY2(QByteArray(info.dli_fname).contains("sqlcipher"), info.dli_fname);
        QVERIFY(dladdr(reinterpret_cast<void *>(&sqlite3_key), &info));
        QVERIFY2(QByteArray(info.dli_fname).contains("sqlcipher"), info.dli_fname);
    }

    void toolReadsOurBank()
    {
        const QString folder = m_dir.filePath(QStringLiteral("ours"));
        BankBuilder b(folder, StudyConstants::DefaultBankKey);
        QVERIFY(b.create());
        QVERIFY(b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("说明"), 3) > 0);
        QVERIFY(b.addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[ZYYS]"), QStringLiteral("中医执业医师")));
        QVERIFY2(b.finish(), qPrintable(b.errorString()));

        const QString file = folder + QStringLiteral("/DarezedAD.db");
        const QByteArray script = "PRAGMA key = '" + StudyConstants::DefaultBankKey.toUtf8()
                                  + "';\nselect memo from sysConfig where key = 'sysTypeISN';\n"
                                    "select queTypeName from tQueType;\n";
        const QString out = runTool(file, script);
        QVERIFY2(out.contains(QStringLiteral("中医执业医师")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("A1型题")), qPrintable(out));

        // Without the key the tool cannot read it.
        const QString refused = runTool(file, "select count(*) from tQueType;\n");
        QVERIFY2(!refused.contains(QStringLiteral("A1型题")), qPrintable(refused));
        // Either wording of the tool's refusal is accepted, case-insensitively.
        QVERIFY2(refused.contains(QStringLiteral("not a database"), Qt::CaseInsensitive)
                     || refused.contains(QStringLiteral("encrypted"), Qt::CaseInsensitive),
                 qPrintable(refused));
    }

    void driverReadsToolsBank()
    {
        const QString folder = m_dir.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/DarezedAD.db");
        int code = -1;
        // The reverse direction: the tool creates and encrypts the file. The doubled quote in
        // 'it''s' is SQL escaping, so the memo must read back as "it's", and the sixth column's 4
        // must arrive as examCount.
        const QString out = runTool(file,
                                    "PRAGMA key = '" + StudyConstants::DefaultBankKey.toUtf8()
                                        + "';\ncreate table tQueType (queTypeId INTEGER, queTypeName TEXT, memo TEXT, "
                                          "a INTEGER, b INTEGER, c INTEGER);\n"
                                          "insert into tQueType values (11, '判断题', 'it''s', 0, 0, 4);\n",
                                    &code);
        // Exit code 0 and empty output show that the tool accepted every statement silently.
        QCOMPARE(code, 0);
        QVERIFY2(out.isEmpty(), qPrintable(out));

        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QVERIFY(db->loadQuestionTypes().ok());
        QuestionTypeInfo *info = db->questionType(11);
        QVERIFY(info);
        QCOMPARE(info->queTypeName, QStringLiteral("判断题"));
        QCOMPARE(info->memo, QStringLiteral("it's"));
        QCOMPARE(info->examCount, 4);
        db->closeDatabase();
    }

    void bankOpensBesideAWebView()
    {
        // A view of the embedded browser alive in the same process.
        auto create = reinterpret_cast<SkillWebViewFactory>(dlsym(m_module, SKILL_WEB_VIEW_ENTRY));
        QVERIFY(create);
        QScopedPointer<QWidget> view(create(&m_host, nullptr));
        QVERIFY(view);
        // The spy is attached before the URL is set, so a load that finishes at once is still
        // recorded, and the wait is then skipped.
        QSignalSpy loaded(view.data(), SIGNAL(loadFinished(bool)));
        QVERIFY(view->setProperty("url", QUrl(QStringLiteral("about:blank"))));
        if (loaded.isEmpty())
            QVERIFY(loaded.wait(10000));
        SqliteClass *db = SqliteClass::getSqliteClass();
        // Reopens the bank from toolReadsOurBank while the view is alive, and expects its single
        // question type.
        QCOMPARE(db->openDatabase(m_dir.filePath(QStringLiteral("ours")), StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        {
            // The statement lives in its own block, so it is released before closeDatabase.
            BankResult<BankStatement> q = db->run(QStringLiteral("select count(*) from tQueType"));
            QVERIFY(q);
            QVERIFY(q->next());
            QCOMPARE(q->value(0).toInt(), 1);
        }
        db->closeDatabase();
    }
};

QTEST_MAIN(tst_SqlcipherInterop)
#include "tst_sqlcipher_interop.moc"
