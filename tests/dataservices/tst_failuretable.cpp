// What the user is told when a write path meets a cause, the cause made real: a read-only file
// or folder, another user's file, a full disk (tests/core/FullDisk), a damaged page, another
// program's lock, a file the user may not read, a folder in the file's place, links to nothing
// or in a circle. Each is told with its cause in Chinese, without a statement, an English word
// or a number outside the place it names, and what it says was not changed is byte for byte as
// it was. The paths: the bank's writes through the bank writer (the words every page tells
// them in), the restore through its dialog, the repair through its dialog (told before anything
// is downloaded) and Config.ini.

#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sqlcipher/sqlite3.h>

#include "EventWait.h"
#include "FullDisk.h"
#include "RepairBanks.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "ZipFixtures.h"
#include "core/BankFiles.h"
#include "core/BankFolder.h"
#include "core/BankWriter.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"

using FailureWords::Step;
using RepairBanks::OtherConnection;
using ShellFixtures::ProgramFolder;
using ShellFixtures::fileBytes;

namespace {
// What the text must say for each cause (its own words), by the cause's name in the table.
QString causeWords(const QString &cause)
{
    static const QMap<QString, QString> words{
        {"read-only file", "是只读的，无法写入"},
        {"read-only folder", "是只读的，无法在其中写入"},
        {"no permission", "的权限，请换用有权限的用户"},
        {"full disk", "磁盘空间不足"},
        {"damaged", "已损坏"},
        {"held", "题库正被其他程序使用"},
        {"unreadable", "没有读取"},
        {"folder in its place", "是一个文件夹"},
        {"link to nothing", "指向的文件不存在"},
        {"link in a circle", "绕回自身的链接"},
        {"program folder read-only", "是只读的，无法在其中写入"},
        {"package folder left, another user's folder in it", "的权限，请换用有权限的用户"},
        {"package folder left, a folder in it not readable", "没有读取"},
        {"a folder in the scratch copy's place", "是一个文件夹"},
    };
    return words.value(cause);
}

// The text without the places it names (quoted paths): what is left is the program's own words.
QString ownWords(const QString &text)
{
    QString rest = text;
    rest.remove(QRegularExpression(QStringLiteral("“[^”]*”")));
    return rest;
}

bool inChineseOnly(const QString &text)
{
    return !ownWords(text).contains(QRegularExpression(QStringLiteral("[A-Za-z0-9]")));
}

// Overwrites the given pages of a bank (its schema stays readable): the tables whose root pages
// they are no longer read.
bool damagePages(const QString &bank, const QList<int> &pages, int pageSize)
{
    QFile f(bank);
    if (!f.open(QIODevice::ReadWrite) || pages.isEmpty() || pageSize < 512)
        return false;
    for (const int page : pages) {
        if (page < 2 || !f.seek(qint64(page - 1) * pageSize) || f.write(QByteArray(pageSize, char(0xA5))) != pageSize)
            return false;
    }
    return true;
}

// Files the failed step may have left beside the bank (none may stay).
QStringList leftOver(const QString &folder)
{
    QStringList left;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.endsWith(".restore") || name.endsWith(".part") || name.startsWith("DarezedAD-replaced")
            || name.endsWith(".repair"))
            left << name;
    }
    return left;
}
} // namespace

class tst_FailureTable : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;
    QByteArray m_userBank;
    QByteArray m_package;
    std::unique_ptr<ProgramFolder> m_program;

    QString data() const { return m_program->path("data/ZY"); }
    QString bank() const { return data() + "/DarezedAD.db"; }
    QString backup() const { return data() + "/BKDarezedAD.db"; }

    // The cause of a row made real on the bank (and the guards that undo it). The bank is opened
    // as the program would once the cause stands (as the user the files are refused to).
    struct Arranged {
        std::unique_ptr<TestSupport::FileModes> modes;
        std::unique_ptr<OtherConnection> holder;
        bool full = false;
        ~Arranged()
        {
            if (full)
                FullDisk::lift();
            holder.reset();
            SqliteClass::getSqliteClass()->closeDatabase();
            modes.reset();
        }
    };
    // Makes cause real for a write of the bank; false (with a skip reason) where it cannot be.
    bool arrange(const QString &cause, Arranged &a, bool openBank, QString *skip)
    {
        if (cause == "damaged" && !damagePages(bank(), m_rootPages, m_pageSize))
            return false;
        if (cause == "read-only file")
            a.modes.reset(new TestSupport::FileModes(m_program->path(), {{data(), 0777}, {bank(), 0444}}));
        else if (cause == "read-only folder")
            a.modes.reset(new TestSupport::FileModes(m_program->path(), {{data(), 0555}, {bank(), 0666}, {backup(), 0666}}));
        else if (cause == "no permission")
            a.modes.reset(new TestSupport::FileModes(m_program->path(), {{data(), 0777}, {bank(), 0644}}));
        if (a.modes && !a.modes->isValid())
            return false;
        if (cause == "no permission" && !a.modes->isAnotherUsers()) {
            *skip = QStringLiteral("a file of another user can be made only as root");
            return false;
        }
        if (openBank) {
            SqliteClass *db = SqliteClass::getSqliteClass();
            if (db->openDatabase(data(), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened)
                return false;
        }
        if (cause == "held") {
            a.holder.reset(new OtherConnection(bank()));
            if (a.holder->exec("BEGIN EXCLUSIVE") != SQLITE_OK)
                return false;
            // The program's statements wait a moment for it, not the driver's 5 s.
            SqliteClass *db = SqliteClass::getSqliteClass();
            SqlLock lock(db);
            if (db->isOpen()) {
                const QVariant handle = db->database().driver()->handle();
                sqlite3_busy_timeout(*static_cast<sqlite3 *const *>(handle.constData()), 100);
            }
            BankFiles::setBankLockWaitForTesting(300);
        }
        if (cause == "full disk") {
            FullDisk::limit(data(), 0);
            a.full = true;
        }
        return true;
    }

    // Runs the write of step on the bank writer; its failure, or none.
    std::optional<BankError> write(Step step)
    {
        BankWriter &writer = BankWriter::instance();
        std::optional<BankError> failed;
        bool ended = false;
        auto end = [&](const BankError *error) {
            if (error)
                failed = *error;
            ended = true;
        };
        // One token of each kind: the one asked is kept until it ends.
        BankRequest<SavedAnswer> answer;
        BankRequest<int, ClearProgress> clear;
        BankRequest<Written> written;
        BankRequest<int> counted;
        switch (step) {
        case Step::SaveAnswer:
            answer = writer.saveAnswer(2, QStringLiteral("C"), AnswerState::Wrong);
            answer.then(this, [&](const SavedAnswer &) { end(nullptr); }).orElse(this, [&](const BankError &e) { end(&e); });
            break;
        case Step::ClearRecords:
            clear = writer.clearRecords(m_section, RecordsToClear{true, true, true});
            clear.then(this, [&](int) { end(nullptr); }).orElse(this, [&](const BankError &e) { end(&e); });
            break;
        case Step::SaveChapterChoice:
            counted = writer.saveChapterChoices({{m_chapter, ChapterChoice::State::Chosen}});
            break;
        case Step::SaveExamCounts:
            counted = writer.saveExamCounts({{1, 7}});
            break;
        case Step::SaveExamDate:
            written = writer.saveExamDate(QDate(2031, 5, 6));
            break;
        case Step::SaveLessonProgress:
            written = writer.saveLessonProgress(LessonProgress{m_lesson, LessonState::Partial, 1000, 10, QStringLiteral("v")});
            break;
        case Step::SaveExamReport: {
            LearningRecord record;
            record.kind = ExamKind::SimulatedRoom;
            record.report = QStringLiteral("<p>报告</p>");
            record.counts = QStringLiteral("1/1/0");
            written = writer.saveLearningRecord(record);
            break;
        }
        case Step::DeleteLearningRecord:
            written = writer.deleteLearningRecord(m_recordKey);
            break;
        case Step::SaveSearchHistory:
            written = writer.saveSetting(QStringLiteral("FindTextTagList"), QStringLiteral("肝@肾"));
            break;
        default:
            qFatal("no write for this step");
        }
        if (counted.isPending())
            counted.then(this, [&](int) { end(nullptr); }).orElse(this, [&](const BankError &e) { end(&e); });
        if (written.isPending())
            written.then(this, [&](const Written &) { end(nullptr); }).orElse(this, [&](const BankError &e) { end(&e); });
        if (!TestSupport::waitUntil([&] { return ended; }))
            qFatal("the write did not end");
        return failed;
    }

    int m_section = 0;
    int m_chapter = 0;
    int m_lesson = 0;
    QString m_recordKey;
    QList<int> m_rootPages; // of the tables the writes change
    int m_pageSize = 0;

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        QVERIFY(m_server.start());
        QTemporaryDir user;
        QVERIFY(RepairBanks::makeBank(user.path(), 5, true));
        m_userBank = ShellFixtures::fileBytes(user.filePath("DarezedAD.db"));
        QTemporaryDir package;
        QVERIFY(RepairBanks::makeBank(package.path(), 8, false));
        m_package = ZipFixtures::zipBytes({{"DarezedAD.db", ShellFixtures::fileBytes(package.filePath("DarezedAD.db"))}});
    }
    void init()
    {
        ShellFixtures::resetPublicData();
        PublicData::getPublicData()->subjectCode = QStringLiteral("ZY1");
        m_server.clearRoutes();
        m_server.clearRequests();
        m_server.route("GET", "/mobi/verDb.php", TestHttpServer::Reply::json("{\"downlink\":\"unused\"}"));
        m_server.route("GET", "/installnew_ZY1.zip", TestHttpServer::Reply::file(m_package));
        m_program.reset();
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({{"WebServices/ApiHost", m_server.baseUrl()},
                                        {"WebServices/DownloadHost", m_server.baseUrl()},
                                        {"Data/DBPath", "data/ZY"}}));
        QVERIFY(QDir().mkpath(data()));
        QVERIFY(ZipFixtures::writeFile(bank(), m_userBank));
        QVERIFY(ZipFixtures::writeFile(backup(), m_userBank));
        // What the writes change: a learning record to delete, a lesson, the ids of a chapter and
        // of the section holding the answered question.
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->openDatabase(data(), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        LearningRecord record;
        record.kind = ExamKind::SimulatedRoom;
        record.counts = QStringLiteral("1/1/0");
        QVERIFY(db->settings().saveLearningRecord(record).ok());
        QVERIFY(db->execSql(QStringLiteral("insert into vCateList (cateListId, cateId, title, ord) values (77, 1, 'v', 1)")).ok());
        m_lesson = 77;
        {
            SqlLock lock(db);
            QSqlQuery q(db->database());
            QVERIFY(q.exec("select Key from ConfigTable where V4 = '1/1/0'") && q.next());
            m_recordKey = q.value(0).toString();
            QVERIFY(q.exec("select c.cateId, c.faId from tQue q join tCateList l on l.cateListId = q.cateListId "
                           "join tCate c on c.cateId = l.cateId where q.queId = 1")
                    && q.next());
            m_section = q.value(0).toInt();
            m_chapter = q.value(1).toInt() > 0 ? q.value(1).toInt() : m_section;
            m_rootPages.clear();
            QVERIFY(q.exec("select rootpage from sqlite_master where type = 'table' and name in ('tQue', 'tCate', "
                           "'tCateList', 'tQueType', 'tQueLog', 'ConfigTable', 'vCateList', 'sysConfig')"));
            while (q.next())
                m_rootPages << q.value(0).toInt();
            QCOMPARE(m_rootPages.size(), 8);
            QVERIFY(q.exec("PRAGMA page_size") && q.next());
            m_pageSize = q.value(0).toInt();
        }
        db->closeDatabase();
    }
    void cleanup()
    {
        FullDisk::lift();
        BankFiles::setBankLockWaitForTesting(-1);
        QVERIFY(BankWriter::instance().finish(20000));
        ShellFixtures::cleanUp();
        m_program.reset();
    }

    // The bank's writes, as every page asks them of the writer and tells their failure.
    void bankWrites_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("cause");
        const Step steps[] = {Step::SaveAnswer,         Step::ClearRecords,   Step::SaveChapterChoice,
                              Step::SaveExamCounts,     Step::SaveExamDate,   Step::SaveLessonProgress,
                              Step::SaveExamReport,     Step::DeleteLearningRecord, Step::SaveSearchHistory};
        for (const Step step : steps) {
            for (const char *cause : {"read-only file", "read-only folder", "no permission", "full disk", "damaged", "held"})
                QTest::newRow(qPrintable(FailureWords::name(step) + ", " + cause)) << int(step) << QString::fromLatin1(cause);
        }
    }
    void bankWrites()
    {
        QFETCH(int, step);
        QFETCH(QString, cause);
        std::optional<BankError> failed;
        QString words;
        QByteArray before;
        {
            Arranged arranged;
            QString skip;
            const bool made = arrange(cause, arranged, true, &skip);
            if (!skip.isEmpty())
                QSKIP(qPrintable(skip));
            QVERIFY(made);
            before = fileBytes(bank());
            QVERIFY(!before.isEmpty());
            failed = write(Step(step));
            if (failed) {
                words = FailureWords::text(Step(step), *failed);
                // The table of texts lists what the step met.
                QVERIFY2(FailureWords::causesOf(Step(step)).contains(FailureWords::causeOf(*failed).cause), qPrintable(words));
            }
        }
        QVERIFY2(failed.has_value(), "the write went through");
        const QString head = FailureWords::text(Step(step), FailureCause::Unknown).section(QStringLiteral("："), 0, 0);
        QVERIFY2(words.startsWith(head + QStringLiteral("：")), qPrintable(words));
        QVERIFY2(words.contains(causeWords(cause)), qPrintable(words));
        QVERIFY2(inChineseOnly(words), qPrintable(words));
        QCOMPARE(fileBytes(bank()), before);
    }

    // The restore through its dialog: refused with its cause; the live bank as it was, nothing
    // left beside it.
    void restore_data()
    {
        QTest::addColumn<QString>("cause");
        for (const char *cause : {"read-only file", "read-only folder", "no permission", "full disk", "damaged", "held",
                                  "unreadable", "folder in its place"})
            QTest::newRow(cause) << QString::fromLatin1(cause);
    }
    void restore()
    {
        QFETCH(QString, cause);
        if (cause == "damaged")
            QVERIFY(damagePages(backup(), m_rootPages, m_pageSize)); // the backup is what is damaged
        if (cause == "folder in its place") {
            QVERIFY(QFile::remove(backup()));
            QVERIFY(QDir().mkpath(backup()));
        }
        const QByteArray before = fileBytes(bank());
        QString status;
        {
            Arranged arranged;
            QString skip;
            const QString bankCause = cause == "damaged" ? QString() : cause;
            bool made = false;
            if (cause == "unreadable") {
                // The backup: the folder takes the restore's copy, the backup cannot be read.
                arranged.modes.reset(new TestSupport::FileModes(m_program->path(), {{data(), 0777}, {backup(), 0200}}));
                made = arranged.modes->isValid()
                    && SqliteClass::getSqliteClass()->openDatabase(data(), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).ok();
            } else {
                made = arrange(bankCause, arranged, true, &skip);
            }
            if (!skip.isEmpty())
                QSKIP(qPrintable(skip));
            QVERIFY(made);
            ConfigDialog dialog;
            dialog.show();
            QSignalSpy finished(&dialog, &ConfigDialog::sendFinished);
            dialog.findChild<QPushButton *>("pushButton_Reduction")->click();
            if (cause != "folder in its place") {
                // Asked once the backup's subject was checked.
                QVERIFY(TestSupport::waitUntil([&dialog] { return dialog.confirmation() && dialog.confirmation()->isVisible(); }));
                ChoiceDialog *confirm = dialog.confirmation();
                confirm->findChild<QPushButton *>("pushButton_save")->click();
                QVERIFY(finished.wait(30000));
                QCOMPARE(finished.first().first().toBool(), false);
            }
            status = dialog.statusText();
        }
        QVERIFY2(status.startsWith(QStringLiteral("还原失败：")), qPrintable(status));
        QVERIFY2(status.contains(causeWords(cause)), qPrintable(status));
        QVERIFY2(inChineseOnly(status), qPrintable(status));
        QCOMPARE(fileBytes(bank()), before);
        QCOMPARE(leftOver(data()), QStringList());
    }

    // The repair through its dialog: what keeps it from its end is told before anything is
    // asked of the server, the bank as it was.
    void repair_data()
    {
        QTest::addColumn<QString>("cause");
        for (const char *cause : {"read-only file", "read-only folder", "no permission", "unreadable", "folder in its place",
                                  "link to nothing", "link in a circle", "program folder read-only",
                                  "package folder left, another user's folder in it",
                                  "package folder left, a folder in it not readable", "a folder in the scratch copy's place"})
            QTest::newRow(cause) << QString::fromLatin1(cause);
    }
    void repair()
    {
        QFETCH(QString, cause);
        if (cause == "folder in its place" || cause == "link to nothing" || cause == "link in a circle") {
            QVERIFY(QFile::remove(bank()));
            if (cause == "folder in its place")
                QVERIFY(QDir().mkpath(bank()));
            else if (cause == "link to nothing")
                QVERIFY(QFile::link(data() + "/gone.db", bank()));
            else {
                QVERIFY(QFile::link(data() + "/other.db", bank()));
                QVERIFY(QFile::link(bank(), data() + "/other.db"));
            }
        }
        // What an earlier attempt left: the package's folder (a picture in a folder of its own)
        // or a folder where the scratch copy goes. It is named, and stays as it was.
        const bool leftPackage = cause.startsWith("package folder left");
        const QString leftFolder = leftPackage ? m_program->path("DataRecovery/images")
            : cause == "a folder in the scratch copy's place" ? bank() + ".repair" : QString();
        if (!leftFolder.isEmpty()) {
            QVERIFY(QDir().mkpath(leftFolder));
            QVERIFY(ZipFixtures::writeFile(leftFolder + "/new.png", "png"));
        }
        const QByteArray before = fileBytes(bank());
        QString status;
        {
            Arranged arranged;
            QString skip;
            bool made = true;
            if (leftPackage) {
                // The folders on the way take the package; the one inside is another user's.
                const unsigned inner = cause.endsWith("not readable") ? 0733 : 0755;
                arranged.modes.reset(new TestSupport::FileModes(
                    m_program->path(), {{m_program->path(), 0777}, {data(), 0777}, {bank(), 0666}, {backup(), 0666},
                                        {m_program->path("DataRecovery"), 0777}, {leftFolder, inner}}));
                if (!arranged.modes->isAnotherUsers())
                    skip = QStringLiteral("a folder of another user can be made only as root");
            } else if (cause == "unreadable")
                arranged.modes.reset(new TestSupport::FileModes(m_program->path(), {{bank(), 0200}}));
            else if (cause == "program folder read-only")
                arranged.modes.reset(new TestSupport::FileModes(
                    m_program->path(), {{m_program->path(), 0555}, {data(), 0777}, {bank(), 0666}, {backup(), 0666}}));
            else if (cause == "read-only file" || cause == "read-only folder" || cause == "no permission")
                made = arrange(cause, arranged, false, &skip);
            if (!skip.isEmpty())
                QSKIP(qPrintable(skip));
            QVERIFY(made);
            QVERIFY(!arranged.modes || arranged.modes->isValid());
            // As at a start: the bank opened where it could (a file the user may read), else the
            // data folder known without an open (what is in the bank's place is not opened).
            if (QFileInfo(bank()).isFile())
                (void)SqliteClass::getSqliteClass()->openDatabase(data(), SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
            else
                BankFolder::setDataDir(data());
            DataRecoveryWidget dialog;
            dialog.init(false);
            dialog.show();
            dialog.findChild<QPushButton *>("pushButton_startdatarecovery")->click();
            QVERIFY(TestSupport::waitUntil([&dialog] { return !dialog.isBusy(); }));
            status = dialog.statusText();
        }
        QVERIFY2(status.startsWith(QStringLiteral("数据修复没有开始：")), qPrintable(status));
        QVERIFY2(status.contains(causeWords(cause)), qPrintable(status));
        QVERIFY2(inChineseOnly(status), qPrintable(status));
        QCOMPARE(m_server.requests().size(), 0);
        QCOMPARE(fileBytes(bank()), before);
        if (leftFolder.isEmpty()) {
            QVERIFY(!QFileInfo::exists(m_program->path("DataRecovery")));
        } else {
            QVERIFY2(status.contains(QStringLiteral("“%1”").arg(QDir::toNativeSeparators(leftFolder))), qPrintable(status));
            QCOMPARE(fileBytes(leftFolder + "/new.png"), QByteArray("png"));
        }
    }

    // Config.ini: a write refused is told with its cause, and the file is as it was.
    void settings_data()
    {
        QTest::addColumn<QString>("cause");
        for (const char *cause : {"read-only file", "read-only folder", "no permission", "full disk"})
            QTest::newRow(cause) << QString::fromLatin1(cause);
    }
    void settings()
    {
        QFETCH(QString, cause);
        const QString ini = m_program->path("Config.ini");
        const QByteArray before = fileBytes(ini);
        QStringList told;
        ConfigIni::setWriteFailureHandler([&told](const QString &fileName) {
            told << FailureWords::text(Step::SaveSettings, ConfigIni::failureCause(fileName));
        });
        {
            std::unique_ptr<TestSupport::FileModes> modes;
            const QString top = m_program->path();
            if (cause == "read-only file")
                modes.reset(new TestSupport::FileModes(top, {{ini, 0444}}));
            else if (cause == "read-only folder")
                modes.reset(new TestSupport::FileModes(top, {{top, 0555}, {ini, 0666}}));
            else if (cause == "no permission")
                modes.reset(new TestSupport::FileModes(top, {{top, 0777}, {ini, 0644}}));
            QVERIFY(!modes || modes->isValid());
            if (cause == "no permission" && !modes->isAnotherUsers()) {
                ConfigIni::setWriteFailureHandler({});
                QSKIP("a file of another user can be made only as root");
            }
            if (cause == "full disk")
                FullDisk::limit(top, 0);
            {
                ConfigIni settings;
                settings.setValue(QStringLiteral("QuestionCell/questionfont"), QStringLiteral("15"));
            }
            FullDisk::lift();
        }
        ConfigIni::setWriteFailureHandler({});
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("设置没有保存：")), qPrintable(told.first()));
        QVERIFY2(told.first().contains(causeWords(cause)), qPrintable(told.first()));
        QVERIFY2(inChineseOnly(told.first()), qPrintable(told.first()));
        QCOMPARE(fileBytes(ini), before);
    }
};

QTEST_MAIN(tst_FailureTable)
#include "tst_failuretable.moc"
