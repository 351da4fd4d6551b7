// Backup and restore of the bank: the dialog's status line, backup then restore brings the
// backed-up answers back, a copy that a full disk cuts short or that does not pass the
// integrity check leaves the old backup and the live bank whole and names the full disk, a bank
// another connection holds is waited for and then refused, a commit of another program during
// a restore refuses it, two backups at once never share a scratch file, every rename is
// followed by a sync of its folder, open pages hear of a restore, and a restore killed at random
// moments leaves a bank that opens with the key.
//
// The program started with SD_RESTORE_CHILD=<data folder> restores two backups in turn, for
// ever, until it is killed (the crash test runs it as a child process); started with
// SD_BACKUP_CHILD=<data folder> it answers the bank's first question with a number rising from
// the answer there and backs the bank up, in turn, for ever.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>


#include "core/AnswerStore.h"
#include "BankBuilder.h"
#include "ChildKill.h"
#include "EventWait.h"
#include "FullDisk.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestSupport.h"
#include "RepairBanks.h"
#include "ZipFixtures.h"
#include "core/BankFiles.h"
#include "core/BankWriter.h"
#include "core/PublicData.h"
#include "core/SettingStore.h"
#include "platform/DurableFile.h"
#include "core/SqliteClass.h"
#include "dataservices/ConfigDialog.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <cstdio>
#include <thread>
#include <unistd.h>

using ShellFixtures::ProgramFolder;
using ShellTestTools::topLevels;
using ZipFixtures::readFile;
using RepairBanks::OtherConnection;

namespace {
const char kChildVariable[] = "SD_RESTORE_CHILD";
const char kBackupChildVariable[] = "SD_BACKUP_CHILD";
const char kWalWriterVariable[] = "SD_WAL_WRITER_CHILD";
// How long a restore is held, at most, for the WAL writer the test kills to be gone.
constexpr int kWriterGoneMs = 30000;

// Another program with the bank at path open in WAL mode: switches it, commits a change (left
// in the -wal: no checkpoint), says "ready" and stays until it is killed.
int walWriterForever(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
    sqlite3_exec(db, keying, nullptr, nullptr, nullptr);
    sqlite3_free(keying);
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "update tQue set userAnswer = 'W'", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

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

// Overwrites bytes inside the root page of the bank's examOutline table: the bank still opens
// with the key (its schema pages are whole), the integrity check fails.
bool damagePage(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
    sqlite3_exec(db, keying, nullptr, nullptr, nullptr);
    sqlite3_free(keying);
    sqlite3_stmt *s = nullptr;
    qint64 page = 0;
    qint64 size = 0;
    if (sqlite3_prepare_v2(db, "select rootpage from sqlite_master where name = 'examOutline'", -1, &s, nullptr) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW)
        page = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        size = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    QFile f(path);
    if (page < 2 || size <= 0 || !f.open(QIODevice::ReadWrite))
        return false;
    return f.seek((page - 1) * size + size / 2) && f.write(QByteArray(32, 'x')) == 32;
}

// Holds the bank's writer at its next request until released, so that the requests asked
// meanwhile queue up behind it.
QSemaphore g_writerReleased;
std::atomic<bool> g_holdWriter{false};
void holdWriter(const char *)
{
    if (g_holdWriter.exchange(false))
        g_writerReleased.acquire();
}

int backupForever(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (!db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder))
        return 1;
    int queId = 0;
    int answer = 0;
    {
        SqlLock lock(db);
        QSqlQuery q(db->database());
        if (q.exec(QStringLiteral("select queId, userAnswer from tQue order by queId limit 1")) && q.next()) {
            queId = q.value(0).toInt();
            answer = q.value(1).toInt();
        }
    }
    ChildKill::reportReady();
    for (int i = answer + 1;; ++i) {
        if (!db->answers().saveAnswer(queId, QString::number(i), AnswerState::Answered, journalCode(JournalKind::Answer)))
            qWarning("answer not saved");
        const BankFileOutcome backedUp = db->files().backupBank(folder + QStringLiteral("/BKDarezedAD.db"));
        if (i == answer + 1 && backedUp)
            ChildKill::reportStep("backed up");
    }
}

int restoreForever(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (!db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder))
        return 1;
    ChildKill::reportReady();
    // Killed at a random point of one of them: what each came to is not the question (the
    // parent looks at the bank that is left).
    for (int i = 0;; ++i) {
        const BankFileOutcome restored = db->files().restoreBank(folder + (i % 2 ? QStringLiteral("/one.db") : QStringLiteral("/two.db")));
        if (i == 0 && restored)
            ChildKill::reportStep("restored");
    }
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
    QByteArray m_subject; // the bank each test starts from
    int m_subjectQueId = 0;

    ConfigDialog *openDialog()
    {
        m_dialog = new ConfigDialog;
        Theme::current().useColor("91,156,219,255");
        m_dialog->show();
        return m_dialog;
    }
    void press(const char *button)
    {
        m_dialog->findChild<QPushButton *>(button)->click();
    }
    // Waits for the backup or restore to end. Its guard is what the copy may take on a busy
    // machine: the work (kWaitGuardMs), every wait for a lock or for another copy it may sit
    // out (a restore has eight, the switch to the rollback journal two of them: ten of
    // bankLockWaitMs() each), and heldMs that the test itself holds the copy for.
    bool waitIdle(int heldMs = 0)
    {
        const int guardMs = TestSupport::kWaitGuardMs + 10 * BankFiles::bankLockWaitMs() + heldMs;
        return TestSupport::waitUntil([this] { return !m_dialog->isBusy(); }, guardMs);
    }
    void confirm(bool ok)
    {
        // Asked once the backup's subject was checked.
        QVERIFY(TestSupport::waitUntil([this] { return m_dialog->confirmation() && m_dialog->confirmation()->isVisible(); }));
        ChoiceDialog *ask = m_dialog->confirmation();
        // It says what is replaced, with the backup's time, and opens on 取消: Return keeps the
        // bank as it is.
        const QString question = ask->findChild<QLabel *>("label_message")->text();
        QVERIFY2(question.contains(QStringLiteral("备份之后做的题、笔记、收藏和学习记录")), qPrintable(question));
        if (QFileInfo::exists(backup())) // else removed after the click, on purpose
            QCOMPARE(question, ConfigDialog::restoreQuestion(ConfigDialog::timeText(QFileInfo(backup()).lastModified())));
        auto *cancel = ask->findChild<QPushButton *>("pushButton_cancel");
        QVERIFY(TestSupport::waitUntil([ask, cancel] { return ask->focusWidget() == cancel; }));
        QVERIFY(cancel->isDefault());
        ask->findChild<QPushButton *>(ok ? "pushButton_save" : "pushButton_cancel")->click();
    }
    // The user asks for a backup or a restore in the open dialog, and confirms the restore;
    // afterClick runs between the click and the confirmation.
    void askFor(const QString &action, const std::function<void()> &afterClick = {})
    {
        if (action == "backup") {
            press("pushButton_databk");
            return;
        }
        press("pushButton_Reduction");
        if (afterClick)
            afterClick();
        confirm(true);
    }
    QString live() const { return m_data + "/DarezedAD.db"; }
    QString backup() const { return m_data + "/BKDarezedAD.db"; }
    // The bank of the subject [ZY_S] with question m_queId answered B, closed and copied to the
    // backup.
    void backUpAnsweredBank()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->settings().setSysConfig("sysTypeISN", "[ZY_S]").ok());
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("B"), AnswerState::Answered, journalCode(JournalKind::Answer)).ok());
        db->closeDatabase();
        QVERIFY(QFile::copy(live(), backup()));
    }

    // The crash tests' lanes: copies of the data folder's files, each in a program folder of
    // its own.
    QStringList copyLanes(int count)
    {
        QStringList lanes;
        for (int i = 0; i < count; ++i) {
            const QString root = m_program->path(QString("lane%1").arg(i));
            const QString data = root + "/data/ZY";
            QDir().mkpath(data);
            QFile::copy(m_program->path("Config.ini"), root + "/Config.ini");
            for (const QFileInfo &file : QDir(m_data).entryInfoList(QDir::Files))
                QFile::copy(file.filePath(), data + "/" + file.fileName());
            lanes << data;
        }
        return lanes;
    }
    // The first `afterStep` lanes count their kill from the child's step line instead of its
    // "ready".
    QList<ChildKill::Run> runsIn(const QStringList &lanes, int afterStep = 0, const QByteArray &step = {}) const
    {
        QList<ChildKill::Run> runs;
        for (const QString &lane : lanes)
            runs << ChildKill::Run{lane, QFileInfo(lane + "/../..").absoluteFilePath(),
                                   runs.size() < afterStep ? step : QByteArray("ready")};
        return runs;
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        // Each test starts from a copy of this subject (making a bank derives its key: slow).
        QTemporaryDir dir;
        QVERIFY(makeSubject(dir.path(), 0, &m_subjectQueId));
        m_subject = readFile(dir.filePath("DarezedAD.db"));
    }
    void init()
    {
        m_program.reset();
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({}));
        m_data = m_program->path("data/ZY");
        QVERIFY(ZipFixtures::writeFile(live(), m_subject));
        m_queId = m_subjectQueId;
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
    }
    void cleanup()
    {
        if (g_holdWriter.exchange(false) || BankWriter::beforeWorkForTests.load())
            g_writerReleased.release(); // a test that failed while the writer was held
        BankWriter::beforeWorkForTests = nullptr;
        QVERIFY(BankWriter::instance().finish(20000));
        g_writerReleased.tryAcquire(g_writerReleased.available());
        FullDisk::lift();
        DurableFile::setSyncObserverForTesting({});
        BankFiles::setBankLockWaitForTesting(-1);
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
        QCOMPARE(openDialog()->statusText(), QStringLiteral("2024年3月5日 08:09"));
    }

    // File times are told in Chinese, whatever the desktop's language.
    void timeTextIsChinese_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("December") << QDateTime(QDate(2026, 12, 13), QTime(7, 24, 31)) << "2026年12月13日 07:24";
        QTest::newRow("January, one digit") << QDateTime(QDate(2027, 1, 5), QTime(18, 3)) << "2027年1月5日 18:03";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 2, 28), QTime(0, 0)) << "2026年2月28日 00:00";
    }
    void timeTextIsChinese()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString shown = ConfigDialog::timeText(time);
        QLocale::setDefault(before);
        QCOMPARE(shown, text);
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
        QVERIFY2(m_dialog->statusText().startsWith(QStringLiteral("您已备份成功！ ")), qPrintable(m_dialog->statusText()));
        // The time in Chinese.
        QVERIFY2(QRegularExpression(QStringLiteral("^您已备份成功！ \\d{4}年\\d{1,2}月\\d{1,2}日 \\d\\d:\\d\\d$"))
                     .match(m_dialog->statusText())
                     .hasMatch(),
                 qPrintable(m_dialog->statusText()));
        QCOMPARE(readFile(backup()), readFile(live()));
        QVERIFY(BankFiles::probeBankFile(backup(), SqliteClass::bankKey()));
        QVERIFY(!QFile::exists(backup() + ".part"));

        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(answerOf(m_queId), QString());
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("A"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(answerOf(m_queId), QStringLiteral("A"));

        press("pushButton_Reduction");
        ChoiceDialog *first = m_dialog->confirmation();
        confirm(false);
        QCOMPARE(answerOf(m_queId), QStringLiteral("A"));
        QCOMPARE(m_dialog->statusText().left(7), QStringLiteral("您已备份成功！"));

        press("pushButton_Reduction");
        QCOMPARE(m_dialog->confirmation(), first);
        const QString backupTime = ConfigDialog::timeText(QFileInfo(backup()).lastModified());
        confirm(true);
        QVERIFY(waitIdle());
        // The bank replaced, with the answer given since the backup, is kept aside, and the
        // user is told where.
        const QStringList aside = QDir(m_data).entryList({"DarezedAD-replaced-*.db"});
        QCOMPARE(aside.size(), 1);
        const QString asidePath = m_data + "/" + aside.first();
        QCOMPARE(m_dialog->statusText(), QStringLiteral("还原：") + backupTime + QStringLiteral("文件成功。")
                                             + QStringLiteral("还原前的题库另存为%1。").arg(QDir::toNativeSeparators(asidePath)));
        // The sentence is longer than the status line: it is told whole in a box over the dialog
        // (where the bank is kept is readable), and the line shows what fits of it.
        auto *line = m_dialog->findChild<QLabel *>(QStringLiteral("label_text"));
        QVERIFY(line->fontMetrics().horizontalAdvance(m_dialog->statusText()) > line->width());
        QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(), qPrintable(line->text()));
        const QList<MyMessageBox *> boxes = topLevels<MyMessageBox>();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->findChild<QLabel *>(QStringLiteral("label_message"))->text(), m_dialog->statusText());
        QCOMPARE(boxes.first()->parentWidget(), static_cast<QWidget *>(m_dialog.data()));
        boxes.first()->close();
        QVERIFY(BankFiles::checkBankFile(asidePath, SqliteClass::bankKey()));
        {
            RepairBanks::OtherConnection kept(asidePath);
            QCOMPARE(kept.text(QStringLiteral("select userAnswer from tQue where queId = %1").arg(m_queId)), QStringLiteral("A"));
        }
        QVERIFY(db->isOpen());
        QCOMPARE(db->getDataDir(), m_data);
        QCOMPARE(answerOf(m_queId), QString());
        QVERIFY(QFile::exists(backup()));
        QVERIFY(!QFile::exists(live() + ".restore"));
        // The restored bank is written to as usual.
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("B"), AnswerState::Answered, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(answerOf(m_queId), QStringLiteral("B"));
    }

    // A backup of another subject (copied in from another subject's folder) is not put in
    // place: told with its reason and the backup's full path, the bank as it was, nothing kept
    // aside. Told apart by the subject's settings of both, or, where the backup does not say its
    // subject, by the questions its user kept (the same id, another text).
    void backupOfAnotherSubjectRefused_data()
    {
        QTest::addColumn<QString>("backupSays"); // statements on the backup, a copy of the bank
        QTest::newRow("its ISN another") << "update sysConfig set value = '[XY_S]' where key = 'sysTypeISN'";
        QTest::newRow("no subject said, its answered question another")
            << "delete from sysConfig where key = 'sysTypeISN'; update tQue set queText = '另一科目的题', userStatus = '2', userAnswer = 'A'";
    }
    void backupOfAnotherSubjectRefused()
    {
        QFETCH(QString, backupSays);
        SqliteClass *db = SqliteClass::getSqliteClass();
        backUpAnsweredBank();
        if (QTest::currentTestFailed())
            return;
        {
            RepairBanks::OtherConnection other(backup());
            for (const QString &statement : backupSays.split(';'))
                QCOMPARE(other.exec(statement), SQLITE_OK);
        }
        const QByteArray liveBefore = readFile(live());
        const QByteArray backupBefore = readFile(backup());
        QCOMPARE(db->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        openDialog();
        askFor("restore");
        QVERIFY(waitIdle());
        QCOMPARE(m_dialog->statusText(),
                 QStringLiteral("还原失败：备份文件“%1”是另一个科目的题库，与现在的题库不符，不能用来还原。题库没有改变。")
                     .arg(QDir::toNativeSeparators(QFileInfo(backup()).absoluteFilePath())));
        QCOMPARE(answerOf(m_queId), QStringLiteral("B"));
        QVERIFY(QDir(m_data).entryList({"DarezedAD-replaced-*.db"}).isEmpty());
        db->closeDatabase();
        QCOMPARE(readFile(live()), liveBefore);
        QCOMPARE(readFile(backup()), backupBefore);
    }

    // A backup whose subject nothing tells but the ids of the questions its user kept (the
    // bank's settings say nothing, the kept question's text is not there to compare): before
    // anything is replaced the user is asked, told the subject the backup keeps and the current
    // one (read at start); 继续还原 restores, 取消 leaves the bank as it was.
    void backupOfUndecidedSubjectAsked_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("继续还原") << true;
        QTest::newRow("取消") << false;
    }
    void backupOfUndecidedSubjectAsked()
    {
        QFETCH(bool, goOn);
        SqliteClass *db = SqliteClass::getSqliteClass();
        backUpAnsweredBank();
        if (QTest::currentTestFailed())
            return;
        {
            RepairBanks::OtherConnection other(backup());
            QCOMPARE(other.exec("update sysConfig set memo = '西医执业医师' where key = 'sysTypeISN'"), SQLITE_OK);
            QCOMPARE(other.exec("update tQue set queText = null, userAnswer = 'A'"), SQLITE_OK);
        }
        {
            RepairBanks::OtherConnection other(live());
            QCOMPARE(other.exec("delete from sysConfig where key in ('sysTypeISN', 'sysKeMu')"), SQLITE_OK);
        }
        PublicData::getPublicData()->subjectTitle = QStringLiteral("中医执业医师");
        const QByteArray liveBefore = readFile(live());
        QCOMPARE(db->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        openDialog();
        QSignalSpy finished(m_dialog.data(), &ConfigDialog::sendFinished);
        press("pushButton_Reduction");
        ChoiceDialog *question = nullptr;
        QVERIFY(TestSupport::waitUntil([&] {
            for (ChoiceDialog *shown : ShellTestTools::topLevels<ChoiceDialog>()) {
                if (shown != m_dialog->confirmation())
                    question = shown;
            }
            return question != nullptr;
        }));
        QVERIFY2(question->message().contains(QStringLiteral("备份是“西医执业医师”的题库，现在的题库是“中医执业医师”")),
                 qPrintable(question->message()));
        // Nothing is replaced while the user decides.
        QCOMPARE(finished.size(), 0);
        QCOMPARE(answerOf(m_queId), QStringLiteral("B"));
        QVERIFY(!m_dialog->confirmation()->isVisible());
        QTest::mouseClick(question->findChild<QPushButton *>(goOn ? "pushButton_save" : "pushButton_cancel"), Qt::LeftButton);
        if (goOn) {
            // Then what the restore replaces, as for any backup.
            confirm(true);
            QVERIFY(TestSupport::waitUntil([&] { return finished.size() == 1; }));
            QVERIFY(waitIdle());
            QVERIFY2(m_dialog->statusText().startsWith(QStringLiteral("还原：")), qPrintable(m_dialog->statusText()));
            QCOMPARE(answerOf(m_queId), QStringLiteral("A"));
            return;
        }
        QVERIFY(waitIdle());
        QCOMPARE(m_dialog->statusText(), QStringLiteral("没有确认备份的科目，还原没有进行，题库没有改变。"));
        QVERIFY(!m_dialog->confirmation()->isVisible());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(answerOf(m_queId), QStringLiteral("B"));
        QVERIFY(QDir(m_data).entryList({"DarezedAD-replaced-*.db"}).isEmpty());
        db->closeDatabase();
        QCOMPARE(readFile(live()), liveBefore);
    }

    // A restore is one of the bank writer's turns: an answer asked before it is written (in the
    // bank the restore then replaces) and told before it, one asked after it lands in the
    // restored bank; the results come in the order asked.
    // The buttons wait while a copy runs; the keys come back to the one pressed.
    void keysBackAfterCopy_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("backup") << QStringLiteral("pushButton_databk");
        QTest::newRow("restore") << QStringLiteral("pushButton_Reduction");
    }
    void keysBackAfterCopy()
    {
        QFETCH(QString, button);
        QVERIFY(QFile::copy(live(), backup()));
        openDialog();
        QApplication::setActiveWindow(m_dialog);
        QVERIFY(QTest::qWaitForWindowActive(m_dialog));
        auto *pressed = m_dialog->findChild<QPushButton *>(button);
        pressed->setFocus(Qt::TabFocusReason);
        QCOMPARE(m_dialog->focusWidget(), pressed);
        pressed->click();
        if (m_dialog->confirmation())
            confirm(true);
        QVERIFY(m_dialog->isBusy());
        QVERIFY(waitIdle());
        QVERIFY2(m_dialog->statusText().contains(QStringLiteral("成功")), qPrintable(m_dialog->statusText()));
        QCOMPARE(m_dialog->focusWidget(), pressed);
    }

    void restoreInTheWritersOrder()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("A"), AnswerState::Answered, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        openDialog();
        QStringList told;
        connect(m_dialog.data(), &ConfigDialog::sendFinished, this, [&](bool ok) { told << (ok ? "restore" : "restore failed"); });

        g_holdWriter = true;
        BankWriter::beforeWorkForTests = holdWriter;
        BankRequest<SavedAnswer> before =
            BankWriter::instance().saveAnswer(m_queId, QStringLiteral("B"), AnswerState::Answered);
        before.then(this, [&](const SavedAnswer &) { told << "before"; })
            .orElse(this, [&](const BankError &error) { told << error.text; });
        press("pushButton_Reduction");
        confirm(true);
        QVERIFY(m_dialog->isBusy());
        BankRequest<SavedAnswer> after =
            BankWriter::instance().saveAnswer(m_queId, QStringLiteral("C"), AnswerState::Answered);
        QEventLoop loop;
        after.then(this, [&](const SavedAnswer &) {
                 told << "after";
                 loop.quit();
             })
            .orElse(this, [&](const BankError &error) {
                told << error.text;
                loop.quit();
            });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        g_writerReleased.release();
        loop.exec();
        BankWriter::beforeWorkForTests = nullptr;

        QCOMPARE(told, (QStringList{"before", "restore", "after"}));
        QVERIFY2(m_dialog->statusText().startsWith(QStringLiteral("还原：")), qPrintable(m_dialog->statusText()));
        QCOMPARE(db->database().databaseName(), live());
        QCOMPARE(answerOf(m_queId), QStringLiteral("C"));
        // "B" went into the bank the restore replaced: the restored bank's journal holds the
        // backup's answer and the one after it.
        SqlLock lock(db);
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("select group_concat(userAnswer, ',') from (select userAnswer from tQueLog order by lsh)")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("A,C"));
    }

    // A copy that a full disk cuts short leaves the old backup, or the live bank, whole, and
    // the full disk is told with the folder (%1, the data folder).
    void failedCopies_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("failAfter"); // room left on the data folder's disk
        QTest::addColumn<QString>("message");
        // %1 the data folder, %2 the backup.
        const QString damaged = QStringLiteral("还原失败：备份文件“%2”已损坏，无法使用。题库没有改变。");
        const QString backupFull = QStringLiteral("备份失败：磁盘空间不足，无法写入“%1”，请先腾出磁盘空间。原来的备份没有改变。");
        const QString restoreFull = QStringLiteral("还原失败：磁盘空间不足，无法写入“%1”，请先腾出磁盘空间。题库没有改变。");
        QTest::newRow("backup, the disk full at once") << "backup" << qint64(0) << backupFull;
        QTest::newRow("backup cut after 4096 bytes") << "backup" << qint64(4096) << backupFull;
        QTest::newRow("backup cut after 5000 bytes") << "backup" << qint64(5000) << backupFull;
        QTest::newRow("restore, the disk full at once") << "restore" << qint64(0) << restoreFull;
        QTest::newRow("restore cut after 4096 bytes") << "restore" << qint64(4096) << restoreFull;
        QTest::newRow("restore cut after 5000 bytes") << "restore" << qint64(5000) << restoreFull;
        QTest::newRow("restore of a damaged backup") << "damaged" << qint64(-1) << damaged;
        QTest::newRow("restore of a backup with a damaged page") << "damagedPage" << qint64(-1) << damaged;
    }
    void failedCopies()
    {
        QFETCH(QString, action);
        QFETCH(qint64, failAfter);
        QFETCH(QString, message);
        message.replace(QStringLiteral("%1"), QDir::toNativeSeparators(QFileInfo(m_data).absoluteFilePath()))
            .replace(QStringLiteral("%2"), QDir::toNativeSeparators(QFileInfo(backup()).absoluteFilePath()));
        SqliteClass *db = SqliteClass::getSqliteClass();
        // An older backup with an answer the live bank does not hold.
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("C"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("D"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        if (action == "damaged") {
            QByteArray bytes = readFile(backup());
            bytes.replace(0, 16, QByteArray(16, 'x'));
            QVERIFY(ZipFixtures::writeFile(backup(), bytes));
        } else if (action == "damagedPage") {
            QVERIFY(damagePage(backup()));
            QVERIFY(BankFiles::probeBankFile(backup(), SqliteClass::bankKey()));
            QVERIFY(!BankFiles::checkBankFile(backup(), SqliteClass::bankKey()));
        }
        const QByteArray oldBackup = readFile(backup());
        db->closeDatabase();
        const QByteArray liveBefore = readFile(live());
        QCOMPARE(db->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);

        std::unique_ptr<FullDisk::Limit> full(failAfter >= 0 ? new FullDisk::Limit(m_data, failAfter) : nullptr);
        openDialog();
        askFor(action);
        QVERIFY(waitIdle());
        QCOMPARE(m_dialog->statusText(), message);
        full.reset();
        QCOMPARE(readFile(backup()), oldBackup);
        QVERIFY(!QFile::exists(backup() + ".part"));
        QVERIFY(!QFile::exists(live() + ".restore"));
        QVERIFY(db->isOpen());
        QCOMPARE(answerOf(m_queId), QStringLiteral("D"));
        db->closeDatabase();
        QCOMPARE(readFile(live()), liveBefore);
        QVERIFY(BankFiles::probeBankFile(live(), SqliteClass::bankKey()));
    }

    // In a data folder this user may not write, the backup and the restore say so (the reason
    // the copy met, with the folder), and leave the live bank and the backup as they were.
    void unwritableDataFolder_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message"); // %1: the data folder
        // The folder is made 0555: marked read-only (what the user can take off).
        QTest::newRow("backup") << "backup" << "备份失败：文件夹“%1”是只读的，无法在其中写入，请去掉它的只读属性后再试。原来的备份没有改变。";
        QTest::newRow("restore") << "restore" << "还原失败：文件夹“%1”是只读的，无法在其中写入，请去掉它的只读属性后再试。题库没有改变。";
    }
    void unwritableDataFolder()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("C"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("D"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        const QByteArray oldBackup = readFile(backup());
        const QByteArray liveBefore = readFile(live());
        openDialog();
        {
            TestSupport::UnwritableFolder unwritable(m_data, m_program->path());
            QVERIFY(unwritable.isValid());
            askFor(action);
            QVERIFY(waitIdle());
        }
        QCOMPARE(m_dialog->statusText(), message.arg(QDir::toNativeSeparators(QFileInfo(m_data).absoluteFilePath())));
        QCOMPARE(readFile(backup()), oldBackup);
        QCOMPARE(readFile(live()), liveBefore);
        QVERIFY(db->isOpen());
        QCOMPARE(answerOf(m_queId), QStringLiteral("D"));
    }

    // A live bank that does not read at all (its first page overwritten) is what a restore is
    // for: the backup takes its place. Not so where a -wal with frames lies beside it by the
    // time the bank would be replaced: another program had the bank open in WAL mode with
    // commits in its -wal (its key taken before the damage) and died while the restore copied
    // the backup; those commits are not in the file, and the -wal would be played back into
    // the restored bank. The restore is refused as a change made meanwhile, and the bank and
    // its -wal stay as they are.
    void restoreOverABankThatDoesNotRead_data()
    {
        QTest::addColumn<bool>("walWriter");
        QTest::addColumn<QString>("message");
        QTest::newRow("the first page overwritten") << false << "还原：";
        QTest::newRow("the first page overwritten, a WAL writer dies during the restore")
            << true << "还原失败：这期间题库被其他程序修改过，请重新尝试。题库没有改变。";
    }
    void restoreOverABankThatDoesNotRead()
    {
        QFETCH(bool, walWriter);
        QFETCH(QString, message);
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("D"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        db->closeDatabase();
        QProcess writer;
        if (walWriter) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QLatin1String(kWalWriterVariable), live());
            writer.setProcessEnvironment(env);
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(TestSupport::waitUntil([&] { return writer.canReadLine() || writer.state() == QProcess::NotRunning; }));
            QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
            QVERIFY(QFileInfo(live() + "-wal").size() > 0);
        }
        {
            QFile f(live());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(QByteArray(1024, char(0xA5))), qint64(1024));
        }
        QVERIFY(!BankFiles::probeBankFile(live(), SqliteClass::bankKey()));
        QVERIFY(!db->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder));
        const QByteArray liveBefore = readFile(live());
        const QByteArray walBefore = readFile(live() + "-wal");
        std::atomic<bool> killed{false};
        if (walWriter) {
            // The writer dies once the copy of the backup is written (it held the bank's -wal
            // open until then, so no connection of the restore could checkpoint it).
            const pid_t pid = pid_t(writer.processId());
            DurableFile::setSyncObserverForTesting([pid, &killed](char kind, const QString &path) {
                if (kind != 'f' || !path.endsWith(QLatin1String(".restore")) || killed.exchange(true))
                    return;
                ::kill(pid, SIGKILL);
                // Its locks go with it: until then it is not gone.
                QElapsedTimer dying;
                dying.start();
                while (dying.elapsed() < kWriterGoneMs && ::kill(pid, 0) == 0) {
                    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                    if (!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z "))
                        break;
                    QThread::msleep(10);
                }
            });
        }

        openDialog();
        press("pushButton_Reduction");
        confirm(true);
        QVERIFY(waitIdle(walWriter ? kWriterGoneMs : 0));
        DurableFile::setSyncObserverForTesting({});
        if (walWriter) {
            QVERIFY(killed.load());
            QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished(kWriterGoneMs));
        }
        QVERIFY2(m_dialog->statusText().startsWith(message), qPrintable(m_dialog->statusText()));
        if (!walWriter) {
            // The damaged bank, with what was recorded since the backup, is kept aside as it was.
            const QStringList aside = QDir(m_data).entryList({"DarezedAD-replaced-*.db"});
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readFile(m_data + "/" + aside.first()), liveBefore);
            QVERIFY(m_dialog->statusText().contains(QDir::toNativeSeparators(m_data + "/" + aside.first())));
            QVERIFY(db->isOpen());
            QCOMPARE(answerOf(m_queId), QString()); // the backup's state
            const BankResult<> checked = BankFiles::checkBankFile(live(), SqliteClass::bankKey());
            QVERIFY2(checked, qPrintable(checked.error()));
            return;
        }
        QCOMPARE(readFile(live()), liveBefore);
        QCOMPARE(readFile(live() + "-wal"), walBefore);
        QVERIFY(!QFile::exists(live() + ".restore"));
        QVERIFY(QDir(m_data).entryList({"DarezedAD-replaced-*"}).isEmpty());
    }

    // A live bank that does not pass the integrity check is not told as backed up: the old
    // backup stays.
    void backupOfDamagedBank()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        const QByteArray oldBackup = readFile(backup());
        db->closeDatabase();
        QVERIFY(damagePage(live()));
        QCOMPARE(db->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        openDialog();
        press("pushButton_databk");
        QVERIFY(waitIdle());
        QCOMPARE(m_dialog->statusText(), QStringLiteral("备份失败：题库文件已损坏，请使用“数据修复”修复题库。原来的备份没有改变。"));
        // And the repair is offered (once for this bank).
        const QList<ChoiceDialog *> offers = ShellTestTools::topLevels<ChoiceDialog>();
        QCOMPARE(offers.size(), 1);
        QCOMPARE(offers.first()->findChild<QPushButton *>("pushButton_save")->text(), QStringLiteral("数据修复"));
        offers.first()->close();
        FailureWords::RepairOffer::instance().forget();
        QCOMPARE(readFile(backup()), oldBackup);
        QVERIFY(!QFile::exists(backup() + ".part"));
    }

    // The repair is offered once for a bank: met again, the damage of the same bank is not
    // offered again; once a restore has put another bank in place, damage found in that one is
    // offered anew (else it would be told nowhere).
    void repairOfferedAgainAfterARestore()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        FailureWords::RepairOffer::instance().forget();
        const auto offersAfterABackup = [this]() -> int {
            press("pushButton_databk");
            if (!waitIdle() || !TestSupport::nextTurns())
                return -1;
            const QList<ChoiceDialog *> offers = ShellTestTools::topLevels<ChoiceDialog>();
            for (ChoiceDialog *offer : offers)
                offer->close();
            return offers.size();
        };
        const auto damageTheBank = [&]() -> bool {
            db->closeDatabase();
            return damagePage(live())
                && db->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state == SqliteClass::OpenState::Opened;
        };
        QVERIFY(damageTheBank());
        openDialog();
        QCOMPARE(offersAfterABackup(), 1);
        QCOMPARE(offersAfterABackup(), 0);
        // The backup goes in place of the damaged bank.
        press("pushButton_Reduction");
        confirm(true);
        QVERIFY(waitIdle());
        QVERIFY2(m_dialog->statusText().startsWith(QStringLiteral("还原：")), qPrintable(m_dialog->statusText()));
        QVERIFY(TestSupport::nextTurns());
        // The restored bank is damaged in turn: the repair is offered for it.
        QVERIFY(damageTheBank());
        QCOMPARE(offersAfterABackup(), 1);
        FailureWords::RepairOffer::instance().forget();
    }

    // Another program writes to the bank (its transaction open with a change) while a backup
    // or restore starts: the copy waits for its commit, so a backup is one whole state of the
    // bank and a restore never replaces a bank under a writer; a writer that holds on past the
    // wait gets the copy refused, keeps its change and commits it.
    void otherProgramHoldsTheBank_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("commitAfterMs");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("liveAnswer");
        QTest::addColumn<QString>("backupAnswer");
        QTest::newRow("backup, the writer commits") << "backup" << 300 << "您已备份成功！" << "E" << "E";
        QTest::newRow("backup, the writer holds on") << "backup" << -1 << "备份失败：题库正被其他程序使用，请关闭该程序后再试。原来的备份没有改变。"
                                                    << "E" << "C";
        QTest::newRow("restore, the writer commits") << "restore" << 300 << "还原：" << "C" << "C";
        QTest::newRow("restore, the writer holds on") << "restore" << -1 << "还原失败：题库正被其他程序使用，请关闭该程序后再试。题库没有改变。"
                                                     << "E" << "C";
    }
    void otherProgramHoldsTheBank()
    {
        QFETCH(QString, action);
        QFETCH(int, commitAfterMs);
        QFETCH(QString, message);
        QFETCH(QString, liveAnswer);
        QFETCH(QString, backupAnswer);
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("C"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("D"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QSignalSpy replaced(db, &SqliteClass::bankReplaced);

        OtherConnection other(live());
        QCOMPARE(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        QCOMPARE(other.exec(QString("update tQue set userAnswer = 'E' where queId = %1").arg(m_queId)), SQLITE_OK);
        bool committed = false;
        if (commitAfterMs >= 0)
            QTimer::singleShot(commitAfterMs, this, [&] { committed = other.exec("COMMIT") == SQLITE_OK; });
        else
            BankFiles::setBankLockWaitForTesting(300); // the refusal comes sooner; what it tells is the same
        openDialog();
        askFor(action);
        QVERIFY(waitIdle());
        QVERIFY2(m_dialog->statusText().startsWith(message), qPrintable(m_dialog->statusText()));
        if (commitAfterMs < 0) {
            // The writer was never cut off: its commit goes through, to the bank file there is.
            QCOMPARE(other.exec("COMMIT"), SQLITE_OK);
            QCOMPARE(other.text(QString("select userAnswer from tQue where queId = %1").arg(m_queId)), liveAnswer);
        } else {
            QVERIFY(committed);
        }
        QCOMPARE(replaced.count(), action == "restore" && commitAfterMs >= 0 ? 1 : 0);
        QVERIFY(db->isOpen());
        QCOMPARE(answerOf(m_queId), liveAnswer);
        QVERIFY(BankFiles::checkBankFile(backup(), SqliteClass::bankKey()));
        OtherConnection saved(backup());
        QCOMPARE(saved.text(QString("select userAnswer from tQue where queId = %1").arg(m_queId)), backupAnswer);
        QVERIFY(!QFile::exists(backup() + ".part"));
        QVERIFY(!QFile::exists(live() + ".restore"));
    }

    // Another program commits while a restore runs: before the bank is replaced, the restore
    // is refused and the commit stays; once it is replaced, the other program's connection
    // (on the file that was replaced) is refused its commit. Never a commit that succeeded
    // and is gone.
    void otherProgramCommitsDuringRestore_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");
        QTest::newRow("the backup copied beside the bank") << "staged" << "还原失败：这期间题库被其他程序修改过，请重新尝试。题库没有改变。";
        QTest::newRow("the bank replaced") << "replaced" << "还原：";
    }
    void otherProgramCommitsDuringRestore()
    {
        QFETCH(QString, step);
        QFETCH(QString, message);
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("C"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("D"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QSignalSpy replaced(db, &SqliteClass::bankReplaced);
        OtherConnection other(live());
        other.waitForLocks(2000);
        QCOMPARE(other.text("select count(*) from tQue"), QStringLiteral("1"));
        int committed = -1;
        const QString canonicalData = QFileInfo(m_data).canonicalFilePath();
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            const bool at = step == "staged" ? kind == 'f' && path.endsWith("DarezedAD.db.restore")
                                             : kind == 'd' && QFileInfo(path).canonicalFilePath() == canonicalData
                                                 && !QFile::exists(live() + ".restore");
            if (at && committed == -1)
                committed = other.exec(QString("update tQue set userNote = 'other' where queId = %1").arg(m_queId));
        });
        openDialog();
        press("pushButton_Reduction");
        confirm(true);
        QVERIFY(waitIdle());
        DurableFile::setSyncObserverForTesting({});
        QVERIFY2(committed != -1, "the step was not reached");
        QVERIFY2(m_dialog->statusText().startsWith(message), qPrintable(m_dialog->statusText()));
        QCOMPARE(replaced.count(), step == "staged" ? 0 : 1);
        QVERIFY(db->isOpen());
        // What the other program was told it committed is in the bank.
        if (committed == SQLITE_OK) {
            QCOMPARE(OtherConnection(live()).text(QString("select userNote from tQue where queId = %1").arg(m_queId)),
                     QStringLiteral("other"));
        }
        if (step == "staged") {
            QCOMPARE(committed, SQLITE_OK);
            QCOMPARE(answerOf(m_queId), QStringLiteral("D"));
        } else {
            QVERIFY2(committed != SQLITE_OK, qPrintable(QString::number(committed)));
            QCOMPARE(answerOf(m_queId), QStringLiteral("C"));
        }
        QVERIFY(!QFile::exists(live() + ".restore"));
    }

    // A file of the copy, or its folder, goes away while the copy runs: told as what is gone
    // (never as a damaged bank); the live bank keeps its answer. %1 the data folder.
    void copyFileGoesAway_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup, its scratch file removed") << "backup" << "scratch"
                                                         << "备份失败：文件“%1/BKDarezedAD.db.part”不存在（被删除或移走）。原来的备份没有改变。";
        QTest::newRow("backup, the folder moved away") << "backup" << "folder"
                                                       << "备份失败：文件夹“%1”不存在（被删除或移走）。原来的备份没有改变。";
        QTest::newRow("restore, the copy beside the bank removed")
            << "restore" << "scratch" << "还原失败：题库的临时文件“%1/DarezedAD.db.restore”不存在（被删除或移走）。题库没有改变。";
        QTest::newRow("restore, the backup removed after the click")
            << "restore" << "backup" << "还原失败：备份文件“%1/BKDarezedAD.db”不存在（被删除或移走）。题库没有改变。";
    }
    void copyFileGoesAway()
    {
        QFETCH(QString, action);
        QFETCH(QString, gone);
        QFETCH(QString, message);
        const QString data = QFileInfo(m_data).absoluteFilePath();
        message = message.arg(QDir::toNativeSeparators(data));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("D"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        const QString scratch = action == "backup" ? backup() + ".part" : live() + ".restore";
        bool done = false;
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            if (done || kind != 'f' || QFileInfo(path).absoluteFilePath() != QFileInfo(scratch).absoluteFilePath())
                return;
            done = true;
            if (gone == "scratch")
                QFile::remove(scratch);
            else if (gone == "folder")
                QDir().rename(data, data + "-moved");
        });
        openDialog();
        QSignalSpy finished(m_dialog.data(), &ConfigDialog::sendFinished);
        askFor(action, [&] {
            if (gone == "backup")
                QVERIFY(QFile::remove(backup()));
        });
        QVERIFY(finished.wait(20000));
        DurableFile::setSyncObserverForTesting({});
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(m_dialog->statusText(), message);
        QVERIFY(done || gone == "backup");
        if (gone == "folder")
            QVERIFY(QDir().rename(data + "-moved", data));
        QCOMPARE(answerOf(m_queId), QStringLiteral("D"));
        // The next backup runs (a scratch file that moved away with its folder is taken over).
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        QVERIFY(!QFile::exists(backup() + ".part"));
        QVERIFY(!QFile::exists(live() + ".restore"));
    }

    // Two backups of the bank at once (eight pairs, as in the failure they guard against): each
    // writes its own scratch file in turn and both are told as done, the backup is whole and
    // no healthy bank is called damaged. Two restores at once (four pairs): one at a time; the
    // second meets the bank the first put in place (a change since it began) or restores over it.
    void copiesAtOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("two backups") << "backup";
        QTest::newRow("two restores") << "restore";
    }
    void copiesAtOnce()
    {
        QFETCH(QString, action);
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        for (int pair = 0; pair < (action == "backup" ? 8 : 4); ++pair) {
            BankFileResult results[2] = {BankFileResult::Failed, BankFileResult::Failed};
            auto run = [&](int i) {
                results[i] = (action == "backup" ? db->files().backupBank(backup()) : db->files().restoreBank(backup())).result;
            };
            std::thread first(run, 0);
            std::thread second(run, 1);
            first.join();
            second.join();
            if (action == "backup") {
                QCOMPARE(results[0], BankFileResult::Done);
                QCOMPARE(results[1], BankFileResult::Done);
            } else {
                QVERIFY2(results[0] == BankFileResult::Done || results[1] == BankFileResult::Done,
                         qPrintable(QString("%1 %2").arg(int(results[0])).arg(int(results[1]))));
                for (const BankFileResult r : results)
                    QVERIFY2(r == BankFileResult::Done || r == BankFileResult::Changed, qPrintable(QString::number(int(r))));
            }
            QVERIFY(BankFiles::checkBankFile(backup(), SqliteClass::bankKey()));
            QVERIFY(!QFile::exists(backup() + ".part"));
            QVERIFY(!QFile::exists(live() + ".restore"));
        }
        QVERIFY(db->isOpen());
        db->closeDatabase();
        QVERIFY(BankFiles::checkBankFile(live(), SqliteClass::bankKey()));
    }

    // A backup or restore while another one of the same file holds on past the wait: refused
    // with a message that says so; nothing changes.
    void copyWhileAnotherHoldsOn_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup") << "backup" << "备份失败：另一个备份或还原正在进行，请稍后再试。原来的备份没有改变。";
        QTest::newRow("restore") << "restore" << "还原失败：另一个备份或还原正在进行，请稍后再试。题库没有改变。";
    }
    void copyWhileAnotherHoldsOn()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("D"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        const QByteArray oldBackup = readFile(backup());
        BankFiles::setBankLockWaitForTesting(200);
        {
            DurableFile::ScratchFile other(action == "backup" ? backup() : live(), action == "backup" ? ".part" : ".restore");
            QCOMPARE(other.open(0), DurableFile::ScratchFile::Done);
            openDialog();
            askFor(action);
            QVERIFY(waitIdle());
            QCOMPARE(m_dialog->statusText(), message);
        }
        QCOMPARE(readFile(backup()), oldBackup);
        QCOMPARE(answerOf(m_queId), QStringLiteral("D"));
        QVERIFY(!QFile::exists(backup() + ".part"));
        QVERIFY(!QFile::exists(live() + ".restore"));
    }

    // The rename that puts a backup, or a restored bank, in place is followed by a sync of its
    // folder: before that, a power cut could undo it after it was told as done.
    void renamesAreSyncedInTheirFolder_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
    }
    void renamesAreSyncedInTheirFolder()
    {
        QFETCH(QString, action);
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->files().backupBank(backup()).result, BankFileResult::Done);
        const QString canonicalData = QFileInfo(m_data).canonicalFilePath();
        int syncedAfterRename = 0;
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            const QString scratch = action == "backup" ? backup() + ".part" : live() + ".restore";
            if (kind == 'd' && QFileInfo(path).canonicalFilePath() == canonicalData && !QFile::exists(scratch))
                ++syncedAfterRename;
        });
        const BankFileOutcome result = action == "backup" ? db->files().backupBank(backup()) : db->files().restoreBank(backup());
        DurableFile::setSyncObserverForTesting({});
        QVERIFY2(result, qPrintable(result.error));
        QCOMPARE(syncedAfterRename, 1);
    }

    // The dialog cannot be closed while a copy runs.
    void staysWhileBusy()
    {
        SqliteClass::getSqliteClass()->closeDatabase();
        QVERIFY(makeSubject(m_data + "/big", 8192));
        QVERIFY(QFile::remove(live()));
        QVERIFY(QFile::rename(m_data + "/big/DarezedAD.db", live()));
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        openDialog();
        press("pushButton_databk");
        QVERIFY(m_dialog->isBusy());
        m_dialog->findChild<QPushButton *>("pushButton")->click();
        QTest::keyClick(m_dialog, Qt::Key_Escape);
        QVERIFY(m_dialog->isVisible());
        QVERIFY(waitIdle());
        QVERIFY(m_dialog->statusText().startsWith(QStringLiteral("您已备份成功！")));
        m_dialog->findChild<QPushButton *>("pushButton")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_dialog.isNull());
    }

    // A restore killed at random moments (SIGKILL) leaves a bank that opens with the key and
    // holds one of the known states. The kills are spread over twice the time a restore takes on
    // this machine (measured first), and rounds go on until one came after a finished restore.
    // The rounds run five at a time, each lane in a copy of the data folder that its own rounds
    // go on with.
    void killedRestore()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        db->closeDatabase();
        // Larger files, so that a kill often lands inside a copy.
        QVERIFY(QFile::remove(live()));
        QVERIFY(makeSubject(m_data + "/big", 2048, &m_queId));
        QVERIFY(QFile::rename(m_data + "/big/DarezedAD.db", live()));
        QCOMPARE(db->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        for (const char *answer : {"A", "B"}) {
            QVERIFY(db->answers().saveAnswer(m_queId, QString::fromLatin1(answer), AnswerState::Answered, journalCode(JournalKind::Answer)).ok());
            QCOMPARE(db->files().backupBank(m_data + (answer[0] == 'A' ? "/one.db" : "/two.db")).result, BankFileResult::Done);
        }
        QElapsedTimer took;
        took.start();
        QCOMPARE(db->files().restoreBank(m_data + "/two.db").result, BankFileResult::Done);
        const int spreadMs = qMax(300, 2 * int(took.elapsed()));
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("C"), AnswerState::Answered, journalCode(JournalKind::Answer)).ok());
        db->closeDatabase();

        const QStringList lanes = copyLanes(5);
        QSet<QString> seen;
        int round = 0;
        // One lane's kills counted from the child's word that its first restore is through, so
        // that restores are done however busy the machine (a restore's own time, measured here,
        // does not hold the child's disk syncs beside other programs' writes); the others' from
        // its "ready", so that most land inside a restore.
        while (round < 20 || (!seen.contains("A") && !seen.contains("B") && round < 40)) {
            QVERIFY(ChildKill::runAndKillEach(kChildVariable, runsIn(lanes, 1, "restored"), spreadMs));
            for (const QString &lane : lanes) {
                QVERIFY2(BankFiles::probeBankFile(lane + "/DarezedAD.db", SqliteClass::bankKey()), qPrintable(QString::number(round)));
                QCOMPARE(db->openDatabase(lane, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
                const QString answer = answerOf(m_queId);
                QVERIFY2(answer == "A" || answer == "B" || answer == "C", qPrintable(answer));
                seen << answer;
                db->closeDatabase();
                ++round;
            }
        }
        qDebug() << "kills within" << spreadMs << "ms; rounds" << round << "; states after the kills:" << seen;
        // Not every kill landed before the first restore was through.
        QVERIFY(seen.contains("A") || seen.contains("B"));
    }

    // A backup killed at random moments (SIGKILL) while answers are saved between backups: the
    // live bank and the backup both pass the integrity check, and the backup never holds a
    // later answer than the live bank. Kills are spread over four times a save and backup's time
    // (measured first); the rounds run six at a time, one lane's kills counted from the child's
    // word that its first backup is through, so that backups are there however busy the machine.
    void killedBackup()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        db->closeDatabase();
        QVERIFY(QFile::remove(live()));
        QVERIFY(makeSubject(m_data + "/big", 1024, &m_queId));
        QVERIFY(QFile::rename(m_data + "/big/DarezedAD.db", live()));
        QCOMPARE(db->openDatabase(m_data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QElapsedTimer took;
        took.start();
        QVERIFY(db->answers().saveAnswer(m_queId, QStringLiteral("0"), AnswerState::Answered, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(db->files().backupBank(m_data + "/measure.db").result, BankFileResult::Done);
        // Over four rounds' time: most kills come after a backup, some within one.
        const int spreadMs = qMax(300, 4 * int(took.elapsed()));
        db->closeDatabase();
        const QStringList lanes = copyLanes(6);
        int backups = 0;
        int round = 0;
        while (round < 12) {
            QVERIFY(ChildKill::runAndKillEach(kBackupChildVariable, runsIn(lanes, 1, "backed up"), spreadMs));
            for (const QString &lane : lanes) {
                ++round;
                // Opened first: a save cut off leaves a journal that the opening plays back.
                QCOMPARE(db->openDatabase(lane, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
                const int liveAnswer = answerOf(m_queId).toInt();
                db->closeDatabase();
                QVERIFY2(BankFiles::checkBankFile(lane + "/DarezedAD.db", SqliteClass::bankKey()), qPrintable(QString::number(round)));
                const QString saved = lane + "/BKDarezedAD.db";
                if (!QFile::exists(saved))
                    continue;
                ++backups;
                QVERIFY2(BankFiles::checkBankFile(saved, SqliteClass::bankKey()), qPrintable(QString::number(round)));
                QCOMPARE(db->openDatabase(saved, SqliteClass::bankKey(), SqliteClass::BankAt::File).state, SqliteClass::OpenState::Opened);
                const int backupAnswer = answerOf(m_queId).toInt();
                db->closeDatabase();
                QVERIFY2(backupAnswer <= liveAnswer, qPrintable(QString("%1 > %2").arg(backupAnswer).arg(liveAnswer)));
            }
        }
        qDebug() << "kills within" << spreadMs << "ms; rounds" << round << "; rounds with a backup:" << backups;
        QVERIFY(backups > 0);
    }

    void screenshot()
    {
        openDialog();
        press("pushButton_databk");
        QVERIFY(waitIdle());
        QVERIFY(m_dialog->grab().save(TestSupport::shotPath("backup_dialog.png")));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QCoreApplication app(argc, argv);
        return restoreForever(qEnvironmentVariable(kChildVariable));
    }
    if (qEnvironmentVariableIsSet(kBackupChildVariable)) {
        QCoreApplication app(argc, argv);
        return backupForever(qEnvironmentVariable(kBackupChildVariable));
    }
    if (qEnvironmentVariableIsSet(kWalWriterVariable)) {
        QCoreApplication app(argc, argv);
        return walWriterForever(qEnvironmentVariable(kWalWriterVariable));
    }
    QApplication app(argc, argv);
    tst_BackupRestore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backuprestore.moc"
