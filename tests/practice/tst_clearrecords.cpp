// The clearing dialog: every combination of the three boxes clears exactly its kinds of record
// for the section's questions and nothing else (the journal stays as it is); the whole section
// is cleared in one transaction; while the worker runs the dialog can be neither confirmed
// again nor closed.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "EventWait.h"
#include "SeenColours.h"
#include "practice/ClearQuestionsRecord.h"
#include "BankFixture.h"
#include "PracticeFixture.h"
#include "ShellFixtures.h"
#include "core/SqliteClass.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"

using namespace PracticeFixture;

namespace {
// Skin colour that makeDialog applies through Theme::current().useColor; form expects the save
// button to be filled mostly with QColor(95, 182, 2), the first three parts of this string.
const QString kSkin = QStringLiteral("95,182,2,255");

// Every question of the two sections of chapter 1 with questions carries an answer, a
// favourite, a note and a journal row.
bool fillUserState()
{
    // The update has no where clause, so it touches every row of tQue. The insert then adds one
    // tQueLog row per question, which gives flags a journal count that must stay the same. The &&
    // skips the insert when the update fails.
    return exec(QStringLiteral("update tQue set userStatus='3', userAnswer=' B', userTime='2026-03-04 10:20:30:000', "
                               "userFav='1', userNote='笔记'"))
           && exec(QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer, userTime) "
                                  "select queId, '001', '3', ' B', '2026-03-04 10:20:30:000' from tQue"));
}

// Joins each question to its group and keeps only groups whose cateId is the bound section. The
// caller's condition is appended as raw SQL after "and ", so it must be a complete predicate.
// Passing "1" counts every question of the section, which is 10 for SectionMixed.
int count(const QString &where, int section)
{
    return scalar(QStringLiteral("select count(*) from tQue q, tCateList g where q.cateListId = g.cateListId "
                                 "and g.cateId = ? and ")
                      + where,
                  {section})
        .toInt();
}
} // namespace

// Each slot runs on a fresh copy of one template bank, with the user state already filled. What
// one test clears is therefore never seen by the next.
class tst_ClearRecords : public QObject
{
    Q_OBJECT

private:
    // The bank is built once in initTestCase; init opens a new copy of it before every test.
    BankFixture::TemplateBank m_bank{PracticeFixture::buildTemplate};

    // The dialog deletes itself on close (form checks WA_DeleteOnClose). Callers therefore hold
    // the returned pointer in a QPointer and wait for it to become null.
    ClearQuestionsRecord *makeDialog(int section)
    {
        auto *dialog = new ClearQuestionsRecord;
        Theme::current().useColor(kSkin);
        dialog->setCateId(section);
        dialog->show();
        return dialog;
    }
    // findChild looks the control up by object name and returns null when no child has that name.
    QPushButton *button(QWidget *dialog, const char *name) { return dialog->findChild<QPushButton *>(name); }
    QCheckBox *box(QWidget *dialog, const char *name) { return dialog->findChild<QCheckBox *>(name); }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        // The template is built once per run; a failed build stops the case and prints the
        // fixture's error.
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        // Before every test, all 10 questions of SectionMixed and all 12 of SectionPaging are
        // answered ('3'), favourited and noted.
        QVERIFY(fillUserState());
    }
    void cleanup() { ShellFixtures::cleanUp(); }

    void form()
    {
        QPointer<ClearQuestionsRecord> dialog = makeDialog(SectionMixed);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("清除做题记录"));
        QCOMPARE(dialog->size(), QSize(506, 274));
        QVERIFY(dialog->isModal());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box(dialog, "checkBox_question")->isChecked());
        QVERIFY(!box(dialog, "checkBox_fav")->isChecked());
        QVERIFY(!box(dialog, "checkBox_note")->isChecked());
        QVERIFY(dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isHidden());
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("label_tishi"))->isHidden());
        QCOMPARE(button(dialog, "pushButton_save")->text(), QStringLiteral("确  定"));
        // Filled with the skin's colour, lighter under the pointer.
        QVERIFY(SeenColours::mostly(SeenColours::grab(button(dialog, "pushButton_save")), QColor(95, 182, 2)));
        // The hover colour is the skin with red and green each raised by 20 (95→115, 182→202);
        // blue stays at 2.
        QVERIFY(SeenColours::mostly(SeenColours::hovered(button(dialog, "pushButton_save")), QColor(115, 202, 2)));
        dialog->close();
        // close() only queues the deletion, so the test waits until the QPointer clears.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, TestSupport::kWaitGuardMs);
    }

    // Seven rows cover every non-empty choice of the three boxes (2³ − 1). The empty choice is
    // tested in nothingTicked.
    void flags_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("favourites");
        QTest::addColumn<bool>("notes");
        QTest::newRow("answers (defaults)") << true << false << false;
        QTest::newRow("favourites") << false << true << false;
        QTest::newRow("notes") << false << false << true;
        QTest::newRow("favourites and notes") << false << true << true;
        QTest::newRow("answers and notes") << true << false << true;
        QTest::newRow("answers and favourites") << true << true << false;
        QTest::newRow("all") << true << true << true;
    }
    void flags()
    {
        QFETCH(bool, answers);
        QFETCH(bool, favourites);
        QFETCH(bool, notes);
        // Both baselines are read before the dialog runs. The checks at the end then show that the
        // journal and SectionPaging were left untouched.
        const int journal = scalar(QStringLiteral("select count(*) from tQueLog")).toInt();
        const int otherAnswered = count(QStringLiteral("q.userStatus = '3'"), SectionPaging);

        QPointer<ClearQuestionsRecord> dialog = makeDialog(SectionMixed);
        QSignalSpy updated(dialog.data(), &ClearQuestionsRecord::sendUpdateClear);
        box(dialog, "checkBox_question")->setChecked(answers);
        box(dialog, "checkBox_fav")->setChecked(favourites);
        box(dialog, "checkBox_note")->setChecked(notes);
        button(dialog, "pushButton_save")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, TestSupport::kWaitGuardMs);
        // A confirmed clear emits sendUpdateClear exactly once before the dialog goes.
        QCOMPARE(updated.count(), 1);

        const int all = count(QStringLiteral("1"), SectionMixed);
        QCOMPARE(all, 10);
        // Clearing answers resets the status to '0' and empties the answer and time. For example,
        // answers=true gives 10 matching rows; answers=false gives 0, because init set every
        // status to '3'.
        QCOMPARE(count(QStringLiteral("q.userStatus = '0' and q.userAnswer is null and q.userTime is null"), SectionMixed),
                 answers ? all : 0);
        QCOMPARE(count(QStringLiteral("q.userStatus = '3'"), SectionMixed), answers ? 0 : all);
        QCOMPARE(count(QStringLiteral("q.userFav = '0'"), SectionMixed), favourites ? all : 0);
        QCOMPARE(count(QStringLiteral("q.userNote is null"), SectionMixed), notes ? all : 0);
        QCOMPARE(count(QStringLiteral("q.userNote = '笔记'"), SectionMixed), notes ? 0 : all);
        // Other sections and the journal are untouched.
        QCOMPARE(count(QStringLiteral("q.userStatus = '3'"), SectionPaging), otherAnswered);
        // All 12 SectionPaging questions must keep the favourite and note that init gave them,
        // whatever was ticked.
        QCOMPARE(count(QStringLiteral("q.userFav = '1' and q.userNote = '笔记'"), SectionPaging), 12);
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQueLog")).toInt(), journal);
    }

    void nothingTicked()
    {
        QPointer<ClearQuestionsRecord> dialog = makeDialog(SectionMixed);
        // The answers box is the only one ticked by default, so unticking it leaves nothing
        // chosen.
        box(dialog, "checkBox_question")->setChecked(false);
        button(dialog, "pushButton_save")->click();
        auto *message = dialog->findChild<QLabel *>(QStringLiteral("label_tishi"));
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("您未选择要清除的项！"));
        QVERIFY(!dialog->isClearing());
        TestSupport::drainEvents(); // a close on its way would happen now
        QVERIFY(dialog);
        // All 10 answers are still there, so no clearing ran.
        QCOMPARE(count(QStringLiteral("q.userStatus = '3'"), SectionMixed), 10);
        dialog->close();
    }

    void sectionWithoutQuestions()
    {
        QPointer<ClearQuestionsRecord> dialog = makeDialog(SectionEmpty);
        auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        button(dialog, "pushButton_save")->click();
        // A section with no questions has no groups, so the bar never moves from 0; the dialog
        // still closes.
        QCOMPARE(bar->value(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, TestSupport::kWaitGuardMs);
    }

    void cancelAndCrossAlsoRefresh_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::newRow("取消") << "pushButton_cancel";
        QTest::newRow("cross") << "pushButton_exit";
    }
    // Cancel and the cross emit the refresh signal too, but clear nothing: 10 answers remain.
    void cancelAndCrossAlsoRefresh()
    {
        QFETCH(QString, buttonName);
        QPointer<ClearQuestionsRecord> dialog = makeDialog(SectionMixed);
        QSignalSpy updated(dialog.data(), &ClearQuestionsRecord::sendUpdateClear);
        dialog->findChild<QPushButton *>(buttonName)->click();
        QCOMPARE(updated.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, TestSupport::kWaitGuardMs);
        QCOMPARE(count(QStringLiteral("q.userStatus = '3'"), SectionMixed), 10);
    }

    void busyWhileClearing()
    {
        QPointer<ClearQuestionsRecord> dialog = makeDialog(SectionPaging);
        QSignalSpy updated(dialog.data(), &ClearQuestionsRecord::sendUpdateClear);
        auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        button(dialog, "pushButton_save")->click();
        // Until the result has arrived: no second confirmation, no way to close.
        QVERIFY(dialog->isClearing());
        QVERIFY(bar->isVisible());
        for (const char *name : {"pushButton_save", "pushButton_cancel", "pushButton_exit"})
            QVERIFY2(!button(dialog, name)->isEnabled(), name);
        QVERIFY(!box(dialog, "checkBox_fav")->isEnabled());
        // close() returns false while clearing, and Escape is ignored the same way.
        QVERIFY(!dialog->close());
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(updated.count(), 0);
        // Then the result closes it, with the progress at its end.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, TestSupport::kWaitGuardMs);
        QCOMPARE(updated.count(), 1);
        // The default box clears answers only, so all 12 SectionPaging statuses end at '0'.
        QCOMPARE(count(QStringLiteral("q.userStatus = '0'"), SectionPaging), 12);
    }

    void progress()
    {
        QPointer<ClearQuestionsRecord> dialog = makeDialog(SectionMixed);
        auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        QList<int> values;
        // The list is filled through a lambda that captures it by reference. It stays valid
        // because the test waits for the dialog, and its bar, to be deleted before returning.
        connect(bar, &QProgressBar::valueChanged, this, [&values](int v) { values << v; });
        button(dialog, "pushButton_save")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, TestSupport::kWaitGuardMs);
        // Eight groups in the mixed section, one step each.
        QCOMPARE(values, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    }

    void failureLeavesTheSectionAsItWas()
    {
        // The fifth group of the paging section refuses every update.
        const int blocked = scalar(QStringLiteral("select cateListId from tCateList where cateId = ? order by cateListId "
                                                  "limit 1 offset 4"),
                                   {int(SectionPaging)})
                                .toInt();
        // The trigger aborts any update on the fifth group of SectionPaging (offset 4 in
        // cateListId order). blocked is that group's id.
        QVERIFY(exec(QStringLiteral("create trigger refuse before update on tQue when old.cateListId = %1 "
                                    "begin select raise(abort, 'refused'); end")
                         .arg(blocked)));
        QPointer<ClearQuestionsRecord> dialog = makeDialog(SectionPaging);
        // The favourites box is added to the default answers box, so the clear has two kinds of
        // record to update.
        box(dialog, "checkBox_fav")->setChecked(true);
        button(dialog, "pushButton_save")->click();
        auto *message = dialog->findChild<QLabel *>(QStringLiteral("label_tishi"));
        // The failure shows up when the message line appears; the dialog stays open.
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(dialog);
        // The line says what failed; a box above the dialog says why, in the user's words: the
        // statement and the database's text stay in the log.
        QCOMPARE(message->text(), QStringLiteral("记录没有清除。"));
        // Collects the text of every visible MyMessageBox among the top-level windows. Exactly one
        // is expected.
        QStringList told;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *notice = qobject_cast<MyMessageBox *>(w);
            if (notice && notice->isVisible())
                told << notice->findChild<QLabel *>(QStringLiteral("label_message"))->text();
        }
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("记录没有清除：")) && told.first().endsWith(QStringLiteral("本节的记录没有改变。")),
                 qPrintable(told.first()));
        // Neither the trigger's text nor the table name may reach the user.
        QVERIFY2(!told.first().contains(QStringLiteral("refused")) && !told.first().contains(QStringLiteral("tQue")),
                 qPrintable(told.first()));
        QVERIFY(dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isHidden());
        QVERIFY(!dialog->isClearing());
        // The dialog is idle again, so the same instance can be confirmed a second time.
        QVERIFY(button(dialog, "pushButton_save")->isEnabled());
        // Nothing of the section was cleared, not even the groups before the failing one.
        QCOMPARE(count(QStringLiteral("q.userStatus = '3' and q.userFav = '1'"), SectionPaging), 12);

        // Confirmed again once the cause is gone: the same dialog and worker clear it all.
        QVERIFY(exec(QStringLiteral("drop trigger refuse")));
        // The retry runs through the same dialog. It clears answers and favourites of all 12
        // questions once the trigger is gone.
        button(dialog, "pushButton_save")->click();
        QVERIFY(dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isVisible());
        QVERIFY(message->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, TestSupport::kWaitGuardMs);
        QCOMPARE(count(QStringLiteral("q.userStatus = '0' and q.userFav = '0'"), SectionPaging), 12);
    }

    void dragWithLeftButton()
    {
        QPointer<ClearQuestionsRecord> dialog = makeDialog(SectionMixed);
        dialog->move(100, 100);
        // Press at (200, 20) and move to (230, 60): an offset of (30, 40), so the dialog goes from
        // (100, 100) to (130, 140).
        QTest::mousePress(dialog.data(), Qt::LeftButton, {}, QPoint(200, 20));
        // The move is built by hand so it carries LeftButton in its buttons state. sendEvent
        // delivers it at once, so the new position can be read on the next line.
        QMouseEvent move(QEvent::MouseMove, QPoint(230, 60), dialog->mapToGlobal(QPoint(230, 60)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.data(), &move);
        QCOMPARE(dialog->pos(), QPoint(130, 140));
        QTest::mouseRelease(dialog.data(), Qt::LeftButton, {}, QPoint(230, 60));
        dialog->close();
    }
};

// Creates the application object and runs every private slot in order. The .moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(tst_ClearRecords)
#include "tst_clearrecords.moc"
