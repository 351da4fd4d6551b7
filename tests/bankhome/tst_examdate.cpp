// The exam-date dialog: tomorrow at first or the date it is given, any date emitted unchanged and only by the confirm
// button, closed and deleted either way, the skin colour on the confirm button, the window
// flags, the calendar's width and dragging.

#include <QCalendarWidget>
#include <QDateEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "BankHomeFixture.h"
#include "SeenColours.h"
#include "bankhome/SetExamTime.h"
#include "widgets/Theme.h"

// Each test opens its own dialog and holds it through a QPointer, so it can check that the dialog
// deleted itself.
class tst_ExamDate : public QObject
{
    Q_OBJECT

    QPointer<SetExamTime> open()
    {
        // No parent: only its own close deletes it, and the returned QPointer turns null then.
        auto *dialog = new SetExamTime;
        dialog->show();
        return dialog;
    }

    static void runDeferredDeletes()
    {
        // A close with WA_DeleteOnClose deletes through a posted DeferredDelete. Delivering those
        // events here, without an event loop, lets the QPointer be checked right after.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        BankHomeFixture::initTest();
    }

    void opensOnTheGivenDateOrTomorrow_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("shown");
        const QDate tomorrow = QDate::currentDate().addDays(1);
        QTest::newRow("none given") << false << QDate() << tomorrow;
        QTest::newRow("a stored date") << true << QDate(2031, 4, 12) << QDate(2031, 4, 12);
        QTest::newRow("a stored date in the past") << true << QDate(2020, 6, 1) << QDate(2020, 6, 1);
        // QDate(0, 13, 40) is invalid, so the dialog falls back to tomorrow, as when no date is
        // given.
        QTest::newRow("an unreadable stored date") << true << QDate(0, 13, 40) << tomorrow;
    }
    void opensOnTheGivenDateOrTomorrow()
    {
        QFETCH(bool, given);
        QFETCH(QDate, date);
        QFETCH(QDate, shown);
        QPointer<SetExamTime> dialog = open();
        // The spy exists before setDate, so the count of 1 below shows that setDate itself emits
        // nothing and only the click does.
        QSignalSpy spy(dialog.data(), &SetExamTime::sendDateTime);
        if (given)
            dialog->setDate(date);
        QCOMPARE(dialog->findChild<QDateEdit *>(QStringLiteral("dateEdit"))->date(), shown);
        // Confirmed as it opened, the date is handed back unchanged.
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toDate(), shown);
        runDeferredDeletes();
        QVERIFY(dialog.isNull());
    }

    void startsWithTomorrowAndTheForm()
    {
        QPointer<SetExamTime> dialog = open();
        auto *edit = dialog->findChild<QDateEdit *>(QStringLiteral("dateEdit"));
        QCOMPARE(edit->date(), QDate::currentDate().addDays(1));
        QVERIFY(edit->calendarPopup());
        // The popup calendar is as wide as the edit, which is 371 pixels.
        QCOMPARE(edit->calendarWidget()->width(), edit->width());
        QCOMPARE(edit->width(), 371);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("设置时间"));
        // Masking leaves only the two flags, so other window flags do not affect the comparison.
        QCOMPARE(dialog->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
                 Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QVERIFY(dialog->isModal());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        // Made in the theme's skin: its button filled with the skin's colour.
        QVERIFY(SeenColours::mostly(SeenColours::grab(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))),
                                    SeenColours::colour(Theme::current().color())));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->text(), QStringLiteral("确  定"));
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QVERIFY(!BankHomeFixture::screenshot(dialog.data(), QStringLiteral("bankhome-examdate.png")).isEmpty());
        // A fixed date and size (the edit's width, 240 high) give the calendar's picture the same
        // content on every run.
        edit->calendarWidget()->setSelectedDate(QDate(2027, 5, 20));
        edit->calendarWidget()->resize(edit->width(), 240);
        QVERIFY(!BankHomeFixture::screenshot(edit->calendarWidget(), QStringLiteral("bankhome-examdate-calendar.png")).isEmpty());
        dialog->close();
        runDeferredDeletes();
        QVERIFY(dialog.isNull());
    }

    void saveEmitsTheDateUnchanged_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("next year") << QDate::currentDate().addYears(1);
        QTest::newRow("a past date") << QDate(2001, 2, 28);
        QTest::newRow("leap day") << QDate(2028, 2, 29);
    }
    void saveEmitsTheDateUnchanged()
    {
        QFETCH(QDate, date);
        QPointer<SetExamTime> dialog = open();
        QSignalSpy spy(dialog.data(), &SetExamTime::sendDateTime);
        dialog->setDate(date);
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toDate(), date);
        runDeferredDeletes();
        QVERIFY(dialog.isNull());
    }

    void closeButtonEmitsNothing()
    {
        QPointer<SetExamTime> dialog = open();
        QSignalSpy spy(dialog.data(), &SetExamTime::sendDateTime);
        dialog->setDate(QDate(2030, 1, 1));
        // The count is checked after the deletion, so nothing emitted on the way to closing goes
        // unseen.
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_exit"))->click();
        runDeferredDeletes();
        QVERIFY(dialog.isNull());
        QCOMPARE(spy.count(), 0);
    }

    void skinColoursTheConfirmButton()
    {
        QPointer<SetExamTime> dialog = open();
        // The colour is changed after the dialog is shown, so this checks that the button follows
        // a skin change while open. The value is red, green, blue, alpha.
        Theme::current().useColor(QStringLiteral("20,100,240,255"));
        // Filled with the skin's colour, lighter under the pointer.
        auto *save = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_save"));
        QVERIFY(SeenColours::mostly(SeenColours::grab(save), QColor(20, 100, 240)));
        // Under the pointer, red and green are 20 higher (40 and 120) while blue stays at 240.
        QVERIFY(SeenColours::mostly(SeenColours::hovered(save), QColor(40, 120, 240)));
        dialog->close();
        runDeferredDeletes();
    }

    void dragsWithTheLeftButton()
    {
        QPointer<SetExamTime> dialog = open();
        dialog->move(100, 100);
        // The start position is read after exposure, once the window has been placed.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        const QPoint start = dialog->pos();
        // The events go straight to the dialog, with the global position mapped from the local one
        // as the pointer would have it.
        auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, dialog->mapToGlobal(local), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(dialog.data(), &event);
        };
        send(QEvent::MouseButtonPress, QPoint(20, 200), Qt::LeftButton, Qt::LeftButton);
        // A move of (50, 30) with the left button held moves the dialog by the same amount.
        send(QEvent::MouseMove, QPoint(70, 230), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(70, 230) - QPoint(50, 30), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(dialog->pos(), start + QPoint(50, 30));
        // The right button does not drag.
        const QPoint moved = dialog->pos();
        // The right button pressed and moved by (70, 60) leaves the position where it was.
        send(QEvent::MouseButtonPress, QPoint(20, 200), Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseMove, QPoint(90, 260), Qt::NoButton, Qt::RightButton);
        QCOMPARE(dialog->pos(), moved);
        dialog->close();
        runDeferredDeletes();
    }
};

QTEST_MAIN(tst_ExamDate)
#include "tst_examdate.moc"
