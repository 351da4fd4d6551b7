// Backup and restore of the bank: the dialog's status line, backup then restore brings the
// backed-up answers back, a copy that fails half-way leaves the old backup and the live bank
// whole, and a restore killed at random moments leaves a bank that opens with the key.
//
// The program started with SD_RESTORE_CHILD=<data folder> restores two backups in turn, for
// ever, until it is killed (the crash test runs it as a child process).

#include <QtTest>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>


#include "BankBuilder.h"
#include "ChildKill.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestSupport.h"
#include "ZipFixtures.h"
#include "core/SqliteClass.h"
#include "dataservices/ConfigDialog.h"
#include "widgets/ChoiceDialog.h"

using ShellFixtures::ProgramFolder;
using ShellTestTools::topLevels;
using ZipFixtures::readFile;

namespace {
const char kChildVariable[] = "SD_RESTORE_CHILD";

// A subject with one question (id returned through queId); padding makes the file larger.
bool makeSubject(const QString &folder, int paddingKb = 0, int *queId = nullptr)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    bool ok = b.create() && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0;
    const int chapter = ok ? b.addChapter(QStringLiteral("t"), 0, QStringLiteral("第一章")) : -1;
    const int group = chapter > 0 ? b.addGroup(QStringLiteral("t"), chapter, 1) : -1;
    const int question = group > 0 ? b.addQuestion(QStringLiteral("t"), group, QStringLiteral("题目"), QStringLiteral("B"),
                                                   QStringLiteral("提示"), {{"A", "甲"}, {"B", "乙"}})
                                   : -1;
    ok = ok && question > 0;
    if (ok && paddingKb > 0) {
        ok = b.exec(QStringLiteral("create table padding (data blob)"));
        for (int i = 0; ok && i < paddingKb / 64; ++i)
            ok = b.exec(QStringLiteral("insert into padding values (?)"), {ZipFixtures::noise(64 * 1024, quint32(i))});
    }
    ok = ok && b.finish();
    if (queId)
        *queId = question;
    return ok;
}

QString answerOf(int queId)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("select userAnswer from tQue where queId = ?"));
    q.addBindValue(queId);
    if (!q.exec() || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

int restoreForever(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    db->openDatabase(folder, SqliteClass::bankKey(), 0);
    ChildKill::reportReady();
    for (int i = 0;; ++i)
        db->restoreBank(folder + (i % 2 ? QStringLiteral("/one.db") : QStringLiteral("/two.db")));
}
} // namespace

class tst_BackupRestore : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<ProgramFolder> m_program;
    QPointer<ConfigDialog> m_dialog;
    QString m_data;
    int m_queId = 0;

    ConfigDialog *openDialog()
    {
        m_dialog = new ConfigDialog;
        m_dialog->setSkinColor("91,156,219,255");
        m_dialog->show();
        return m_dialog;
    }
    void press(const char *button)
    {
        m_dialog->findChild<QPushButton *>(button)->click();
    }
    bool waitIdle() { return QTest::qWaitFor([this] { return !m_dialog->isBusy(); }, 20000); }
    void confirm(bool ok)
    {
        ChoiceDialog *ask = m_dialog->confirmation();
        QVERIFY(ask && ask->isVisible());
        QCOMPARE(ask->findChild<QLabel *>("label_message")->text(), QStringLiteral("您确定要把备份还原吗？"));
        ask->findChild<QPushButton *>(ok ? "pushButton_save" : "pushButton_save_2")->click();
    }
    QString live() const { return m_data + "/DarezedAD.db"; }
    QString backup() const { return m_data + "/BKDarezedAD.db"; }

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void init()
    {
        m_program.reset();
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({}));
        m_data = m_program->path("data/ZY");
        QVERIFY(makeSubject(m_data, 0, &m_queId));
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_data, SqliteClass::bankKey(), 0), 2);
    }
    void cleanup()
    {
        SqliteClass::setCopyFailureForTesting(-1);
        ShellFixtures::cleanUp();
        delete m_dialog;
        m_program.reset();
    }

    void statusOnOpening()
    {
        QCOMPARE(openDialog()->statusText(), QStringLiteral("您还未备份数据库"));
        m_dialog->close();
        QVERIFY(QFile::copy(live(), backup()));
        const QDateTime when(QDate(2024, 3, 5), QTime(8, 9, 10));
        QFile f(backup());
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(openDialog()->statusText(), when.toString(Qt::TextDate));
    }

    // Backup, change an answer, restore: the change is gone; the backup stays; the same
    // confirmation serves every request; cancelling changes nothing.
    void backupChangeRestore()
    {
        openDialog();
        press("pushButton_Reduction");
        QCOMPARE(m_dialog->statusText(), QStringLiteral("您还没有备份文件"));
        QVERIFY(!m_dialog->confirmation());

        press("pushButton_databk");
        QVERIFY(m_dialog->isBusy());
        QVERIFY(waitIdle());
        QVERIFY2(m_dialog->statusText().startsWith(QStringLiteral("您已备份成功! ")), qPrintable(m_dialog->statusText()));
        QCOMPARE(readFile(backup()), readFile(live()));
        QVERIFY(SqliteClass::probeBankFile(backup(), SqliteClass::bankKey()));
        QVERIFY(!QFile::exists(backup() + ".part"));

        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(answerOf(m_queId), QString());
        QCOMPARE(db->saveAnswer(m_queId, QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("001")), 0);
        QCOMPARE(answerOf(m_queId), QStringLiteral("A"));

        press("pushButton_Reduction");
        ChoiceDialog *first = m_dialog->confirmation();
        confirm(false);
        QCOMPARE(answerOf(m_queId), QStringLiteral("A"));
        QCOMPARE(m_dialog->statusText().left(7), QStringLiteral("您已备份成功!"));

        press("pushButton_Reduction");
        QCOMPARE(m_dialog->confirmation(), first);
        const QString backupTime = QFileInfo(backup()).lastModified().toString(Qt::TextDate);
        confirm(true);
        QVERIFY(waitIdle());
        QCOMPARE(m_dialog->statusText(), QStringLiteral("还原:") + backupTime + QStringLiteral("文件成功."));
        QVERIFY(db->isOpen());
        QCOMPARE(db->getDataDir(), m_data);
        QCOMPARE(answerOf(m_queId), QString());
        QVERIFY(QFile::exists(backup()));
        QVERIFY(!QFile::exists(live() + ".restore"));
        // The restored bank is written to as usual.
        QCOMPARE(db->saveAnswer(m_queId, QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("001")), 0);
        QCOMPARE(answerOf(m_queId), QStringLiteral("B"));
    }

    // A copy that fails half-way (a full disk) leaves the old backup, or the live bank, whole.
    void failedCopies_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("failAfter");
        QTest::newRow("backup fails at once") << "backup" << qint64(0);
        QTest::newRow("backup fails half-way") << "backup" << qint64(4096);
        QTest::newRow("restore fails at once") << "restore" << qint64(0);
        QTest::newRow("restore fails half-way") << "restore" << qint64(4096);
        QTest::newRow("restore of a damaged backup") << "damaged" << qint64(-1);
    }
    void failedCopies()
    {
        QFETCH(QString, action);
        QFETCH(qint64, failAfter);
        SqliteClass *db = SqliteClass::getSqliteClass();
        // An older backup with an answer the live bank does not hold.
        QCOMPARE(db->saveAnswer(m_queId, QStringLiteral("C"), QStringLiteral("2"), QStringLiteral("001")), 0);
        QCOMPARE(db->backupBank(backup()), 0);
        QCOMPARE(db->saveAnswer(m_queId, QStringLiteral("D"), QStringLiteral("2"), QStringLiteral("001")), 0);
        if (action == "damaged") {
            QByteArray bytes = readFile(backup());
            bytes.replace(0, 16, QByteArray(16, 'x'));
            QVERIFY(ZipFixtures::writeFile(backup(), bytes));
        }
        const QByteArray oldBackup = readFile(backup());
        db->closeDatabase();
        const QByteArray liveBefore = readFile(live());
        QCOMPARE(db->openDatabase(m_data, SqliteClass::bankKey(), 0), 2);

        SqliteClass::setCopyFailureForTesting(failAfter);
        openDialog();
        if (action == "backup") {
            press("pushButton_databk");
            QVERIFY(waitIdle());
            // The injected failure is a full disk: told with the folder.
            QCOMPARE(m_dialog->statusText(), QStringLiteral("备份失败!磁盘空间不足,无法写入%1").arg(QFileInfo(m_data).absoluteFilePath()));
        } else {
            press("pushButton_Reduction");
            confirm(true);
            QVERIFY(waitIdle());
            QCOMPARE(m_dialog->statusText(), action == "damaged" ? QStringLiteral("还原失败")
                                             : QStringLiteral("还原失败,磁盘空间不足,无法写入%1").arg(QFileInfo(m_data).absoluteFilePath()));
        }
        SqliteClass::setCopyFailureForTesting(-1);
        QCOMPARE(readFile(backup()), oldBackup);
        QVERIFY(!QFile::exists(backup() + ".part"));
        QVERIFY(!QFile::exists(live() + ".restore"));
        QVERIFY(db->isOpen());
        QCOMPARE(answerOf(m_queId), QStringLiteral("D"));
        db->closeDatabase();
        QCOMPARE(readFile(live()), liveBefore);
        QVERIFY(SqliteClass::probeBankFile(live(), SqliteClass::bankKey()));
    }

    // The dialog cannot be closed while a copy runs.
    void staysWhileBusy()
    {
        SqliteClass::getSqliteClass()->closeDatabase();
        QVERIFY(makeSubject(m_data + "/big", 8192));
        QVERIFY(QFile::remove(live()));
        QVERIFY(QFile::rename(m_data + "/big/DarezedAD.db", live()));
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_data, SqliteClass::bankKey(), 0), 2);
        openDialog();
        press("pushButton_databk");
        QVERIFY(m_dialog->isBusy());
        m_dialog->findChild<QPushButton *>("pushButton")->click();
        QTest::keyClick(m_dialog, Qt::Key_Escape);
        QVERIFY(m_dialog->isVisible());
        QVERIFY(waitIdle());
        QVERIFY(m_dialog->statusText().startsWith(QStringLiteral("您已备份成功!")));
        m_dialog->findChild<QPushButton *>("pushButton")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_dialog.isNull());
    }

    // A restore killed at random moments (SIGKILL) leaves a bank that opens with the key and
    // holds one of the known states.
    void killedRestore()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        db->closeDatabase();
        // Larger files, so that a kill often lands inside a copy.
        QVERIFY(QFile::remove(live()));
        QVERIFY(makeSubject(m_data + "/big", 2048, &m_queId));
        QVERIFY(QFile::rename(m_data + "/big/DarezedAD.db", live()));
        QCOMPARE(db->openDatabase(m_data, SqliteClass::bankKey(), 0), 2);
        for (const char *answer : {"A", "B"}) {
            QCOMPARE(db->saveAnswer(m_queId, QString::fromLatin1(answer), QStringLiteral("1"), QStringLiteral("001")), 0);
            QCOMPARE(db->backupBank(m_data + (answer[0] == 'A' ? "/one.db" : "/two.db")), 0);
        }
        QCOMPARE(db->saveAnswer(m_queId, QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("001")), 0);
        db->closeDatabase();

        QSet<QString> seen;
        for (int round = 0; round < 20; ++round) {
            QVERIFY(ChildKill::runAndKill(kChildVariable, m_data, m_program->path(), 2000));
            QVERIFY2(SqliteClass::probeBankFile(live(), SqliteClass::bankKey()), qPrintable(QString::number(round)));
            QCOMPARE(db->openDatabase(m_data, SqliteClass::bankKey(), 0), 2);
            const QString answer = answerOf(m_queId);
            QVERIFY2(answer == "A" || answer == "B" || answer == "C", qPrintable(answer));
            seen << answer;
            db->closeDatabase();
        }
        qDebug() << "states after the kills:" << seen;
        // Not every kill landed before the first restore was through.
        QVERIFY(seen.contains("A") || seen.contains("B"));
    }

    void screenshot()
    {
        openDialog();
        press("pushButton_databk");
        QVERIFY(waitIdle());
        const QString folder = TestSupport::binaryDir() + "/screenshots";
        QDir().mkpath(folder);
        QVERIFY(m_dialog->grab().save(folder + "/backup_dialog.png"));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QCoreApplication app(argc, argv);
        return restoreForever(qEnvironmentVariable(kChildVariable));
    }
    QApplication app(argc, argv);
    tst_BackupRestore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backuprestore.moc"
