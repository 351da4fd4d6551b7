// The practice settings dialog and its two pickers: what each control writes to Config.ini,
// what the dialog hands to the page, and the page-size field's range.

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "practice/CellBk.h"
#include "practice/FontBk.h"
#include "practice/QuestionConfig.h"
#include "ShellFixtures.h"
#include "EventWait.h"
#include "SeenColours.h"

using ShellFixtures::ProgramFolder;

namespace {
// The background a button of the settings shows: of the eight background swatches, the one
// whose middle (a disc's inside, clear of its transparent corners) is coloured as the middle
// of the button seen in its window.
QString shownBackground(QWidget *button)
{
    // Averages the middle third of the image; for a 34x34 grab, that is the square QRect(11, 11,
    // 11, 11).
    const auto middle = [](const QImage &image) {
        return SeenColours::average(image, QRect(image.width() / 3, image.height() / 3, image.width() / 3, image.height() / 3));
    };
    const QColor seen = middle(SeenColours::grab(button));
    QString nearest;
    // The largest possible distance is 3*255 = 765, so the first swatch always becomes the first
    // candidate.
    int best = 1000;
    for (int i = 1; i <= 8; ++i) {
        const QString name = QStringLiteral("bg%1.png").arg(i);
        const QColor c = middle(QImage(QStringLiteral(":/QuestionCell/images/QuestionCell/") + name));
        // Sum of absolute RGB differences; alpha is ignored.
        const int d = qAbs(c.red() - seen.red()) + qAbs(c.green() - seen.green()) + qAbs(c.blue() - seen.blue());
        if (d < best) {
            best = d;
            nearest = name;
        }
    }
    // A match counts only within a distance of 9. Otherwise the result is empty, so a comparison
    // fails instead of naming an unrelated swatch.
    return best <= 9 ? nearest : QString();
}

// Whether the answer switch is seen on (its "on" picture, not its "off" one) or off.
bool seenOn(QWidget *toggle)
{
    // Requires a match with the on picture and no match with the off one, so a grab that fits both
    // or neither does not count as on.
    const QImage seen = SeenColours::grab(toggle);
    return SeenColours::showsPictureExactly(seen, QImage(QStringLiteral(":/QuestionCell/images/QuestionCell/btncheckon.png")))
        && !SeenColours::showsPictureExactly(seen, QImage(QStringLiteral(":/QuestionCell/images/QuestionCell/btncheckoff.png")));
}
// The mirror of seenOn, with the two pictures swapped.
bool seenOff(QWidget *toggle)
{
    const QImage seen = SeenColours::grab(toggle);
    return SeenColours::showsPictureExactly(seen, QImage(QStringLiteral(":/QuestionCell/images/QuestionCell/btncheckoff.png")))
        && !SeenColours::showsPictureExactly(seen, QImage(QStringLiteral(":/QuestionCell/images/QuestionCell/btncheckon.png")));
}
} // namespace


class tst_PracticeSettings : public QObject
{
    Q_OBJECT

private:
    // Looks the child up by its object name; the result is null when no child has that name.
    template <typename T>
    T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    // Runs after every test function, each of which builds its own ProgramFolder and dialog.
    void cleanup() { ShellFixtures::cleanUp(); }

    void fillsItsControls()
    {
        ProgramFolder program;
        QuestionConfig dialog;
        // The dialog has a fixed size and is not modal.
        QCOMPARE(dialog.size(), QSize(419, 294));
        QVERIFY(!dialog.isModal());
        // The arguments are background picture, colour string, font size string, page size and
        // answer switch.
        dialog.setConfig(QStringLiteral("bg3.png"), QStringLiteral("227,225,218,255"), QStringLiteral("14"), 5, false);
        QCOMPARE(child<QLineEdit>(&dialog, "lineEdit")->text(), QStringLiteral("5"));
        QCOMPARE(shownBackground(child<QPushButton>(&dialog, "pushButton_bk")), QStringLiteral("bg3.png"));
        auto *toggle = child<QToolButton>(&dialog, "toolButton");
        QVERIFY(!toggle->isChecked());
        QVERIFY(seenOff(toggle));
        auto *font = child<QPushButton>(&dialog, "pushButton_font");
        QCOMPARE(font->text(), QStringLiteral("大"));
        font->ensurePolished();
        // Polishing first applies the style, so the point size read afterwards is the one shown.
        QCOMPARE(font->font().pointSize(), 14);
        // Filling writes the font size.
        QCOMPARE(program.config(QStringLiteral("QuestionCell/questionfont")), QStringLiteral("14"));
        // Filling writes the font size but not the background colour.
        QVERIFY(program.config(QStringLiteral("QuestionCell/questioncolor")).isEmpty());

        // One click switches the answer display on.
        dialog.show();
        // The dialog must be shown for the mouse click to reach the toggle.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        QVERIFY(seenOn(toggle));
        // The switch is stored as "2" when on and "1" when off, not as a boolean.
        QCOMPARE(program.config(QStringLiteral("QuestionCell/IsChecked")), QStringLiteral("2"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(program.config(QStringLiteral("QuestionCell/IsChecked")), QStringLiteral("1"));
        QVERIFY(!toggle->isChecked());
        // A page size of 0 shows 1.
        dialog.setConfig(QStringLiteral("bg3.png"), QStringLiteral("227,225,218,255"), QStringLiteral("14"), 0, true);
        QCOMPARE(child<QLineEdit>(&dialog, "lineEdit")->text(), QStringLiteral("1"));
        // Passing true checks the toggle again after the clicks turned it off.
        QVERIFY(toggle->isChecked());
    }

    // Captions fall into bands: 9 and 10 give the small caption, 11 to 13 the medium one, and 14
    // and 16 the large one.
    void fontCaptions_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("caption");
        QTest::newRow("10") << "10" << "小";
        QTest::newRow("9") << "9" << "小";
        QTest::newRow("11 keeps") << "11" << "中";
        QTest::newRow("12") << "12" << "中";
        QTest::newRow("13 keeps") << "13" << "中";
        QTest::newRow("14") << "14" << "大";
        QTest::newRow("16") << "16" << "大";
    }
    void fontCaptions()
    {
        QFETCH(QString, size);
        QFETCH(QString, caption);
        ProgramFolder program;
        QuestionConfig dialog;
        // Sets 12 first, so every row starts from the medium caption before the size under test
        // arrives.
        dialog.receiveCellFontData(QStringLiteral("12"));
        dialog.receiveCellFontData(size);
        auto *font = child<QPushButton>(&dialog, "pushButton_font");
        QCOMPARE(font->text(), caption);
        font->ensurePolished();
        // The button's point size follows the string exactly, even for 9 and 16, which no picker
        // button sends.
        QCOMPARE(font->font().pointSize(), size.toInt());
        // Each received size is written to the config at once.
        QCOMPARE(program.config(QStringLiteral("QuestionCell/questionfont")), size);
    }

    // Each of the eight swatch buttons maps to its picture and colour. The unknown name falls back
    // to bg6.png and "255,255,255,255".
    void swatches_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("colour");
        QTest::newRow("1") << "pushButton_bg1" << "bg1.png" << "243,243,243,255";
        QTest::newRow("2") << "pushButton_bg2" << "bg2.png" << "229,233,243,255";
        QTest::newRow("3") << "pushButton_bg3" << "bg3.png" << "227,225,218,255";
        QTest::newRow("4") << "pushButton_bg4" << "bg4.png" << "243,247,243,255";
        QTest::newRow("5") << "pushButton_bg5" << "bg5.png" << "239,227,241,255";
        QTest::newRow("6") << "pushButton_bg6" << "bg6.png" << "255,255,255,255";
        QTest::newRow("7") << "pushButton_bg7" << "bg7.png" << "241,233,217,255";
        QTest::newRow("8") << "pushButton_bg8" << "bg8.png" << "48,48,48,255";
        QTest::newRow("other") << "pushButton_9" << "bg6.png" << "255,255,255,255";
    }
    void swatches()
    {
        QFETCH(QString, button);
        QFETCH(QString, picture);
        QFETCH(QString, colour);
        QString p, c;
        // Static lookup through out-parameters, tested even for names with no button.
        CellBk::swatchOf(button, &p, &c);
        QCOMPARE(p, picture);
        QCOMPARE(c, colour);
        CellBk picker;
        // The picker has no "pushButton_9", so the click checks run only for the eight real
        // swatches.
        if (auto *b = picker.findChild<QPushButton *>(button)) {
            QCOMPARE(b->size(), QSize(34, 34));
            QSignalSpy sent(&picker, &CellBk::sendBkData);
            picker.show();
            // One click emits sendBkData once with picture and colour, then hides the picker.
            b->click();
            QCOMPARE(sent.count(), 1);
            QCOMPARE(sent.at(0).at(0).toString(), picture);
            QCOMPARE(sent.at(0).at(1).toString(), colour);
            QVERIFY(!picker.isVisible());
        }
    }

    // The three buttons send 14, 12 and 10; an unknown name falls back to "12".
    void fontSizes_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("size");
        QTest::newRow("大") << "pushButton_large" << "14";
        QTest::newRow("中") << "pushButton_medium" << "12";
        QTest::newRow("小") << "pushButton_small" << "10";
        QTest::newRow("other") << "pushButton_4" << "12";
    }
    void fontSizes()
    {
        QFETCH(QString, button);
        QFETCH(QString, size);
        // Static lookup, checked even for the name that has no button.
        QCOMPARE(FontBk::sizeOf(button), size);
        FontBk picker;
        if (auto *b = picker.findChild<QPushButton *>(button)) {
            QSignalSpy sent(&picker, &FontBk::sendFontData);
            picker.show();
            b->click();
            QCOMPARE(sent.count(), 1);
            QCOMPARE(sent.at(0).at(0).toString(), size);
            QVERIFY(!picker.isVisible());
        }
    }

    void pickersPopUpBelowTheirButtons()
    {
        ProgramFolder program;
        QuestionConfig dialog;
        dialog.setConfig(QStringLiteral("bg2.png"), QStringLiteral("229,233,243,255"), QStringLiteral("12"), 3, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *bk = child<QPushButton>(&dialog, "pushButton_bk");
        QTest::mouseClick(bk, Qt::LeftButton);
        CellBk *cells = dialog.cellPicker();
        // The picker is created on the first click on its button.
        QVERIFY(cells && cells->isVisible());
        // Leaving the picker hides it and writes nothing.
        QEvent leave(QEvent::Leave);
        // A Leave event alone hides the picker, and nothing is written.
        QApplication::sendEvent(cells, &leave);
        QVERIFY(!cells->isVisible());
        QVERIFY(program.config(QStringLiteral("QuestionCell/questioncolor")).isEmpty());
        // Shown again on the next click: the same picker.
        QTest::mouseClick(bk, Qt::LeftButton);
        // The second click shows the same object again; it is not rebuilt.
        QCOMPARE(dialog.cellPicker(), cells);
        QVERIFY(cells->isVisible());

        auto *font = child<QPushButton>(&dialog, "pushButton_font");
        QTest::mouseClick(font, Qt::LeftButton);
        FontBk *sizes = dialog.fontPicker();
        QVERIFY(sizes && sizes->isVisible());
        // Picking small updates the caption and writes "10" at once.
        sizes->findChild<QPushButton *>(QStringLiteral("pushButton_small"))->click();
        QCOMPARE(font->text(), QStringLiteral("小"));
        QCOMPARE(program.config(QStringLiteral("QuestionCell/questionfont")), QStringLiteral("10"));
    }

    // Each picker is a pop-up just below its control's left edge; opening one closes the
    // other; Esc and a click outside it close it without a choice.
    void pickerPopUps_data()
    {
        // Two pickers times two ways of closing gives four rows.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("closing");
        for (const char *closing : {"escape", "click outside"}) {
            QTest::addRow("colour swatches, %s", closing) << "pushButton_bk" << "pushButton_font" << closing;
            QTest::addRow("font sizes, %s", closing) << "pushButton_font" << "pushButton_bk" << closing;
        }
    }
    void pickerPopUps()
    {
        QFETCH(QString, button);
        QFETCH(QString, other);
        QFETCH(QString, closing);
        ProgramFolder program;
        QuestionConfig dialog;
        dialog.setConfig(QStringLiteral("bg2.png"), QStringLiteral("229,233,243,255"), QStringLiteral("12"), 3, true);
        // Placed at a fixed spot, so the global positions compared below have a known base.
        dialog.move(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // "pushButton_bk" maps to the colour picker; any other name maps to the font picker.
        auto pickerOf = [&dialog](const QString &name) -> QWidget * {
            if (name == QLatin1String("pushButton_bk"))
                return dialog.cellPicker();
            return dialog.fontPicker();
        };
        auto *otherButton = dialog.findChild<QPushButton *>(other);
        auto *control = dialog.findChild<QPushButton *>(button);
        // The other picker is opened first, so the test can check that opening the second one
        // closes it.
        QTest::mouseClick(otherButton, Qt::LeftButton);
        QWidget *first = pickerOf(other);
        QVERIFY(first && first->isVisible());

        QTest::mouseClick(control, Qt::LeftButton);
        QWidget *picker = pickerOf(button);
        QVERIFY(picker && picker->isVisible());
        QVERIFY(!first->isVisible()); // one at a time
        QCOMPARE(picker->windowType(), Qt::Popup);
        // The top-left of the pop-up is the control's bottom-left in global coordinates. A control
        // at global (320,260) that is 30 high gives a picker at (320,290).
        QCOMPARE(picker->pos(), control->mapToGlobal(QPoint(0, control->height())));
        // As a Qt::Popup, the picker is the active pop-up while it is open.
        QCOMPARE(QApplication::activePopupWidget(), picker);

        if (closing == QLatin1String("escape")) {
            QTest::keyClick(picker, Qt::Key_Escape);
        } else {
            // Pressed on the dialog, away from the picker: the press reaches the pop-up first.
            const QPoint away = picker->mapFromGlobal(dialog.mapToGlobal(QPoint(5, 5)));
            QTest::mouseClick(picker->windowHandle(), Qt::LeftButton, {}, away);
        }
        // The close can happen after the event returns, so the check retries until the guard
        // timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(!QApplication::activePopupWidget());
        // Closing without a choice writes neither the colour key nor the button key.
        QVERIFY(program.config(QStringLiteral("QuestionCell/questioncolor")).isEmpty());
        QVERIFY(program.config(QStringLiteral("QuestionCell/questionbutton")).isEmpty());
        // Only the pop-up closes; the dialog stays open.
        QVERIFY(dialog.isVisible());
    }

    void swatchThenCross()
    {
        ProgramFolder program;
        QuestionConfig dialog;
        QSignalSpy sent(&dialog, &QuestionConfig::sendQuestionConfig);
        dialog.setConfig(QStringLiteral("bg2.png"), QStringLiteral("229,233,243,255"), QStringLiteral("12"), 3, true);
        dialog.show();
        QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_bk"), Qt::LeftButton);
        // Picking a swatch writes both keys at once, before the dialog is saved.
        dialog.cellPicker()->findChild<QPushButton *>(QStringLiteral("pushButton_bg8"))->click();
        QCOMPARE(shownBackground(child<QPushButton>(&dialog, "pushButton_bk")), QStringLiteral("bg8.png"));
        QCOMPARE(program.config(QStringLiteral("QuestionCell/questioncolor")), QStringLiteral("48,48,48,255"));
        QCOMPARE(program.config(QStringLiteral("QuestionCell/questionbutton")), QStringLiteral("bg8.png"));
        // The exit button hides the dialog without emitting sendQuestionConfig and without writing
        // the page size.
        child<QPushButton>(&dialog, "pushButton_exit")->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(sent.count(), 0);
        QVERIFY(program.config(QStringLiteral("QuestionCell/questionCellCount")).isEmpty());
    }

    // Typed text, what the field then shows, and what saving sends. "101" shows "10", "0" and
    // letters are refused and leave the field empty, and "-3" loses its minus and shows "3".
    void pageSizeField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("sent");
        QTest::newRow("5") << "5" << "5" << 5;
        QTest::newRow("100") << "100" << "100" << 100;
        QTest::newRow("101 stops at 10") << "101" << "10" << 10;
        // An empty field is sent as 1 on saving.
        QTest::newRow("0 refused") << "0" << "" << 1;
        QTest::newRow("letters refused") << "ab" << "" << 1;
        QTest::newRow("minus refused") << "-3" << "3" << 3;
        QTest::newRow("empty") << "" << "" << 1;
    }
    void pageSizeField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, sent);
        ProgramFolder program;
        QuestionConfig dialog;
        dialog.setConfig(QStringLiteral("bg2.png"), QStringLiteral("229,233,243,255"), QStringLiteral("12"), 1, true);
        dialog.show();
        auto *field = child<QLineEdit>(&dialog, "lineEdit");
        // Cleared first, because setConfig filled the field with 1.
        field->clear();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), shown);
        // The spy is created after typing, so only the emission from saving is counted.
        QSignalSpy config(&dialog, &QuestionConfig::sendQuestionConfig);
        child<QPushButton>(&dialog, "pushButton_saveConfig")->click();
        QCOMPARE(config.count(), 1);
        // Argument order: picture, colour, font size, page size, then the answer switch.
        QCOMPARE(config.at(0).at(3).toInt(), sent);
        QCOMPARE(config.at(0).at(0).toString(), QStringLiteral("bg2.png"));
        QCOMPARE(config.at(0).at(1).toString(), QStringLiteral("229,233,243,255"));
        QCOMPARE(config.at(0).at(2).toString(), QStringLiteral("12"));
        QCOMPARE(config.at(0).at(4).toBool(), true);
        // Stored as a plain number.
        QCOMPARE(program.config(QStringLiteral("QuestionCell/questionCellCount")), QString::number(sent));
        // Saving also hides the dialog.
        QVERIFY(!dialog.isVisible());
    }

    // Clamps the page size to the range 1 to 100: -5 and 0 give 1, and 5000 gives 100.
    void saneRange_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("sane");
        QTest::newRow("-5") << -5 << 1;
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("50") << 50 << 50;
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("5000") << 5000 << 100;
    }
    void saneRange()
    {
        QFETCH(int, count);
        QFETCH(int, sane);
        QCOMPARE(QuestionConfig::sanePageSize(count), sane);
    }
};

QTEST_MAIN(tst_PracticeSettings)
#include "tst_practicesettings.moc"
