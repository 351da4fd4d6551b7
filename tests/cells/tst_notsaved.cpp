// A bank that cannot be written: a practice answer is still judged and shown, nothing is
// stored (a favourite's mark shows it is not), and the user is told once per page that answers
// are not being saved and why.

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "core/AnswerStore.h"
#include "BankFixture.h"
#include "CellFixture.h"
#include "TestSupport.h"
#include "cells/BLANKCellForm.h"
#include "cells/CellCommon.h"
#include "cells/QuestionAnswerCellForm.h"
#include "cells/QuestionCellForm.h"
#include "cells/YNCellForm.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "widgets/AnswerCell_QLabel.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "widgets/Theme.h"

#include <QSqlDriver>

#include <sqlcipher/sqlite3.h>

using namespace CellFixture;

// Drives each practice cell kind against a bank copy opened through a read-only connection, then
// checks three things: the answer is still judged on screen, tQue and the journal are left as they
// were, and exactly one visible notice appears per page. init resets UserNotice's record and then
// reopens the per-test copy read-only, so each test starts untold. Cells on the same list share
// one key from CellCommon::notSavedKey, and a cell on a new host gets a different key. Two more
// tests cause the failure directly, through a lock held by a second sqlite3 handle and through a
// folder made unwritable. A data-driven test maps result codes to message text.
class tst_NotSaved : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{CellFixture::buildTemplate};
    // Owns the page under test; cleanup resets it before the bank is closed.
    std::unique_ptr<QWidget> m_host;

    // A page as the chapter page builds it: a scroll area whose list holds the cells.
    QWidget *page(QWidget *host)
    {
        // The layout takes host as parent, so the host owns the scroll area and, through it, the
        // list; nothing here is freed by hand.
        auto *outer = new QVBoxLayout(host);
        auto *area = new QScrollArea;
        // With a resizable widget, the scroll area sizes the list to its own width, as QScrollArea
        // does.
        area->setWidgetResizable(true);
        outer->addWidget(area);
        auto *list = new QWidget;
        // This layout is left unnamed; make() reaches it through list->layout() to add each cell.
        new QVBoxLayout(list);
        area->setWidget(list);
        // Returns the inner list, not the host: cells made on the same list are the ones the tests
        // expect to share a notice key.
        return list;
    }

    // A cell of `kind` on the list; `act` answers it (or marks it) and `judged` tells whether it
    // shows the answer as judged.
    struct Made {
        // The created form; once added to the list's layout it belongs to the list.
        QWidget *cell = nullptr;
        // The tQue row read before and after acting; it must match the question loaded for the
        // kind: 1 for choice and favourite, 10 for yes/no, 13 for blank.
        int queId = 0;
        // Simulates the user's answer or mark, which starts a write the read-only bank refuses.
        std::function<void()> act;
        // Reads widget state only, so it is called after the writes have settled.
        std::function<bool()> judged;
    };
    // Builds one cell per call from the fixture group for kind, always in CellMode::Practice.
    // "choice" and "favourite" share a QuestionCellForm and differ only in act and judged. Any
    // kind other than those two and "yesno" falls to the blank branch.
    Made make(const QString &kind, QWidget *list)
    {
        Made m;
        if (kind == QLatin1String("choice") || kind == QLatin1String("favourite")) {
            MainQuestion group = loadGroup(groups().single);
            auto *c = new QuestionCellForm;
            list->layout()->addWidget(c);
            Theme::current().useColor(QStringLiteral("48,118,199,255"));
            c->setIsChecked(true);
            const QuestionData &q = group.questions.first();
            // Only the first question of the single-choice group is used, with its own option
            // list.
            c->setData(3, group, q, q.options, CellMode::Practice);
            m.cell = c;
            m.queId = 1;
            if (kind == QLatin1String("choice")) {
                m.act = [c] {
                    // The click goes to the label named label_text inside row 0, at a point 5 px
                    // in from its corner.
                    auto *label = c->row(0)->findChild<AnswerCell_QLabel *>(QStringLiteral("label_text"));
                    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                };
                // Both the drawn mark on row 0 and the shown answer are required: the refused
                // write must not hold back the verdict.
                m.judged = [c] { return c->row(0)->markDrawn() && c->isAnswerShown(); };
            } else {
                // A favourite has no verdict; clicking the mark button tries to write userFav.
                m.act = [c] { c->findChild<QPushButton *>(QStringLiteral("pushButton_mark"))->click(); };
                // The mark shows what the bank holds: not marked.
                m.judged = [c] {
                    // After the refused write the button keeps 未收藏, the bank's unchanged state;
                    // favouriteTwice in the text-cell test shows the same button turning to 已收藏
                    // when the write succeeds.
                    return c->findChild<QPushButton *>(QStringLiteral("pushButton_mark"))->text()
                           == QStringLiteral("未收藏");
                };
            }
        } else if (kind == QLatin1String("yesno")) {
            MainQuestion group = loadGroup(groups().yesNo);
            auto *c = new YNCellForm;
            list->layout()->addWidget(c);
            c->setIsChecked(true);
            Theme::current().useColor(QStringLiteral("255,127,167,255"));
            c->setData(4, group, CellMode::Practice);
            m.cell = c;
            m.queId = 10;
            m.act = [c] {
                QRadioButton *b = c->optionButton(1);
                // The click lands 8 px from the left edge, halfway down the option button.
                QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(8, b->height() / 2));
            };
            m.judged = [c] { return c->isAnswerShown(); };
        } else {
            MainQuestion group = loadGroup(groups().blank);
            auto *c = new BLANKCellForm;
            list->layout()->addWidget(c);
            Theme::current().useColor(QStringLiteral("0, 159, 168,255"));
            c->setData(5, group, CellMode::Practice);
            m.cell = c;
            m.queId = 13;
            m.act = [c] {
                // Text is typed first because an empty blank answer records nothing (see
                // showAnswer in the text-cell test), so no write would be tried and no notice
                // shown.
                c->answerBox()->setPlainText(QStringLiteral("甲"));
                c->findChild<QPushButton *>(QStringLiteral("pushButton_showanswer"))->click();
            };
            m.judged = [c] { return c->isAnswerShown(); };
        }
        return m;
    }

    // Counts only visible MyMessageBox descendants of host (findChildren searches recursively), so
    // a box that exists but is hidden does not count as told.
    static QList<MyMessageBox *> notices(QWidget *host)
    {
        QList<MyMessageBox *> shown;
        for (MyMessageBox *box : host->findChildren<MyMessageBox *>()) {
            if (box->isVisible())
                shown << box;
        }
        return shown;
    }

private slots:
    void initTestCase()
    {
        initCellTest();
        // The template bank is built once per run; each test then works on its own fresh copy from
        // openCopy in init.
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        // Reset first, so notices shown in an earlier test do not count as already told.
        UserNotice::resetForTests();
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        const QString folder = m_bank.folder();
        // The same copy again through a read-only connection (root is not stopped by file modes).
        SqliteClass *db = SqliteClass::getSqliteClass();
        db->closeDatabase();
        // The copy openCopy just opened is reopened with QSQLITE_OPEN_READONLY; the option is set
        // before openDatabase because the connection reads its options when it opens.
        db->database().setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QCOMPARE(db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        // Question types are loaded again on the new connection before any cell is made.
        QVERIFY(db->loadQuestionTypes().ok());
    }
    void cleanup()
    {
        m_host.reset();
        m_bank.close();
        // Clearing the options keeps the read-only flag out of the next test's connection.
        SqliteClass::getSqliteClass()->database().setConnectOptions(QString());
    }

    void toldOncePerPage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("column"); // what the write would have changed in tQue
        // The choice and yes/no rows would change userStatus, the blank row userAnswer, and the
        // favourite row userFav.
        QTest::newRow("choice") << QStringLiteral("choice") << QStringLiteral("userStatus");
        QTest::newRow("yes/no") << QStringLiteral("yesno") << QStringLiteral("userStatus");
        QTest::newRow("blank") << QStringLiteral("blank") << QStringLiteral("userAnswer");
        QTest::newRow("favourite") << QStringLiteral("favourite") << QStringLiteral("userFav");
    }
    void toldOncePerPage()
    {
        QFETCH(QString, kind);
        QFETCH(QString, column);
        m_host.reset(new QWidget);
        m_host->resize(800, 900);
        QWidget *list = page(m_host.get());
        const Made first = make(kind, list);
        // Both cells load the same question, so first.queId is the row either action would have
        // changed.
        const Made second = make(kind, list);
        m_host->show();
        // Notices are counted by isVisible, which needs the host shown and exposed before the
        // first action.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        const QString select = QStringLiteral("select %1 from tQue where queId=?").arg(column);
        // Read through the same read-only connection; compared at the end to show neither action
        // changed the column.
        const QVariant before = scalar(select, {first.queId});

        // Two answers on the same page: judged and shown, one notice.
        first.act();
        // The failure exists only once the write has run, so the pending writes are settled before
        // the notice is looked for.
        QVERIFY(BankFixture::settleWrites());
        QVERIFY(first.judged());
        QList<MyMessageBox *> shown = notices(m_host.get());
        QCOMPARE(shown.size(), 1);
        // The notice must begin with the read-only reason naming the bank file as an absolute
        // native path; the tail is checked separately below.
        QVERIFY2(shown.first()->message().startsWith(QStringLiteral("答题记录没有保存：题库文件“%1”是只读的，无法写入")
                                                         .arg(QDir::toNativeSeparators(QFileInfo(m_bank.folder() + "/DarezedAD.db").absoluteFilePath()))),
                 qPrintable(shown.first()->message()));
        QVERIFY(shown.first()->message().contains(QStringLiteral("练习可以继续")));
        // A picture for a person to look at: set CELL_SHOT_DIR.
        if (!qEnvironmentVariableIsEmpty("CELL_SHOT_DIR"))
            shown.first()->grab().save(qEnvironmentVariable("CELL_SHOT_DIR") + QStringLiteral("/not-saved-%1.png").arg(kind));
        // The notice is recorded under the first cell's page key; the second cell has the same
        // key, so its failure must not add a box.
        QVERIFY(UserNotice::wasShown(CellCommon::notSavedKey(first.cell)));
        QCOMPARE(CellCommon::notSavedKey(second.cell), CellCommon::notSavedKey(first.cell));
        second.act();
        QVERIFY(BankFixture::settleWrites());
        QVERIFY(second.judged());
        // Still exactly one visible box after the second failure.
        QCOMPARE(notices(m_host.get()).size(), 1);
        // Nothing stored: the column keeps its earlier value and the question has no Answer
        // journal row.
        QCOMPARE(scalar(select, {first.queId}), before);
        QCOMPARE(journalRows(first.queId, journalCode(JournalKind::Answer)), 0);

        // A new page is told again.
        auto other = std::make_unique<QWidget>();
        // A separate host, owned by the unique_ptr and freed when the test returns, is a new page
        // with its own key.
        QWidget *otherList = page(other.get());
        const Made third = make(kind, otherList);
        other->show();
        QVERIFY(CellCommon::notSavedKey(third.cell) != CellCommon::notSavedKey(first.cell));
        third.act();
        QVERIFY(BankFixture::settleWrites());
        QVERIFY(third.judged());
        // Only the new host is searched, so the count covers the new page's box alone.
        QCOMPARE(notices(other.get()).size(), 1);
    }

    // A save that another program's lock refuses (SQLITE_BUSY) is told as such, through the
    // text the data layer really keeps for it.
    void heldBankIsToldAsHeld()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        db->closeDatabase();
        // Reopened read-write with cleared options, so the save reaches the lock instead of
        // failing as read-only.
        db->database().setConnectOptions(QString());
        QCOMPARE(db->openDatabase(m_bank.folder(), StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        sqlite3 *other = nullptr;
        // A second, raw SQLite connection to the same file, outside Qt.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_bank.folder() + "/DarezedAD.db").constData(), &other,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // %Q quotes the key as an SQL string literal; the second handle must be keyed like the
        // app's connection before it can use the SQLCipher bank.
        char *keying = sqlite3_mprintf("PRAGMA key = %Q", StudyConstants::DefaultBankKey.toUtf8().constData());
        sqlite3_exec(other, keying, nullptr, nullptr, nullptr);
        sqlite3_free(keying);
        // The exclusive transaction holds the file's lock until ROLLBACK, so the app connection's
        // write meets SQLITE_BUSY.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        {
            SqlLock lock(db);
            // Under SqlLock the driver's native handle is taken from its QVariant (QSQLITE stores
            // a sqlite3*); a 100 ms busy timeout makes the save give up after about 100 ms.
            const QVariant handle = db->database().driver()->handle();
            sqlite3_busy_timeout(*static_cast<sqlite3 *const *>(handle.constData()), 100);
        }
        const BankResult<QString> saved = db->answers().saveAnswer(1, QStringLiteral("A"), AnswerState::Answered, journalCode(JournalKind::Answer));
        // The lock and the handle are released before any check, so a failing check cannot leave
        // them open.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY(!saved.ok());
        // Only the low byte is compared because extended codes add bits above the primary code:
        // SQLITE_BUSY_SNAPSHOT is 5 | (2 << 8) = 517, and 517 & 0xff gives 5.
        QCOMPARE(saved.code() & 0xff, SQLITE_BUSY);
        // The message is built from the error the data layer actually returned.
        QCOMPARE(CellCommon::notSavedMessage(saved.bankError(), m_bank.folder()),
                 QStringLiteral("答题记录没有保存：题库正被其他程序使用，请关闭该程序后再试。练习可以继续，但本页的答案不会被记住。"));
    }

    // A bank in a folder this user may not write: the journal beside it cannot be made, so the
    // answer is not saved, and the user is told that the folder cannot be written and why
    // (not "read-only or a full disk").
    void unwritableFolderIsToldAsSuch()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        db->closeDatabase();
        // Read-write again, so the refusal comes from the folder, not from the connection.
        db->database().setConnectOptions(QString());
        QCOMPARE(db->openDatabase(m_bank.folder(), StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QVERIFY(db->loadQuestionTypes().ok());
        m_host.reset(new QWidget);
        m_host->resize(800, 900);
        const Made made = make(QStringLiteral("choice"), page(m_host.get()));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        // The column's value before the answer, compared after the folder is writable again.
        const QVariant before = scalar(QStringLiteral("select userStatus from tQue where queId=?"), {made.queId});
        {
            // The folder is unwritable only inside this block; the final reads run after it
            // closes.
            TestSupport::UnwritableFolder unwritable(m_bank.folder(), QFileInfo(m_bank.folder()).absolutePath());
            QVERIFY(unwritable.isValid());
            made.act();
            QVERIFY(BankFixture::settleWrites());
            QVERIFY(made.judged());
            const QList<MyMessageBox *> shown = notices(m_host.get());
            QCOMPARE(shown.size(), 1);
            // The whole text is compared; it names the folder, not the bank file.
            QCOMPARE(shown.first()->message(),
                     QStringLiteral("答题记录没有保存：文件夹“%1”是只读的，无法在其中写入，请去掉它的只读属性后再试。"
                                    "练习可以继续，但本页的答案不会被记住。")
                         .arg(QDir::toNativeSeparators(QFileInfo(m_bank.folder()).absoluteFilePath())));
        }
        QCOMPARE(scalar(QStringLiteral("select userStatus from tQue where queId=?"), {made.queId}), before);
        // No Answer journal row was written for the question either.
        QCOMPARE(journalRows(made.queId, journalCode(JournalKind::Answer)), 0);
    }

    // What the user is told is decided by the failure's code, never by its words.
    void reason_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        // %1 the bank's file, %2 its folder (the connection says what the file system does not:
        // the bank is a file this user may write).
        const QString held = QStringLiteral("题库正被其他程序使用，请关闭该程序后再试");
        const QString readOnly = QStringLiteral("题库文件“%1”是只读的，无法写入，请去掉它的只读属性后再试");
        // Each row pairs a primary or extended SQLite code with the reason it must produce.
        QTest::newRow("read-only") << SQLITE_READONLY << readOnly;
        // 8 | (3 << 8) = 776 is an extended read-only code; it must give the same reason as plain
        // SQLITE_READONLY.
        QTest::newRow("read-only, a journal to roll back") << (SQLITE_READONLY | (3 << 8)) << readOnly;
        // A permission refusal is reported the same way as a read-only file.
        QTest::newRow("no permission") << SQLITE_PERM << readOnly;
        QTest::newRow("disk full") << SQLITE_FULL << QStringLiteral("磁盘空间不足，无法写入“%2”，请先腾出磁盘空间");
        QTest::newRow("held by another program") << SQLITE_BUSY << held;
        // A table lock from another connection is reported like the file lock of SQLITE_BUSY.
        QTest::newRow("a table held by another connection") << SQLITE_LOCKED << held;
        QTest::newRow("damaged") << SQLITE_CORRUPT << QStringLiteral("题库文件已损坏，请使用“数据修复”修复题库");
        QTest::newRow("not a bank") << SQLITE_NOTADB << QStringLiteral("题库文件已损坏，请使用“数据修复”修复题库");
        QTest::newRow("other") << SQLITE_IOERR << QStringLiteral("题库文件“%1”无法写入");
        // With no SQLite code at all (-1), the generic text is used, the same as for SQLITE_IOERR.
        QTest::newRow("no code") << -1 << QStringLiteral("题库文件“%1”无法写入");
    }
    void reason()
    {
        QFETCH(int, code);
        QFETCH(QString, reason);
        // Words that would mislead a reading of the text.
        const BankError error{QStringLiteral("update tQue:database or disk is full, database is locked, readonly"), code};
        const QString folder = QDir::toNativeSeparators(QFileInfo(m_bank.folder()).absoluteFilePath());
        // replace is used rather than arg because a reason holds %1, %2 or neither; the
        // placeholders become the bank file's and the folder's absolute native paths.
        reason.replace(QStringLiteral("%1"), QDir::toNativeSeparators(QFileInfo(m_bank.folder() + "/DarezedAD.db").absoluteFilePath()))
            .replace(QStringLiteral("%2"), folder);
        QCOMPARE(CellCommon::notSavedMessage(error, m_bank.folder()),
                 QStringLiteral("答题记录没有保存：%1。练习可以继续，但本页的答案不会被记住。").arg(reason));
    }
};

QTEST_MAIN(tst_NotSaved)
#include "tst_notsaved.moc"
