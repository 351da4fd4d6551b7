// The common dialogs: confirmation, message box and the busy overlay.

#include <QtTest>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "ShellFixtures.h"
#include "widgets/WaitingForm.h"
#include "platform/Compositing.h"
#include "platform/DesktopBrowser.h"
#include "widgets/WebLink.h"
#include "cells/NoteDialog.h"
#include "practice/ClearQuestionsRecord.h"
#include "practice/QuestionConfig.h"
#include "practice/ReturnQuestionsDialog.h"
#include "shell/AboutApp.h"
#include "shell/SkinDialog.h"

#include <memory>

namespace {
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint &screen)
{
    QMouseEvent event(type, QPointF(w->mapFromGlobal(screen)), QPointF(screen), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
const QString kGreen = QStringLiteral("background-color: rgb(85, 170, 0)");
} // namespace

class tst_CommonDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void cleanup() { ShellFixtures::cleanUp(); }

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
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Opaque, and shaped: the artwork's see-through corner is outside, its middle inside.
        QVERIFY(!dialog->testAttribute(Qt::WA_TranslucentBackground));
        const QRegion mask = dialog->mask();
        QVERIFY(!mask.isEmpty());
        QVERIFY(!mask.contains(QPoint(0, 0)));
        QVERIFY(mask.contains(dialog->rect().center()));
        QDir().mkpath(QDir::temp().filePath(QStringLiteral("studydesk-screenshots")));
        dialog->grab().save(QDir::temp().filePath(QStringLiteral("studydesk-screenshots/opaque-%1.png").arg(window)));
        dialog->hide();
    }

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
        DesktopBrowser::setOpenerForTests([&](const QUrl &url) {
            asked << url.toString();
            return browser;
        });
        QCOMPARE(WebLink::open(&page, address), opened);
        DesktopBrowser::setOpenerForTests({});
        auto *box = page.findChild<MyMessageBox *>();
        QCOMPARE(box != nullptr, told);
        if (box) {
            // The address stands in the message, selectable, to copy by hand.
            QVERIFY(box->isVisible());
            QVERIFY(box->message().contains(address));
            auto *label = box->findChild<QLabel *>("label_message");
            QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
            box->close();
        }
    }

    void choiceDialogLooks()
    {
        ChoiceDialog dialog;
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(dialog.isModal());
        auto *message = dialog.findChild<QLabel *>("label_message");
        QVERIFY(message->wordWrap());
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
        connect(&dialog, &ChoiceDialog::sendOk, &dialog, [&] { visibleAtSignal << dialog.isVisible(); });
        dialog.findChild<QPushButton *>("pushButton_save")->click();
        QCOMPARE(visibleAtSignal, QList<bool>{true});
        QVERIFY(!dialog.isVisible());
    }

    void closingWithoutOk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "pushButton_save_2";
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
        if (how == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.findChild<QPushButton *>(how)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(ok.count(), 0);
        // Hidden, not deleted: it can be shown again.
        dialog.show();
        QVERIFY(dialog.isVisible());
    }

    void returnConfirms_data()
    {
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
        QTest::keyClick(&dialog, Qt::Key(key));
        QCOMPARE(ok.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void choiceButtonColour()
    {
        ChoiceDialog dialog;
        auto *ok = dialog.findChild<QPushButton *>("pushButton_save");
        auto *cancel = dialog.findChild<QPushButton *>("pushButton_save_2");
        dialog.setButtonColor(QString());
        QVERIFY(ok->styleSheet().contains(kGreen));
        dialog.setButtonColor("0, 159, 168,255");
        for (QPushButton *b : {ok, cancel}) {
            QVERIFY(b->styleSheet().contains("background-color: rgba(0, 159, 168,255);}"));
            QVERIFY(b->styleSheet().contains("QPushButton:hover{background-color: rgba(20,179,168,255);}"));
        }
    }

    void messageBox()
    {
        MyMessageBox box;
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box.isModal());
        auto *message = box.findChild<QLabel *>("label_message");
        QVERIFY(message->wordWrap());
        QCOMPARE(message->text(), QStringLiteral("提醒"));
        box.setMessage("考试时间已过期,请重新设置.");
        QCOMPARE(message->text(), QStringLiteral("考试时间已过期,请重新设置."));
        auto *ok = box.findChild<QPushButton *>("pushButton_save");
        QVERIFY(ok->styleSheet().contains(kGreen));
        box.setButtonColor(QString()); // no test for empty: the template with an empty colour
        QVERIFY(ok->styleSheet().contains("background-color: rgba();"));
        box.setButtonColor("95,182,2,255");
        QVERIFY(ok->styleSheet().contains("rgba(115,202,2,255)"));
        for (const char *name : {"pushButton_save", "pushButton_exit"}) {
            box.show();
            QVERIFY(box.isVisible());
            box.findChild<QPushButton *>(name)->click();
            QVERIFY(!box.isVisible());
        }
    }

    void longMessageWraps()
    {
        ChoiceDialog dialog;
        dialog.setMessage(QString(60, QChar(0x9898)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *message = dialog.findChild<QLabel *>("label_message");
        QCOMPARE(message->geometry(), QRect(50, 70, 411, 61));
        QVERIFY(message->heightForWidth(411) > QFontMetrics(message->font()).height() * 1.5);
    }

    void dragging_data()
    {
        // Every frameless window of the program moves the same way.
        QTest::addColumn<QString>("window");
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
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();
        const QPoint press = start + QPoint(20, 10);
        // A right press starts no drag.
        sendMouse(&dialog, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, press);
        sendMouse(&dialog, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, press + QPoint(30, 30));
        QCOMPARE(dialog.pos(), start);
        sendMouse(&dialog, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, press);
        // A left press moves nothing below the drag distance, then drags by the mouse's offset.
        sendMouse(&dialog, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, press);
        sendMouse(&dialog, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, press + QPoint(1, 1));
        QCOMPARE(dialog.pos(), start);
        sendMouse(&dialog, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, press + QPoint(3, 40));
        QCOMPARE(dialog.pos(), start + QPoint(3, 40));
        sendMouse(&dialog, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, press + QPoint(3, 40));
        // After the release a move moves nothing.
        sendMouse(&dialog, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, press + QPoint(50, 50));
        QCOMPARE(dialog.pos(), start + QPoint(3, 40));
        dialog.hide();
    }

    void waitingForm()
    {
        QWidget page;
        page.resize(600, 400);
        auto *waiting = new WaitingForm(&page);
        QVERIFY(!waiting->isWindow());
        waiting->setGeometry(page.rect());
        page.show();
        waiting->show();
        auto *gif = waiting->findChild<QLabel *>("label_gif");
        QVERIFY(gif->movie());
        QVERIFY(gif->movie()->isValid());
        QCOMPARE(gif->movie()->state(), QMovie::Running);
        QCOMPARE(waiting->findChild<QLabel *>("label_text")->text(), QStringLiteral("正在加载请稍候..."));
        waiting->close();
        // The hidden overlay keeps its animation until it is deleted.
        QCOMPARE(gif->movie()->state(), QMovie::Running);
        delete waiting;
    }
};

QTEST_MAIN(tst_CommonDialogs)
#include "tst_commondialogs.moc"
