// The common dialogs: confirmation, message box (and the one way of telling the user through
// it), the text-button style they share, and the busy overlay.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/DialogStyles.h"
#include "widgets/UserNotice.h"
#include "TestSupport.h"
#include "SeenColours.h"
#include "ShellTestTools.h"
#include "core/PublicData.h"
#include "bankhome/SetExamTime.h"
#include "dataservices/DataRecoveryWidget.h"
#include "papers/YtRadioExamForm.h"
#include "ShellFixtures.h"
#include "widgets/WaitingForm.h"
#include "platform/Compositing.h"
#include "platform/DesktopBrowser.h"
#include "widgets/WebLink.h"
#include "WindowKeys.h"
#include "cells/NoteDialog.h"
#include "practice/ClearQuestionsRecord.h"
#include "practice/QuestionConfig.h"
#include "practice/ReturnQuestionsDialog.h"
#include "shell/AboutApp.h"
#include "shell/SkinDialog.h"
#include "widgets/Theme.h"

#include <memory>

namespace {
// Builds a mouse event at a global screen point and delivers it synchronously with sendEvent,
// skipping the window system, so the drag test sets exact positions and button states itself.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint &screen)
{
    // The local position is worked out from the global one through mapFromGlobal, so a point stays
    // right after the window has moved; button is the one that changed, and buttons are the ones
    // held after the event.
    QMouseEvent event(type, QPointF(w->mapFromGlobal(screen)), QPointF(screen), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
// Any check that is given an empty colour expects this fill.
const QColor kGreen(85, 170, 0); // the boxes' own button colour

// Whether the button is seen filled with the colour.
bool filled(QPushButton *button, const QColor &colour)
{
    // Grabs what the button actually paints and asks SeenColours whether the colour covers most of
    // it, so the check is on pixels rather than on style sheet text.
    return SeenColours::mostly(SeenColours::grab(button), colour);
}
} // namespace

// A Qt Test class: each private slot is one test, each _data slot supplies that test's rows, and
// QTEST_MAIN runs them in the order they are declared.
class tst_CommonDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test.
    void initTestCase() { ShellFixtures::initShellTest(); }
    // Runs after each test function, so shell state left by one test does not reach the next.
    void cleanup() { ShellFixtures::cleanUp(); }

    // Each row names the dialog class as a string, and the test builds that class in its if-chain.
    void withoutCompositorTheDialogIsCutToItsArtwork_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("ChoiceDialog") << "ChoiceDialog";
        QTest::newRow("MyMessageBox") << "MyMessageBox";
        QTest::newRow("NoteDialog") << "NoteDialog";
    }

    void withoutCompositorTheDialogIsCutToItsArtwork()
    {
        QFETCH(QString, window);
        // The override holds 0 only while the dialog is constructed and is changed to -1 before
        // show, so everything checked below was decided by the constructor.
        Compositing::overrideForTests(0);
        std::unique_ptr<QWidget> dialog;
        if (window == QLatin1String("ChoiceDialog"))
            dialog = std::make_unique<ChoiceDialog>();
        else if (window == QLatin1String("MyMessageBox"))
            dialog = std::make_unique<MyMessageBox>();
        else
            dialog = std::make_unique<NoteDialog>();
        Compositing::overrideForTests(-1);
        dialog->show();
        // The mask is only read after the window is exposed, so the shape must be in place by the
        // time it is first shown.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Opaque, and shaped: the artwork's see-through corner is outside, its middle inside.
        QVERIFY(!dialog->testAttribute(Qt::WA_TranslucentBackground));
        const QRegion mask = dialog->mask();
        QVERIFY(!mask.isEmpty());
        // The top-left pixel lies in the artwork's see-through corner, so the mask must leave it
        // out.
        QVERIFY(!mask.contains(QPoint(0, 0)));
        QVERIFY(mask.contains(dialog->rect().center()));
        // Saves a screenshot named after the row under TestSupport's shot path.
        dialog->grab().save(TestSupport::shotPath(QStringLiteral("opaque-%1.png").arg(window)));
        dialog->hide();
    }

    // Columns: the address, what the fake browser answers, the expected return of WebLink::open,
    // and whether a message box must appear; the file address is neither opened nor told.
    void webAddressWithoutBrowserIsShown_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("told");
        QTest::newRow("browser takes it") << "https://www.example.com/a?b=1" << true << true << false;
        QTest::newRow("no browser") << "https://www.example.com/a?b=1" << false << false << true;
        QTest::newRow("not a web address") << "file:///etc/passwd" << false << false << false;
    }

    void webAddressWithoutBrowserIsShown()
    {
        QFETCH(QString, address);
        QFETCH(bool, browser);
        QFETCH(bool, opened);
        QFETCH(bool, told);
        QWidget page;
        page.show();
        QStringList asked;
        // Replaces the real browser opener with a lambda that records each URL and returns the
        // row's browser flag; it captures by reference, so it must be cleared before asked and
        // browser go out of scope.
        DesktopBrowser::setOpenerForTests([&](const QUrl &url) {
            asked << url.toString();
            return browser;
        });
        // WebLink::open's return value must match whether the browser accepted the address.
        QCOMPARE(WebLink::open(&page, address), opened);
        // An empty function clears the test opener so that later tests reach the real one.
        DesktopBrowser::setOpenerForTests({});
        // The box is searched among page's children, so it counts only when WebLink::open parents
        // it to the page it was given.
        auto *box = page.findChild<MyMessageBox *>();
        QCOMPARE(box != nullptr, told);
        if (box) {
            // The address stands under the message in a read-only field, to copy by hand; the
            // keys reach it: Tab from 确定, then Ctrl+C puts it on the clipboard.
            QVERIFY(box->isVisible());
            QVERIFY(box->message().contains(QStringLiteral("请复制下面的网址")));
            auto *field = box->findChild<QLineEdit *>("lineEdit_copy");
            QVERIFY2(field && field->isVisible(), "the address stands in no field");
            QCOMPARE(field->text(), address);
            QVERIFY(field->isReadOnly());
            // The box must be the active window before key clicks can move its focus.
            QApplication::setActiveWindow(box);
            QVERIFY(QTest::qWaitForWindowActive(box));
            // Clearing the clipboard first means the compare after Ctrl+C proves the copy came
            // from the field.
            QApplication::clipboard()->clear();
            // Sends at most four Tabs and stops as soon as the field has focus, so the field may
            // be anywhere within four steps of the starting focus.
            for (int i = 0; i < 4 && box->focusWidget() != field; ++i)
                WindowKeys::click(box, Qt::Key_Tab);
            QVERIFY2(box->focusWidget() == field, "Tab never reaches the address");
            WindowKeys::click(box, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), address);
            // Copying must leave the box open.
            QVERIFY(box->isVisible());
            box->close();
        }
    }

    // A box given a page as its parent is still a window of its own over the page, not a child
    // drawn inside it (and so cut by it).
    void boxesWithAPageAreWindows_data()
    {
        // The kept row goes through showIn with a caller-held pointer; the other two rows parent a
        // box to the page directly.
        QTest::addColumn<QString>("box");
        QTest::newRow("notice") << "notice";
        QTest::newRow("notice kept by the page") << "kept";
        QTest::newRow("confirmation") << "choice";
    }
    void boxesWithAPageAreWindows()
    {
        QFETCH(QString, box);
        QWidget page;
        page.resize(300, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // showIn fills this slot with the box it shows; being a QPointer, it turns null if the box
        // is deleted.
        QPointer<MyMessageBox> kept;
        QWidget *shown = nullptr;
        if (box == QLatin1String("notice"))
            shown = UserNotice::show(&page, QStringLiteral("提醒"));
        else if (box == QLatin1String("kept"))
            shown = UserNotice::showIn(kept, UserNotice::Notice{QStringLiteral("提醒"), &page, QString()});
        else {
            // Parented to the page and shown without exec, so the test goes on while it is up.
            auto *choice = new ChoiceDialog(&page);
            choice->show();
            shown = choice;
        }
        QVERIFY(shown);
        // Still a window of its own even though it has a parent.
        QVERIFY(shown->isWindow());
        // The parent stays the page, so the page owns and deletes the box.
        QCOMPARE(shown->parentWidget(), &page);
        QVERIFY(shown->isVisible());
        // The page is 300 pixels wide, so a box wider than that could not be seen whole if it were
        // drawn inside the page.
        QVERIFY(shown->size().width() > page.width());
    }

    void choiceDialogLooks()
    {
        // Never shown: the flags, the attribute and the modality checked here are all set by the
        // constructor.
        ChoiceDialog dialog;
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(dialog.isModal());
        auto *message = dialog.findChild<QLabel *>("label_message");
        QVERIFY(message->wordWrap());
        // The default message, which setMessage replaces below.
        QCOMPARE(message->text(), QStringLiteral("您确定要退出吗？"));
        dialog.setMessage("确定要退出程序吗？");
        QCOMPARE(message->text(), QStringLiteral("确定要退出程序吗？"));
        dialog.setTitle("删除");
        QCOMPARE(dialog.findChild<QLabel *>("label_title")->text(), QStringLiteral("删除"));
    }

    // OK runs the receivers of sendOk() while the dialog is still up, then hides it.
    void okSendsBeforeHiding()
    {
        ChoiceDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QList<bool> visibleAtSignal;
        // The lambda runs directly inside click(), so it records whether the dialog was still
        // visible at the moment sendOk was emitted.
        connect(&dialog, &ChoiceDialog::sendOk, &dialog, [&] { visibleAtSignal << dialog.isVisible(); });
        dialog.findChild<QPushButton *>("pushButton_save")->click();
        // Exactly one emission, and it happened while the dialog was still visible.
        QCOMPARE(visibleAtSignal, QList<bool>{true});
        QVERIFY(!dialog.isVisible());
    }

    void closingWithoutOk_data()
    {
        // Holds a button object name, or "escape" for the key.
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "pushButton_cancel";
        QTest::newRow("close button") << "pushButton_exit";
        QTest::newRow("Escape") << "escape";
    }
    void closingWithoutOk()
    {
        QFETCH(QString, how);
        ChoiceDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy ok(&dialog, &ChoiceDialog::sendOk);
        // Escape goes to the dialog itself, not to any button.
        if (how == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.findChild<QPushButton *>(how)->click();
        QVERIFY(!dialog.isVisible());
        // None of the three ways may emit sendOk.
        QCOMPARE(ok.count(), 0);
        // Hidden, not deleted: it can be shown again.
        dialog.show();
        QVERIFY(dialog.isVisible());
    }

    void returnConfirms_data()
    {
        // Kept as int and cast back to Qt::Key when the key is sent.
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void returnConfirms()
    {
        QFETCH(int, key);
        ChoiceDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy ok(&dialog, &ChoiceDialog::sendOk);
        // Sent to the dialog with no button clicked; both keys must emit sendOk exactly once and
        // hide the dialog.
        QTest::keyClick(&dialog, Qt::Key(key));
        QCOMPARE(ok.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void choiceButtonColour()
    {
        ChoiceDialog dialog;
        auto *ok = dialog.findChild<QPushButton *>("pushButton_save");
        auto *cancel = dialog.findChild<QPushButton *>("pushButton_cancel");
        // An empty colour must leave OK in the boxes' own green.
        dialog.setButtonColor(QString());
        QVERIFY(filled(ok, kGreen));
        // The string is red, green, blue and alpha separated by commas, with spaces allowed; the
        // expected fill ignores the alpha of 255.
        dialog.setButtonColor("0, 159, 168,255");
        for (QPushButton *b : {ok, cancel}) {
            QVERIFY(filled(b, QColor(0, 159, 168)));
            // Under the pointer the button lightens.
            QVERIFY(SeenColours::mostly(SeenColours::hovered(b), QColor(20, 179, 168)));
        }
    }

    void messageBox()
    {
        MyMessageBox box;
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box.isModal());
        auto *message = box.findChild<QLabel *>("label_message");
        QVERIFY(message->wordWrap());
        // The default message before setMessage.
        QCOMPARE(message->text(), QStringLiteral("提醒"));
        box.setMessage("考试时间已过期，请重新设置。");
        QCOMPARE(message->text(), QStringLiteral("考试时间已过期，请重新设置。"));
        auto *ok = box.findChild<QPushButton *>("pushButton_save");
        QVERIFY(filled(ok, kGreen));
        box.setButtonColor(QString()); // an empty colour changes nothing (as in the choice dialog)
        QVERIFY(filled(ok, kGreen));
        box.setButtonColor("95,182,2,255");
        QVERIFY(filled(ok, QColor(95, 182, 2)));
        // Under the pointer the button lightens.
        QVERIFY(SeenColours::mostly(SeenColours::hovered(ok), QColor(115, 202, 2)));
        // The box is shown again on each pass because the previous click hid it; OK and the close
        // button must both hide it.
        for (const char *name : {"pushButton_save", "pushButton_exit"}) {
            box.show();
            QVERIFY(box.isVisible());
            box.findChild<QPushButton *>(name)->click();
            QVERIFY(!box.isVisible());
        }
    }

    // The one way of telling the user, each kind: the text and look it shows, its buttons, the
    // result the button gives, and whether the box outlives its closing.
    void userNotice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("colour"); // of the button; empty: the box's own green
        QTest::addColumn<bool>("acknowledge"); // the button (else the close button)
        // The QDialog result that finished() must carry.
        QTest::addColumn<int>("result");
        // Whether the box still exists after deferred deletes are flushed.
        QTest::addColumn<bool>("kept");
        const int accepted = QDialog::Accepted;
        const int rejected = QDialog::Rejected;
        // The kind selects the UserNotice entry point: show, show with selectable text, showOnce,
        // showIn, showShared or showAndWait.
        QTest::newRow("own box, acknowledged") << "show" << "95,182,2,255" << true << accepted << false;
        QTest::newRow("own box, closed") << "show" << "" << false << rejected << false;
        QTest::newRow("own box, selectable text") << "selectable" << "" << true << accepted << false;
        QTest::newRow("once per key") << "once" << "" << true << accepted << false;
        // Kept, because the box stays in the caller's slot.
        QTest::newRow("page's box") << "in" << "31,159,249,255" << true << accepted << true;
        // Kept, because the group holds its box until dismissShared.
        QTest::newRow("group's box in the skin colour") << "shared" << "41,157,216,255" << true << accepted << true;
        QTest::newRow("waits, acknowledged") << "wait" << "95,182,2,255" << true << accepted << false;
        QTest::newRow("waits, closed") << "wait" << "" << false << rejected << false;
    }

    void userNotice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, colour);
        QFETCH(bool, acknowledge);
        QFETCH(int, result);
        QFETCH(bool, kept);
        // Called first so that each row starts from the same UserNotice state.
        UserNotice::resetForTests();
        const QString text = QStringLiteral("试卷列表读取失败，请稍后重试。");
        const QString group = QStringLiteral("tests");
        const Skin skin = Theme::current().skin();
        // useColor changes the global theme, so the scope guard restores the saved skin even when
        // a check returns early.
        auto restoreSkin = qScopeGuard([skin] { Theme::current().use(skin); });
        Theme::current().useColor(colour);
        // Title, text, the one button and its colour, modality, whether the text can be selected.
        auto describe = [&](MyMessageBox *box) {
            auto *ok = box->findChild<QPushButton *>("pushButton_save");
            // An empty row colour expects kGreen; otherwise SeenColours turns the string into a
            // QColor.
            const bool coloured = filled(ok, colour.isEmpty() ? kGreen : SeenColours::colour(colour));
            const bool selectable = box->findChild<QLabel *>("label_message")->textInteractionFlags()
                                    & Qt::TextSelectableByMouse;
            // Every field is a string, so the whole description compares as one QStringList and a
            // mismatch shows which field differs.
            return QStringList{box->findChild<QLabel *>("label_title")->text(), box->message(), ok->text(),
                               QString::number(ok->isVisible()), QString::number(coloured),
                               QString::number(box->isModal()), QString::number(selectable)};
        };
        // Every kind must show the same title, text, OK label, a visible and coloured button and
        // modality; the text is selectable only in the selectable row.
        const QStringList expected{QStringLiteral("提示"), text, QStringLiteral("确  定"), "1", "1", "1",
                                   kind == QLatin1String("selectable") ? "1" : "0"};
        auto press = [&](MyMessageBox *box) {
            // Acknowledging clicks OK and should give Accepted; otherwise the close button is
            // clicked and should give Rejected.
            box->findChild<QPushButton *>(acknowledge ? "pushButton_save" : "pushButton_exit")->click();
        };

        UserNotice::Notice notice;
        notice.text = text;
        notice.buttonColour = colour;
        if (kind == QLatin1String("wait")) {
            QStringList shown;
            // showAndWait blocks in its own loop, and this zero-delay timer runs inside that loop,
            // finds the box as the active modal widget, records it and presses; if no modal box is
            // found, shown stays empty and the compare fails.
            QTimer::singleShot(0, this, [&] {
                if (auto *box = qobject_cast<MyMessageBox *>(QApplication::activeModalWidget())) {
                    shown = describe(box);
                    press(box);
                }
            });
            QCOMPARE(UserNotice::showAndWait(notice), result);
            QCOMPARE(shown, expected);
            // Flushes deferred deletes, after which no MyMessageBox may remain among the top
            // levels.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(ShellTestTools::topLevels<MyMessageBox>(false).isEmpty());
            // The remaining checks only apply to non-blocking boxes.
            return;
        }

        QPointer<MyMessageBox> slot;
        // A QPointer, so once the box is deleted it reads null and the kept check can tell.
        QPointer<MyMessageBox> box;
        if (kind == QLatin1String("show")) {
            box = UserNotice::show(notice);
        } else if (kind == QLatin1String("selectable")) {
            // The third argument asks for selectable text, which the expected description checks.
            box = UserNotice::show(nullptr, text, true);
        } else if (kind == QLatin1String("once")) {
            box = UserNotice::showOnce(QStringLiteral("list"), nullptr, text);
            QVERIFY(UserNotice::wasShown(QStringLiteral("list")));
            // A second showOnce with the same key returns null.
            QVERIFY(!UserNotice::showOnce(QStringLiteral("list"), nullptr, text)); // told already
        } else if (kind == QLatin1String("in")) {
            UserNotice::showIn(slot, {QStringLiteral("先前的消息"), nullptr, colour});
            // The second call reuses the box already in the slot and gives it the new text.
            box = UserNotice::showIn(slot, notice); // the same box takes the new text
            QCOMPARE(box.data(), slot.data());
        } else {
            UserNotice::showShared(group, QStringLiteral("先前的消息"));
            box = UserNotice::showShared(group, text);
            // lastShared reports the newest text given to the group.
            QCOMPARE(UserNotice::lastShared(group), text);
        }
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // Even the in and shared rows, which make two calls, leave exactly one box.
        QCOMPARE(ShellTestTools::topLevels<MyMessageBox>().size(), 1); // never a second box
        QCOMPARE(describe(box), expected);
        QSignalSpy finished(box.data(), &QDialog::finished);
        press(box);
        QCOMPARE(finished.size(), 1);
        // The single finished() carries the row's result.
        QCOMPARE(finished.first().at(0).toInt(), result);
        // By now the box is either already deleted or hidden.
        QVERIFY(!box || !box->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the flush, only boxes held by a slot or a group survive.
        QCOMPARE(!box.isNull(), kept);
        if (kind == QLatin1String("in")) {
            // The slot's box belongs to the caller, so it is deleted here before the next row
            // counts top levels.
            delete slot;
        } else if (kind == QLatin1String("shared")) {
            UserNotice::dismissShared(group);
            QVERIFY(!box);
            // Dismissing the group deletes its box and forgets its last text.
            QVERIFY(UserNotice::lastShared(group).isEmpty());
        }
    }

    // A notice that belongs to a page goes with it.
    void userNoticeGoesWithItsPage()
    {
        // Made on the heap so it can be deleted in the middle of the test.
        auto *page = new QWidget;
        page->show();
        QPointer<MyMessageBox> box = UserNotice::show(page, QStringLiteral("学习记录读取失败，请稍后再试。"));
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->parentWidget(), page);
        // Deleting the page deletes its child box, which nulls the QPointer.
        delete page;
        QVERIFY(!box);
    }

    // The dialogs with text buttons in the skin colour take the one style of the common dialogs.
    void textButtonsShareOneStyle_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("note") << "NoteDialog" << QStringList{"pushButton_save"};
        QTest::newRow("exam date") << "SetExamTime" << QStringList{"pushButton_save"};
        QTest::newRow("paper title") << "YtRadioExamForm" << QStringList{"pushButton_ok", "pushButton_cancel"};
        QTest::newRow("return to questions") << "ReturnQuestionsDialog"
                                             << QStringList{"pushButton_next", "pushButton_returnquestions"};
        QTest::newRow("clear records") << "ClearQuestionsRecord" << QStringList{"pushButton_save", "pushButton_cancel"};
        QTest::newRow("data repair") << "DataRecoveryWidget" << QStringList{"pushButton_startdatarecovery"};
    }

    void textButtonsShareOneStyle()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, buttons);
        // Each dialog is built before the colour is applied, so its buttons must follow a theme
        // change made after construction.
        const QString colour = QStringLiteral("31,159,249,255");
        std::unique_ptr<QWidget> w;
        if (dialog == QLatin1String("NoteDialog")) {
            auto *d = new NoteDialog;
            Theme::current().useColor(colour);
            w.reset(d);
        } else if (dialog == QLatin1String("SetExamTime")) {
            auto *d = new SetExamTime;
            Theme::current().useColor(colour);
            w.reset(d);
        } else if (dialog == QLatin1String("YtRadioExamForm")) {
            auto *d = new YtRadioExamForm;
            Theme::current().useColor(colour);
            w.reset(d);
        } else if (dialog == QLatin1String("ReturnQuestionsDialog")) {
            auto *d = new ReturnQuestionsDialog;
            Theme::current().useColor(colour);
            w.reset(d);
        } else if (dialog == QLatin1String("ClearQuestionsRecord")) {
            auto *d = new ClearQuestionsRecord;
            Theme::current().useColor(colour);
            w.reset(d);
        } else {
            auto *d = new DataRecoveryWidget;
            Theme::current().useColor(colour);
            w.reset(d);
        }
        for (const QString &name : buttons) {
            auto *button = w->findChild<QPushButton *>(name);
            QVERIFY2(button, qPrintable(name));
            // startsWith lets a dialog add its own rules after the shared style.
            QVERIFY2(button->styleSheet().startsWith(DialogStyles::textButtonStyle(colour)), qPrintable(name));
        }
    }

    void longMessageWraps()
    {
        ChoiceDialog dialog;
        // Sixty copies of one wide character, far more than fits on one line.
        dialog.setMessage(QString(60, QChar(0x9898)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *message = dialog.findChild<QLabel *>("label_message");
        // The label keeps a fixed 411 by 61 rectangle at 50,70, so long text has to wrap instead
        // of widening the dialog.
        QCOMPARE(message->geometry(), QRect(50, 70, 411, 61));
        // More than one and a half lines of height at width 411 proves the text wraps onto at
        // least two lines.
        QVERIFY(message->heightForWidth(411) > QFontMetrics(message->font()).height() * 1.5);
    }

    void dragging_data()
    {
        // Every frameless window of the program moves the same way.
        QTest::addColumn<QString>("window");
        // Every row runs the same drag sequence.
        for (const char *name : {"ChoiceDialog", "MyMessageBox", "AboutApp", "SkinDialog", "NoteDialog",
                                  "ReturnQuestionsDialog", "QuestionConfig", "ClearQuestionsRecord"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void dragging()
    {
        QFETCH(QString, window);
        std::unique_ptr<QWidget> owned;
        if (window == QLatin1String("ChoiceDialog"))
            owned = std::make_unique<ChoiceDialog>();
        else if (window == QLatin1String("MyMessageBox"))
            owned = std::make_unique<MyMessageBox>();
        else if (window == QLatin1String("AboutApp"))
            owned = std::make_unique<AboutApp>();
        else if (window == QLatin1String("SkinDialog"))
            owned = std::make_unique<SkinDialog>();
        else if (window == QLatin1String("NoteDialog"))
            owned = std::make_unique<NoteDialog>();
        else if (window == QLatin1String("ReturnQuestionsDialog"))
            owned = std::make_unique<ReturnQuestionsDialog>();
        else if (window == QLatin1String("QuestionConfig"))
            owned = std::make_unique<QuestionConfig>();
        else
            owned = std::make_unique<ClearQuestionsRecord>();
        QWidget &dialog = *owned;
        // Moved to a known place before being shown.
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Read after exposure, because the window system may place the window somewhere else.
        const QPoint start = dialog.pos();
        // Twenty pixels right and ten down from the window's corner, inside the window.
        const QPoint press = start + QPoint(20, 10);
        // A right press starts no drag.
        sendMouse(&dialog, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, press);
        sendMouse(&dialog, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, press + QPoint(30, 30));
        QCOMPARE(dialog.pos(), start);
        sendMouse(&dialog, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, press);
        // A left press moves nothing below the drag distance, then drags by the mouse's offset.
        sendMouse(&dialog, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, press);
        // An offset of 1,1 stays below the drag distance.
        sendMouse(&dialog, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, press + QPoint(1, 1));
        QCOMPARE(dialog.pos(), start);
        sendMouse(&dialog, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, press + QPoint(3, 40));
        // Once the drag distance is passed, the window moves by the whole offset from the press
        // point, here 3,40, not only by the part beyond the threshold.
        QCOMPARE(dialog.pos(), start + QPoint(3, 40));
        sendMouse(&dialog, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, press + QPoint(3, 40));
        // After the release a move moves nothing.
        sendMouse(&dialog, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, press + QPoint(50, 50));
        // The window stays where the drag left it.
        QCOMPARE(dialog.pos(), start + QPoint(3, 40));
        dialog.hide();
    }

    void waitingForm()
    {
        QWidget page;
        page.resize(600, 400);
        // A child of the page, not a window, so it draws as an overlay inside the page.
        auto *waiting = new WaitingForm(&page);
        QVERIFY(!waiting->isWindow());
        // Covers the whole page.
        waiting->setGeometry(page.rect());
        page.show();
        waiting->show();
        auto *gif = waiting->findChild<QLabel *>("label_gif");
        QVERIFY(gif->movie());
        QVERIFY(gif->movie()->isValid());
        QCOMPARE(gif->movie()->state(), QMovie::Running);
        QCOMPARE(waiting->findChild<QLabel *>("label_text")->text(), QStringLiteral("正在加载，请稍候……"));
        // gif is still used after this, so close must only hide the form here.
        waiting->close();
        // The hidden overlay keeps its animation until it is deleted.
        QCOMPARE(gif->movie()->state(), QMovie::Running);
        // Deleted explicitly before the page goes out of scope.
        delete waiting;
    }
};

// Creates the QApplication the widgets need and runs every private slot.
QTEST_MAIN(tst_CommonDialogs)
#include "tst_commondialogs.moc"
