// The note dialog on its own (plain text in and out, save, close, drag) and the note path of
// every cell: the stored note in the dialog, saving with its journal row, the note button.

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "SeenColours.h"
#include "cells/B1CellForm.h"
#include "cells/B1CellOptionForm.h"
#include "cells/BLANKCellForm.h"
#include "BankFixture.h"
#include "CellFixture.h"
#include "cells/NoteDialog.h"
#include "widgets/ChoiceDialog.h"
#include "cells/QuestionCellForm.h"
#include "core/BankReader.h"
#include "core/Records.h"
#include "cells/WrittenAnswerCellForm.h"
#include "core/SqliteClass.h"
#include "cells/YNCellForm.h"
#include "widgets/Theme.h"
#include "EventWait.h"

using namespace CellFixture;

namespace {
// Finds the note dialog that a click opened by scanning the top-level widgets for the first
// visible NoteDialog. Hidden dialogs and dialogs already closed are skipped, and nullptr means no
// note dialog is on screen.
NoteDialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<NoteDialog *>(w);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}
// The dialog of a cell reads the stored note in the background: true once it is in.
bool waitLoaded(NoteDialog *dialog)
{
    // A null dialog gives false. A dialog that is not loading, because it was never given a stored
    // note or has already read one, gives true at once. The spy is armed only while a read is
    // still under way.
    if (!dialog || !dialog->isLoading())
        return dialog != nullptr;
    // The spy exists before the wait starts, so wait() returns true as soon as loaded is emitted,
    // or false once 10000 ms pass without it.
    QSignalSpy loaded(dialog, &NoteDialog::loaded);
    return loaded.wait(10000);
}
// Delivers the pending DeferredDelete events, so objects queued with deleteLater are destroyed
// now. A closed dialog with WA_DeleteOnClose is one such object. Only after this does a QPointer
// to it read as null.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// Each test slot runs on its own copy of a template bank built once. Cells are built inside
// m_host, and cleanup removes every dialog, the host and the bank copy, in that order.
class tst_NoteDialog : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{CellFixture::buildTemplate};
    // Owns the page widget that holds the cell built by cell(). Resetting it deletes the cell and
    // all its children. cleanup and cellDeletedWhileDialogOpen depend on this.
    std::unique_ptr<QWidget> m_host;

    // Builds the named cell over its fixture question; returns the widget whose note button
    // belongs to the question queId.
    QWidget *cell(const QString &kind, int *queId)
    {
        // Replacing the host deletes any cell left from an earlier call before the new one is
        // built.
        m_host.reset(new QWidget);
        auto *layout = new QVBoxLayout(m_host.get());
        // These are the same skin values that plainTextInAndOut compares against QColor(95, 182,
        // 2).
        const QString colour = QStringLiteral("95,182,2,255");
        QWidget *noteOwner = nullptr;
        if (kind == QLatin1String("choice")) {
            MainQuestion g = loadGroup(groups().single);
            auto *c = new QuestionCellForm;
            layout->addWidget(c);
            Theme::current().useColor(colour);
            c->setData(1, g, g.questions.first(), g.questions.first().options, CellMode::Practice);
            noteOwner = c;
            *queId = 1;
        } else if (kind == QLatin1String("matching")) {
            MainQuestion g = loadGroup(groups().matching);
            auto *c = new B1CellForm;
            layout->addWidget(c);
            Theme::current().useColor(colour);
            c->setData(std::nullopt, QStringLiteral("1"), 1, g, CellMode::Practice);
            // In the matching group the note button sits on the row at index 1, the second row,
            // and not on the cell itself. That row's question is queId 8.
            noteOwner = c->rows().at(1);
            *queId = 8;
        } else if (kind == QLatin1String("yesno")) {
            MainQuestion g = loadGroup(groups().yesNo);
            auto *c = new YNCellForm;
            layout->addWidget(c);
            Theme::current().useColor(colour);
            c->setData(1, g, CellMode::Practice);
            noteOwner = c;
            *queId = 10;
        } else {
            const bool blank = kind == QLatin1String("blank");
            MainQuestion g = loadGroup(blank ? groups().blank : groups().freeText);
            // Both text cells are used through TextAnswerCell, so one setData call serves them.
            // Blank gives queId 13 and free text gives 14.
            TextAnswerCell *c = blank ? static_cast<TextAnswerCell *>(new BLANKCellForm)
                                      : static_cast<TextAnswerCell *>(new WrittenAnswerCellForm);
            layout->addWidget(c);
            Theme::current().useColor(colour);
            c->setData(1, g, CellMode::Practice);
            noteOwner = c;
            *queId = blank ? 13 : 14;
        }
        // The host is shown so that the note button can be clicked and the cell's window has a
        // real geometry for the placement checks in cellNotes.
        m_host->show();
        return noteOwner;
    }
    // Looks among all the owner's descendants for the object named pushButton_note. It returns
    // nullptr when there is none.
    static QPushButton *noteButton(QWidget *owner) { return owner->findChild<QPushButton *>(QStringLiteral("pushButton_note")); }

private slots:
    void initTestCase()
    {
        initCellTest();
        // The template bank is built once for the whole run. Its error text is printed when the
        // build fails.
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        // Each test gets a fresh copy of the template, so notes and journal rows written by one
        // test never reach the next.
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }
    void cleanup()
    {
        // The loop runs until openDialog finds no visible NoteDialog left. Deleting a dialog
        // directly skips its close handling.
        while (NoteDialog *d = openDialog())
            delete d; // a changed note would ask before it closes
        // Deferred deletes are flushed first, then the host and its cells go, and only then the
        // bank copy is closed.
        flushDeletes();
        m_host.reset();
        m_bank.close();
    }

    void plainTextInAndOut()
    {
        QPointer<NoteDialog> dialog = new NoteDialog;
        QSignalSpy saved(dialog.data(), &NoteDialog::sendSaveNote);
        Theme::current().useColor(QStringLiteral("95,182,2,255"));
        // Its button in the skin's colour, lighter under the pointer.
        auto *save = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"));
        QVERIFY(SeenColours::mostly(SeenColours::grab(save), QColor(95, 182, 2)));
        // The hover colour is the skin colour lightened by 20 in red and green: 95+20=115 and
        // 182+20=202, while blue stays at 2.
        QVERIFY(SeenColours::mostly(SeenColours::hovered(save), QColor(115, 202, 2)));
        // Markup, a newline and an escaped entity come back from text() unchanged, so the dialog
        // stores the string as plain text and does not render it.
        dialog->setText(QStringLiteral("<b>剂量</b>\n第二行 &amp;"));
        QCOMPARE(dialog->text(), QStringLiteral("<b>剂量</b>\n第二行 &amp;"));
        dialog->show();
        QVERIFY(dialog->isModal());
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QCOMPARE(saved.count(), 1);
        // The saved signal carries the exact string, markup and entity included.
        QCOMPARE(saved.last().at(0).toString(), QStringLiteral("<b>剂量</b>\n第二行 &amp;"));
        flushDeletes();
        QVERIFY(dialog.isNull()); // closing deletes it
    }

    void typedMarkupStaysText()
    {
        NoteDialog dialog;
        // The dialog lives on the stack, so deleting it on close would free it twice. Turning the
        // attribute off keeps it alive when it closes.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        QSignalSpy saved(&dialog, &NoteDialog::sendSaveNote);
        dialog.show();
        QTextEdit *edit = dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"));
        // With rich text refused, the typed angle brackets stay as characters, and the signal
        // hands them on unchanged.
        QVERIFY(!edit->acceptRichText());
        QTest::keyClicks(edit, QStringLiteral("<b>x</b>"));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QCOMPARE(saved.last().at(0).toString(), QStringLiteral("<b>x</b>"));
    }

    // The text box holds the focus as the dialog opens: typing goes on after the stored note.
    void typingGoesIntoTheNote()
    {
        NoteDialog dialog;
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.setText(QStringLiteral("旧笔记"));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // The window is first made active. QTRY then keeps processing events until the focus
        // reaches the text box, or until kWaitGuardMs runs out.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTextEdit *edit = dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), edit, TestSupport::kWaitGuardMs);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        // The typed letters land after the stored note, so the cursor starts at its end: "旧笔记"
        // becomes "旧笔记abc".
        QCOMPARE(dialog.text(), QStringLiteral("旧笔记abc"));
    }

    void closeButtonEmitsNothing()
    {
        QPointer<NoteDialog> dialog = new NoteDialog;
        QSignalSpy saved(dialog.data(), &NoteDialog::sendSaveNote);
        dialog->setText(QStringLiteral("旧笔记"));
        dialog->show();
        // The note is unchanged, so the exit button closes the dialog straight away, with no
        // question and no save signal.
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_exit"))->click();
        QCOMPARE(saved.count(), 0);
        flushDeletes();
        QVERIFY(dialog.isNull());
    }

    // Closing by Esc or the close button: a note as it was put in closes at once; a changed one
    // asks, every answer but 确定 (取消, the question's close button, Esc) keeps the dialog with
    // the change, and 确定 closes it without saving.
    void closingAChangedNoteAsks_data()
    {
        // There are six rows: each way (Esc or ×) with nothing typed, with "abc" typed, or with
        // "deleted". "deleted" is a marker that means select everything and delete it.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("typed");
        for (const QString way : {"Esc", "×"}) {
            const QByteArray w = way.toUtf8();
            QTest::newRow(w + ", as put in") << way << "";
            QTest::newRow(w + ", typed") << way << "abc";
            QTest::newRow(w + ", all deleted") << way << "deleted";
        }
    }
    void closingAChangedNoteAsks()
    {
        QFETCH(QString, way);
        QFETCH(QString, typed);
        // Esc goes to the focused child when there is one, otherwise to the dialog itself. "取消"
        // clicks pushButton_cancel and anything else clicks pushButton_exit, which is also the
        // close button of the ChoiceDialog question. Deferred deletes are flushed afterwards so
        // the checks see the result.
        const auto closeBy = [](QDialog *dialog, const QString &how) {
            if (how == "Esc")
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
            else
                dialog->findChild<QPushButton *>(how == "取消" ? "pushButton_cancel" : "pushButton_exit")->click();
            flushDeletes();
        };
        // Collects the visible ChoiceDialogs, which are the close questions a changed note raises.
        const auto questions = [] {
            QList<ChoiceDialog *> shown;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *q = qobject_cast<ChoiceDialog *>(w); q && q->isVisible())
                    shown << q;
            }
            return shown;
        };
        QPointer<NoteDialog> dialog = new NoteDialog;
        QSignalSpy saved(dialog.data(), &NoteDialog::sendSaveNote);
        dialog->setText(QStringLiteral("旧笔记"));
        dialog->show();
        QTextEdit *edit = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        edit->setFocus();
        if (typed == "deleted") {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
        } else if (!typed.isEmpty()) {
            QTest::keyClicks(edit, typed);
        }
        // The text is kept from before the first close, so each refused close can be checked to
        // leave the change in place.
        const QString text = dialog->text();
        closeBy(dialog, way);
        // With nothing typed, the first close removes the dialog at once: no question, no save.
        if (typed.isEmpty()) {
            QVERIFY(questions().isEmpty());
            QVERIFY(dialog.isNull());
            QCOMPARE(saved.count(), 0);
            return;
        }
        // Each refusal closes the question and keeps the dialog and its text. Closing the dialog
        // again then asks anew, so the loop meets a fresh question each time and ends with one
        // still open.
        for (const QString answer : {"取消", "×", "Esc"}) {
            QCOMPARE(questions().size(), 1);
            QCOMPARE(questions().first()->message(), NoteDialog::closeQuestionText());
            // The message is checked both through closeQuestionText() and against the literal
            // wording.
            QCOMPARE(questions().first()->message(), QStringLiteral("您修改的笔记还没有保存，关闭后将不再保留。确定要关闭吗？"));
            closeBy(questions().first(), answer);
            QVERIFY2(questions().isEmpty(), qPrintable(answer));
            QVERIFY2(dialog && dialog->isVisible(), qPrintable(answer));
            QCOMPARE(dialog->text(), text);
            closeBy(dialog, way);
        }
        QCOMPARE(questions().size(), 1);
        // The question's confirm button, 确定, is named pushButton_save. Confirming closes the note
        // dialog without emitting its save signal.
        questions().first()->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        flushDeletes();
        QVERIFY(dialog.isNull());
        QVERIFY(questions().isEmpty());
        QCOMPARE(saved.count(), 0);

        // The change saved: the dialog closes without asking, the note handed on.
        dialog = new NoteDialog;
        // The spy is new, because the earlier one watched a dialog that is now deleted.
        QSignalSpy savedNow(dialog.data(), &NoteDialog::sendSaveNote);
        dialog->setText(QStringLiteral("旧笔记"));
        dialog->show();
        edit = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("x"));
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        flushDeletes();
        QVERIFY(questions().isEmpty());
        QVERIFY(dialog.isNull());
        QCOMPARE(savedNow.count(), 1);
        QCOMPARE(savedNow.first().at(0).toString(), QStringLiteral("旧笔记x"));
    }

    void dragByBackground()
    {
        NoteDialog dialog;
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.move(200, 200);
        dialog.show();
        const QPoint start = dialog.pos();
        QWidget *background = dialog.findChild<QWidget *>(QStringLiteral("widget"));
        const QPoint at(300, 20); // above the text box, beside the title
        // The press at `at` records where the drag starts. The move event is built by hand, so its
        // buttons() reports the left button as held.
        QTest::mousePress(background, Qt::LeftButton, Qt::NoModifier, at);
        QMouseEvent move(QEvent::MouseMove, at + QPoint(30, 40), background->mapToGlobal(at + QPoint(30, 40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(background, &move);
        // The dialog follows the pointer by the same offset. For example, a start of (200, 200)
        // becomes (230, 240).
        QCOMPARE(dialog.pos(), start + QPoint(30, 40));
        QTest::mouseRelease(background, Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 40));
        // After the release, a move with no buttons held leaves the dialog where the drag ended.
        QMouseEvent after(QEvent::MouseMove, at + QPoint(90, 90), background->mapToGlobal(at + QPoint(90, 90)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(background, &after);
        QCOMPARE(dialog.pos(), start + QPoint(30, 40)); // the drag has ended
        // The right button starts no drag.
        QTest::mousePress(background, Qt::RightButton, Qt::NoModifier, at);
        // This resends the same move event, which still reports the left button as held. The
        // dialog stays put, so only a left press starts a drag.
        QApplication::sendEvent(background, &move);
        QCOMPARE(dialog.pos(), start + QPoint(30, 40));
    }

    void cellNotes_data()
    {
        QTest::addColumn<QString>("kind");
        // All five cell kinds that cell() builds are listed here; each gives one row.
        for (const char *kind : {"choice", "matching", "yesno", "blank", "free"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void cellNotes()
    {
        QFETCH(QString, kind);
        int queId = 0;
        QWidget *owner = cell(kind, &queId);
        QPushButton *button = noteButton(owner);
        // 添加笔记 is the button's text while the question has no note.
        QCOMPARE(button->text(), QStringLiteral("添加笔记"));

        // A window off the screen's corner, so where the dialog opens tells how it was placed.
        owner->window()->setGeometry(QRect(QPoint(0, 0), QSize(600, 500)).translated(
            QGuiApplication::primaryScreen()->availableGeometry().center() - QPoint(300, 250)));
        // The note typed as markup is kept literally.
        button->click();
        NoteDialog *dialog = openDialog();
        QVERIFY(dialog);
        // The dialog is already open and modal right after the click, while the stored note is
        // still being read.
        QVERIFY(dialog->isLoading());
        QVERIFY(waitLoaded(dialog));
        QVERIFY(dialog->isModal());
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(dialog->frameGeometry()));
        // Centred over the question's window, wherever the pointer is (the button pressed by keys).
        const QPoint middle = owner->window()->frameGeometry().center();
        // A tolerance of 4 in Manhattan length allows for frame rounding: an offset of (2, 2)
        // passes and (3, 2) fails.
        QVERIFY2((dialog->frameGeometry().center() - middle).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("dialog centre %1,%2, window centre %3,%4")
                                .arg(dialog->frameGeometry().center().x()).arg(dialog->frameGeometry().center().y())
                                .arg(middle.x()).arg(middle.y())));
        QCOMPARE(dialog->text(), QString());
        dialog->setText(QStringLiteral("<b>剂量</b>"));
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        // Waits for the background write to finish before the table and journal are read back.
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(scalar(QStringLiteral("select userNote from tQue where queId=?"), {queId}).toString(),
                 QStringLiteral("<b>剂量</b>"));
        // One save of the note adds exactly one Note journal row for the question.
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Note)), 1);
        // With a note stored, the button switches to 已有笔记.
        QCOMPARE(button->text(), QStringLiteral("已有笔记"));
        flushDeletes();

        // The next dialog reads the note afresh; closing it saves nothing.
        button->click();
        dialog = openDialog();
        QVERIFY(waitLoaded(dialog));
        QCOMPARE(dialog->text(), QStringLiteral("<b>剂量</b>"));
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_exit"))->click();
        flushDeletes();
        // Closing without saving leaves the journal at one row.
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Note)), 1);

        // An empty note clears it.
        button->click();
        dialog = openDialog();
        QVERIFY(waitLoaded(dialog));
        dialog->setText(QString());
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(button->text(), QStringLiteral("添加笔记"));
        QCOMPARE(scalar(QStringLiteral("select userNote from tQue where queId=?"), {queId}).toString(), QString());
        // Saving an empty note clears userNote and still adds a journal row, which makes two. The
        // button goes back to 添加笔记.
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Note)), 2);
    }

    void failedNoteWriteKeepsButton()
    {
        int queId = 0;
        QWidget *owner = cell(QStringLiteral("choice"), &queId);
        QPushButton *button = noteButton(owner);
        button->click();
        NoteDialog *dialog = openDialog();
        QVERIFY(waitLoaded(dialog));
        // The database is closed after the read and before the save, so the write fails with a
        // warning that matches "[Error:]". The button keeps 添加笔记.
        SqliteClass::getSqliteClass()->closeDatabase();
        dialog->setText(QStringLiteral("写不进去"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Error:\\]")));
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(button->text(), QStringLiteral("添加笔记"));
    }

    void cellDeletedWhileDialogOpen()
    {
        int queId = 0;
        QWidget *owner = cell(QStringLiteral("yesno"), &queId);
        noteButton(owner)->click();
        // A QPointer is used because the dialog is expected to be deleted along with the cell.
        QPointer<NoteDialog> dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isLoading()); // its note is still being read
        // Resetting the host deletes the cell. After the flush the dialog is gone too, while its
        // read is still running.
        m_host.reset(); // the page clears its cells
        flushDeletes();
        QVERIFY(dialog.isNull());
        // The read ends on its own; nothing of it reaches the cell or the dialog that are gone.
        QVERIFY(BankReader::instance().waitForIdle(10000));
        // Any queued result of the read is delivered here. It would reach only objects that were
        // already deleted.
        QCoreApplication::processEvents();
    }

    // A note that cannot be read is logged; the dialog shows the cell's note and takes edits.
    void noteReadFailureLeavesTheCellsNote()
    {
        int queId = 0;
        QWidget *owner = cell(QStringLiteral("choice"), &queId);
        // The database is closed before the click, so the background read fails and logs the
        // warning. The dialog still finishes loading, with empty text and the save button enabled.
        SqliteClass::getSqliteClass()->closeDatabase();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Error:\\]")));
        noteButton(owner)->click();
        NoteDialog *dialog = openDialog();
        QVERIFY(waitLoaded(dialog));
        QCOMPARE(dialog->text(), QString());
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->isEnabled());
    }
};

// The macro creates the application object and runs each private slot. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(tst_NoteDialog)
#include "tst_notedialog.moc"
