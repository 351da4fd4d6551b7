// The one connection shared by the GUI thread and background loaders.

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include "BankBuilder.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "TestSupport.h"

namespace {

// Loads chapter lists over and over, statement by statement, like a page's worker.
class ListLoader : public QThread
{
public:
    // Set by the GUI thread; the loop checks it between groups and between rounds, so a loader
    // stops after its current statement.
    std::atomic<bool> stop{false};
    // Read by the GUI thread while the loader runs.
    std::atomic<int> rounds{0};
    // Total rows read across all groups; the test only requires it to be above zero.
    std::atomic<int> rowsSeen{0};
    // Counts run calls that returned a failure; the test expects none.
    std::atomic<int> failures{0};

protected:
    void run() override
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        while (!stop) {
            for (int group = 1; group <= 40 && !stop; ++group) {
                // The lock is scoped to one loop pass and is released at the end of each group,
                // also on the continue path. It covers the statement and the reading of its rows,
                // so GUI writes can slip in between groups.
                SqlLock lock(db);
                BankResult<BankStatement> q = db->run(QStringLiteral("select q.queId, q.queText, q.userStatus, o.optName, o.optText "
                                                                     "from tQue q left join tQueOpt o on o.queId = q.queId "
                                                                     "where q.cateListId = ? order by q.queId, o.optId"),
                                                      {group});
                if (!q) {
                    ++failures;
                    continue;
                }
                while (q->next())
                    ++rowsSeen;
            }
            // Counted after each pass over groups 1 to 40, including a pass cut short by stop.
            ++rounds;
        }
    }
};

} // namespace

class tst_Threads : public QObject
{
    Q_OBJECT

private slots:
    void writersAndLoadersShareTheConnection()
    {
        QTemporaryDir dir;
        BankBuilder::SyntheticSize size;
        size.questions = 600;
        size.options = 2400;
        size.chapters = 30;
        size.journalRows = 200;
        size.images = 0;
        QString error;
        QVERIFY2(BankBuilder::buildSynthetic(size, dir.path(), StudyConstants::DefaultBankKey, &error),
                 qPrintable(error));

        // Collects warnings that match the thread fragments for the whole run; they are checked
        // after the close.
        TestSupport::WarningTrap trap(TestSupport::threadWarningFragments());
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->openDatabase(dir.path(), StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);

        ListLoader a, b;
        a.start();
        b.start();

        // The GUI thread saves answers meanwhile: journal row first, then the question.
        const int writes = 200;
        int writeFailures = 0;
        for (int i = 0; i < writes; ++i) {
            // Spreads writes over ids 1 to 600, for example i=1 gives 8 and i=100 gives 101.
            const int queId = 1 + (i * 7) % size.questions;
            const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
            // Held across begin, both statements and the commit or rollback, so no loader
            // statement runs inside the transaction.
            SqlLock lock(db);
            if (!db->beginTransaction()) {
                ++writeFailures;
                continue;
            }
            const bool ok =
                db->execSql(QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer, userTime) "
                                           "values (?, '001', '3', ?, ?)"),
                            {queId, QStringLiteral(" A"), when}).ok()
                && db->execSql(QStringLiteral("update tQue set userStatus = '3', userAnswer = ?, userTime = ? "
                                              "where queId = ?"),
                               {QStringLiteral(" A"), when, queId}).ok();
            if (ok) {
                if (!db->commitTransaction()) // a failed commit has rolled back and let go
                    ++writeFailures;
            } else {
                ++writeFailures;
                // After a failed statement the transaction is rolled back, and the lock ends with
                // the loop pass.
                db->rollbackTransaction();
            }
            // Processes events every 20 writes (i = 0, 20, 40 and so on).
            if (i % 20 == 0)
                QCoreApplication::processEvents();
        }
        // Let the loaders make a few more rounds, then stop them.
        QTRY_VERIFY_WITH_TIMEOUT(a.rounds >= 3 && b.rounds >= 3, 60000);
        // Stop is set only after each loader has made at least three rounds, so both really
        // overlapped the writes.
        a.stop = b.stop = true;
        QVERIFY(a.wait(60000));
        QVERIFY(b.wait(60000));

        QCOMPARE(writeFailures, 0);
        QCOMPARE(a.failures.load(), 0);
        QCOMPARE(b.failures.load(), 0);
        QVERIFY(a.rowsSeen > 0 && b.rowsSeen > 0);

        {
            BankResult<BankStatement> q = db->run(QStringLiteral("select count(*) from tQueLog"));
            QVERIFY(q);
            QVERIFY(q->next());
            // Each write adds one tQueLog row: 200 synthetic rows plus 200 writes gives 400, so no
            // committed write was lost.
            QCOMPARE(q->value(0).toInt(), size.journalRows + writes);
        }
        // Closed before the trap is checked, so any warning raised by the close is caught too.
        db->closeDatabase();
        QVERIFY2(trap.caught().isEmpty(), qPrintable(trap.caught().join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(tst_Threads)
#include "tst_threads.moc"
