// The painted widgets: picture buttons, module buttons, the progress ring, the option label.

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "widgets/AnswerCell_QLabel.h"
#include "SeenColours.h"
#include "widgets/RoundProgressBar.h"
#include "widgets/NavigateButton.h"
#include "widgets/PushButton.h"
#include "ShellFixtures.h"
#include "widgets/Theme.h"

namespace {
// Renders the whole widget afresh on every call, so each read sees its current look, at the cost
// of one full grab per pixel read.
QColor pixel(QWidget &w, int x, int y)
{
    return w.grab().toImage().pixelColor(x, y);
}
// Red above 180 with green and blue below 120: the plate colour 200,10,10 passes, while white or
// the near-black skin colours used here do not.
bool reddish(const QColor &c)
{
    return c.red() > 180 && c.green() < 120 && c.blue() < 120;
}
} // namespace

// Builds each painted widget by hand, with the pictures it loads written as PNG files into one
// temporary folder, and checks what it paints by reading pixels back from grabs.
class tst_PaintedWidgets : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run; a later test writing a picture of the same name replaces the
    // earlier file, and the folder goes when the test object is destroyed.
    QTemporaryDir m_dir;

    // A solid picture of the given size and colour; the returned path is what the widgets are
    // handed.
    QString picture(const QString &name, int width, int height, const QColor &color)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        image.save(path);
        return path;
    }

    // A picture whose left half is the colour and whose right half lets what lies under it show.
    QString halfPicture(const QString &name, const QColor &color)
    {
        // 20 x 10 with only its left 10 columns painted, so the left end of a button shows the
        // colour and the right end shows what lies beneath.
        QImage image(20, 10, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The painter is a temporary, so it is destroyed and ends painting before the image is
        // saved.
        QPainter(&image).fillRect(0, 0, 10, 10, color);
        const QString path = m_dir.filePath(name);
        image.save(path);
        return path;
    }

    // What is seen at the left and right ends of the button (past its icon and words), over the
    // ground, and the white of its words.
    struct ButtonLook {
        QColor left, right;
        int white = 0;
    };
    // For the 120 x 30 buttons below, the left sample covers x 3 to 8 and the right x 111 to 116,
    // both on rows 10 to 19; white counts the pixels near white within the tolerance 40 given to
    // SeenColours::count.
    static ButtonLook seenEnds(const QImage &seen)
    {
        ButtonLook look;
        look.left = SeenColours::average(seen, QRect(3, 10, 6, 10));
        look.right = SeenColours::average(seen, QRect(seen.width() - 9, 10, 6, 10));
        look.white = SeenColours::count(seen, Qt::white, 40);
        return look;
    }

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }

    // State 2 is the selected look and 0 the normal one; 1 and 7 have no look of their own. An
    // empty colour leaves the skin without one, so the selected fill is expected to be the ground
    // beneath.
    void pushButtonStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("look"); // selected, normal, or "" for the look of a button never given a state
        QTest::addColumn<QString>("iconSuffix");
        QTest::newRow("selected") << 2 << "1,2,3,255" << "selected" << "_on.png";
        QTest::newRow("selected, no colour") << 2 << "" << "selected" << "_on.png";
        QTest::newRow("normal") << 0 << "1,2,3,255" << "normal" << "_off.png";
        QTest::newRow("plain") << 1 << "1,2,3,255" << "" << "";
        QTest::newRow("any other value") << 7 << "1,2,3,255" << "" << "";
    }
    void pushButtonStates()
    {
        QFETCH(int, state);
        QFETCH(QString, color);
        QFETCH(QString, look);
        QFETCH(QString, iconSuffix);
        // The red picture is the selected icon and the blue the normal one, told apart at the end
        // by the icon's centre pixel.
        picture("icon_on.png", 16, 16, Qt::red);
        picture("icon_off.png", 16, 16, Qt::blue);
        // Four colours far apart, so each sampled end names the single picture or fill that shows
        // there.
        const QColor mask(200, 0, 200), hover(0, 200, 0), ground(250, 250, 210);
        halfPicture("mask_normal.png", mask);
        picture("mask_hover.png", 20, 10, hover);
        // The skin colour is set before the button exists, so the selected look has to take it up
        // from the theme.
        Theme::current().useColor(color);
        QWidget host;
        host.resize(140, 50);
        auto *button = new PushButton(&host);
        button->setGeometry(10, 10, 120, 30);
        button->setText(QStringLiteral("选"));
        // Given base paths without endings; the files written above are those bases plus _normal,
        // _hover, _on and _off.
        button->setPicName(m_dir.filePath("mask"), m_dir.filePath("icon"));
        button->setState(state);
        // Once painted over the plain ground and once as under the pointer.
        const ButtonLook seen = seenEnds(SeenColours::over(button, ground));
        const ButtonLook under = seenEnds(SeenColours::hovered(button));
        if (look.isEmpty()) {
            // A state without a look of its own: the button looks as a button never given a state.
            QWidget other;
            other.resize(140, 50);
            auto *plain = new PushButton(&other);
            plain->setGeometry(10, 10, 120, 30);
            plain->setText(QStringLiteral("选"));
            // A state without a look must paint pixel for pixel like a fresh button with the same
            // geometry and text.
            QCOMPARE(button->grab().toImage(), plain->grab().toImage());
        } else if (look == QLatin1String("selected")) {
            // The picture over the skin's colour (nothing where there is none), words in white,
            // the same under the pointer.
            QVERIFY(SeenColours::alike(seen.left, mask));
            // With no skin colour, the ground itself is expected where the mask picture is
            // transparent.
            const QColor fill = color.isEmpty() ? ground : SeenColours::colour(color);
            QVERIFY2(SeenColours::alike(seen.right, fill), qPrintable(seen.right.name()));
            QVERIFY(seen.white > 0);
            QVERIFY(SeenColours::alike(under.left, mask));
            QVERIFY(SeenColours::alike(under.right, fill));
        } else {
            // Nothing but the words over what lies under it; the hover picture under the pointer.
            QVERIFY2(SeenColours::alike(seen.left, ground) && SeenColours::alike(seen.right, ground),
                     qPrintable(seen.left.name() + " " + seen.right.name()));
            // In the normal look no word pixel is white.
            QCOMPARE(seen.white, 0);
            QVERIFY(SeenColours::alike(under.left, hover) && SeenColours::alike(under.right, hover));
        }
        if (iconSuffix.isEmpty()) {
            // The plain states load no icon at all.
            QVERIFY(button->icon().isNull());
        } else {
            const QColor expected = iconSuffix == "_on.png" ? QColor(Qt::red) : QColor(Qt::blue);
            // Pixel 8,8 is the centre of the 16 x 16 icon picture.
            QCOMPARE(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), expected);
        }
    }

    void pushButtonKeepsStateAcrossPictures()
    {
        Theme::current().useColor("9,9,9,255");
        const QColor hover(0, 200, 0), other(200, 0, 200), ground(250, 250, 210);
        picture("base_hover.png", 20, 10, hover);
        halfPicture("other_normal.png", other);
        QWidget host;
        host.resize(140, 50);
        auto *button = new PushButton(&host);
        button->setGeometry(10, 10, 120, 30);
        // Never set: setPicName shows the normal look (its picture under the pointer only).
        button->setPicName(m_dir.filePath("base"), m_dir.filePath("icon"));
        // Only the hover picture exists for base, so away from the pointer the right end shows the
        // ground.
        QVERIFY(SeenColours::alike(seenEnds(SeenColours::over(button, ground)).right, ground));
        QVERIFY(SeenColours::alike(seenEnds(SeenColours::hovered(button)).right, hover));
        button->setState(2);
        // Tolerance 1 around the skin colour 9,9,9 set above.
        QVERIFY(SeenColours::alike(seenEnds(SeenColours::grab(button)).right, QColor(9, 9, 9), 1));
        // A change of skin shows at once on the selected look.
        Theme::current().useColor("7,7,7,255");
        // No further call to the button: the new skin colour has to appear on the next grab.
        QVERIFY(SeenColours::alike(seenEnds(SeenColours::grab(button)).right, QColor(7, 7, 7), 1));
        // setPicName re-applies the stored state (2).
        button->setPicName(m_dir.filePath("other"), m_dir.filePath("icon"));
        const ButtonLook seen = seenEnds(SeenColours::grab(button));
        QVERIFY(SeenColours::alike(seen.left, other));
        // The new picture's left half over the current skin colour, so the state 2 survived the
        // change of pictures.
        QVERIFY(SeenColours::alike(seen.right, QColor(7, 7, 7), 1));
        // The index is only stored and read back.
        button->setIndex(5);
        QCOMPARE(button->getIndex(), 5);
    }

    // The frame width is the strip width divided by 25 in whole pixels: 1000 gives 40, 1010 still
    // 40 with 10 columns left over, 1400 gives 56.
    void navigateButtonFrames_data()
    {
        QTest::addColumn<int>("stripWidth");
        QTest::addColumn<int>("frameWidth");
        QTest::newRow("1000 px: 25 frames of 40") << 1000 << 40;
        QTest::newRow("1010 px: the rest never shows") << 1010 << 40;
        QTest::newRow("1400 px") << 1400 << 56;
    }
    void navigateButtonFrames()
    {
        QFETCH(int, stripWidth);
        QFETCH(int, frameWidth);
        // A fully transparent strip, so only the red of the plate can read as reddish.
        const QString strip = picture(QStringLiteral("strip%1.png").arg(stripWidth), stripWidth, 30, QColor(0, 0, 0, 0));
        NavigateButton button;
        button.resize(106, 100);
        button.init("题库", QColor(200, 10, 10, 255), QString(), strip, QString());
        // The plate is frame width × frame height at (25, 15).
        QVERIFY(reddish(pixel(button, 25 + 2, 15 + 2)));
        // Three pixels inside its bottom right corner, at x 25 plus the frame width minus 3 and y
        // 42.
        QVERIFY(reddish(pixel(button, 25 + frameWidth - 3, 15 + 30 - 3)));
        // Just right of the plate; the next two reads are left of it and just below it.
        QVERIFY(!reddish(pixel(button, 25 + frameWidth + 2, 20)));
        QVERIFY(!reddish(pixel(button, 20, 20)));
        QVERIFY(!reddish(pixel(button, 30, 15 + 30 + 2)));
    }

    void navigateButtonPlateAndVeil()
    {
        const QString strip = picture("plain.png", 1000, 30, QColor(0, 0, 0, 0));
        NavigateButton plated;
        plated.resize(106, 100);
        // The only difference from the next button is the plate name ":".
        plated.init("首页", QColor(200, 10, 10, 255), QStringLiteral(":"), strip, QString());
        // A plate name means no plate.
        QVERIFY(!reddish(pixel(plated, 30, 20)));

        NavigateButton button;
        button.resize(106, 100);
        button.init("首页", QColor(200, 10, 10, 255), QString(), strip, QString());
        // Corner pixel 5,5 lies outside the plate; selection must change it.
        const QColor before = pixel(button, 5, 5);
        button.setSelected(true);
        QVERIFY(button.isSelected());
        QVERIFY(pixel(button, 5, 5) != before);
    }

    void navigateButtonSignals()
    {
        const QString strip = picture("signals.png", 1000, 30, Qt::white);
        NavigateButton button;
        button.init("题库", QColor(1, 2, 3, 255), QString(), strip, QString());
        button.setIndex(3);
        QCOMPARE(button.getIndex(), 3);
        QSignalSpy enters(&button, &NavigateButton::sendButtonEnter);
        QSignalSpy leaves(&button, &NavigateButton::sendButtonLeave);
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);

        // The first event is a Leave with no Enter before it.
        QApplication::sendEvent(&button, &leave); // no enter before: nothing
        QCOMPARE(leaves.count(), 0);
        QApplication::sendEvent(&button, &enter);
        QApplication::sendEvent(&button, &enter); // no change of side
        QCOMPARE(enters.count(), 1);
        QCOMPARE(enters.at(0).at(0).toInt(), 3);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(leaves.count(), 1);
        QCOMPARE(leaves.at(0).at(0).toInt(), 3);
    }

    void navigateButtonWithoutStrip()
    {
        NavigateButton button;
        button.resize(106, 100);
        // No strip path at all: the hover steps below must still leave a paintable button.
        button.init("更多", QColor(1, 2, 3, 255), QString(), QString(), QString());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        button.entervaluechange(99);
        QVERIFY(!button.grab().isNull());
    }

    // A colour is four comma-separated numbers; the rows with maximum 0 or below, a value that is
    // not a number, or a colour of fewer numbers expect no ring on either side, and a value far
    // past the maximum fills both sides as a full one.
    void roundBar_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<float>("maximum");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("rightHalf");
        QTest::addColumn<bool>("leftHalf");
        QTest::newRow("half: the right side") << "255,0,0,255" << 100.0f << "50" << true << false;
        QTest::newRow("full") << "255,0,0,255" << 10.0f << "10" << true << true;
        QTest::newRow("zero") << "255,0,0,255" << 100.0f << "0" << false << false;
        QTest::newRow("not a number") << "255,0,0,255" << 100.0f << "abc" << false << false;
        QTest::newRow("maximum 0") << "255,0,0,255" << 0.0f << "50" << false << false;
        QTest::newRow("maximum below 0") << "255,0,0,255" << -5.0f << "50" << false << false;
        QTest::newRow("colour with two numbers") << "255,0" << 100.0f << "50" << false << false;
        QTest::newRow("empty colour") << "" << 100.0f << "50" << false << false;
        QTest::newRow("far beyond the maximum") << "255,0,0,255" << 1.0f << "1e30" << true << true;
    }
    void roundBar()
    {
        QFETCH(QString, color);
        QFETCH(float, maximum);
        QFETCH(QString, value);
        QFETCH(bool, rightHalf);
        QFETCH(bool, leftHalf);
        RoundProgressBar bar(nullptr);
        // A fixed 52 x 52 size, centred on 25,25.
        QCOMPARE(bar.size(), QSize(52, 52));
        Theme::current().useColor(color);
        bar.setMaximumValue(maximum);
        bar.setValueText(value);
        // The ring between the inner disc (12.74) and the pie (18.2) around (25, 25).
        QCOMPARE(reddish(pixel(bar, 25 + 15, 25)), rightHalf);
        QCOMPARE(reddish(pixel(bar, 25 - 15, 25)), leftHalf);
    }

    void roundBarDefaults()
    {
        RoundProgressBar bar;
        // A skin colour "0,0,0,0": the pie is invisible but the ring is painted.
        Theme::current().useColor("0,0,0,0");
        const QImage image = bar.grab().toImage();
        // A ring pixel and the centre pixel both read red above the given bounds.
        QVERIFY(image.pixelColor(25 + 15, 25).red() > 200);
        QVERIFY(image.pixelColor(25, 25).red() > 180);
    }

    // The label is 80 x 30, so 79,29 is its last pixel and 80,30 already lies outside; a release
    // with no press, or after a Leave, gives no click.
    void answerLabel_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("clicks");
        QTest::newRow("press and release inside") << "press,release" << 1;
        QTest::newRow("last pixel") << "presslast,releaselast" << 1;
        QTest::newRow("release outside") << "press,releaseoutside" << 0;
        QTest::newRow("left and came back") << "press,leave,release" << 0;
        QTest::newRow("release without press") << "release" << 0;
        QTest::newRow("right button too") << "pressright,releaseright" << 1;
    }
    void answerLabel()
    {
        QFETCH(QString, steps);
        QFETCH(int, clicks);
        QWidget parent;
        auto *label = new AnswerCell_QLabel(&parent);
        label->setGeometry(10, 10, 80, 30);
        parent.show();
        QSignalSpy spy(label, &AnswerCell_QLabel::sendclick);
        for (const QString &step : steps.split(',')) {
            if (step == "press")
                QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
            else if (step == "pressright")
                QTest::mousePress(label, Qt::RightButton, {}, QPoint(5, 5));
            else if (step == "presslast")
                QTest::mousePress(label, Qt::LeftButton, {}, QPoint(79, 29));
            else if (step == "release")
                QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(6, 6));
            else if (step == "releaseright")
                QTest::mouseRelease(label, Qt::RightButton, {}, QPoint(6, 6));
            else if (step == "releaselast")
                QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(79, 29));
            else if (step == "releaseoutside")
                QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(80, 30));
            else if (step == "leave") {
                // A Leave between press and release must cancel the click.
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(label, &leave);
            }
        }
        // Only a press and release inside, with no Leave between, count, whichever button was
        // used.
        QCOMPARE(spy.count(), clicks);
    }
};

// Creates the application object and runs every private slot of the class in order.
QTEST_MAIN(tst_PaintedWidgets)
#include "tst_paintedwidgets.moc"
