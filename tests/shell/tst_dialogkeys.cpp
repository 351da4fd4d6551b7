// Keys in the dialogs of studydesk: every dialog closes with Esc, and a dialog with one button
// takes Return on that button. Keys are delivered as the display delivers them, to the window
// (which hands them to its focus widget), once with the dialog active (a window manager, or a
// modal dialog without one) and once with no window active (no window manager).

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "bankhome/SetExamTime.h"
#include "cells/NoteDialog.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "dataservices/FeedbackDialog.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "exam/HelpDialog.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "exam/ComputerExamScreens.h"
#include "papers/MyTxtBook.h"
#include "practice/ClearQuestionsRecord.h"
#include "practice/QuestionConfig.h"
#include "practice/ReturnQuestionsDialog.h"
#include "reports/ToHtmlDialog.h"
#include "shell/AboutApp.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/DialogStyles.h"
#include "platform/FocusFrame.h"
#include "widgets/MyMessageBox.h"
#include "ShellFixtures.h"
#include "WindowKeys.h"
#include "widgets/Theme.h"
#include "EventWait.h"

using ShellFixtures::ProgramFolder;

namespace {
const QString kColour = QStringLiteral("95,182,2,255");

using Maker = std::function<QWidget *()>;

// The dialog as its owner sets it up; the synchronisation dialog is closed by its owner when
// it answers, as the main window does.
const QMap<QString, Maker> &makers()
{
    static const QMap<QString, Maker> table{
        {"message", [] {
             auto *d = new MyMessageBox;
             d->setMessage(QStringLiteral("备份完成"));
             return d;
         }},
        {"choice", [] {
             auto *d = new ChoiceDialog;
             d->setMessage(QStringLiteral("确定要退出程序吗？"));
             return d;
         }},
        {"about", [] { return new AboutApp; }},
        {"feedback", [] { return new FeedbackDialog; }},
        {"examdate", [] { return new SetExamTime; }},
        {"clearrecords", [] { return new ClearQuestionsRecord; }},
        {"practicesettings", [] { return new QuestionConfig; }},
        {"returnquestions", [] { return new ReturnQuestionsDialog; }},
        {"textbook", [] { return new MyTxtBook; }},
        {"note", [] {
             auto *d = new NoteDialog;
             Theme::current().useColor(kColour);
             return d;
         }},
        {"html", [] { return new ToHtmlDialog; }},
        {"examhelp", [] { return new HelpDialog; }},
        {"checkin", [] { return new ComputerExamWelcomeDialog; }},
        {"candidate", [] { return new ComputerExamLoginDialog; }},
        {"titlelevel", [] { return new RadioExamForm; }},
        {"paperdescription", [] {
             auto *d = new QuestionTypeTipDialog;
             d->setPaperSections({QStringLiteral("A1型题"), QStringLiteral("B1型题")});
             d->setTypeDescriptions({QStringLiteral("每一道题下面有A、B、C、D、E五个备选答案。")});
             return d;
         }},
        {"nextsection", [] { return new ExamTipDialog(ExamTipDialog::Kind::NextSection); }},
        {"submit", [] { return new ExamTipDialog(ExamTipDialog::Kind::Submit); }},
        {"score", [] { return new ExamTipDialog(ExamTipDialog::Kind::Score); }},
        {"refusedmove", [] { return new ExamTipDialog(ExamTipDialog::Kind::RefusedMove); }},
        {"backup", [] {
             auto *d = new ConfigDialog;
             Theme::current().useColor(kColour);
             return d;
         }},
        {"sync", [] {
             auto *d = new DataSynchronizationDialog;
             Theme::current().useColor(kColour);
             QObject::connect(d, &DataSynchronizationDialog::sendDataSychronizationType, d, &QWidget::close);
             return d;
         }},
        {"repair", [] {
             auto *d = new DataRecoveryWidget;
             Theme::current().useColor(kColour);
             return d;
         }},
        {"subjects", [] {
             auto *d = new SelectSubjectsDialog;
             Theme::current().useColor(kColour);
             return d;
         }},
    };
    return table;
}

// As the display hands a key over: to the window, which passes it to its focus widget.
void press(QWidget *window, Qt::Key key)
{
    WindowKeys::click(window, key);
}

bool gone(const QPointer<QWidget> &dialog)
{
    return !dialog || !dialog->isVisible();
}
} // namespace

class tst_DialogKeys : public QObject
{
    Q_OBJECT

    // Shows the dialog active, or with no window active.
    QPointer<QWidget> open(const QString &name, bool active)
    {
        QPointer<QWidget> dialog = makers().value(name)();
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        if (active) {
            QApplication::setActiveWindow(dialog);
            if (!QTest::qWaitForWindowActive(dialog))
                return nullptr;
        } else {
            QApplication::setActiveWindow(nullptr);
            QCoreApplication::processEvents();
            if (QApplication::activeWindow())
                return nullptr;
        }
        return dialog;
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        DialogStyles::applyFocusFrame();
    }
    void init()
    {
        ShellFixtures::resetPublicData();
        m_program.reset(new ProgramFolder);
        QVERIFY(ShellFixtures::makeDemoProgram(*m_program));
    }
    void cleanup()
    {
        ShellFixtures::cleanUp();
        m_program.reset();
    }

    void escapeCloses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("active");
        for (const QString &name : makers().keys()) {
            QTest::newRow(qPrintable(name + " active")) << name << true;
            QTest::newRow(qPrintable(name + " no window active")) << name << false;
        }
    }
    void escapeCloses()
    {
        QFETCH(QString, name);
        QFETCH(bool, active);
        QPointer<QWidget> dialog = open(name, active);
        QVERIFY(dialog);
        press(dialog, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(gone(dialog), TestSupport::kWaitGuardMs);
        delete dialog.data();
    }

    // Return presses the one button of the dialog, whatever held the focus when it opened.
    void returnPressesTheButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("active");
        const QList<QPair<QString, QString>> rows{
            {"message", "pushButton_save"},        {"choice", "pushButton_save"},
            {"examdate", "pushButton_save"},
            {"examhelp", "btn_confirm"},           {"checkin", "btn_login"},
            {"paperdescription", "btn_confirm"},   {"refusedmove", "btn_confirm"},
            {"sync", "pushButton_startdatasync"},  {"repair", "pushButton_startdatarecovery"},
            {"about", "pushButton_ok"},
        };
        for (const auto &row : rows) {
            QTest::newRow(qPrintable(row.first + " active")) << row.first << row.second << true;
            QTest::newRow(qPrintable(row.first + " no window active")) << row.first << row.second << false;
        }
    }
    void returnPressesTheButton()
    {
        QFETCH(QString, name);
        QFETCH(QString, button);
        QFETCH(bool, active);
        QPointer<QWidget> dialog = open(name, active);
        QVERIFY(dialog);
        auto *target = dialog->findChild<QPushButton *>(button);
        QVERIFY(target);
        QSignalSpy clicked(target, &QAbstractButton::clicked);
        press(dialog, Qt::Key_Return);
        // (A button whose shortcut is Return is clicked the animated way, a moment later.)
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, TestSupport::kWaitGuardMs);
        // What the button started ends before the dialog goes (the synchronisation and the
        // repair against a closed port).
        if (auto *sync = qobject_cast<DataSynchronizationDialog *>(dialog.data()))
            QTRY_VERIFY_WITH_TIMEOUT(!sync->isBusy(), 10000);
        if (auto *repair = qobject_cast<DataRecoveryWidget *>(dialog.data()))
            QTRY_VERIFY_WITH_TIMEOUT(!repair->isBusy(), 10000);
        // A dialog that stays (its work failed and may be tried again, or it offers the way on)
        // has the keys on a control that is shown, framed; on its button again where that is
        // still shown, so Space presses it as Return did.
        if (dialog && dialog->isVisible()) {
            QTRY_VERIFY_WITH_TIMEOUT(FocusFrame::framedControl(dialog), TestSupport::kWaitGuardMs);
            QWidget *framed = FocusFrame::framedControl(dialog);
            QVERIFY2(framed->isVisible() && framed->isEnabled(), qPrintable(framed->objectName()));
            if (target->isVisible()) {
                QCOMPARE(framed->objectName(), target->objectName());
                press(dialog, Qt::Key_Space);
                QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 2, TestSupport::kWaitGuardMs);
                if (auto *repair = qobject_cast<DataRecoveryWidget *>(dialog.data()))
                    QTRY_VERIFY_WITH_TIMEOUT(!repair->isBusy(), 10000);
            }
        }
        delete dialog.data();
    }

    // The paper description: Return shows the first section's description, then closes.
    void returnWalksThePaperDescription()
    {
        QPointer<QWidget> dialog = open(QStringLiteral("paperdescription"), false);
        QVERIFY(dialog);
        auto *description = qobject_cast<QuestionTypeTipDialog *>(dialog.data());
        QCOMPARE(description->titleText(), QStringLiteral("试卷描述"));
        press(dialog, Qt::Key_Return);
        QCOMPARE(description->titleText(), QStringLiteral("题型描述"));
        press(dialog, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(gone(dialog), TestSupport::kWaitGuardMs);
    }

    // The exam's questions with two buttons: both are reached by Tab and show the frame, the
    // question opens on the one that loses nothing, and Return or Space press the framed one.
    void questionButtonsByKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("key");
        const QList<QStringList> rows{
            {"nextsection", "btn_cancel", "btn_confirm"},
            {"submit", "btn_cancel", "btn_confirm"},
            {"score", "btn_confirm", "btn_cancel"},
        };
        for (const QStringList &row : rows) {
            for (bool active : {true, false}) {
                for (int key : {int(Qt::Key_Return), int(Qt::Key_Space)})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(row.at(0), active ? "active" : "no window active",
                                                                            key == Qt::Key_Return ? "Return" : "Space")))
                        << row.at(0) << row.at(1) << row.at(2) << active << key;
            }
        }
    }
    void questionButtonsByKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, active);
        QFETCH(int, key);
        for (bool tabbed : {false, true}) {
            QPointer<QWidget> dialog = open(name, active);
            QVERIFY(dialog);
            auto *opening = dialog->findChild<QPushButton *>(first);
            auto *other = dialog->findChild<QPushButton *>(second);
            QVERIFY(opening && other);
            QCOMPARE(FocusFrame::framedControl(dialog), opening);
            QSignalSpy confirmed(static_cast<ExamTipDialog *>(dialog.data()), &ExamTipDialog::confirmed);
            QSignalSpy openingPressed(opening, &QAbstractButton::clicked);
            QSignalSpy otherPressed(other, &QAbstractButton::clicked);
            if (tabbed) {
                press(dialog, Qt::Key_Tab);
                QCOMPARE(FocusFrame::framedControl(dialog), other);
            }
            press(dialog, Qt::Key(key));
            QTRY_VERIFY_WITH_TIMEOUT(gone(dialog), TestSupport::kWaitGuardMs);
            QCOMPARE(openingPressed.count(), tabbed ? 0 : 1);
            QCOMPARE(otherPressed.count(), tabbed ? 1 : 0);
            QCOMPARE(confirmed.count(), (tabbed ? second : first) == QLatin1String("btn_confirm") ? 1 : 0);
            delete dialog.data();
        }
    }

    // A notice whose only other button is its close button opens framed on its own button:
    // Tab and the frame show where Return and Space act.
    void opensFramedOnItsButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("active");
        QTest::newRow("about active") << "about" << "pushButton_ok" << true;
        QTest::newRow("about no window active") << "about" << "pushButton_ok" << false;
    }
    void opensFramedOnItsButton()
    {
        QFETCH(QString, name);
        QFETCH(QString, button);
        QFETCH(bool, active);
        QPointer<QWidget> dialog = open(name, active);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(FocusFrame::framedControl(dialog), TestSupport::kWaitGuardMs);
        QCOMPARE(FocusFrame::framedControl(dialog)->objectName(), button);
        // Tab stays on it: the frame never goes where nothing shows.
        press(dialog, Qt::Key_Tab);
        QCOMPARE(FocusFrame::framedControl(dialog)->objectName(), button);
        delete dialog.data();
    }

    // The control that opens with the focus (and its frame) is never a dialog's close button:
    // Return and Space act on the dialog's own button or field.
    void closeButtonsTakeNoFocus_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : makers().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void closeButtonsTakeNoFocus()
    {
        QFETCH(QString, name);
        QPointer<QWidget> dialog = open(name, true);
        QVERIFY(dialog);
        // The close buttons: pictures without a caption in the title bar.
        const auto isCloseButton = [](const QWidget *w) {
            const auto *button = qobject_cast<const QPushButton *>(w);
            return button && button->text().isEmpty()
                && (button->objectName() == QLatin1String("pushButton_exit") || button->objectName() == QLatin1String("pushButton"));
        };
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (isCloseButton(button))
                QVERIFY2(button->focusPolicy() == Qt::NoFocus, qPrintable(button->objectName()));
        }
        QWidget *framed = FocusFrame::framedControl(dialog);
        QVERIFY(!isCloseButton(framed));
        delete dialog.data();
    }

private:
    QScopedPointer<ProgramFolder> m_program;
};

QTEST_MAIN(tst_DialogKeys)
#include "tst_dialogkeys.moc"
