// The database object: opening and key proof, error convention, type map, small services.

#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <memory>
#include <thread>

#include "BankBuilder.h"
#include "core/BankFolder.h"
#include "core/QuestionTypes.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"

Q_DECLARE_METATYPE(SqliteClass::BankAt)

namespace {
const QString kKey = StudyConstants::DefaultBankKey;

// Runs statements in the sqlcipher tool on a file (with a key when one is given).
bool runSqlcipher(const QString &file, const QString &key, const QByteArray &statements)
{
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {file});
    if (!p.waitForStarted())
        return false;
    if (!key.isEmpty())
        p.write(QStringLiteral("PRAGMA key = '%1';\n").arg(key).toUtf8());
    p.write(statements + "\n");
    p.closeWriteChannel();
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

bool makeBank(const QString &folder, const QString &key = kKey)
{
    BankBuilder b(folder, key);
    bool ok = b.create();
    ok = ok && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0;
    ok = ok && b.addQuestionType(7, QStringLiteral("B1型题"), QStringLiteral("配伍"), 5) > 0;
    ok = ok && b.finish();
    if (!ok)
        qWarning() << b.errorString();
    return ok;
}
} // namespace

class tst_SqliteClass : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SqliteClass *db = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        db = SqliteClass::getSqliteClass();
        QCOMPARE(SqliteClass::getSqliteClass(), db);
        QVERIFY(!db->isOpen());
        QVERIFY(makeBank(m_dir.filePath(QStringLiteral("good"))));
    }

    void openDatabase_data()
    {
        QTest::addColumn<QString>("setup");   // what lies in the folder
        QTest::addColumn<QString>("key");
        QTest::addColumn<SqliteClass::BankAt>("at");
        QTest::addColumn<SqliteClass::OpenState>("result");
        QTest::addColumn<bool>("openAfter");
        QTest::addColumn<QString>("errorStart");
        QTest::addColumn<bool>("dataDirSet");
        QTest::addColumn<bool>("prepared"); // opened first on a thread of its own (prepareOpen)

        // A folder is opened both at once and prepared, with the same outcome.
        const auto row = [](const char *name, const QString &setup, const QString &key, SqliteClass::BankAt at,
                            SqliteClass::OpenState result, bool openAfter, const QString &errorStart, bool dataDirSet) {
            QTest::newRow(name) << setup << key << at << result << openAfter << errorStart << dataDirSet << false;
            if (at == SqliteClass::BankAt::Folder)
                QTest::addRow("prepared: %s", name)
                    << setup << key << at << result << openAfter << errorStart << dataDirSet << true;
        };
        const SqliteClass::BankAt folder = SqliteClass::BankAt::Folder;
        // A file of a bank's size that the configured key does not open may be a bank whose
        // first page is damaged: the user is pointed to the repair too.
        const QString kMayBeDamaged = QStringLiteral("错误的数据库密码，若题库文件已损坏，请使用“数据修复”修复题库.");
        const SqliteClass::BankAt file = SqliteClass::BankAt::File;
        row("right key", "good", kKey, folder, SqliteClass::OpenState::Opened, true, "", true);
        row("wrong key", "good", "not the key", folder, SqliteClass::OpenState::WrongKey, false, "错误的数据库密码", true);
        row("missing file", "missing", kKey, folder, SqliteClass::OpenState::Created, true, "缺少[", true);
        row("0-byte file", "zero", kKey, folder, SqliteClass::OpenState::Created, true, "缺少[", true);
        row("garbage file", "garbage", kKey, folder, SqliteClass::OpenState::WrongKey, false, kMayBeDamaged, true);
        row("plain SQLite file", "plain", kKey, folder, SqliteClass::OpenState::WrongKey, false, kMayBeDamaged, true);
        row("cut by one page", "cut", kKey, folder, SqliteClass::OpenState::WrongKey, false, "题库文件已损坏，请使用“数据修复”修复题库.", true);
        row("held by another program", "held", kKey, folder, SqliteClass::OpenState::WrongKey, false, "题库正被其他程序使用，请关闭该程序后再试.", true);
        row("unopenable file", "directory", kKey, folder, SqliteClass::OpenState::FileFailed, false, "打开[", true);
        row("unopenable, no file", "nofolder", kKey, folder, SqliteClass::OpenState::NoFile, false, "打开[", true);
        // The data layer derives the key with the cipher's default settings, as the cipher
        // itself does with the passphrase: a bank made with other settings stays unread.
        row("other key derivation", "rounds", kKey, folder, SqliteClass::OpenState::WrongKey, false, kMayBeDamaged, true);
        row("file: right key", "good", kKey, file, SqliteClass::OpenState::Opened, true, "", false);
        row("file: missing", "missing", kKey, file, SqliteClass::OpenState::Created, true, "缺少[", false);
    }

    void openDatabase()
    {
        QFETCH(QString, setup);
        QFETCH(QString, key);
        QFETCH(SqliteClass::BankAt, at);
        QFETCH(SqliteClass::OpenState, result);
        QFETCH(bool, openAfter);
        QFETCH(QString, errorStart);
        QFETCH(bool, dataDirSet);
        QFETCH(bool, prepared);

        QString folder = m_dir.filePath(setup);
        if (setup == QLatin1String("missing")) {
            QDir().mkpath(folder);
        } else if (setup == QLatin1String("zero")) {
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/DarezedAD.db"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (setup == QLatin1String("garbage")) {
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/DarezedAD.db"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        } else if (setup == QLatin1String("plain") || setup == QLatin1String("cut") || setup == QLatin1String("held")) {
            QDir().mkpath(folder);
            const QString target = folder + QStringLiteral("/DarezedAD.db");
            QFile::remove(target);
            if (setup == QLatin1String("plain")) {
                QVERIFY(runSqlcipher(target, QString(), "create table t(a); insert into t values(1);"));
            } else {
                QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("good/DarezedAD.db")), target));
                QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
                if (setup == QLatin1String("cut")) {
                    QFile f(target);
                    QVERIFY(f.open(QIODevice::ReadWrite));
                    QVERIFY(f.resize(f.size() - 1024));
                }
            }
        } else if (setup == QLatin1String("rounds")) {
            QDir().mkpath(folder);
            const QString target = folder + QStringLiteral("/DarezedAD.db");
            if (!QFileInfo::exists(target))
                QVERIFY(runSqlcipher(target, kKey, "PRAGMA kdf_iter = 4000;\ncreate table tQueType (queTypeId INTEGER, "
                                                   "queTypeName TEXT, memo TEXT, a INTEGER, b INTEGER, c INTEGER);"));
        } else if (setup == QLatin1String("directory")) {
            // A directory where the bank file should be: not openable, but "present".
            QDir().mkpath(folder + QStringLiteral("/DarezedAD.db"));
            QFile marker(folder + QStringLiteral("/DarezedAD.db/filler"));
            QVERIFY(marker.open(QIODevice::WriteOnly));
            marker.write("x");
        } else if (setup == QLatin1String("nofolder")) {
            folder = m_dir.filePath(QStringLiteral("no/such/folder"));
        }
        const QString path = folder + QStringLiteral("/DarezedAD.db");
        const QByteArray before = QFileInfo(path).isFile() ? [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();

        db->closeDatabase();
        const QString unchangedDir = QStringLiteral("/previous/folder");
        QVERIFY(db->openDatabase(m_dir.filePath(QStringLiteral("good")), kKey, SqliteClass::BankAt::Folder)); // sets a data folder
        db->closeDatabase();
        const QString dirBefore = db->getDataDir();
        Q_UNUSED(unchangedDir);

        // Another program holds the bank with an exclusive lock for the whole open.
        std::unique_ptr<QProcess> holder;
        if (setup == QLatin1String("held")) {
            holder = std::make_unique<QProcess>();
            holder->start(QStringLiteral("sqlcipher"), {path});
            QVERIFY(holder->waitForStarted());
            holder->write(QStringLiteral("PRAGMA key = '%1';\nBEGIN EXCLUSIVE;\nselect count(*) from sqlite_master;\n")
                              .arg(kKey).toUtf8());
            holder->waitForReadyRead(5000);
            db->database().setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
        }
        if (prepared)
            db->prepareOpen(folder, key);
        const bool byFile = at == SqliteClass::BankAt::File;
        const SqliteClass::OpenResult r = db->openDatabase(byFile ? path : folder, key, at);
        if (holder) {
            db->database().setConnectOptions(QString());
            holder->closeWriteChannel();
            holder->waitForFinished(5000);
        }
        QCOMPARE(r.state, result);
        QCOMPARE(r.ok(), result == SqliteClass::OpenState::Opened);
        QCOMPARE(db->isOpen(), openAfter);
        // What the user is told travels in the result (nothing on a success).
        if (!errorStart.isEmpty())
            QVERIFY2(r.error.startsWith(errorStart), qPrintable(r.error));
        if (result == SqliteClass::OpenState::Opened)
            QCOMPARE(r.error, QString());
        if (result == SqliteClass::OpenState::WrongKey) {
            // The message never carries the key or a scrambled form of it.
            QCOMPARE(r.error, errorStart);
            QVERIFY(!r.error.contains(key));
            QVERIFY(!r.error.contains(db->scrambleText(key)));
        }
        if (result == SqliteClass::OpenState::Created) {
            QCOMPARE(r.error, QStringLiteral("缺少[%1]数据库文件.").arg(byFile ? path : folder));
            // No 0-byte bank is left behind where there was none.
            if (setup == QLatin1String("missing"))
                QVERIFY(!QFileInfo::exists(path));
        }
        QCOMPARE(db->getDataDir(), dataDirSet ? folder : dirBefore);
        // The pages' accessor, read without the bank's lock, says the same.
        QCOMPARE(BankFolder::dataDir(), db->getDataDir());

        // A file that was there is never removed or changed by a failed or refused open. (The
        // user's bank opened read-write as a folder gains the data layer's indexes.)
        if ((!before.isEmpty() || setup == QLatin1String("zero")) && !(result == SqliteClass::OpenState::Opened && !byFile)) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        db->closeDatabase();
    }

    // A prepared open serves only the open it was made for: another folder is opened afresh,
    // and a close waits for it and leaves the bank closed.
    void preparedOpenServesItsFolderOnly()
    {
        const QString good = m_dir.filePath(QStringLiteral("good"));
        const QString other = m_dir.filePath(QStringLiteral("other"));
        QVERIFY(makeBank(other));
        db->closeDatabase();
        db->prepareOpen(good, kKey);
        QCOMPARE(db->openDatabase(other, kKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QCOMPARE(db->getDataDir(), other);
        QCOMPARE(BankFolder::dataDir(), other);
        QVERIFY(db->isOpen());
        db->closeDatabase();

        db->prepareOpen(good, kKey);
        db->closeDatabase();
        QVERIFY(!db->isOpen());
        // The next open of that folder opens it again (the prepared one was dropped).
        QCOMPARE(db->openDatabase(good, QStringLiteral("not the key"), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::WrongKey);
        QVERIFY(!db->isOpen());
        QCOMPARE(db->openDatabase(good, kKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QCOMPARE(db->getDataDir(), good);
        db->closeDatabase();
    }

    void errorConvention()
    {
        QCOMPARE(db->openDatabase(m_dir.filePath(QStringLiteral("good")), kKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        const QString bad = QStringLiteral("select nothing from nowhere");
        const BankResult<> failed = db->execSql(bad);
        QVERIFY(!failed);
        QVERIFY(failed.error().startsWith(bad + QLatin1Char(':')));
        QVERIFY(failed.error().contains(QStringLiteral("no such table")));
        // A later success carries nothing of it.
        const BankResult<> later = db->execSql(QStringLiteral("select count(*) from tQue"));
        QVERIFY(later);
        QCOMPARE(later.error(), QString());
        QCOMPARE(later.code(), 0);
        // Bound values with quotes.
        QVERIFY(db->execSql(QStringLiteral("insert into sysConfig (key, value, memo) values (?, ?, ?)"),
                             {QStringLiteral("k'1"), QStringLiteral("v\"'2"), QStringLiteral("")}).ok());
        BankResult<BankStatement> q = db->run(QStringLiteral("select value from sysConfig where key = ?"), {QStringLiteral("k'1")});
        QVERIFY(q);
        QVERIFY(q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("v\"'2"));
    }

    // A failure belongs to the call that met it: another thread's failures, before and while
    // this thread's statements run, never show in this thread's results.
    void failuresBelongToTheirCall()
    {
        QCOMPARE(db->openDatabase(m_dir.filePath(QStringLiteral("good")), kKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        const BankResult<> mine = db->execSql(QStringLiteral("select * from gui_thread_table"));
        QVERIFY(!mine);
        QString other;
        int failures = 0;
        std::thread t([&] {
            for (int i = 0; i < 50; ++i) {
                const BankResult<> failed = db->execSql(QStringLiteral("select * from no_table_here"));
                failures += failed ? 0 : 1;
                other = failed.error();
            }
        });
        int successes = 0;
        for (int i = 0; i < 50; ++i) {
            const BankResult<> done = db->execSql(QStringLiteral("select count(*) from tQue"));
            QVERIFY2(done && done.error().isEmpty(), qPrintable(done.error()));
            ++successes;
        }
        t.join(); // joined: the checker sees the order (a finished QThread's wait() it does not)
        QCOMPARE(failures, 50);
        QCOMPARE(successes, 50);
        QVERIFY(other.contains(QStringLiteral("no_table_here")));
        QVERIFY(mine.error().contains(QStringLiteral("gui_thread_table")));
        QVERIFY(!mine.error().contains(QStringLiteral("no_table_here")));
    }

    // The connection's own steps hand on their failure in their result, with the statement;
    // the same step that then succeeds carries nothing of it.
    void connectionStepsHandOnTheirFailure_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("breakWith"); // on the open bank; empty: the bank is closed
        QTest::addColumn<QString>("words");
        QTest::newRow("execSql, bank closed") << "execSql" << "" << "select count(*) from tQue:";
        QTest::newRow("execSql, table dropped") << "execSql" << "alter table tQue rename to tQueAway"
                                                << "select count(*) from tQue:no such table: tQue";
        QTest::newRow("loadQuestionTypes, bank closed") << "loadQuestionTypes" << "" << "select * from tQueType:";
        QTest::newRow("loadQuestionTypes, table dropped")
            << "loadQuestionTypes" << "alter table tQueType rename to tQueTypeAway" << "select * from tQueType:no such table: tQueType";
    }
    void connectionStepsHandOnTheirFailure()
    {
        QFETCH(QString, step);
        QFETCH(QString, breakWith);
        QFETCH(QString, words);
        const QString folder = m_dir.filePath(QStringLiteral("steps"));
        QDir(folder).removeRecursively();
        QVERIFY(makeBank(folder));
        QVERIFY(db->openDatabase(folder, kKey, SqliteClass::BankAt::Folder));
        if (breakWith.isEmpty())
            db->closeDatabase();
        else
            QVERIFY(db->execSql(breakWith));
        auto run = [&] {
            return step == "execSql" ? db->execSql(QStringLiteral("select count(*) from tQue")) : db->loadQuestionTypes();
        };
        const BankResult<> failed = run();
        QVERIFY(!failed);
        QVERIFY2(failed.error().startsWith(words), qPrintable(failed.error()));

        // Mended: the step succeeds and tells no failure.
        db->closeDatabase();
        QDir(folder).removeRecursively();
        QVERIFY(makeBank(folder));
        QVERIFY(db->openDatabase(folder, kKey, SqliteClass::BankAt::Folder));
        const BankResult<> mended = run();
        QVERIFY2(mended, qPrintable(mended.error()));
        QCOMPARE(mended.error(), QString());
        db->closeDatabase();
    }

    void questionTypes()
    {
        QCOMPARE(db->openDatabase(m_dir.filePath(QStringLiteral("good")), kKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QVERIFY(db->loadQuestionTypes().ok());
        QuestionTypeInfo *info = nullptr;
        info = db->questionType(1);
        QVERIFY(info);
        QCOMPARE(info->queTypeName, QStringLiteral("A1型题"));
        QCOMPARE(info->memo, QStringLiteral("单选"));
        QCOMPARE(info->examCount, 20); // exam_count, the sixth column
        QuestionTypeInfo *first = info;

        // Reloading keeps the records that pages point at.
        QVERIFY(db->execSql(QStringLiteral("update tQueType set queTypeName = ? where queTypeId = 1"),
                             {QStringLiteral("单选题")}).ok());
        QVERIFY(db->loadQuestionTypes().ok());
        info = db->questionType(1);
        QCOMPARE(info, first);
        QCOMPARE(info->queTypeName, QStringLiteral("单选题"));

        QVERIFY(!db->questionType(99));

        // A failing reload leaves the map as it was.
        db->closeDatabase();
        QVERIFY(!db->loadQuestionTypes().ok());
        QVERIFY(db->questionType(7));
    }

    void groupTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("group");
        for (int t : {1, 2, 5, 6, 10, 11, 12, 0, -1, 99})
            QTest::newRow(qPrintable(QString::number(t))) << t << false;
        for (int t : {3, 4, 7})
            QTest::newRow(qPrintable(QString::number(t))) << t << true;
    }

    void groupTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, group);
        QCOMPARE(SqliteClass::isGroupType(type), group);
        QCOMPARE(QuestionTypes::isGroup(type), group);
    }

    void scrambler()
    {
        QCOMPARE(db->scrambleText(QString()), QString());
        QCOMPARE(db->scrambleText(QStringLiteral("")), QStringLiteral(""));
        // XOR with the repeating key, then Base64: undo it and compare.
        const QString text = QStringLiteral("中医ABC");
        const QByteArray decoded = QByteArray::fromBase64(db->scrambleText(text).toLatin1());
        const QByteArray key = StudyConstants::scramblerKey().toLocal8Bit();
        QByteArray plain;
        for (int i = 0; i < decoded.size(); ++i)
            plain.append(char(decoded.at(i) ^ key.at(i % key.size())));
        QCOMPARE(QTextCodec::codecForName("GBK")->toUnicode(plain), text);
    }

    void openOtherKeepsDataDir()
    {
        QCOMPARE(db->openDatabase(m_dir.filePath(QStringLiteral("good")), kKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QVERIFY(makeBank(m_dir.filePath(QStringLiteral("other"))));
        SqliteClass::openOtherDatabase(m_dir.filePath(QStringLiteral("other/DarezedAD.db")));
        QVERIFY(db->isOpen());
        QCOMPARE(db->getDataDir(), m_dir.filePath(QStringLiteral("good")));
        db->closeDatabase();
    }

    void commitsSurvivePowerCut_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<SqliteClass::BankAt>("at");
        QTest::newRow("user's bank") << "good" << SqliteClass::BankAt::Folder;
        QTest::newRow("bank by path") << "good/DarezedAD.db" << SqliteClass::BankAt::File;
        QTest::newRow("new empty bank") << "empty" << SqliteClass::BankAt::Folder;
    }

    // synchronous=EXTRA (3): the journal's removal that commits a transaction is synced too.
    void commitsSurvivePowerCut()
    {
        QFETCH(QString, setup);
        QFETCH(SqliteClass::BankAt, at);
        QDir().mkpath(m_dir.filePath(QStringLiteral("empty")));
        db->closeDatabase();
        const SqliteClass::OpenResult opened = db->openDatabase(m_dir.filePath(setup), kKey, at);
        QVERIFY(opened.state == SqliteClass::OpenState::Opened || opened.state == SqliteClass::OpenState::Created);
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        q.clear();
        db->closeDatabase();
    }

    void bankKeyIsASetting()
    {
        QCOMPARE(SqliteClass::bankKey(), StudyConstants::DefaultBankKey);
        QCOMPARE(StudyConstants::DefaultBankKey.size(), 27);
        // A key set in Config.ini (beside the program: the current folder) takes over.
        const QString old = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        {
            QSettings ini(QStringLiteral("Config.ini"), QSettings::IniFormat);
            ini.setValue(StudyConstants::BankKeySetting, QStringLiteral("another key"));
        }
        QCOMPARE(SqliteClass::bankKey(), QStringLiteral("another key"));
        QFile::remove(QStringLiteral("Config.ini"));
        QVERIFY(QDir::setCurrent(old));
    }
};

QTEST_GUILESS_MAIN(tst_SqliteClass)
#include "tst_sqliteclass.moc"
