// The program-wide key rule on small windows of its own: the buttons a control paints itself
// (reached, moved between, pressed and framed by keys, the frame following them as their view
// scrolls or widens), Return on a radio or check box, scroll areas as stops of Tab, a caption
// drawn as a button, where the keys go when their control goes from under them, and the frame
// standing out from every button of the program in every skin.

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTextEdit>
#include <QTimer>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "BankFixture.h"
#include "EventWait.h"
#include "IndexHold.h"
#include "SeenColours.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "WindowKeys.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/FeedbackDialog.h"
#include "widgets/MyMessageBox.h"
#include "exam/ComputerExamScreens.h"
#include "jotpad/CellData.h"
#include "jotpad/CustomizeCalendarWidget.h"
#include "jotpad/JotpadWindow.h"
#include "jotpad/NoteBookWidget.h"
#include "jotpad/NoteStore.h"
#include "papers/TreeWidgetComboBoxCell.h"
#include "papers/YtRadioExamForm.h"
#include "practice/QuestionCellDelegate.h"
#include "platform/FocusFrame.h"
#include "platform/PaintedParts.h"
#include "shell/AddDataCell.h"
#include "core/BankWriter.h"
#include "core/IndexBuild.h"
#include "core/PublicIniData.h"
#include "shell/HomePageUpUi.h"
#include "shell/IndexBuildBar.h"
#include "shell/NormalAppForm.h"
#include "shell/MainWidget.h"
#include "shell/ModuleId.h"
#include "widgets/DialogStyles.h"
#include "widgets/Theme.h"

namespace {

// Six buttons painted in two rows of three; a press is written down.
class PaintedGrid : public QWidget
{
public:
    explicit PaintedGrid(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(3 * 60 + 20, 2 * 40 + 20);
    }
    static QRect place(int part) { return QRect(10 + (part % 3) * 60, 10 + (part / 3) * 40, 50, 30); }
    QList<int> pressed;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (int i = 0; i < 6; ++i)
            painter.fillRect(place(i), QColor(200, 200, 200));
    }
};

class GridParts : public PaintedParts
{
public:
    GridParts(PaintedGrid *grid, bool tabsThrough)
        : PaintedParts(grid)
        , m_grid(grid)
        , m_tabsThrough(tabsThrough)
    {
    }
    int count() const override { return 6; }
    QRect rect(int part) const override { return part >= 0 && part < 6 ? PaintedGrid::place(part) : QRect(); }
    QString text(int part) const override { return QString::number(part + 1); }
    void press(int part) override { m_grid->pressed << part; }
    bool tabsThrough() const override { return m_tabsThrough; }

private:
    PaintedGrid *m_grid;
    bool m_tabsThrough;
};

// A window that has the keys, or (as on an X server without a window manager) one that is shown
// while no window is active.
bool takeKeys(QWidget &window, bool active)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    if (active) {
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
    return !QApplication::activeWindow();
}

// Whether the frame (its dark edge, then the orange) is seen along the left edge of rect
// (in window's coordinates).
bool framedAt(QWidget &window, const QRect &rect)
{
    const QImage shot = window.grab().toImage();
    const int y = rect.center().y();
    return shot.pixelColor(rect.left(), y) == FocusFrame::edgeColour() && shot.pixelColor(rect.left() + 1, y) == FocusFrame::colour();
}

// The frame around the control that has the keys, seen in the window's pixels: along each edge,
// the colour just outside the control (its surround) and just inside the frame (the control's
// face) each stand 3:1 or more apart from a line of the frame beside them. Empty when it does,
// else what failed.
QString frameContrast(QWidget *window, QWidget *control)
{
    const int width = 4; // dark, orange, orange, dark
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    if (r.width() <= 2 * width + 2 || r.height() <= 2 * width + 2)
        return QString(); // too small for a frame
    // The control and a pixel around it, as painted in its window.
    const QRect seen = r.adjusted(-1, -1, 1, 1) & window->rect();
    const QImage shot = window->grab(seen).toImage();
    const auto pixel = [&](const QPoint &at) { return shot.pixelColor(at - seen.topLeft()); };
    // Points along the four edges: (point on the edge, step inwards).
    QVector<QPair<QPoint, QPoint>> points;
    for (int x = r.left() + width + 1; x < r.right() - width; x += 4) {
        points.append({QPoint(x, r.top()), QPoint(0, 1)});
        points.append({QPoint(x, r.bottom()), QPoint(0, -1)});
    }
    for (int y = r.top() + width + 1; y < r.bottom() - width; y += 4) {
        points.append({QPoint(r.left(), y), QPoint(1, 0)});
        points.append({QPoint(r.right(), y), QPoint(-1, 0)});
    }
    for (const auto &point : points) {
        const QPoint at = point.first;
        const QPoint in = point.second;
        if (!seen.contains(at) || !seen.contains(at + width * in))
            continue; // where the window ends (a control cut by a window of the offscreen screen's size)
        const QColor outer = pixel(at);
        const QColor middle = pixel(at + in);
        const QColor inner = pixel(at + 3 * in);
        const QColor face = pixel(at + width * in);
        if (outer != FocusFrame::edgeColour() || middle != FocusFrame::colour() || inner != FocusFrame::edgeColour())
            return QStringLiteral("no frame seen at %1,%2 (%3 %4 %5; control %6,%7 %8x%9 in %10x%11)")
                .arg(at.x()).arg(at.y()).arg(outer.name(), middle.name(), inner.name())
                .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(window->width()).arg(window->height());
        if (SeenColours::contrast(inner, face) < 3 && SeenColours::contrast(middle, face) < 3)
            return QStringLiteral("the face %1 at %2,%3 stands less than 3:1 from the frame").arg(face.name()).arg(at.x()).arg(at.y());
        const QPoint outside = at - in;
        if (!seen.contains(outside))
            continue;
        const QColor surround = pixel(outside);
        if (SeenColours::contrast(outer, surround) < 3 && SeenColours::contrast(middle, surround) < 3)
            return QStringLiteral("the surround %1 at %2,%3 stands less than 3:1 from the frame")
                .arg(surround.name())
                .arg(outside.x())
                .arg(outside.y());
    }
    return QString();
}

// The strip that tells of the bank's index build, over the window's bottom edge, shown (or to
// come, while the build runs).
bool indexStripShown(MainWidget &main)
{
    const IndexBuildBar *strip = main.findChild<IndexBuildBar *>();
    return (main.indexBuild() && main.indexBuild()->isRunning()) || (strip && strip->isVisible());
}

// A round of Tab in the window: each button framed is measured (frameContrast). The failures,
// and the number of buttons measured.
QStringList measureButtons(QWidget *window, const QString &where, int *measured)
{
    QStringList failures;
    QSet<QWidget *> seen;
    for (int i = 0; i < 120; ++i) {
        WindowKeys::click(window, Qt::Key_Tab);
        QWidget *focus = window->focusWidget();
        if (!focus || seen.contains(focus) || !qobject_cast<QAbstractButton *>(focus))
            continue;
        seen.insert(focus);
        if (FocusFrame::framedControl(window) != focus)
            continue;
        const QString failure = frameContrast(window, focus);

        ++*measured;
        if (!failure.isEmpty())
            failures << QStringLiteral("%1, %2 \"%3\": %4")
                            .arg(where, focus->objectName(), static_cast<QAbstractButton *>(focus)->text(), failure);
    }
    return failures;
}


// A window of the test holding a view whose rows paint buttons, as the program makes them: the
// 考点 tree (考点阅读 and the tag field), the chapter list (开始做题, 清空记录) or Jotpad's note
// list (the note's badges). Rows enough to scroll; the view's current row is one in the middle.
struct PartsHost {
    std::unique_ptr<QWidget> window;
    QAbstractItemView *view = nullptr;
    QString failure; // empty where it was made
};

PartsHost partsHost(const QString &kind)
{
    PartsHost host;
    if (kind == QLatin1String("knowledge-point tree")) {
        auto *window = new QWidget;
        host.window.reset(window);
        auto *tree = new QTreeWidget(window);
        auto *cell = new TreeWidgetComboBoxCell(tree);
        tree->setItemDelegate(cell);
        cell->serveKeys(tree);
        auto *chapter = new QTreeWidgetItem(tree, {QStringLiteral("第一章")});
        auto *section = new QTreeWidgetItem(chapter, {QStringLiteral("第一节")});
        for (int i = 1; i <= 30; ++i) {
            KnowledgePointData point;
            point.treeId = i;
            point.con = QStringLiteral("考点%1").arg(i);
            point.tIds = {i};
            point.tagNames = QStringList{QStringLiteral("标签%1").arg(i)};
            auto *item = new QTreeWidgetItem(section, {point.con});
            item->setData(0, TreeWidgetComboBoxCell::kRecordRole, QVariant::fromValue(point));
        }
        tree->expandAll();
        (new QVBoxLayout(window))->addWidget(tree);
        window->resize(600, 300);
        tree->setCurrentItem(section->child(12));
        host.view = tree;
    } else if (kind == QLatin1String("chapter list")) {
        auto *window = new QWidget;
        host.window.reset(window);
        auto *list = new QListView(window);
        auto *model = new QStandardItemModel(list);
        for (int i = 1; i <= 20; ++i)
            model->appendRow(new QStandardItem(QStringLiteral("第%1节").arg(i)));
        list->setModel(model);
        auto *cells = new QuestionCellDelegate(list);
        list->setItemDelegate(cells);
        cells->serveKeys(list);
        (new QVBoxLayout(window))->addWidget(list);
        window->resize(600, 300);
        list->setCurrentIndex(model->index(8, 0));
        host.view = list;
    } else {
        auto *window = new jotpad::JotpadWindow;
        host.window.reset(window);
        window->resize(650, 450);
        window->show();
        if (!TestSupport::waitUntil([window] { return window->calendar()->cells().size() == 42 && !window->calendar()->isLoading(); })) {
            host.failure = QStringLiteral("the month was not built");
            return host;
        }
        // Twenty notes of a day, stored as the note book stores them.
        auto stored = std::make_shared<int>(0);
        for (int i = 1; i <= 20; ++i) {
            jotpad::NoteRecord note;
            note.key = QStringLiteral("20240621080000%1").arg(i, 3, 10, QLatin1Char('0'));
            note.v1 = QStringLiteral("2024-06-21 09:00:00:000");
            note.v2 = QStringLiteral("006");
            note.v3 = QStringLiteral("便签%1").arg(i);
            note.v4 = QStringLiteral("0");
            note.v6 = QStringLiteral("1");
            note.v7 = QStringLiteral("1");
            note.v8 = QStringLiteral("0");
            jotpad::NoteStore::instance().storeNote(note, nullptr, [stored](const jotpad::NoteResult<jotpad::StoredNote> &result) {
                if (result.ok())
                    ++*stored;
            });
        }
        if (!TestSupport::waitUntil([stored] { return *stored == 20; })) {
            host.failure = QStringLiteral("%1 of 20 notes stored").arg(*stored);
            return host;
        }
        jotpad::CellData day;
        day.date = QDate(2024, 6, 21);
        window->receiveCheckTableView(day);
        jotpad::NoteBookWidget *book = window->noteBook();
        auto *list = book ? book->findChild<QListView *>(QStringLiteral("listView")) : nullptr;
        if (!list || !TestSupport::waitUntil([book] { return !book->searching() && book->rowCount() == 20; })) {
            host.failure = QStringLiteral("the day's notes were not listed");
            return host;
        }
        list->setCurrentIndex(list->model()->index(8, 0));
        host.view = list;
    }
    return host;
}
} // namespace

class tst_KeyRule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        DialogStyles::applyFocusFrame();
    }

    void cleanup() { QApplication::setActiveWindow(nullptr); }

    void partsFollowTheirView_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("scroll"); // else the window is made wider
        for (const char *host : {"knowledge-point tree", "chapter list", "Jotpad note list"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, scrolled").arg(host))) << QString::fromLatin1(host) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, widened").arg(host))) << QString::fromLatin1(host) << false;
        }
    }
    // The buttons a list, tree or table paints on its rows move with the view: the frame around
    // the framed one goes with it when the view scrolls and when its window is made wider (they
    // lie at the right of their rows).
    void partsFollowTheirView()
    {
        QFETCH(QString, host);
        QFETCH(bool, scroll);
        ShellFixtures::ProgramFolder folder; // Jotpad's note store
        QVERIFY(folder.isValid());
        PartsHost made = partsHost(host);
        QVERIFY2(made.failure.isEmpty(), qPrintable(made.failure));
        QWidget &window = *made.window;
        QAbstractItemView *view = made.view;
        const auto finish = qScopeGuard([] { jotpad::NoteStore::instance().finish(); });
        QVERIFY(takeKeys(window, true));
        view->setFocus(Qt::OtherFocusReason);
        // The current row in the middle of the view, rows above it (once the rows are laid out).
        QVERIFY(TestSupport::waitUntil([view] {
            view->scrollTo(view->currentIndex(), QAbstractItemView::PositionAtCenter);
            return view->verticalScrollBar()->value() > view->verticalScrollBar()->minimum();
        }));
        PaintedParts *parts = PaintedParts::of(view);
        QVERIFY(parts);
        QVERIFY(parts->count() >= 2);
        // The current row's second part: a button at the right of its row (Jotpad's first part
        // is the note itself).
        const int part = parts->focused() + 1;
        parts->setFocused(part);
        QCOMPARE(parts->focused(), part);
        const auto place = [&] {
            return parts->rect(parts->focused()).translated(view->mapTo(&window, QPoint(0, 0)));
        };
        const QRect before = place();
        QVERIFY(!before.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(framedAt(window, before), TestSupport::kWaitGuardMs);

        if (scroll) {
            QScrollBar *bar = view->verticalScrollBar();
            bar->setValue(bar->value() - bar->singleStep());
        } else {
            window.resize(window.width() + 100, window.height());
        }
        // The part has moved well away (a row's height, or 100 px), and the frame with it.
        QTRY_VERIFY_WITH_TIMEOUT(!place().isEmpty() && place() != before, TestSupport::kWaitGuardMs);
        const QRect after = place();
        QVERIFY2(qAbs(after.center().y() - before.center().y()) > before.height() / 2
                     || qAbs(after.left() - before.left()) > 4,
                 qPrintable(QStringLiteral("%1,%2 to %3,%4").arg(before.left()).arg(before.top()).arg(after.left()).arg(after.top())));
        QTRY_VERIFY_WITH_TIMEOUT(framedAt(window, after), TestSupport::kWaitGuardMs);
    }

    // The frame's two colours stand 9:1 apart, so one of them stands 3:1 from any colour.
    void frameColoursStandApart()
    {
        QVERIFY(SeenColours::contrast(FocusFrame::colour(), FocusFrame::edgeColour()) >= 9.0);
        QCOMPARE(qRound(SeenColours::contrast(Qt::white, Qt::black) * 100), 2100);
        for (int grey = 0; grey < 256; ++grey) {
            const QColor c(grey, grey, grey);
            QVERIFY2(std::max(SeenColours::contrast(c, FocusFrame::colour()), SeenColours::contrast(c, FocusFrame::edgeColour())) >= 3.0,
                     qPrintable(c.name()));
        }
    }

    void paintedParts_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("tabsThrough");
        QTest::newRow("window active, arrows") << true << false;
        QTest::newRow("no window active, arrows") << false << false;
        QTest::newRow("window active, Tab through") << true << true;
        QTest::newRow("no window active, Tab through") << false << true;
    }
    // A control that paints its buttons: reached by Tab, framed around its part, the arrows move
    // between the parts as they lie, Return and Space press the framed one; Tab leaves it (or
    // goes through its parts first), and Shift+Tab into it starts on its last part where Tab
    // goes through them.
    void paintedParts()
    {
        QFETCH(bool, active);
        QFETCH(bool, tabsThrough);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QPushButton(QStringLiteral("前"), &window);
        auto *grid = new PaintedGrid(&window);
        auto *after = new QPushButton(QStringLiteral("后"), &window);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        auto *parts = new GridParts(grid, tabsThrough);
        QCOMPARE(PaintedParts::of(grid), parts);
        QVERIFY(takeKeys(window, active));
        before->setFocus(Qt::OtherFocusReason);

        const auto partAt = [&](int part) { return PaintedGrid::place(part).translated(grid->pos()); };
        WindowKeys::click(&window, Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), grid);
        QVERIFY(FocusFrame::isKeyControl(grid)); // so walkers of the windows count it
        QCOMPARE(parts->focused(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(framedAt(window, partAt(0)), TestSupport::kWaitGuardMs);

        // The arrows, as the parts lie: 0 1 2 above 3 4 5.
        const QList<QPair<Qt::Key, int>> moves{{Qt::Key_Right, 1}, {Qt::Key_Down, 4}, {Qt::Key_Right, 5}, {Qt::Key_Right, 5},
                                               {Qt::Key_Left, 4}, {Qt::Key_Up, 1}, {Qt::Key_Left, 0}, {Qt::Key_Up, 0}};
        for (const auto &move : moves) {
            WindowKeys::click(&window, move.first);
            QCOMPARE(parts->focused(), move.second);
            QCOMPARE(window.focusWidget(), grid);
        }
        WindowKeys::click(&window, Qt::Key_Down);
        QCOMPARE(parts->focused(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(framedAt(window, partAt(3)), TestSupport::kWaitGuardMs);
        QVERIFY(!framedAt(window, partAt(0)));
        WindowKeys::click(&window, Qt::Key_Return);
        WindowKeys::click(&window, Qt::Key_Right);
        WindowKeys::click(&window, Qt::Key_Space);
        WindowKeys::click(&window, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(grid->pressed, (QList<int>{3, 4, 4}));

        WindowKeys::click(&window, Qt::Key_Tab);
        if (tabsThrough) {
            QCOMPARE(window.focusWidget(), grid);
            QCOMPARE(parts->focused(), 5);
            WindowKeys::click(&window, Qt::Key_Tab);
        }
        QCOMPARE(window.focusWidget(), after);
        WindowKeys::click(&window, Qt::Key_Backtab);
        QCOMPARE(window.focusWidget(), grid);
        QCOMPARE(parts->focused(), tabsThrough ? 5 : 4); // its last part, or where the keys left it
        if (tabsThrough) {
            for (int part = 4; part >= 0; --part) {
                WindowKeys::click(&window, Qt::Key_Backtab);
                QCOMPARE(parts->focused(), part);
            }
        }
        WindowKeys::click(&window, Qt::Key_Backtab);
        QCOMPARE(window.focusWidget(), before);
    }

    void tileGridFoldsByKeys_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("key");
        for (bool active : {true, false}) {
            for (int key : {int(Qt::Key_Return), int(Qt::Key_Space)})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(active ? "window active" : "no window active",
                                                                       key == Qt::Key_Return ? "Return" : "Space")))
                    << active << key;
        }
    }
    // The title bar over a grid of tiles (the 更多 page's) folds the grid on a click: Tab reaches
    // it before the tiles, it is framed, and Return or Space fold and unfold the grid as the click.
    void tileGridFoldsByKeys()
    {
        QFETCH(bool, active);
        QFETCH(int, key);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *grid = new NormalAppForm(&window);
        QVector<AddDataItem> items(3);
        for (int i = 0; i < items.size(); ++i) {
            items[i].name = QStringLiteral("功能%1").arg(i);
            items[i].id = i;
        }
        QCOMPARE(grid->setItems(QStringLiteral("默认应用项"), QString(), items, 8, NormalAppForm::Frame::Foldable), 0);
        layout->addWidget(grid);
        window.resize(800, 300);
        QVERIFY(takeKeys(window, active));
        auto *bar = grid->findChild<QWidget *>(QStringLiteral("widget_Stretch"));
        auto *table = grid->findChild<QTableWidget *>();
        QVERIFY(bar && table);
        QCOMPARE(FocusFrame::focusFirstIn(&window), bar);
        QTRY_VERIFY_WITH_TIMEOUT(FocusFrame::framedControl(&window) == bar, TestSupport::kWaitGuardMs);
        WindowKeys::click(&window, Qt::Key(key));
        QVERIFY(grid->isFolded());
        QVERIFY(table->isHidden());
        WindowKeys::click(&window, Qt::Key(key));
        QVERIFY(!grid->isFolded());
        QVERIFY(!table->isHidden());
        // The tiles follow the bar in the chain.
        WindowKeys::click(&window, Qt::Key_Tab);
        QVERIFY(qobject_cast<AddDataCell *>(window.focusWidget()));
    }

    void returnOnARadioOrCheckBox_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("withDefault");
        QTest::newRow("radio, window with a default button") << false << false << true;
        QTest::newRow("check box, dialog with a default button") << true << true << true;
        QTest::newRow("radio, window without one") << false << false << false;
        QTest::newRow("check box, window without one") << false << true << false;
    }
    // Return on a radio or check box presses the default button where there is one (the choice
    // is taken, the window closes), else the box; Space presses the box. Return on a push button
    // presses that button.
    void returnOnARadioOrCheckBox()
    {
        QFETCH(bool, dialog);
        QFETCH(bool, check);
        QFETCH(bool, withDefault);
        QScopedPointer<QWidget> window(dialog ? new QDialog : new QWidget);
        auto *layout = new QVBoxLayout(window.data());
        QAbstractButton *first = check ? static_cast<QAbstractButton *>(new QCheckBox(QStringLiteral("甲"), window.data()))
                                       : new QRadioButton(QStringLiteral("甲"), window.data());
        QAbstractButton *second = check ? static_cast<QAbstractButton *>(new QCheckBox(QStringLiteral("乙"), window.data()))
                                        : new QRadioButton(QStringLiteral("乙"), window.data());
        first->setChecked(true);
        auto *other = new QPushButton(QStringLiteral("其他"), window.data());
        auto *ok = new QPushButton(QStringLiteral("确定"), window.data());
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(second), static_cast<QWidget *>(other),
                           static_cast<QWidget *>(ok)})
            layout->addWidget(w);
        ok->setDefault(withDefault);
        if (!withDefault && dialog)
            ok->setAutoDefault(false);
        int others = 0;
        QString chosen;
        QObject::connect(other, &QPushButton::clicked, [&others] { ++others; });
        QObject::connect(ok, &QPushButton::clicked, window.data(), [&] {
            chosen = second->isChecked() ? QStringLiteral("乙") : QStringLiteral("甲");
            window->close();
        });
        QVERIFY(takeKeys(*window, true));
        first->setFocus(Qt::OtherFocusReason);

        WindowKeys::click(window.data(), Qt::Key_Tab);
        QCOMPARE(window->focusWidget(), check ? second : other);
        if (!check) {
            // A radio group is moved in by the arrows.
            first->setFocus(Qt::OtherFocusReason);
            WindowKeys::click(window.data(), Qt::Key_Down);
            QCOMPARE(window->focusWidget(), second);
        }
        WindowKeys::click(window.data(), Qt::Key_Space);
        QVERIFY(second->isChecked());
        QVERIFY(window->isVisible());
        WindowKeys::click(window.data(), Qt::Key_Return);
        if (withDefault) {
            QVERIFY(!window->isVisible());
            QCOMPARE(chosen, QStringLiteral("乙"));
            QVERIFY(second->isChecked());
        } else {
            QVERIFY(window->isVisible());
            QCOMPARE(second->isChecked(), !check); // the box pressed again; a radio stays
        }
        QCOMPARE(others, 0);
        if (window->isVisible()) {
            other->setFocus(Qt::OtherFocusReason);
            WindowKeys::click(window.data(), Qt::Key_Return);
            QCOMPARE(others, 1);
        }
    }

    // The keys on a control that goes from under them (deleted, hidden with the panel it lies in,
    // moved with it wholly out of the window's room) go on to the next control of the Tab chain
    // after where it stood that is shown and in sight, or, where it stood last, to the one before
    // it: never round to the window's first control (a title bar's button), never to none. The
    // frame is seen there and Space presses it.
    void keysGoOnFromAControlGone_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("lastInChain"); // nothing after the panel in the chain
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("active");
        for (const bool active : {true, false}) {
            const char *how = active ? "window active" : "no window active";
            QTest::addRow("control deleted, %s", how) << "control deleted" << false << "中二" << active;
            QTest::addRow("panel deleted, %s", how) << "panel deleted" << false << "后" << active;
            QTest::addRow("panel deleted later, last in the chain, %s", how) << "panel deleted later" << true << "前" << active;
            QTest::addRow("panel hidden, last in the chain, %s", how) << "panel hidden" << true << "前" << active;
            QTest::addRow("panel moved out, %s", how) << "panel moved out" << false << "后" << active;
            QTest::addRow("panel scrolled away, last in the chain, %s", how) << "panel scrolled away" << true << "前" << active;
        }
    }
    void keysGoOnFromAControlGone()
    {
        QFETCH(QString, what);
        QFETCH(bool, lastInChain);
        QFETCH(QString, expected);
        QFETCH(bool, active);
        QWidget window;
        window.resize(300, 200);
        auto *minimise = new QPushButton(QStringLiteral("最小化"), &window); // first in the chain
        minimise->setGeometry(250, 5, 40, 25);
        auto *before = new QPushButton(QStringLiteral("前"), &window);
        before->setGeometry(10, 40, 80, 30);
        // The panel, in a frame of its own that clips it (as a scroll area's viewport does).
        auto *room = new QWidget(&window);
        room->setGeometry(10, 80, 200, 40);
        auto *panel = new QWidget(room);
        panel->setGeometry(0, 0, 200, 40);
        auto *middle = new QPushButton(QStringLiteral("中"), panel);
        middle->setGeometry(0, 0, 90, 30);
        auto *second = new QPushButton(QStringLiteral("中二"), panel);
        second->setGeometry(100, 0, 90, 30);
        if (!lastInChain)
            (new QPushButton(QStringLiteral("后"), &window))->setGeometry(10, 140, 80, 30);
        QVERIFY(takeKeys(window, active));
        middle->setFocus(Qt::OtherFocusReason);
        TestSupport::drainEvents(); // seen with the keys
        QCOMPARE(window.focusWidget(), middle);
        QCOMPARE(FocusFrame::framedControl(&window), middle);

        if (what == QLatin1String("control deleted"))
            delete middle;
        else if (what == QLatin1String("panel deleted"))
            delete panel;
        else if (what == QLatin1String("panel deleted later"))
            panel->deleteLater();
        else if (what == QLatin1String("panel hidden"))
            panel->hide();
        else if (what == QLatin1String("panel moved out"))
            panel->move(-panel->width() - 300, 0);
        else if (what == QLatin1String("panel scrolled away"))
            panel->move(0, -panel->height());
        TestSupport::drainEvents();

        const auto keysAt = [&window] {
            const auto *button = qobject_cast<QAbstractButton *>(window.focusWidget());
            return button ? button->text() : window.focusWidget() ? QStringLiteral("(another widget)") : QStringLiteral("(none)");
        };
        QCOMPARE(keysAt(), expected);
        auto *keys = static_cast<QAbstractButton *>(window.focusWidget());
        QCOMPARE(FocusFrame::framedControl(&window), keys);
        QVERIFY(framedAt(window, QRect(keys->mapTo(&window, QPoint(0, 0)), keys->size())));
        QSignalSpy pressed(keys, &QAbstractButton::clicked);
        WindowKeys::click(&window, Qt::Key_Space);
        QCOMPARE(pressed.count(), 1);
    }

    // A page in a scroll area lays the control with the keys out of the part shown (an answer
    // shown above the button that showed it): the area scrolls to it, so the keys rest on a
    // control the user sees, framed, and the answer above it is seen too. In every window,
    // active or not.
    void scrollsToAControlLaidOutOfSight_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("wholly"); // laid wholly out of the part shown, else half out
        for (const bool active : {true, false}) {
            const char *how = active ? "window active" : "no window active";
            QTest::addRow("wholly out, %s", how) << active << true;
            QTest::addRow("half out, %s", how) << active << false;
        }
    }
    void scrollsToAControlLaidOutOfSight()
    {
        QFETCH(bool, active);
        QFETCH(bool, wholly);
        QWidget window;
        window.resize(300, 240);
        auto *layout = new QVBoxLayout(&window);
        auto *area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        auto *page = new QWidget;
        auto *inner = new QVBoxLayout(page);
        auto *question = new QLabel(QStringLiteral("题目"), page);
        auto *answer = new QLabel(QStringLiteral("答案"), page);
        answer->hide();
        inner->setSpacing(6);
        auto *show = new QPushButton(QStringLiteral("显示答案"), page);
        inner->addWidget(question);
        inner->addWidget(answer);
        inner->addWidget(show);
        inner->addStretch();
        area->setWidget(page);
        layout->addWidget(area);
        QVERIFY(takeKeys(window, active));
        show->setFocus(Qt::OtherFocusReason);
        TestSupport::drainEvents(); // seen with the keys
        QCOMPARE(FocusFrame::framedControl(&window), show);

        // The answer pushes the button down by its height and a spacing: past the part shown,
        // or to half of it past.
        const int shownHeight = area->viewport()->height();
        const int top = show->mapTo(area->viewport(), QPoint(0, 0)).y();
        answer->setFixedHeight(wholly ? shownHeight + 100 : shownHeight - top - show->height() / 2 - inner->spacing());
        answer->show();
        QVERIFY(TestSupport::nextTurns());
        TestSupport::drainEvents();

        QCOMPARE(window.focusWidget(), show);
        const QRect shown = area->viewport()->rect();
        const QRect button(show->mapTo(area->viewport(), QPoint(0, 0)), show->size());
        QVERIFY2(shown.contains(button), qPrintable(QStringLiteral("the button at %1,%2 %3x%4, the area shows 0..%5")
                                                         .arg(button.x()).arg(button.y()).arg(button.width())
                                                         .arg(button.height()).arg(shown.height())));
        QVERIFY(shown.intersects(QRect(answer->mapTo(area->viewport(), QPoint(0, 0)), answer->size())));
        QVERIFY(framedAt(window, QRect(show->mapTo(&window, QPoint(0, 0)), show->size())));
        QSignalSpy pressed(show, &QAbstractButton::clicked);
        WindowKeys::click(&window, Qt::Key_Space);
        QCOMPARE(pressed.count(), 1);
    }

    // The keys given to a control hidden with a part of its page (a stacked page shown again
    // gives them back to the control that had them when it was left, though that control went
    // with a tab of the page meanwhile) go on from its place in the Tab chain to a control the
    // user sees, framed, where Space presses it. In every window, active or not.
    void keysLeaveAControlGivenThemWhileHidden_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("window active") << true;
        QTest::newRow("no window active") << false;
    }
    void keysLeaveAControlGivenThemWhileHidden()
    {
        QFETCH(bool, active);
        QWidget window;
        window.resize(300, 240);
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QPushButton(QStringLiteral("前"), &window);
        auto *tab = new QWidget(&window);
        auto *tabLayout = new QVBoxLayout(tab);
        auto *lesson = new QPushButton(QStringLiteral("课程"), tab);
        tabLayout->addWidget(lesson);
        auto *after = new QPushButton(QStringLiteral("后"), &window);
        layout->addWidget(before);
        layout->addWidget(tab);
        layout->addWidget(after);
        QVERIFY(takeKeys(window, active));
        before->setFocus(Qt::OtherFocusReason);
        TestSupport::drainEvents();
        QCOMPARE(FocusFrame::framedControl(&window), before);

        tab->hide();
        lesson->setFocus(Qt::OtherFocusReason);
        QVERIFY(TestSupport::nextTurns());
        TestSupport::drainEvents();

        QCOMPARE(window.focusWidget(), after);
        QCOMPARE(FocusFrame::framedControl(&window), after);
        QVERIFY(framedAt(window, QRect(after->mapTo(&window, QPoint(0, 0)), after->size())));
        QSignalSpy pressed(after, &QAbstractButton::clicked);
        WindowKeys::click(&window, Qt::Key_Space);
        QCOMPARE(pressed.count(), 1);
    }

    // A panel drawn over a page has a default button of its own: Return on a check box elsewhere
    // in the window presses that box, not the panel's button.
    void panelsDefaultIsNotAnothersDefault()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *bar = new QWidget(&window);
        auto *box = new QCheckBox(QStringLiteral("自动同步"), bar);
        (new QHBoxLayout(bar))->addWidget(box);
        auto *panel = new QWidget(&window);
        auto *ok = new QPushButton(QStringLiteral("确定"), panel);
        (new QHBoxLayout(panel))->addWidget(ok);
        ok->setDefault(true);
        layout->addWidget(bar);
        layout->addWidget(panel);
        int pressed = 0;
        QObject::connect(ok, &QPushButton::clicked, [&pressed] { ++pressed; });
        QVERIFY(takeKeys(window, true));
        box->setFocus(Qt::OtherFocusReason);
        WindowKeys::click(&window, Qt::Key_Return);
        QCOMPARE(pressed, 0);
        QVERIFY(box->isChecked());
    }

    // The title-level choices of the computer-based exam and of the paper pages: Return on the
    // level chosen by the arrows takes it, as 确定 does.
    void titleLevelTakenByReturn()
    {
        {
            QPointer<RadioExamForm> form = new RadioExamForm;
            QSignalSpy chosen(form.data(), &RadioExamForm::sendRadioExam);
            QVERIFY(takeKeys(*form, true));
            auto *senior = form->findChild<QRadioButton *>(QStringLiteral("radioButton_senior"));
            senior->setFocus(Qt::OtherFocusReason);
            WindowKeys::click(form.data(), Qt::Key_Right); // 副高级职称
            WindowKeys::click(form.data(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!form, TestSupport::kWaitGuardMs);
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen.at(0).at(0).toInt(), 0);
            QCOMPARE(chosen.at(0).at(1).toInt(), 1);
        }
        {
            QWidget page;
            page.resize(600, 400);
            auto *form = new YtRadioExamForm(&page);
            QSignalSpy chosen(form, &YtRadioExamForm::sendRadioExam);
            QVERIFY(takeKeys(page, true));
            auto *deputy = form->findChild<QRadioButton *>(QStringLiteral("radioButton_deputySenior"));
            deputy->setFocus(Qt::OtherFocusReason);
            WindowKeys::click(&page, Qt::Key_Space);
            WindowKeys::click(&page, Qt::Key_Return);
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen.at(0).at(1).toInt(), 2);
            QVERIFY(!form->isVisible());
        }
    }

    // The error report by keys: Return in the phone box or on a ticked reason submits the report,
    // as 提交 does (here it asks for the number first), and never throws away the typed text
    // (重新输入, which empties it, is no default).
    void feedbackKeepsWhatIsTypedOnReturn_data()
    {
        QTest::addColumn<bool>("pressedBeforeRead");
        QTest::newRow("the stored number read first") << false;
        QTest::newRow("pressed before the stored number is read") << true;
    }
    void feedbackKeepsWhatIsTypedOnReturn()
    {
        QFETCH(bool, pressedBeforeRead);
        BankFixture::ReaderHold holdRead("userRecords", pressedBeforeRead);
        QPointer<FeedbackDialog> dialog = new FeedbackDialog;
        dialog->setFeedbackType(1);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QVERIFY(takeKeys(*dialog, true));
        auto *text = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        auto *phone = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_userphonenumber"));
        auto *reason = dialog->findChild<QCheckBox *>(QStringLiteral("checkBox_typo"));
        QVERIFY(text && phone && reason);
        text->setPlainText(QStringLiteral("第三个选项有错别字"));
        phone->clear();
        for (QWidget *from : {static_cast<QWidget *>(phone), static_cast<QWidget *>(reason)}) {
            from->setFocus(Qt::OtherFocusReason);
            if (from == reason && !reason->isChecked())
                WindowKeys::click(dialog.data(), Qt::Key_Space);
            // The answer comes as a box of its own, modal: at once, or once the stored number has
            // been read (a press before it is answered then). Closed from its own loop.
            QString told;
            QTimer closer;
            closer.setInterval(5);
            QObject::connect(&closer, &QTimer::timeout, [&told] {
                for (MyMessageBox *box : ShellTestTools::topLevels<MyMessageBox>()) {
                    if (!box->isVisible())
                        continue;
                    told = box->findChild<QLabel *>(QStringLiteral("label_message")) ? box->findChild<QLabel *>(QStringLiteral("label_message"))->text() : QStringLiteral("?");
                    box->close();
                }
            });
            closer.start();
            WindowKeys::click(dialog.data(), Qt::Key_Return);
            holdRead.open();
            QVERIFY(TestSupport::waitUntil([&told] { return !told.isEmpty(); }));
            closer.stop();
            TestSupport::drainEvents();
            QVERIFY2(dialog, "the dialog went");
            QCOMPARE(text->toPlainText(), QStringLiteral("第三个选项有错别字"));
            QCOMPARE(told, QStringLiteral("联系方式不能为空"));
        }
        delete dialog;
    }

    // A scroll area is a stop of Tab only while it can scroll, and there the arrows scroll it;
    // one whose page fits leaves Tab to the controls in it.
    void scrollAreaIsAStopWhileItScrolls()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QPushButton(QStringLiteral("前"), &window);
        auto *area = new QScrollArea(&window);
        area->setFixedHeight(120);
        area->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        auto *inside = new QPushButton(QStringLiteral("里"), content);
        inner->addWidget(inside);
        inner->addStretch();
        area->setWidget(content);
        layout->addWidget(before);
        layout->addWidget(area);
        QVERIFY(takeKeys(window, true));
        before->setFocus(Qt::OtherFocusReason);

        WindowKeys::click(&window, Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), inside);

        content->setMinimumHeight(1000);
        QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->maximum() > 0, TestSupport::kWaitGuardMs);
        before->setFocus(Qt::OtherFocusReason);
        WindowKeys::click(&window, Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), area);
        QCOMPARE(FocusFrame::framedControl(&window), area);
        const int top = area->verticalScrollBar()->value();
        WindowKeys::click(&window, Qt::Key_Down);
        QVERIFY(area->verticalScrollBar()->value() > top);
        WindowKeys::click(&window, Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), inside);
    }

    // A caption drawn as a button that lets the mouse through is no control: Tab passes it.
    void captionIsNoControl()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *before = new QPushButton(QStringLiteral("前"), &window);
        auto *caption = new QPushButton(QStringLiteral("标题"), &window);
        caption->setFocusPolicy(Qt::NoFocus);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *after = new QPushButton(QStringLiteral("后"), &window);
        layout->addWidget(before);
        layout->addWidget(caption);
        layout->addWidget(after);
        QVERIFY(takeKeys(window, true));
        before->setFocus(Qt::OtherFocusReason);
        WindowKeys::click(&window, Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), after);
        QVERIFY(!FocusFrame::isKeyControl(caption));
    }

    // While the strip of the bank's index build is shown, the keys on a button at the window's
    // bottom edge (学习报告 of the question bank's bar, in the smallest window): its frame is
    // seen whole in the window's pixels and the strip still tells of the build; the keys moved
    // on to a control above, the strip is back along the bottom edge.
    void frameSeenWhileTheIndexStripIsShown()
    {
        ShellFixtures::ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        // The bank's one-time tidying done already: it would wait behind the held build.
        ConfigIni(program.path(QStringLiteral("Config.ini"))).setValue(QStringLiteral("Remove/Type"), QStringLiteral("2"));
        IndexHold::arm();
        const auto letGo = qScopeGuard([] {
            IndexHold::release();
            BankWriter::instance().finish(30000);
            IndexHold::disarm();
        });
        MainWidget main;
        QVERIFY(ShellTestTools::startUp(main));
        main.resize(main.minimumSize());
        main.showModule(ModuleId::Questions);
        auto *home = main.findChild<HomePageUpUi *>();
        QVERIFY(TestSupport::waitUntil([&main, home] { return !main.isHomePageShown() && !home->isVisible(); }));
        QVERIFY(TestSupport::waitUntil([] { return IndexHold::isHolding(); }));
        auto *strip = main.findChild<IndexBuildBar *>();
        QVERIFY(strip);
        QVERIFY(TestSupport::waitUntil([strip] { return strip->isVisible(); }));
        QVERIFY(takeKeys(main, true));
        auto *report = main.findChild<QAbstractButton *>(QStringLiteral("pushButton_xuexibaogao"));
        QVERIFY(report);
        QVERIFY(TestSupport::waitUntil([report] { return report->isVisible(); }));
        const QRect reportAt(report->mapTo(&main, QPoint(0, 0)), report->size());
        const QRect bottomEdge(0, main.height() - IndexBuildBar::kHeight, main.width(), IndexBuildBar::kHeight);
        QVERIFY2(reportAt.intersects(bottomEdge), qPrintable(QStringLiteral("学习报告 at %1,%2 %3x%4 in %5x%6")
                                                                  .arg(reportAt.x()).arg(reportAt.y()).arg(reportAt.width())
                                                                  .arg(reportAt.height()).arg(main.width()).arg(main.height())));

        report->setFocus(Qt::TabFocusReason);
        QString seen;
        const bool framed = TestSupport::waitUntil([&] {
            seen = frameContrast(&main, report);
            return FocusFrame::framedControl(&main) == report && seen.isEmpty();
        });
        QVERIFY2(framed, qPrintable(seen));
        QVERIFY(strip->isVisible());
        QVERIFY(strip->text().startsWith(QStringLiteral("正在整理题库")));

        // The keys on a control away from the bottom edge: the strip lies along it again.
        WindowKeys::click(&main, Qt::Key_Up);
        QWidget *above = main.focusWidget();
        QVERIFY(above && above != report);
        QVERIFY(!QRect(above->mapTo(&main, QPoint(0, 0)), above->size()).intersects(bottomEdge));
        QVERIFY(TestSupport::waitUntil([&] { return strip->geometry() == bottomEdge; }));
        QVERIFY(strip->isVisible());
    }

    // Over every skin, each button a round of Tab frames on the home screen, the question bank's
    // A press that disables its button and the one beside it while its work runs (数据备份 and
    // 数据还原 while the copy is made): when the work is done the keys are back on the button
    // pressed, framed, not on the one Qt passed them to on the way, so a second Return does not
    // open the restore's question.
    void keysBackToTheButtonPressed_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("active") << true;
        QTest::newRow("no window active") << false;
    }
    void keysBackToTheButtonPressed()
    {
        QFETCH(bool, active);
        ShellFixtures::ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget main;
        QVERIFY(ShellTestTools::startUp(main));
        main.hide();
        ConfigDialog backup;
        QVERIFY(takeKeys(backup, active));
        auto *backUp = backup.findChild<QPushButton *>(QStringLiteral("pushButton_databk"));
        auto *status = backup.findChild<QLabel *>(QStringLiteral("label_text"));
        QVERIFY(backUp && status);
        backUp->setFocus(Qt::TabFocusReason);
        TestSupport::drainEvents();
        const QString before = status->text();
        WindowKeys::click(&backup, Qt::Key_Return);
        QVERIFY(TestSupport::waitUntil([&] { return status->text() != before && backUp->isEnabled(); }));
        TestSupport::drainEvents();
        QVERIFY2(status->text().contains(QStringLiteral("备份成功")), qPrintable(status->text()));
        QWidget *keys = backup.focusWidget();
        QVERIFY2(keys == backUp, qPrintable(keys ? keys->objectName() : QStringLiteral("none")));
        QCOMPARE(FocusFrame::framedControl(&backup), static_cast<QWidget *>(backUp));
    }

    // home page and bar, the more-functions page, the backup dialog (数据还原 is orange) and the
    // computer-based exam's candidate screen (重新登录 and 开始考试 are orange): the frame stands
    // 3:1 or more apart from the button and from what lies around it, in the pixels painted.
    void frameStandsOutOnEveryButtonAndSkin()
    {
        ShellFixtures::ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget main;
        QVERIFY(ShellTestTools::startUp(main));
        QTRY_COMPARE_WITH_TIMEOUT(main.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
        QPointer<ConfigDialog> backup = new ConfigDialog;
        QPointer<ComputerExamLoginDialog> candidate = new ComputerExamLoginDialog;
        QStringList failures;
        int measured = 0;
        for (const Skin &skin : Theme::skins()) {
            Theme::current().use(skin);
            for (const ModuleId module : {ModuleId::Home, ModuleId::Questions, ModuleId::MoreFunctions}) {
                main.showModule(module);
                QTRY_COMPARE_WITH_TIMEOUT(main.isHomePageShown(), module == ModuleId::Home, TestSupport::kWaitGuardMs);
                auto *home = main.findChild<HomePageUpUi *>();
                if (module == ModuleId::Home) // slid in
                    QTRY_VERIFY_WITH_TIMEOUT(home->geometry().top() == 0 && home->height() > 100, TestSupport::kWaitGuardMs);
                else // slid away
                    QTRY_VERIFY_WITH_TIMEOUT(!home->isVisible(), TestSupport::kWaitGuardMs);
                QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
                // The strip of the bank's index build lies over the window's bottom edge (and the
                // buttons there) until the build ends: on a busy machine it may not have yet.
                QTRY_VERIFY_WITH_TIMEOUT(!indexStripShown(main), 30000);
                QVERIFY(takeKeys(main, true));
                TestSupport::drainEvents();
                failures << measureButtons(&main, skin.name + QLatin1Char('/') + ModuleIds::name(module), &measured);
            }
            main.hide();
            for (QWidget *dialog : {static_cast<QWidget *>(backup.data()), static_cast<QWidget *>(candidate.data())}) {
                QVERIFY(takeKeys(*dialog, true));
                TestSupport::drainEvents();
                failures << measureButtons(dialog, skin.name + QLatin1Char('/') + dialog->metaObject()->className(), &measured);
                dialog->hide();
            }
            main.show();
        }
        for (const QString &failure : qAsConst(failures))
            qWarning().noquote() << failure; // each (the failure's message is cut short)
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY2(measured > 8 * 30, qPrintable(QString::number(measured)));
        delete backup;
        delete candidate;
    }
};

QTEST_MAIN(tst_KeyRule)
#include "tst_keyrule.moc"
