// The frameless dialogs on a desktop without a compositor, and the frameless panels drawn inside
// the main window.
//
// A window without a compositor has no see-through pixels: what it leaves unpainted shows black.
// The dialogs are therefore rendered here over black, and what the window's mask lets through
// must be the dialog's frame and inside, with no dark band along an edge and no edge cut off.

#include <QtTest>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>

#include <memory>

#include "ShellFixtures.h"
#include "cells/NoteDialog.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "papers/QtRadioExamForm.h"
#include "papers/YtRadioExamForm.h"
#include "platform/Compositing.h"
#include "platform/ScreenRoom.h"
#include "widgets/FramelessDialog.h"
#include "shell/SkinDialog.h"
#include "widgets/ChoiceDialog.h"

namespace {

const QString kColour = QStringLiteral("95,182,2,255");

std::unique_ptr<QWidget> makeDialog(const QString &name)
{
    if (name == QLatin1String("backup")) {
        auto dialog = std::make_unique<ConfigDialog>();
        dialog->setSkinColor(kColour);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return dialog;
    }
    if (name == QLatin1String("synchronisation")) {
        auto dialog = std::make_unique<DataSynchronizationDialog>();
        dialog->setSkinColor(kColour);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return dialog;
    }
    if (name == QLatin1String("repair")) {
        auto dialog = std::make_unique<DataRecoveryWidget>();
        dialog->setSkinColor(kColour);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return dialog;
    }
    if (name == QLatin1String("exit")) {
        auto dialog = std::make_unique<ChoiceDialog>();
        dialog->setButtonColor(kColour);
        dialog->setMessage(QStringLiteral("确定要退出程序吗？"));
        return dialog;
    }
    auto dialog = std::make_unique<NoteDialog>();
    dialog->setColor(kColour);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

// Light enough to be the frame line or the white inside; a shadow drawn over black is far darker.
bool light(const QColor &c)
{
    return qMin(c.red(), qMin(c.green(), c.blue())) >= 0xc0;
}

QString describe(const QPoint &p, const QColor &c)
{
    return QStringLiteral("(%1,%2) %3").arg(p.x()).arg(p.y()).arg(c.name());
}

} // namespace

class tst_FramelessDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void cleanup()
    {
        Compositing::overrideForTests(-1);
        ShellFixtures::cleanUp();
    }

    void withoutCompositorOnlyTheFrameShows_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("backup") << "backup";
        QTest::newRow("synchronisation") << "synchronisation";
        QTest::newRow("repair") << "repair";
        QTest::newRow("exit confirmation") << "exit";
        QTest::newRow("note") << "note";
    }

    void withoutCompositorOnlyTheFrameShows()
    {
        QFETCH(QString, dialog);
        Compositing::overrideForTests(0);
        std::unique_ptr<QWidget> window = makeDialog(dialog);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(!window->testAttribute(Qt::WA_TranslucentBackground));

        // The visible frame lies inside the window, the shadow margin outside it on every side.
        const QRegion mask = window->mask();
        QVERIFY(!mask.isEmpty());
        const QRect frame = mask.boundingRect();
        const QRect all = window->rect();
        QVERIFY2(all.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QVERIFY(frame.left() > all.left() && frame.top() > all.top());
        QVERIFY(frame.right() < all.right() && frame.bottom() < all.bottom());
        QVERIFY(frame.width() > all.width() * 9 / 10 && frame.height() > all.height() * 8 / 10);

        QImage shown(window->size(), QImage::Format_RGB32);
        shown.fill(Qt::black);
        // render() draws only what the mask lets through, placed from the mask's top left corner.
        window->render(&shown, frame.topLeft(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        QDir().mkpath(QDir::temp().filePath(QStringLiteral("studydesk-screenshots")));
        shown.save(QDir::temp().filePath(QStringLiteral("studydesk-screenshots/nocompositor-%1.png").arg(dialog)));

        // From the middle of each edge inwards: the frame line, then the inside; no band.
        const QPoint centre = frame.center();
        const struct {
            QPoint start;
            QPoint step;
        } edges[] = {
            {QPoint(centre.x(), frame.top()), QPoint(0, 1)},
            {QPoint(frame.left(), centre.y()), QPoint(1, 0)},
            {QPoint(frame.right(), centre.y()), QPoint(-1, 0)},
            {QPoint(centre.x(), frame.bottom()), QPoint(0, -1)},
        };
        for (const auto &edge : edges) {
            QVERIFY(mask.contains(edge.start));
            int notWhite = 0;
            for (int i = 0; i < 6; ++i) {
                const QPoint p = edge.start + edge.step * i;
                const QColor c = shown.pixelColor(p);
                QVERIFY2(light(c), qPrintable(describe(p, c)));
                if (qMin(c.red(), qMin(c.green(), c.blue())) < 0xf0)
                    ++notWhite;
            }
            // One line of frame, perhaps a second of its smoothing; a shadow band is wider.
            QVERIFY2(notWhite <= 2, qPrintable(describe(edge.start, shown.pixelColor(edge.start))));
        }

        // The corners: the first pixels the mask lets through along each diagonal are light.
        const struct {
            QPoint corner;
            QPoint step;
        } corners[] = {
            {frame.topLeft(), QPoint(1, 1)},
            {frame.topRight(), QPoint(-1, 1)},
            {frame.bottomLeft(), QPoint(1, -1)},
            {frame.bottomRight(), QPoint(-1, -1)},
        };
        for (const auto &corner : corners) {
            QPoint p = corner.corner;
            int guard = 0;
            while (!mask.contains(p) && guard++ < 20)
                p += corner.step;
            QVERIFY(mask.contains(p));
            for (int i = 0; i < 3; ++i, p += corner.step)
                QVERIFY2(light(shown.pixelColor(p)), qPrintable(describe(p, shown.pixelColor(p))));
        }
        window->hide();
    }

    // With a compositor the dialog keeps its shadow: translucent, and no mask.
    void withCompositorTheShadowStays()
    {
        Compositing::overrideForTests(1);
        std::unique_ptr<QWidget> window = makeDialog(QStringLiteral("backup"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window->mask().isEmpty());
    }

    // The panels drawn inside the main window: no box around their shadow (the main window gives
    // its own frame, also named "widget", a white background), every button inside the frame,
    // and the title choice's round indicators drawn.
    void panelsInsideTheMainWindow_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("compositor");
        QTest::newRow("skin chooser, compositor") << "skin" << true;
        QTest::newRow("skin chooser, none") << "skin" << false;
        QTest::newRow("title choice, compositor") << "title" << true;
        QTest::newRow("title choice, none") << "title" << false;
        QTest::newRow("circled title choice, none") << "circled" << false;
    }

    void panelsInsideTheMainWindow()
    {
        QFETCH(QString, panel);
        QFETCH(bool, compositor);
        Compositing::overrideForTests(compositor ? 1 : 0);
        QWidget host;
        host.setObjectName(QStringLiteral("host"));
        host.setStyleSheet(QStringLiteral("QWidget{border-image:none;}"
                                          "#widget{border-image:none;background-color: rgb(255, 255, 255);"
                                          "border:1px solid rgba(131,131,131,150);}"
                                          "#host{background-color: rgb(0, 128, 0);}"));
        host.setAttribute(Qt::WA_StyledBackground);
        host.resize(900, 600);
        QWidget *widget = nullptr;
        if (panel == QLatin1String("skin")) {
            widget = new SkinDialog(&host);
        } else {
            auto *form = panel == QLatin1String("title") ? new YtRadioExamForm(&host) : new QtRadioExamForm(&host);
            form->setSkinColor(kColour);
            widget = form;
        }
        widget->move(200, 150);
        host.show();
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!widget->isWindow());
        QVERIFY(widget->mask().isEmpty());

        const QImage shown = host.grab().toImage();
        QDir().mkpath(QDir::temp().filePath(QStringLiteral("studydesk-screenshots")));
        shown.save(QDir::temp().filePath(QStringLiteral("studydesk-screenshots/panel-%1-%2.png")
                                              .arg(panel, compositor ? "compositor" : "none")));
        // The panel's outermost pixels are the page under it (with at most a faint shadow).
        const QRect r = widget->geometry();
        for (const QPoint &p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(),
                                QPoint(r.center().x(), r.top()), QPoint(r.left(), r.center().y())}) {
            const QColor c = shown.pixelColor(p);
            QVERIFY2(c.green() > c.red() + 40 && c.green() > c.blue() + 40, qPrintable(describe(p, c)));
        }

        // Every button lies inside the panel's frame, clear of the shadow margin.
        const QRect inside = widget->rect().adjusted(10, 10, -10, -10);
        const auto buttons = widget->findChildren<QAbstractButton *>();
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton *button : buttons) {
            if (button->isHidden())
                continue;
            const QRect g(button->mapTo(widget, QPoint(0, 0)), button->size());
            QVERIFY2(inside.contains(g), qPrintable(button->objectName()));
        }

        // The round indicators of the title choice are drawn.
        for (QRadioButton *radio : widget->findChildren<QRadioButton *>()) {
            const QImage picture = radio->grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < qMin(18, picture.width()); ++x)
                    colours.insert(picture.pixel(x, y));
            }
            QVERIFY2(colours.size() > 3, qPrintable(radio->objectName()));
        }
    }

    // Where a window opens in the screen's room: at most the room's size (not below its own
    // minimum), centred or where its owner put it, pulled inside where it would stick out.
    void screenRoomPlacement_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("placed"); // size and, for AsPlaced, place before it is shown
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("shown");
        const int centre = ScreenRoom::Centre;
        const int asPlaced = ScreenRoom::AsPlaced;
        QTest::newRow("centred, room to spare") << centre << QRect(0, 0, 1366, 768) << QRect(0, 0, 400, 300) << QSize()
                                                << QRect(483, 234, 400, 300);
        QTest::newRow("centred, too high") << centre << QRect(0, 0, 1078, 600) << QRect(0, 0, 1024, 700) << QSize()
                                           << QRect(27, 0, 1024, 600);
        QTest::newRow("centred below a panel") << centre << QRect(0, 30, 1366, 738) << QRect(0, 0, 1078, 700) << QSize()
                                               << QRect(144, 49, 1078, 700);
        QTest::newRow("centred, minimum above the room") << centre << QRect(0, 0, 1024, 560) << QRect(0, 0, 1078, 700)
                                                         << QSize(1078, 600) << QRect(0, 0, 1078, 600);
        QTest::newRow("as placed, inside") << asPlaced << QRect(0, 0, 1366, 768) << QRect(100, 100, 400, 300) << QSize()
                                           << QRect(100, 100, 400, 300);
        QTest::newRow("as placed, past the lower right") << asPlaced << QRect(0, 0, 1366, 768) << QRect(1200, 700, 400, 300)
                                                         << QSize() << QRect(966, 468, 400, 300);
        QTest::newRow("as placed, past the upper left") << asPlaced << QRect(0, 30, 1366, 738) << QRect(-50, 10, 400, 300)
                                                        << QSize() << QRect(0, 30, 400, 300);
        QTest::newRow("as placed, too high") << asPlaced << QRect(0, 0, 1078, 600) << QRect(10, 10, 500, 700) << QSize()
                                             << QRect(10, 0, 500, 600);
        QTest::newRow("as placed, second screen") << asPlaced << QRect(1366, 0, 1280, 1024) << QRect(1300, 900, 400, 300)
                                                  << QSize() << QRect(1366, 724, 400, 300);
    }
    void screenRoomPlacement()
    {
        QFETCH(int, placement);
        QFETCH(QRect, room);
        QFETCH(QRect, placed);
        QFETCH(QSize, minimum);
        QFETCH(QRect, shown);
        ScreenRoom::overrideForTests(room);
        auto restore = qScopeGuard([] { ScreenRoom::overrideForTests(QRect()); });
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        if (minimum.isValid())
            window.setMinimumSize(minimum);
        window.resize(placed.size());
        window.move(placed.topLeft());
        ScreenRoom::keepInside(&window, ScreenRoom::Placement(placement));
        window.show();
        QCOMPARE(window.geometry(), shown);
        // Shown again after the user moved it: where the user put it (inside the room).
        window.hide();
        window.move(shown.topLeft() + QPoint(5, 0));
        window.show();
        const bool roomToMove = shown.right() + 5 <= room.right();
        QCOMPARE(window.geometry(), shown.translated(roomToMove ? 5 : 0, 0));
        // A widget inside another window is left where its window puts it.
        QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint);
        host.resize(300, 200);
        QWidget pane(&host);
        pane.setGeometry(-40, -40, 600, 800);
        ScreenRoom::keepInside(&pane, ScreenRoom::Placement(placement));
        host.show();
        QCOMPARE(pane.geometry(), QRect(-40, -40, 600, 800));
    }

    // A frameless dialog whose owner places it past the screen's edge is shown inside it.
    void framelessDialogStaysOnTheScreen()
    {
        ScreenRoom::overrideForTests(QRect(0, 0, 1078, 600));
        auto restore = qScopeGuard([] { ScreenRoom::overrideForTests(QRect()); });
        auto *dialog = new QDialog;
        FramelessDialog::setUpModal(dialog);
        QPointer<QDialog> guard(dialog);
        dialog->resize(460, 320);
        dialog->move(900, 450);
        dialog->show();
        QCOMPARE(dialog->geometry(), QRect(618, 280, 460, 320));
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }
};

QTEST_MAIN(tst_FramelessDialogs)
#include "tst_framelessdialogs.moc"
