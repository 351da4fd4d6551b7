#include "EventWait.h"
#include "TestSupport.h"
#include "SeenColours.h"
#include "jotpad/CustomizeCalendarWidget.h"
#include "jotpad/FindBaseListView.h"
#include "jotpad/FindListViewDelegate.h"
#include "jotpad/JotpadWindow.h"
#include "platform/ScreenRoom.h"
#include "jotpad/NoteBookWidget.h"
#include "platform/DesktopDefaults.h"
#include "platform/FocusFrame.h"
#include "platform/PaintedParts.h"
#include "jotpad/JotpadState.h"
#include "jotpad/NoteSearchEdit.h"
#include "jotpad/NoteClock.h"
#include "jotpad/NoteStore.h"
#include "NoteFixture.h"
#include "jotpad/StoreNotice.h"

#include <QCheckBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTextEdit>
#include "WindowKeys.h"

using namespace jotpad;

namespace {

// Screenshots for a person to look at: set JOTPAD_SHOT_DIR.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("JOTPAD_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + "/" + name + ".png");
}

template <class T> T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning() << "no child" << name;
    return w;
}

NoteRecord storedNote(const QString &key)
{
    NoteRecord n;
    const QVector<NoteRecord> all = NoteStore::instance().dayNotes(key.left(8)).valueOr({});
    for (const NoteRecord &r : all)
        if (r.key == key)
            n = r;
    return n;
}

void storeNote(const QString &key, const QString &text)
{
    NoteRecord n;
    n.key = key;
    n.v1 = QString("%1-%2-%3 09:00:00:000").arg(key.left(4), key.mid(4, 2), key.mid(6, 2));
    n.v2 = "006";
    n.v3 = text;
    n.v4 = "0";
    n.v6 = "1";
    n.v7 = "1";
    n.v8 = "0";
    QVERIFY(NoteFixture::store(n));
}

// The notes of the day in the store, after what was asked of it before (-1 when it failed).
int countNotes(const QString &day)
{
    return NoteStore::instance().countNotes(day).valueOr(-1);
}

std::optional<CellData> cellOf(CustomizeCalendarWidget *calendar, const QDate &date)
{
    for (const CellData &c : calendar->cells())
        if (c.date == date)
            return c;
    return std::nullopt;
}

// The calendar started on a date as the Jotpad window starts it: its month menu, the date, the
// date's month built (on the month builder: loading until it is).
void startOn(CustomizeCalendarWidget &calendar, const QDate &date)
{
    calendar.initMonthMenu();
    calendar.setStartDate(date);
    calendar.initCalendar();
}

QModelIndex indexOf(CustomizeCalendarWidget *calendar, const QDate &date)
{
    QAbstractItemModel *m = calendar->tableView()->model();
    for (int r = 0; m && r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            const std::optional<CellData> cell = CustomizeCalendarWidget::cellAt(i);
            if (cell && cell->date == date)
                return i;
        }
    return {};
}

void clickBadge(NoteBookWidget *book, int row, FindListViewDelegate::Badge badge)
{
    auto *list = child<FindBaseListView>(book, "listView");
    const QRect rowRect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, FindListViewDelegate::badgeRect(rowRect, badge).center());
}

void clickRow(NoteBookWidget *book, int row)
{
    auto *list = child<FindBaseListView>(book, "listView");
    const QRect rowRect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rowRect.left() + 20, rowRect.center().y()));
}

// The shown button of a question that reads caption (spaces and mnemonics aside), null if none.
QAbstractButton *answer(QWidget *question, const QString &caption)
{
    for (QAbstractButton *b : question->findChildren<QAbstractButton *>()) {
        if (b->isVisible() && b->text().remove(QLatin1Char('&')).remove(QLatin1Char(' ')) == caption)
            return b;
    }
    return nullptr;
}

// Whether a shown label of the question reads text.
bool showsText(QWidget *question, const QString &text)
{
    const QList<QLabel *> labels = question->findChildren<QLabel *>();
    return std::any_of(labels.cbegin(), labels.cend(),
                       [&text](const QLabel *l) { return l->isVisible() && l->text() == text; });
}

// 删除 pressed on the selected note: its question opens on 取消 and says what goes; answered.
void deleteSelected(NoteBookWidget *book, bool confirm = true)
{
    QTest::mouseClick(child<QPushButton>(book, "pushButton_delete"), Qt::LeftButton);
    QPointer<QDialog> question = book->deleteQuestion();
    QVERIFY(question && question->isVisible());
    QVERIFY(showsText(question, NoteBookWidget::deleteQuestionText()));
    QCOMPARE(question->focusWidget(), answer(question, QStringLiteral("取消")));
    QTest::mouseClick(answer(question, confirm ? QStringLiteral("删除") : QStringLiteral("取消")), Qt::LeftButton);
    QVERIFY(TestSupport::waitUntil([question] { return !question; }));
}

// Stores notes with the given texts on the day (keys day + "08000000" + 1, 2, ...) and opens the
// day in the window's note book.
NoteBookWidget *openDayOfNotes(JotpadWindow *w, const QDate &day, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        storeNote(day.toString("yyyyMMdd") + QStringLiteral("08000000%1").arg(i + 1), texts.at(i));
    CellData cell;
    cell.date = day;
    w->receiveCheckTableView(cell);
    return w->noteBook();
}

// The day's notes stored and opened as openDayOfNotes does, its first note opened and the cursor
// put at its end.
NoteBookWidget *openFirstOfNotes(JotpadWindow *w, const QDate &day, const QStringList &texts)
{
    NoteBookWidget *book = openDayOfNotes(w, day, texts);
    clickRow(book, 0);
    child<QTextEdit>(book, "textEdit")->moveCursor(QTextCursor::End);
    return book;
}

// Until the note book's search has brought its notes (the list is empty meanwhile).
bool searchEnded(NoteBookWidget *book)
{
    return TestSupport::waitUntil([book] { return !book->searching(); });
}

// The window made active, or no window active at all; false where that did not come about.
bool makeActive(QWidget *w, bool active)
{
    if (active) {
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    }
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
    return !QApplication::activeWindow();
}

// Lays out in doc the text a row shows for a note of 2024-06-11 08:00 holding text, whose
// completion is v7 ("1" not done, "2" done).
void layRow(QTextDocument *doc, const QString &text, const QString &v7 = QStringLiteral("1"))
{
    NoteRecord note;
    note.v1 = QStringLiteral("2024-06-11 08:00:00:000");
    note.v7 = v7;
    note.v3 = text;
    FindListViewDelegate::layRowText(doc, note);
}

// Types as the display delivers keys: to the window, which hands them to its focus widget.
void typeInto(QWidget *window, const QByteArray &text)
{
    for (const char c : text)
        WindowKeys::click(window, c);
}

// Writes count notes of the day into the store's file on a connection of the test's own, in one
// transaction: keys day + 000000001…, order numbers 1…, texts "note <i>".
bool fillDay(const QDate &day, int count)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(NoteStore::instance().path());
        ok = db.open() && db.transaction();
        QSqlQuery q(db);
        ok = ok && q.prepare("insert into ConfigTable (Key,V1,V2,V3,V4,V5,V6,V7,V8) values(?,?,?,?,?,?,?,?,?)");
        for (int i = 1; ok && i <= count; ++i) {
            for (const QVariant &v : QVariantList{day.toString("yyyyMMdd") + QString("%1").arg(i, 9, 10, QChar('0')),
                                                  day.toString("yyyy-MM-dd") + " 10:00:00:000", "006",
                                                  QString("note %1").arg(i), "0", QString::number(i), "1", "1", "0"})
                q.addBindValue(v);
            ok = q.exec();
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase("fill");
    return ok;
}

// Holds the store's thread before its next operation until let go, or until the guard's time
// has passed (then it notes that it was not let go).
struct StoreGate
{
    static StoreGate *current;
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    bool timedOut = false;

    StoreGate()
    {
        current = this;
        NoteStore::beforeWorkForTests = [](NoteOperation) {
            StoreGate *gate = current;
            std::unique_lock<std::mutex> l(gate->lock);
            if (!gate->changed.wait_for(l, std::chrono::milliseconds(TestSupport::kWaitGuardMs / 3), [gate] { return gate->open; }))
                gate->timedOut = true;
        };
    }
    ~StoreGate()
    {
        letGo();
        NoteStore::instance().finish();
        NoteStore::beforeWorkForTests = nullptr;
        current = nullptr;
    }
    void letGo()
    {
        std::lock_guard<std::mutex> l(lock);
        open = true;
        changed.notify_all();
    }
    bool wasHeldTooLong()
    {
        std::lock_guard<std::mutex> l(lock);
        return timedOut;
    }
};
StoreGate *StoreGate::current = nullptr;

// The pixels of a part of a widget as they are on the screen now (what was last painted there),
// and as the widget paints that part afresh from what its model holds now.
QImage onScreen(QWidget *widget, const QRect &part)
{
    QWidget *top = widget->window();
    const QPoint at = widget->mapTo(top, part.topLeft());
    return top->windowHandle()->screen()->grabWindow(top->winId(), at.x(), at.y(), part.width(), part.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage paintedAfresh(QWidget *widget, const QRect &part)
{
    return widget->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
}

// Records the areas of a widget that were painted.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *watched)
    {
        watched->installEventFilter(this);
    }
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

}

class TestWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void calendarShowsTodayMarked();
    void noSampleWordsBeforeTheMonth();
    void keptDayClampedToMonth();
    void rapidMonthClicksEndOnButtonMonth();
    void previousFromJanuaryLoadsOnce();
    void boundsDisableButtons();

    void badgeHitAreas_data();
    void badgeHitAreas();
    void paintsOddValuesWithoutCrash();
    void searchFieldClearButton();
    void rowText_data();
    void rowText();
    void rowTextOfLongNote_data();
    void rowTextOfLongNote();
    void badgeTexts_data();
    void badgeTexts();
    void openedPlaceholderRowShowsTyping();
    void openedNoteTakesTheKeys_data();
    void openedNoteTakesTheKeys();
    void rowRedrawnAsNoteIsTypedAndStored();
    void noticeClosesByKeys_data();
    void noticeClosesByKeys();
    void noStyleSheetWarnings();

    void scriptedSession();
    void typingChangesOnlyTheOpenNote();
    void typedTextStoredAfterPause();
    void typedTextStoredOnLeaving_data();
    void typedTextStoredOnLeaving();
    void deletedWhileTypingStaysDeleted();
    void storeAfterPauseComesFirst();
    void notesMadeWithinOneClockTickKeepTheirOwnRows();
    void placeholderWithBadgeStaysANote();
    void badgeOnUnopenedPlaceholderStoresNothing();
    void deletingOpenNoteClosesEditor();
    void dragOrderIsSaved();
    void autostartBox();
    void doubleClickOnTitleMaximises();
    void closingWithNoteBookOpen();
    void dragMovesWindowAfterThreshold();
    void opensCentredInTheScreen_data();
    void opensCentredInTheScreen();
    void noteByKeys_data();
    void noteByKeys();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deleteQuestionLooksLikeTheOthers();
    void notesListAndSearchByKeys();
    void badgesByKeys();
    void keyOnARowKeepsTheNotes_data();
    void keyOnARowKeepsTheNotes();
    void rowShowsWholeLines_data();
    void rowShowsWholeLines();
    void timeShownAsTheUserReadsIt_data();
    void timeShownAsTheUserReadsIt();
    void searchDoesNotWaitForTheStore();
    void manyNotesListedTypedAndLeft();
    void movesKeepTheShownOrder_data();
    void movesKeepTheShownOrder();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_cwd;
    JotpadWindow *newWindow();
    NoteBookWidget *openDay(JotpadWindow *w, const QDate &date);
};

void TestWidgets::initTestCase()
{
    Q_INIT_RESOURCE(jotpad_resources);
    DesktopDefaults::apply();
    QCoreApplication::setApplicationName("Jotpad");
    m_cwd = QDir::currentPath();
}

void TestWidgets::init()
{
    m_dir = new QTemporaryDir;
    QDir::setCurrent(m_dir->path());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path() + "/xdg"));
}

void TestWidgets::cleanup()
{
    // The last writes of the test's window are made before its folder goes.
    NoteStore::instance().finish();
    QDir::setCurrent(m_cwd);
    delete m_dir;
    m_dir = nullptr;
}

JotpadWindow *TestWidgets::newWindow()
{
    auto *w = new JotpadWindow;
    w->resize(650, 450);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning() << "window not exposed";
    if (!TestSupport::waitUntil([w] { return w->calendar()->cells().size() == 42 && !w->calendar()->isLoading(); }))
        qWarning() << "calendar not built";
    return w;
}

NoteBookWidget *TestWidgets::openDay(JotpadWindow *w, const QDate &date)
{
    const std::optional<CellData> cell = cellOf(w->calendar(), date);
    if (!cell)
        return nullptr;
    w->receiveCheckTableView(*cell);
    return w->noteBook();
}

void TestWidgets::calendarShowsTodayMarked()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    CustomizeCalendarWidget *calendar = w->calendar();
    const QDate today = QDate::currentDate();
    const std::optional<CellData> cell = cellOf(calendar, today);
    QVERIFY(cell);
    QCOMPARE(cell->dayType, 0);
    QCOMPARE(calendar->shownMonth(), today.month());
    QCOMPARE(child<QSpinBox>(calendar, "spinBox")->value(), today.year());
    QCOMPARE(child<QLabel>(calendar, "label_MonthDay")->text(), cell->lunarInfo->lunarMonth + cell->lunarInfo->lunarDay);
    QCOMPARE(child<QLabel>(calendar, "label_LunarShuXiang")->text(), cell->lunarInfo->zodiac);
    shot(w.data(), "calendar");
}

// Before its month's cells are built the calendar shows the month's controls and no day's words
// (not the form's samples); the chosen day's come with the cells.
void TestWidgets::noSampleWordsBeforeTheMonth()
{
    CustomizeCalendarWidget calendar;
    calendar.resize(463, 325);
    startOn(calendar, QDate(2026, 12, 16));
    calendar.show();
    for (const char *name : {"label_LunarShuXiang", "label_MonthDay", "label_Other"})
        QVERIFY2(child<QLabel>(&calendar, name)->text().isEmpty(), qPrintable(child<QLabel>(&calendar, name)->text()));
    QCOMPARE(child<QPushButton>(&calendar, "pushButton_month")->text(), QString("十二月"));
    QCOMPARE(child<QSpinBox>(&calendar, "spinBox")->value(), 2026);
    QTRY_VERIFY_WITH_TIMEOUT(calendar.shownMonth() == 12 && !calendar.isLoading(), TestSupport::kWaitGuardMs);
    QCOMPARE(child<QLabel>(&calendar, "label_LunarShuXiang")->text(), QString("马"));
    QVERIFY(!child<QLabel>(&calendar, "label_MonthDay")->text().isEmpty());
}

void TestWidgets::keptDayClampedToMonth()
{
    CustomizeCalendarWidget calendar;
    calendar.resize(463, 325);
    startOn(calendar, QDate(2024, 3, 31));
    QTRY_VERIFY_WITH_TIMEOUT(calendar.shownMonth() == 3 && !calendar.isLoading(), TestSupport::kWaitGuardMs);
    QTest::mouseClick(child<QPushButton>(&calendar, "pushButton_nextMonth"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(calendar.shownMonth() == 4 && !calendar.isLoading(), TestSupport::kWaitGuardMs);
    QCOMPARE(cellOf(&calendar, QDate(2024, 4, 30))->dayType, 0);
    QCOMPARE(child<QLabel>(&calendar, "label_MonthDay")->text(), QString("三月廿二"));
    QTest::mouseClick(child<QPushButton>(&calendar, "pushButton_nextMonth"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(calendar.shownMonth() == 5 && !calendar.isLoading(), TestSupport::kWaitGuardMs);
    QCOMPARE(cellOf(&calendar, QDate(2024, 5, 31))->dayType, 0);  // the kept day itself, not 30
    QTest::mouseClick(child<QPushButton>(&calendar, "pushButton_nextMonth"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(calendar.shownMonth() == 6 && !calendar.isLoading(), TestSupport::kWaitGuardMs);
    QCOMPARE(cellOf(&calendar, QDate(2024, 6, 30))->dayType, 0);
}

void TestWidgets::rapidMonthClicksEndOnButtonMonth()
{
    CustomizeCalendarWidget calendar;
    startOn(calendar, QDate(2024, 5, 15));
    auto *next = child<QPushButton>(&calendar, "pushButton_nextMonth");
    auto *previous = child<QPushButton>(&calendar, "pushButton_previousMonth");
    for (int i = 0; i < 9; ++i)
        QTest::mouseClick(next, Qt::LeftButton);  // through the year boundary, while builds run
    QTest::mouseClick(previous, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!calendar.isLoading(), 10000);
    QTest::qWait(50); // on purpose: a build started late would show in this time
    QTRY_VERIFY_WITH_TIMEOUT(!calendar.isLoading(), TestSupport::kWaitGuardMs);
    QCOMPARE(child<QSpinBox>(&calendar, "spinBox")->value(), 2025);
    QCOMPARE(child<QPushButton>(&calendar, "pushButton_month")->text(), QString("一月"));
    QCOMPARE(calendar.shownYear(), 2025);
    QCOMPARE(calendar.shownMonth(), 1);
    QCOMPARE(cellOf(&calendar, QDate(2025, 1, 15))->dayType, 0);
}

void TestWidgets::previousFromJanuaryLoadsOnce()
{
    CustomizeCalendarWidget calendar;
    startOn(calendar, QDate(2024, 1, 10));
    QTRY_VERIFY_WITH_TIMEOUT(calendar.shownMonth() == 1 && !calendar.isLoading(), TestSupport::kWaitGuardMs);
    QSignalSpy shown(&calendar, &CustomizeCalendarWidget::sendMonthShown);
    QTest::mouseClick(child<QPushButton>(&calendar, "pushButton_previousMonth"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, TestSupport::kWaitGuardMs);
    QTest::qWait(100); // on purpose: a second load would be shown in this time
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown[0][0].toInt(), 2023);
    QCOMPARE(shown[0][1].toInt(), 12);
    QCOMPARE(child<QSpinBox>(&calendar, "spinBox")->value(), 2023);
}

void TestWidgets::boundsDisableButtons()
{
    {
        CustomizeCalendarWidget calendar;
        startOn(calendar, QDate(1920, 1, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!calendar.isLoading(), TestSupport::kWaitGuardMs);
        QVERIFY(!child<QPushButton>(&calendar, "pushButton_previousMonth")->isEnabled());
        QVERIFY(child<QPushButton>(&calendar, "pushButton_nextMonth")->isEnabled());
    }
    {
        CustomizeCalendarWidget calendar;
        startOn(calendar, QDate(7999, 12, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!calendar.isLoading(), TestSupport::kWaitGuardMs);
        QVERIFY(!child<QPushButton>(&calendar, "pushButton_nextMonth")->isEnabled());
        QVERIFY(child<QPushButton>(&calendar, "pushButton_previousMonth")->isEnabled());
        QTest::mouseClick(child<QPushButton>(&calendar, "pushButton_previousMonth"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(calendar.shownMonth() == 11 && !calendar.isLoading(), TestSupport::kWaitGuardMs);
        QVERIFY(child<QPushButton>(&calendar, "pushButton_nextMonth")->isEnabled());
    }
}

void TestWidgets::badgeHitAreas_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("sendtype");
    // Row 0,0 to 399,49: completion 191-250, category 260-319, level 329-388, band y 15-34.
    QTest::newRow("completion left edge") << QPoint(191, 15) << 1;
    QTest::newRow("completion right edge") << QPoint(250, 34) << 1;
    QTest::newRow("left of completion") << QPoint(186, 25) << 0;
    QTest::newRow("category") << QPoint(290, 25) << 3;
    QTest::newRow("gap") << QPoint(255, 25) << 0;
    QTest::newRow("level rightmost") << QPoint(388, 25) << 2;
    QTest::newRow("right of level") << QPoint(392, 25) << 0;
    QTest::newRow("above band") << QPoint(290, 14) << 0;
    QTest::newRow("text") << QPoint(20, 25) << 0;
}

void TestWidgets::badgeHitAreas()
{
    QFETCH(QPoint, pos);
    QFETCH(int, sendtype);
    const QRect row(0, 0, 400, 50);
    QCOMPARE(FindListViewDelegate::badgeRect(row, FindListViewDelegate::Completion), QRect(191, 15, 60, 20));
    QPoint menu;
    QCOMPARE(FindListViewDelegate::hitTest(row, pos, &menu), sendtype);
    if (sendtype == 1)
        QCOMPARE(menu, QPoint(191, 35));
}

void TestWidgets::paintsOddValuesWithoutCrash()
{
    FindBaseListView view;
    view.resize(500, 300);
    FindListViewDelegate delegate;
    delegate.setRowHeight(50);
    view.setItemDelegate(&delegate);
    QStandardItemModel model;
    QVector<NoteRecord> notes(4);
    const char *values[4][3] = {{"7", "9", "5"}, {"-1", "", "0"}, {"x", "3", "2"}, {"2", "1", "1"}};
    for (int i = 0; i < 4; ++i) {
        notes[i].v1 = "2024-01-01 10:00:00:000";
        notes[i].v3 = "<b>note</b>";
        notes[i].v4 = values[i][0];
        notes[i].v6 = values[i][1];
        notes[i].v7 = values[i][2];
        auto *item = new QStandardItem;
        item->setData(QVariant::fromValue(notes[i]), Qt::UserRole);
        model.appendRow(item);
    }
    model.appendRow(new QStandardItem);  // no record
    view.setModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.grab().isNull());
}

void TestWidgets::searchFieldClearButton()
{
    NoteSearchEdit edit;
    edit.show();
    QVERIFY(!edit.clearButton()->isVisible());
    QTest::keyClicks(&edit, "milk");
    QVERIFY(edit.clearButton()->isVisible());
    // The field's own look does not reach the button: a small square icon, no border.
    QCOMPARE(edit.clearButton()->size(), QSize(16, 16));
    QVERIFY(edit.styleSheet().startsWith(QStringLiteral("QLineEdit{")));
    QVERIFY(edit.clearButton()->styleSheet().contains(QStringLiteral("border:none")));
    // The icon is drawn at the size it is shown (not a picture stretched to it): a round
    // disc with a white cross, its centre white, its corners clear.
    QCOMPARE(edit.clearButton()->iconSize(), QSize(16, 16));
    const QImage icon = edit.clearButton()->icon().pixmap(QSize(16, 16)).toImage();
    QCOMPARE(icon.size(), QSize(16, 16));
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(icon.pixelColor(15, 15).alpha(), 0);
    QVERIFY(icon.pixelColor(8, 8).lightness() > 230);
    QCOMPARE(icon.pixelColor(8, 3).alpha(), 255);
    QVERIFY(icon.pixelColor(8, 3).lightness() < 200);
    QCOMPARE(NoteSearchEdit::clearIcon().availableSizes().size(), 2);
    edit.resize(220, 31);
    edit.grab().save(TestSupport::shotPath(QStringLiteral("jotpad-search.png")));
    // Round the disc the field itself shows through the button, with the pointer on it or not:
    // no frame, no fill of its own.
    {
        QPushButton *clear = edit.clearButton();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        const QImage field = SeenColours::grab(&edit);
        const QColor ground = field.pixelColor(clear->x() - 2, clear->y() + clear->height() / 2);
        for (const QImage &seen : {SeenColours::grab(clear), SeenColours::hovered(clear)}) {
            QCOMPARE(seen.size(), QSize(16, 16));
            int other = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    other += icon.pixelColor(x, y).alpha() == 0 && !SeenColours::alike(seen.pixelColor(x, y), ground) ? 1 : 0;
            QCOMPARE(other, 0);
        }
    }
    // A keyword is at most 10,000 characters long.
    edit.setText(QString(12000, QLatin1Char('x')));
    QCOMPARE(edit.text().size(), 10000);
    edit.setText(QStringLiteral("milk"));
    QTest::mouseClick(edit.clearButton(), Qt::LeftButton);
    QVERIFY(edit.text().isEmpty());
    QVERIFY(!edit.clearButton()->isVisible());
    QCOMPARE(edit.placeholderText(), QString("搜索"));
}

// The row's text: the time stamp on its own first line and the note below it, whoever wrote
// the note; every kind lays out as high as the program's own note, so none is cut by the row.
void TestWidgets::rowText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("早上跑步"));
    QTest::newRow("written here") << editor.toHtml() << "早上跑步";
    QTest::newRow("plain text") << "早上跑步" << "早上跑步";
    QTest::newRow("plain text with markup signs") << "a < b & c" << "a < b & c";
    QTest::newRow("bare paragraph") << "<p>早上跑步</p>" << "早上跑步";
    QTest::newRow("paragraph and div") << "<div><p>早上跑步</p></div>" << "早上跑步";
}

void TestWidgets::rowText()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QTextDocument doc;
    layRow(&doc, stored);
    QCOMPARE(doc.toPlainText(), QStringLiteral("2024-06-11 08:00") + QLatin1Char('\n') + shown);

    QTextEdit editor;
    editor.setPlainText(QStringLiteral("早上跑步"));
    QTextDocument own;
    layRow(&own, editor.toHtml());
    QCOMPARE(doc.size().height(), own.size().height());
    QVERIFY2(own.size().height() <= 50, qPrintable(QString::number(own.size().height())));
}

// A long note is cut before its row lays it out: the row starts as the note starts, an entity
// or a tag at the cut is never split, and what is laid out stays small.
void TestWidgets::rowTextOfLongNote_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("start"); // what the row shows after the time stamp line
    const QString sentence = QStringLiteral("今天复习了脾胃病证的辨证论治，记下要点。");
    QString paragraph;
    while (paragraph.size() < 100000)
        paragraph += sentence;
    QString lines;
    while (lines.size() < 100000)
        lines += sentence + QLatin1Char('\n');
    QTextEdit editor;
    editor.setPlainText(paragraph);
    QTest::newRow("one paragraph, written here") << editor.toHtml() << paragraph.left(200);
    editor.setPlainText(lines);
    QTest::newRow("lines, written here") << editor.toHtml() << lines.left(200);
    QTest::newRow("one paragraph, plain text") << paragraph << paragraph.left(200);
    QTest::newRow("lines, plain text") << lines << lines.left(200);
    // Entities and tags around the place of the cut.
    QString marked = QStringLiteral("<p>");
    for (int i = 0; i < 1000; ++i)
        marked += QStringLiteral("a&amp;<b>b</b>");
    marked += QStringLiteral("</p>");
    QTest::newRow("entities and tags") << marked << QStringLiteral("a&ba&ba&b");
}

void TestWidgets::rowTextOfLongNote()
{
    QFETCH(QString, stored);
    QFETCH(QString, start);
    QTextDocument doc;
    layRow(&doc, stored);
    const QString shown = doc.toPlainText();
    QVERIFY2(shown.startsWith(QStringLiteral("2024-06-11 08:00\n") + start), qPrintable(shown.left(300)));
    QVERIFY2(shown.size() < 2500, qPrintable(QString::number(shown.size())));
    QVERIFY(!shown.contains(QLatin1String("&am")));
    QVERIFY(!shown.contains(QLatin1Char('<')));
}

// Badges show what the columns hold; an empty or unknown column shows none.
void TestWidgets::badgeTexts_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("completion");
    QTest::addColumn<QStringList>("texts"); // completion, level, category
    QTest::newRow("new note") << "0" << "1" << "1" << QStringList{"未完成", "一般▼", "类别▼"};
    QTest::newRow("done") << "2" << "3" << "2" << QStringList{"已完成", "紧急▼", "生活▼"};
    QTest::newRow("empty columns") << "" << "" << "" << QStringList{"", "", ""};
    QTest::newRow("unknown values") << "9" << "x" << "7" << QStringList{"", "", ""};
}

void TestWidgets::badgeTexts()
{
    QFETCH(QString, category);
    QFETCH(QString, level);
    QFETCH(QString, completion);
    QFETCH(QStringList, texts);
    NoteRecord note;
    note.v4 = category;
    note.v6 = level;
    note.v7 = completion;
    QCOMPARE(FindListViewDelegate::badgeText(note, FindListViewDelegate::Completion), texts.at(0));
    QCOMPARE(FindListViewDelegate::badgeText(note, FindListViewDelegate::Level), texts.at(1));
    QCOMPARE(FindListViewDelegate::badgeText(note, FindListViewDelegate::Category), texts.at(2));
}

// The invitation to add a note goes as soon as the row is opened; the row then shows the
// note's time and, once stored, its text.
void TestWidgets::openedPlaceholderRowShowsTyping()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    CellData cell;
    cell.date = QDate(2024, 6, 13);
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    QCOMPARE(book->noteAt(0)->v3, QString("点击添加便签"));
    clickRow(book, 0);
    QCOMPARE(book->noteAt(0)->v3, QString());
    QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "milk");
    QVERIFY(book->noteAt(0)->v1.startsWith("2024-06-13 "));
    QTRY_VERIFY_WITH_TIMEOUT(book->noteAt(0)->v3.contains("milk"), TestSupport::kWaitGuardMs);
    // The store runs beside the window: its end is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(storedNote(book->noteAt(0)->key).v3.contains("milk"), 20000);
    QVERIFY(!storedNote(book->noteAt(0)->key).v3.contains("点击添加便签"));
}

// A note opened from the list or added takes the keys at once, whether the window is active or
// no window is (no window manager): nothing typed first is lost.
void TestWidgets::openedNoteTakesTheKeys_data()
{
    QTest::addColumn<bool>("added");
    QTest::addColumn<bool>("active");
    for (bool added : {false, true})
        for (bool active : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(added ? "added" : "opened", active ? "active" : "no window active")))
                << added << active;
}

void TestWidgets::openedNoteTakesTheKeys()
{
    QFETCH(bool, added);
    QFETCH(bool, active);
    QScopedPointer<JotpadWindow> w(newWindow());
    QVERIFY(makeActive(w.data(), active));
    CellData cell;
    cell.date = QDate(2024, 6, 14);
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    if (added)
        child<QPushButton>(book, "pushButton_additem")->click();
    else
        clickRow(book, 0);
    auto *edit = child<QTextEdit>(book, "textEdit");
    QCOMPARE(w->focusWidget(), edit);
    typeInto(w.data(), "milk");
    QCOMPARE(edit->toPlainText(), QString("milk"));
    QTRY_VERIFY_WITH_TIMEOUT(book->openNote()->v3.contains("milk"), TestSupport::kWaitGuardMs);
}

// The row of the note in the editor is drawn again when the note takes its time stamp (the
// first key) and when its text is stored, so the list shows what was typed without the day
// being opened again.
void TestWidgets::rowRedrawnAsNoteIsTypedAndStored()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    CellData cell;
    cell.date = QDate(2024, 6, 15);
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    clickRow(book, 0);
    auto *list = child<FindBaseListView>(book, "listView");
    QCoreApplication::processEvents();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    auto *edit = child<QTextEdit>(book, "textEdit");
    PaintRecorder recorder(list->viewport());
    QTest::keyClicks(edit, "m");
    QVERIFY(!book->openNote()->v1.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.painted.intersects(row), TestSupport::kWaitGuardMs);
    recorder.painted = QRegion();
    QVERIFY(TestSupport::waitUntil([&] { return onScreen(list->viewport(), row) == paintedAfresh(list->viewport(), row); }));
    const QImage beforeStored = onScreen(list->viewport(), row);
    QTest::keyClicks(edit, "ilk");
    QTRY_VERIFY_WITH_TIMEOUT(book->openNote()->v3.contains("milk"), TestSupport::kWaitGuardMs);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.painted.intersects(row), TestSupport::kWaitGuardMs);
    // What the row shows: the time stamp, then the note.
    QTextDocument doc;
    FindListViewDelegate::layRowText(&doc, *book->noteAt(0));
    QCOMPARE(doc.toPlainText(), FindListViewDelegate::shownTime(book->noteAt(0)->v1) + QLatin1Char('\n') + QString("milk"));
    // And the row on the screen is that text: the pixels there are what the row paints from the
    // note as stored now, not what it showed before.
    QVERIFY2(TestSupport::waitUntil([&] { return onScreen(list->viewport(), row) == paintedAfresh(list->viewport(), row); }),
             "the row on the screen is not the note as stored");
    QVERIFY(onScreen(list->viewport(), row) != beforeStored);
    shot(w.data(), "row-after-typing");
}

// The store notice closes with Esc and with Return (its one button), with the window active
// and with no window active.
void TestWidgets::noticeClosesByKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("active");
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)})
        for (bool active : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(key == Qt::Key_Escape ? "Esc" : "Return", active ? "active" : "no window active")))
                << key << active;
}

void TestWidgets::noticeClosesByKeys()
{
    QFETCH(int, key);
    QFETCH(bool, active);
    QScopedPointer<JotpadWindow> w(newWindow());
    QPointer<QMessageBox> notice = StoreNotice::show(w.data(), StoreNotice::storeText(NoteError{NoteFailure::DiskFull, QStringLiteral("disk full"), 13}));
    QVERIFY(QTest::qWaitForWindowExposed(notice.data()));
    if (active) {
        QApplication::setActiveWindow(notice.data());
        QVERIFY(QTest::qWaitForWindowActive(notice.data()));
    } else {
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
    }
    WindowKeys::click(notice.data(), Qt::Key(key));
    QTRY_VERIFY_WITH_TIMEOUT(!notice || !notice->isVisible(), TestSupport::kWaitGuardMs);
}

namespace {
QStringList g_styleWarnings;
QtMessageHandler g_previousHandler = nullptr;
void catchStyleWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QCssParser")))
        g_styleWarnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
}

// The calendar, the note book with its badge menus and the store notice: no style-sheet
// warning.
void TestWidgets::noStyleSheetWarnings()
{
    g_styleWarnings.clear();
    g_previousHandler = qInstallMessageHandler(catchStyleWarnings);
    {
        QScopedPointer<JotpadWindow> w(newWindow());
        CellData cell;
        cell.date = QDate(2024, 6, 14);
        w->receiveCheckTableView(cell);
        NoteBookWidget *book = w->noteBook();
        QTest::mouseClick(child<QPushButton>(book, "pushButton_additem"), Qt::LeftButton);
        QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "milk");
        for (auto badge : {FindListViewDelegate::Completion, FindListViewDelegate::Level, FindListViewDelegate::Category}) {
            clickBadge(book, 0, badge);
            QCoreApplication::processEvents();
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        }
        QMessageBox *notice = StoreNotice::show(w.data(), StoreNotice::storeText(NoteError{NoteFailure::DiskFull, QStringLiteral("disk full"), 13}));
        QCoreApplication::processEvents();
        notice->close();
        TestSupport::drainEvents();
    }
    qInstallMessageHandler(g_previousHandler);
    QVERIFY2(g_styleWarnings.isEmpty(), qPrintable(g_styleWarnings.join('\n')));
}

// Calendar → day click → note book: add, type, badge, searches, delete, return.
void TestWidgets::scriptedSession()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    CustomizeCalendarWidget *calendar = w->calendar();
    const QDate today = QDate::currentDate();
    const QString day = today.toString("yyyyMMdd");
    QTableView *table = calendar->tableView();
    const QModelIndex todayIndex = indexOf(calendar, today);
    QVERIFY(todayIndex.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(todayIndex).center());
    NoteBookWidget *book = w->noteBook();
    QVERIFY(book);
    QCOMPARE(book->day(), today);
    QCOMPARE(book->rowCount(), 1);
    QCOMPARE(book->noteAt(0)->v3, QString("点击添加便签"));

    QTest::mouseClick(child<QPushButton>(book, "pushButton_additem"), Qt::LeftButton);
    QCOMPARE(book->rowCount(), 2);
    QVERIFY(child<QWidget>(book, "widget_right")->isVisible());
    QCOMPARE(child<QLabel>(book, "label_texttitle")->text(), today.toString("yyyy-MM-dd"));
    QCOMPARE(countNotes(day), 0);
    auto *edit = child<QTextEdit>(book, "textEdit");
    QTest::keyClicks(edit, "a'b it's");
    // Stored once typing pauses.
    QTRY_COMPARE_WITH_TIMEOUT(countNotes(day), 1, TestSupport::kWaitGuardMs);
    QVERIFY(book->noteAt(1));
    const NoteRecord note = *book->noteAt(1);
    QCOMPARE(note.key.left(8), day);
    QCOMPARE(note.key.size(), 17);
    NoteRecord stored = storedNote(note.key);
    QVERIFY(stored.v3.contains("a'b it's"));
    QCOMPARE(stored.v1.left(10), today.toString("yyyy-MM-dd"));

    clickBadge(book, 1, FindListViewDelegate::Completion);
    QCOMPARE(storedNote(note.key).v7, QString("2"));
    QCOMPARE(book->noteAt(1)->v7, QString("2"));
    shot(w.data(), "notebook");

    auto *search = child<NoteSearchEdit>(book, "lineEdit");
    QTest::keyClicks(search, "it's");
    QTest::mouseClick(child<QPushButton>(book, "pushButton_lookup"), Qt::LeftButton);
    QVERIFY(searchEnded(book));
    QCOMPARE(book->rowCount(), 1);
    QVERIFY(!child<QWidget>(book, "widget_right")->isVisible());
    child<QComboBox>(book, "comboBox_iscomplete")->setCurrentIndex(1);  // 未完成
    QTest::mouseClick(child<QPushButton>(book, "pushButton_search"), Qt::LeftButton);
    QVERIFY(searchEnded(book));
    QCOMPARE(book->rowCount(), 0);
    child<QComboBox>(book, "comboBox_iscomplete")->setCurrentIndex(2);  // 已完成
    QTest::mouseClick(child<QPushButton>(book, "pushButton_search"), Qt::LeftButton);
    QVERIFY(searchEnded(book));
    QCOMPARE(book->rowCount(), 1);
    search->clear();
    QTest::mouseClick(child<QPushButton>(book, "pushButton_lookup"), Qt::LeftButton);
    QVERIFY(searchEnded(book));
    QCOMPARE(book->rowCount(), 1);

    clickRow(book, 0);
    QVERIFY(child<QWidget>(book, "widget_right")->isVisible());
    deleteSelected(book);
    QCOMPARE(book->rowCount(), 0);
    QCOMPARE(countNotes(day), 0);

    // Keep one note so that the calendar shows a count after the return.
    QTest::mouseClick(child<QPushButton>(book, "pushButton_additem"), Qt::LeftButton);
    QTest::keyClicks(edit, "kept");
    QTest::mouseClick(child<QPushButton>(book, "pushButton_return"), Qt::LeftButton);
    QVERIFY(!w->noteBook());
    QTRY_VERIFY_WITH_TIMEOUT(calendar->isVisible(), TestSupport::kWaitGuardMs);
    int calendars = 0;
    auto *layout = w->findChild<QVBoxLayout *>("verticalLayout_Main");
    for (int i = 0; i < layout->count(); ++i)
        calendars += layout->itemAt(i)->widget() == calendar;
    QCOMPARE(layout->count(), 1);
    QCOMPARE(calendars, 1);
    // Counted in its turn, after the note stored on the return.
    QTRY_COMPARE_WITH_TIMEOUT(cellOf(calendar, today)->noteCount, 1, TestSupport::kWaitGuardMs);
    QCOMPARE(CustomizeCalendarWidget::cellAt(indexOf(calendar, today))->noteCount, 1); // as painted
    TestSupport::drainEvents();
    QVERIFY(w->findChildren<NoteBookWidget *>().isEmpty());
    shot(w.data(), "calendar-after-return");
}

void TestWidgets::typingChangesOnlyTheOpenNote()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    NoteBookWidget *book = openDayOfNotes(w.data(), QDate(2024, 6, 10), {"note A", "note B"});
    QCOMPARE(book->rowCount(), 2);
    clickRow(book, 0);
    QCOMPARE(book->openNote()->key, QString("20240610080000001"));
    clickBadge(book, 1, FindListViewDelegate::Completion);  // B becomes current
    QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "X");
    QTRY_VERIFY_WITH_TIMEOUT(storedNote("20240610080000001").v3 != QString("note A"), TestSupport::kWaitGuardMs);
    QTextDocument typed;
    typed.setHtml(storedNote("20240610080000001").v3);
    QCOMPARE(typed.toPlainText(), QString("Xnote A"));
    QCOMPARE(storedNote("20240610080000002").v3, QString("note B"));
    QCOMPARE(storedNote("20240610080000002").v7, QString("2"));
    QCOMPARE(storedNote("20240610080000001").v7, QString("1"));
}

// Keystrokes do not write the note; a pause in typing does.
void TestWidgets::typedTextStoredAfterPause()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    NoteBookWidget *book = openFirstOfNotes(w.data(), QDate(2024, 6, 15), {"long"});
    auto *edit = child<QTextEdit>(book, "textEdit");
    QTest::keyClicks(edit, "er");
    QCOMPARE(storedNote("20240615080000001").v3, QString("long"));
    QTest::keyClicks(edit, " note");
    QCOMPARE(storedNote("20240615080000001").v3, QString("long"));
    QTRY_VERIFY_WITH_TIMEOUT(storedNote("20240615080000001").v3.contains("longer note"), TestSupport::kWaitGuardMs);
    QTextDocument stored;
    stored.setHtml(storedNote("20240615080000001").v3);
    QCOMPARE(stored.toPlainText(), QString("longer note"));
    // The row shows the stored text.
    QVERIFY(book->noteAt(0)->v3.contains("longer note"));
}

void TestWidgets::typedTextStoredOnLeaving_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("return to the calendar") << "return";
    QTest::newRow("another note opened") << "other note";
    QTest::newRow("another day opened") << "other day";
    QTest::newRow("search") << "search";
    QTest::newRow("badge of the open note") << "badge";
    QTest::newRow("note book closed") << "close";
    QTest::newRow("program window deleted") << "delete window";
}

// Whatever way the user leaves the note, what was typed is stored at once, without a pause.
void TestWidgets::typedTextStoredOnLeaving()
{
    QFETCH(QString, how);
    QScopedPointer<JotpadWindow> w(newWindow());
    NoteBookWidget *book = openFirstOfNotes(w.data(), QDate(2024, 6, 16), {"one", "two"});
    QTest::keyClicks(child<QTextEdit>(book, "textEdit"), " more");
    QCOMPARE(storedNote("20240616080000001").v3, QString("one"));

    if (how == "return") {
        QTest::mouseClick(child<QPushButton>(book, "pushButton_return"), Qt::LeftButton);
    } else if (how == "other note") {
        clickRow(book, 1);
        QCOMPARE(book->openNote()->key, QString("20240616080000002"));
    } else if (how == "other day") {
        CellData other;
        other.date = QDate(2024, 6, 17);
        w->receiveCheckTableView(other);
    } else if (how == "search") {
        QTest::mouseClick(child<QPushButton>(book, "pushButton_lookup"), Qt::LeftButton);
    } else if (how == "badge") {
        clickBadge(book, 0, FindListViewDelegate::Completion);
        QCOMPARE(storedNote("20240616080000001").v7, QString("2"));
    } else if (how == "close") {
        book->close();
    } else if (how == "delete window") {
        w.reset();
    }
    QTextDocument stored;
    stored.setHtml(storedNote("20240616080000001").v3);
    QCOMPARE(stored.toPlainText(), QString("one more"));
    QCOMPARE(storedNote("20240616080000002").v3, QString("two"));
}

// Text typed into a note that is then deleted is not stored after the pause.
void TestWidgets::deletedWhileTypingStaysDeleted()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    NoteBookWidget *book = openFirstOfNotes(w.data(), QDate(2024, 6, 18), {"gone", "kept"});
    QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "typed ");
    deleteSelected(book);
    // A fixed wait on purpose, past the store's pause: nothing may be stored in this time.
    QTest::qWait(1500);
    QCOMPARE(countNotes("20240618"), 1);
    QCOMPARE(storedNote("20240618080000001").key, QString());
}

// The store after a pause runs beside the window: what the user does next (deleting the new
// note, searching) comes after it, and the note takes the order number the store gave it.
void TestWidgets::storeAfterPauseComesFirst()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    CellData cell;
    cell.date = QDate(2024, 6, 19);
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    QTest::mouseClick(child<QPushButton>(book, "pushButton_additem"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(book, "pushButton_additem"), Qt::LeftButton);
    QCOMPARE(book->rowCount(), 3);
    auto *edit = child<QTextEdit>(book, "textEdit");
    QTimer *pause = nullptr;
    for (QTimer *timer : book->findChildren<QTimer *>())
        if (timer->isSingleShot() && timer->interval() == 800)
            pause = timer;
    QVERIFY(pause);
    QSignalSpy paused(pause, &QTimer::timeout);

    // A new note: its store after the pause inserts it and numbers it.
    QTest::keyClicks(edit, "first");
    QVERIFY(paused.wait(TestSupport::kWaitGuardMs));
    QVERIFY(book->openNote());
    QTRY_VERIFY_WITH_TIMEOUT(!book->openNote()->v5.isEmpty(), TestSupport::kWaitGuardMs);
    const NoteRecord note = *book->openNote();
    QCOMPARE(storedNote(note.key).v5, note.v5);

    // Typed on and deleted right after the pause: the store running then ends first, the
    // deletion holds.
    QTest::keyClicks(edit, " and more");
    QVERIFY(paused.wait(TestSupport::kWaitGuardMs));
    deleteSelected(book);
    QCOMPARE(countNotes("20240619"), 0);

    // Another new note, searched for right after its pause: the search finds it.
    clickRow(book, book->rowCount() - 1);
    QTest::keyClicks(edit, "searched");
    QVERIFY(paused.wait(TestSupport::kWaitGuardMs));
    QTest::keyClicks(child<NoteSearchEdit>(book, "lineEdit"), "searched");
    QTest::mouseClick(child<QPushButton>(book, "pushButton_lookup"), Qt::LeftButton);
    QVERIFY(searchEnded(book));
    QCOMPARE(book->rowCount(), 1);
    QVERIFY(book->noteAt(0)->v3.contains("searched"));
    QVERIFY(!book->noteAt(0)->v5.isEmpty());
}

// A note's key never comes from the clock. With a clock that ticks once a second, read within
// one tick: three notes added one after the other keep rows of their own, and a note stored
// before under the day and that very time of day (its key as notes were keyed before) keeps
// its key and its text.
void TestWidgets::notesMadeWithinOneClockTickKeepTheirOwnRows()
{
    const QDateTime tick(QDate(2024, 6, 20), QTime(10, 0, 0));
    NoteClock::setForTesting([tick] { return tick; });
    auto restore = qScopeGuard([] { NoteClock::setForTesting({}); });
    QScopedPointer<JotpadWindow> w(newWindow());
    const QString before = QStringLiteral("20240620100000000");
    storeNote(before, "stored before");
    CellData cell;
    cell.date = tick.date();
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    QCOMPARE(book->rowCount(), 1);
    auto *edit = child<QTextEdit>(book, "textEdit");
    QStringList keys{before};
    for (const char *text : {"first", "second", "third"}) {
        QTest::mouseClick(child<QPushButton>(book, "pushButton_additem"), Qt::LeftButton);
        QTest::keyClicks(edit, text);
        QVERIFY(book->openNote());
        QCOMPARE(book->openNote()->v1, QStringLiteral("2024-06-20 10:00:00:000")); // the time stamp is the clock's
        keys << book->openNote()->key;
    }
    QTest::mouseClick(child<QPushButton>(book, "pushButton_return"), Qt::LeftButton);

    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 4);
    for (const QString &key : keys) {
        QCOMPARE(key.size(), 17);
        QVERIFY(key.startsWith("20240620"));
    }
    QCOMPARE(countNotes("20240620"), 4);
    QStringList texts;
    for (const QString &key : keys) {
        QTextDocument stored;
        stored.setHtml(storedNote(key).v3);
        texts << stored.toPlainText();
    }
    QCOMPARE(texts, QStringList({"stored before", "first", "second", "third"}));
}

void TestWidgets::placeholderWithBadgeStaysANote()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    CellData cell;
    cell.date = QDate(2024, 6, 11);
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    QCOMPARE(book->rowCount(), 1);
    clickRow(book, 0);
    const QString key = book->noteAt(0)->key;
    QVERIFY(key.startsWith("20240611"));
    clickBadge(book, 0, FindListViewDelegate::Completion);
    QCOMPARE(countNotes("20240611"), 1);
    QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "typed");
    QTRY_VERIFY_WITH_TIMEOUT(storedNote(key).v3.contains("typed"), TestSupport::kWaitGuardMs);
    QCOMPARE(storedNote(key).v2, QString("006"));
    QCOMPARE(storedNote(key).v7, QString("2"));
    const NoteResult<QVector<NoteRecord>> found = NoteStore::instance().findNotes(NoteFilter{"typed"});
    QVERIFY(found);
    QCOMPARE(found->size(), 1);
}

void TestWidgets::badgeOnUnopenedPlaceholderStoresNothing()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    CellData cell;
    cell.date = QDate(2024, 6, 12);
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    clickBadge(book, 0, FindListViewDelegate::Completion);
    QCOMPARE(book->noteAt(0)->key, QString("0"));
    QCOMPARE(book->noteAt(0)->v7, QString("2"));
    const NoteResult<QVector<NoteRecord>> placeholders = NoteStore::instance().dayNotes("0", "20240612");
    QVERIFY(placeholders);
    QVERIFY(placeholders->isEmpty());
    const NoteResult<QVector<NoteRecord>> all = NoteStore::instance().findNotes(NoteFilter{});
    QVERIFY(all);
    QVERIFY(all->isEmpty());
    // Opened and typed later, it is stored with the badge's value.
    clickRow(book, 0);
    QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "x");
    QTRY_COMPARE_WITH_TIMEOUT(storedNote(book->noteAt(0)->key).v7, QString("2"), TestSupport::kWaitGuardMs);
}

void TestWidgets::deletingOpenNoteClosesEditor()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    NoteBookWidget *book = openDayOfNotes(w.data(), QDate(2024, 6, 13), {"one", "two"});
    clickRow(book, 1);
    deleteSelected(book);
    QCOMPARE(book->rowCount(), 1);
    QVERIFY(!book->openNote());
    QVERIFY(!child<QWidget>(book, "widget_right")->isVisible());
    QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "z");
    QCOMPARE(storedNote("20240613080000001").v3, QString("one"));
    QCOMPARE(countNotes("20240613"), 1);
}

void TestWidgets::dragOrderIsSaved()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    NoteBookWidget *book = openDayOfNotes(w.data(), QDate(2024, 6, 14), {"first", "second", "third"});
    auto *list = child<FindBaseListView>(book, "listView");
    QVERIFY(list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    const QVector<NoteRecord> notes = NoteStore::instance().dayNotes("20240614").valueOr({});
    QStringList texts;
    for (const NoteRecord &n : notes)
        texts << n.v3;
    QCOMPARE(texts, QStringList({"second", "third", "first"}));
    // The rows hold the order numbers stored.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(book->noteAt(row)->v5, notes.at(row).v5);
    // A drag carries the row's note in its data.
    QScopedPointer<QMimeData> dragged(list->model()->mimeData({list->model()->index(0, 0)}));
    QVERIFY(dragged);
    QStandardItemModel other;
    other.setColumnCount(1);
    QVERIFY(other.dropMimeData(dragged.data(), Qt::CopyAction, 0, 0, QModelIndex()));
    QCOMPARE(other.index(0, 0).data(Qt::UserRole).value<NoteRecord>().v3, QString("second"));
}

void TestWidgets::autostartBox()
{
    const QString entry = m_dir->path() + "/xdg/autostart/Jotpad.desktop";
    {
        QScopedPointer<JotpadWindow> w(newWindow());
        auto *box = child<QCheckBox>(w.data(), "checkBox_startrun");
        QVERIFY(!box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QVERIFY(QFile::exists(entry));
        QCOMPARE(JotpadState::readConfig("AutoRun/Jotpad"), QString("1"));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!QFile::exists(entry));
        QCOMPARE(JotpadState::readConfig("AutoRun/Jotpad"), QString("0"));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(QFile::exists(entry));
        QFile::remove(entry);
    }
    QScopedPointer<JotpadWindow> again(newWindow());
    QVERIFY(child<QCheckBox>(again.data(), "checkBox_startrun")->isChecked());
}

void TestWidgets::doubleClickOnTitleMaximises()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    QTest::mouseDClick(w.data(), Qt::LeftButton, {}, QPoint(300, 100));
    QVERIFY(!w->isMaximized());
    QTest::mouseDClick(w.data(), Qt::LeftButton, {}, QPoint(300, 10));
    QTRY_VERIFY_WITH_TIMEOUT(w->isMaximized(), TestSupport::kWaitGuardMs);
    // The maximise button shows the picture of the state the window is in.
    auto *max = child<QPushButton>(w.data(), "pushButton_max");
    const QString pictures = QStringLiteral(":/MainImages/MainHomePage/MainImages/MainHomePage/");
    const QImage restore(pictures + "zuidahua_max_normal.png");
    const QImage maximise(pictures + "zuidahua_normal.png");
    QVERIFY(SeenColours::showsPictureExactly(SeenColours::grab(max), restore));
    QVERIFY(!SeenColours::showsPictureExactly(SeenColours::grab(max), maximise));
    QTest::mouseDClick(w.data(), Qt::LeftButton, {}, QPoint(300, 10));
    QTRY_VERIFY_WITH_TIMEOUT(!w->isMaximized(), TestSupport::kWaitGuardMs);
    QVERIFY(SeenColours::showsPictureExactly(SeenColours::grab(max), maximise));
    QVERIFY(!SeenColours::showsPictureExactly(SeenColours::grab(max), restore));
}

void TestWidgets::closingWithNoteBookOpen()
{
    auto *w = newWindow();
    NoteBookWidget *book = openDay(w, QDate::currentDate());
    QVERIFY(book);
    QTest::mouseClick(child<QPushButton>(book, "pushButton_additem"), Qt::LeftButton);
    QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "bye");
    clickBadge(book, 1, FindListViewDelegate::Level);
    delete w;
    QCOMPARE(countNotes(QDate::currentDate().toString("yyyyMMdd")), 1);
}

// Where the window manager offers no move (here: offscreen), the window follows the pointer, but only
// once the pointer has passed the drag distance.
void TestWidgets::dragMovesWindowAfterThreshold()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    w->move(100, 100);
    const QPoint start = w->pos();
    auto send = [&w](QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(w.data(), &e);
    };
    send(QEvent::MouseButtonPress, QPoint(300, 10), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(301, 10), Qt::LeftButton);
    QCOMPARE(w->pos(), start);
    send(QEvent::MouseMove, QPoint(340, 40), Qt::LeftButton);
    QCOMPARE(w->pos(), start + QPoint(40, 30));
    send(QEvent::MouseButtonRelease, QPoint(340, 40), Qt::NoButton);
    send(QEvent::MouseMove, QPoint(400, 80), Qt::NoButton);
    QCOMPARE(w->pos(), start + QPoint(40, 30));
}

// The window opens centred in the screen's room (not at the screen's corner, where it lands
// without a window manager), and at most the room's size.
void TestWidgets::opensCentredInTheScreen_data()
{
    QTest::addColumn<QRect>("room");
    QTest::addColumn<QRect>("window");
    QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << QRect(358, 159, 650, 450);
    QTest::newRow("1078x600 below a 30 px panel") << QRect(0, 30, 1078, 570) << QRect(214, 90, 650, 450);
    QTest::newRow("second screen") << QRect(1366, 0, 1920, 1080) << QRect(2001, 315, 650, 450);
}

void TestWidgets::opensCentredInTheScreen()
{
    QFETCH(QRect, room);
    QFETCH(QRect, window);
    ScreenRoom::overrideForTests(room);
    auto restore = qScopeGuard([] { ScreenRoom::overrideForTests(QRect()); });
    JotpadWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.geometry(), window);
}

// A note's time stamp is stored with its milliseconds ("yyyy-MM-dd hh:mm:ss:zzz"); its row and
// the editor's title show it to the minute; a stamp of another form is shown as stored.
void TestWidgets::timeShownAsTheUserReadsIt_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("written here") << "2024-06-22 10:03:33:966" << "2024-06-22 10:03";
    QTest::newRow("end of the day") << "2024-06-22 23:59:59:999" << "2024-06-22 23:59";
    QTest::newRow("without milliseconds") << "2024-06-22 07:05:09" << "2024-06-22 07:05";
    QTest::newRow("another form") << "22.06.2024 10:03" << "22.06.2024 10:03";
    QTest::newRow("a time that is none") << "2024-06-22 25:61:00:000" << "2024-06-22 25:61:00:000";
}

void TestWidgets::timeShownAsTheUserReadsIt()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QScopedPointer<JotpadWindow> w(newWindow());
    NoteRecord n;
    n.key = "20240622080000001";
    n.v1 = stored;
    n.v2 = "006";
    n.v3 = "早上跑步";
    n.v4 = n.v8 = "0";
    n.v6 = n.v7 = "1";
    QVERIFY(NoteFixture::store(n));
    CellData cell;
    cell.date = QDate(2024, 6, 22);
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    QCOMPARE(book->rowCount(), 1);
    QTextDocument row;
    FindListViewDelegate::layRowText(&row, *book->noteAt(0));
    QCOMPARE(row.toPlainText(), shown + "\n早上跑步");
    clickRow(book, 0);
    QCOMPARE(child<QLabel>(book, "label_texttitle")->text(), shown);
    QCOMPARE(storedNote(n.key).v1, stored); // stored as it was
}

// Pixels of the list's middle that are not its background (white): text drawn there.
int drawnInTheMiddle(FindBaseListView *list)
{
    const QImage seen = list->viewport()->grab().toImage();
    int drawn = 0;
    for (int y = seen.height() / 2 - 12; y < seen.height() / 2 + 12; ++y)
        for (int x = 0; x < seen.width(); ++x)
            drawn += qGray(seen.pixel(x, y)) < 200;
    return drawn;
}

// 全部搜索 does not wait for the store: with the store's thread held, the click returns at once,
// the list the search leaves is gone and the editor closed, and the list says that it searches;
// the notes come when the store has read them. A search that finds nothing leaves the list
// blank.
void TestWidgets::searchDoesNotWaitForTheStore()
{
    QScopedPointer<JotpadWindow> w(newWindow());
    NoteBookWidget *book = openFirstOfNotes(w.data(), QDate(2024, 6, 23), {"one", "two", "three"});
    auto *list = child<FindBaseListView>(book, "listView");
    QVERIFY(child<QWidget>(book, "widget_right")->isVisible());
    {
        StoreGate gate;
        QTest::mouseClick(child<QPushButton>(book, "pushButton_lookup"), Qt::LeftButton);
        QVERIFY2(!gate.wasHeldTooLong(), "the click waited for the store");
        QVERIFY(book->searching());
        QCOMPARE(book->rowCount(), 0);
        QVERIFY(!child<QWidget>(book, "widget_right")->isVisible());
        QVERIFY(drawnInTheMiddle(list) > 20); // "正在搜索…"
        shot(w.data(), "searching");
        gate.letGo();
        QVERIFY(searchEnded(book));
        QVERIFY(!gate.wasHeldTooLong());
    }
    QCOMPARE(book->rowCount(), 3);
    QStringList texts;
    for (int row = 0; row < 3; ++row)
        texts << book->noteAt(row)->v3;
    QCOMPARE(texts, QStringList({"one", "two", "three"}));
    QTest::keyClicks(child<NoteSearchEdit>(book, "lineEdit"), "nowhere");
    QTest::mouseClick(child<QPushButton>(book, "pushButton_lookup"), Qt::LeftButton);
    QVERIFY(searchEnded(book));
    QCOMPARE(book->rowCount(), 0);
    QCOMPARE(drawnInTheMiddle(list), 0);
}

// A list of thousands of notes (more than a list frees where it goes) is listed whole and in
// order; a note opened from it and typed into is the one stored, and so is a note added to it;
// a search and the return leave it, and the other notes stay as stored.
void TestWidgets::manyNotesListedTypedAndLeft()
{
    const QDate day(2024, 6, 24);
    const int count = 3000;
    QVERIFY(NoteFixture::open("./NoteBook.db"));
    QVERIFY(fillDay(day, count)); // before the window's open, which reads the keys' numbers
    QScopedPointer<JotpadWindow> w(newWindow());
    CellData cell;
    cell.date = day;
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    QTest::mouseClick(child<QPushButton>(book, "pushButton_lookup"), Qt::LeftButton);
    QVERIFY(searchEnded(book));
    QCOMPARE(book->rowCount(), count);
    for (int row : {0, 1, count / 2, count - 2, count - 1})
        QCOMPARE(book->noteAt(row)->v3, QString("note %1").arg(row + 1));
    // The last rows: scrolled to, opened and typed into.
    auto *list = child<FindBaseListView>(book, "listView");
    for (int row : {count - 1, count - 2}) {
        list->scrollTo(list->model()->index(row, 0));
        QCoreApplication::processEvents();
        clickRow(book, row);
        QCOMPARE(book->openNote()->v3, QString("note %1").arg(row + 1));
        QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "typed ");
    }
    // A note added at the end of the list takes what is typed next.
    QTest::mouseClick(child<QPushButton>(book, "pushButton_additem"), Qt::LeftButton);
    QCOMPARE(book->rowCount(), count + 1);
    QTest::keyClicks(child<QTextEdit>(book, "textEdit"), "added");
    const QString added = book->openNote()->key;
    QCOMPARE(book->noteAt(count)->key, added);
    // Another search leaves the list; then the return.
    QTest::keyClicks(child<NoteSearchEdit>(book, "lineEdit"), "typed");
    QTest::mouseClick(child<QPushButton>(book, "pushButton_lookup"), Qt::LeftButton);
    QVERIFY(searchEnded(book));
    QCOMPARE(book->rowCount(), 2);
    QTest::mouseClick(child<QPushButton>(book, "pushButton_return"), Qt::LeftButton);
    QVERIFY(!w->noteBook());
    QCOMPARE(countNotes(day.toString("yyyyMMdd")), count + 1);
    QTextDocument addedText;
    addedText.setHtml(storedNote(added).v3);
    QCOMPARE(addedText.toPlainText(), QString("added"));
    for (int number : {count, count - 1}) {
        QTextDocument typed;
        typed.setHtml(storedNote(day.toString("yyyyMMdd") + QString("%1").arg(number, 9, 10, QChar('0'))).v3);
        QCOMPARE(typed.toPlainText(), QString("typed note %1").arg(number));
    }
    QCOMPARE(storedNote(day.toString("yyyyMMdd") + "000000001").v3, QString("note 1"));
}

// A row moved up or down the list: the store holds the notes in the order shown, and every row
// holds the order number stored for its note.
void TestWidgets::movesKeepTheShownOrder_data()
{
    QTest::addColumn<QList<int>>("moves"); // pairs: from, to (the row before which it goes)
    QTest::newRow("first to the end") << QList<int>{0, 6};
    QTest::newRow("last to the top") << QList<int>{5, 0};
    QTest::newRow("down inside") << QList<int>{1, 4};
    QTest::newRow("up inside") << QList<int>{4, 2};
    QTest::newRow("one after the other") << QList<int>{2, 5, 5, 0, 0, 3, 3, 1};
}

void TestWidgets::movesKeepTheShownOrder()
{
    QFETCH(QList<int>, moves);
    const QDate day(2024, 6, 25);
    QVERIFY(NoteFixture::open("./NoteBook.db"));
    QVERIFY(fillDay(day, 6));
    QScopedPointer<JotpadWindow> w(newWindow());
    CellData cell;
    cell.date = day;
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    QCOMPARE(book->rowCount(), 6);
    auto *list = child<FindBaseListView>(book, "listView");
    for (int i = 0; i + 1 < moves.size(); i += 2) {
        QVERIFY(list->model()->moveRow(QModelIndex(), moves.at(i), QModelIndex(), moves.at(i + 1)));
        const QVector<NoteRecord> stored = NoteStore::instance().dayNotes(day.toString("yyyyMMdd")).valueOr({});
        QCOMPARE(stored.size(), 6);
        for (int row = 0; row < 6; ++row) {
            QCOMPARE(stored.at(row).key, book->noteAt(row)->key);
            QCOMPARE(stored.at(row).v5, book->noteAt(row)->v5);
        }
    }
}

QTEST_MAIN(TestWidgets)
// Jotpad by keys alone: Tab frames each control it reaches (never one that is not shown), and
// Space acts on the framed one only; arrows move the framed day of the month, Return opens it;
// Tab reaches 添加, Space adds a note whose text takes the typing, which is stored. With the
// window active and with none active (no window manager).
void TestWidgets::noteByKeys_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("window active") << true;
    QTest::newRow("no window active") << false;
}

void TestWidgets::noteByKeys()
{
    QFETCH(bool, active);
    FocusFrame::install();
    QScopedPointer<JotpadWindow> w(newWindow());
    QVERIFY(makeActive(w.data(), active));
    QTableView *grid = w->calendar()->tableView();
    QVERIFY(grid->focusPolicy() & Qt::TabFocus);
    // Round the window: each control reached shows the frame.
    QSet<QWidget *> reached;
    for (int i = 0; i < 20; ++i) {
        WindowKeys::click(w.data(), Qt::Key_Tab);
        QWidget *focus = w->focusWidget();
        QVERIFY(focus);
        QVERIFY2(focus->isVisible(), qPrintable(focus->objectName()));
        QCOMPARE(FocusFrame::framedControl(w.data()), focus);
        reached << focus;
    }
    QVERIFY(reached.contains(grid));
    for (int i = 0; i < 20 && w->focusWidget() != grid; ++i)
        WindowKeys::click(w.data(), Qt::Key_Tab);
    QCOMPARE(w->focusWidget(), grid);
    QVERIFY(!w->noteBook());

    // The framed day: today, one to the right and back again; Return opens it.
    const QDate today = QDate::currentDate();
    WindowKeys::click(w.data(), Qt::Key_Right);
    WindowKeys::click(w.data(), Qt::Key_Left);
    const QModelIndex todayIndex = indexOf(w->calendar(), today);
    const QImage shot = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(todayIndex);
    QCOMPARE(shot.pixelColor(cell.left() + 1, cell.center().y()), FocusFrame::colour());
    WindowKeys::click(w.data(), Qt::Key_Return);
    NoteBookWidget *book = w->noteBook();
    QVERIFY(book);
    QCOMPARE(book->day(), today);

    auto *add = child<QPushButton>(book, "pushButton_additem");
    for (int i = 0; i < 30 && w->focusWidget() != add; ++i)
        WindowKeys::click(w.data(), Qt::Key_Tab);
    QCOMPARE(w->focusWidget(), add);
    QCOMPARE(FocusFrame::framedControl(w.data()), add);
    WindowKeys::click(w.data(), Qt::Key_Space);
    QCOMPARE(book->rowCount(), 2);
    auto *edit = child<QTextEdit>(book, "textEdit");
    QCOMPARE(w->focusWidget(), edit);
    for (QChar c : QStringLiteral("abc"))
        WindowKeys::click(w.data(), c.toLatin1());
    const QString day = today.toString("yyyyMMdd");
    QTRY_COMPARE_WITH_TIMEOUT(countNotes(day), 1, TestSupport::kWaitGuardMs);
    QVERIFY(storedNote(book->noteAt(1)->key).v3.contains("abc"));
}

// 删除 asks before a note goes, opening on 取消 (Return, Esc and its close button keep the
// note); with no note selected it says so.
void TestWidgets::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("answer"); // return, escape, close, cancel, ok, none selected
    QTest::newRow("Return on the question") << "return";
    QTest::newRow("Esc on the question") << "escape";
    QTest::newRow("its close button") << "close";
    QTest::newRow("取消") << "cancel";
    QTest::newRow("删除") << "ok";
    QTest::newRow("nothing selected") << "none selected";
}

void TestWidgets::deleteAsksFirst()
{
    QFETCH(QString, answer);
    FocusFrame::install();
    QScopedPointer<JotpadWindow> w(newWindow());
    NoteBookWidget *book = openFirstOfNotes(w.data(), QDate(2024, 6, 20), {"one", "two"});
    auto *list = child<FindBaseListView>(book, "listView");
    if (answer == "none selected")
        list->setCurrentIndex(QModelIndex());
    else
        clickRow(book, 1);
    QTest::mouseClick(child<QPushButton>(book, "pushButton_delete"), Qt::LeftButton);
    if (answer == "none selected") {
        QVERIFY(!book->deleteQuestion());
        QMessageBox *notice = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                notice = box;
        }
        QVERIFY(notice);
        QCOMPARE(notice->text(), NoteBookWidget::nothingToDeleteText());
        notice->close();
        QCOMPARE(book->rowCount(), 2);
        QCOMPARE(countNotes("20240620"), 2);
        return;
    }
    QPointer<QDialog> question = book->deleteQuestion();
    QVERIFY(question && question->isVisible());
    QVERIFY(showsText(question, NoteBookWidget::deleteQuestionText()));
    QCOMPARE(question->focusWidget(), ::answer(question, QStringLiteral("取消")));
    // Nothing goes before the answer.
    QCOMPARE(book->rowCount(), 2);
    if (answer == "return") {
        WindowKeys::click(question, Qt::Key_Return);
    } else if (answer == "escape") {
        WindowKeys::click(question, Qt::Key_Escape);
    } else if (answer == "close") {
        // The button that names its key in its tool tip, out of the Tab chain.
        QAbstractButton *close = nullptr;
        for (QAbstractButton *b : question->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && b->toolTip().contains(QStringLiteral("Esc")))
                close = b;
        }
        QVERIFY(close);
        QCOMPARE(close->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(close, Qt::LeftButton);
    } else {
        QTest::mouseClick(::answer(question, answer == "ok" ? QStringLiteral("删除") : QStringLiteral("取消")),
                          Qt::LeftButton);
    }
    QVERIFY(TestSupport::waitUntil([question] { return !question; }));
    const bool deleted = answer == "ok";
    QCOMPARE(book->rowCount(), deleted ? 1 : 2);
    QCOMPARE(countNotes("20240620"), deleted ? 1 : 2);
    QCOMPARE(storedNote("20240620080000002").v3, deleted ? QString() : QString("two"));
}

// The delete question looks as every other question of the programs: no frame of the desktop,
// the title 提示 and the question on the dialogs' artwork, its two answers as plain buttons in
// Jotpad's colour (no pictures on them), over the Jotpad window.
void TestWidgets::deleteQuestionLooksLikeTheOthers()
{
    FocusFrame::install();
    QScopedPointer<JotpadWindow> w(newWindow());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    NoteBookWidget *book = openFirstOfNotes(w.data(), QDate(2024, 6, 22), {"one"});
    clickRow(book, 0);
    QTest::mouseClick(child<QPushButton>(book, "pushButton_delete"), Qt::LeftButton);
    QPointer<QDialog> question = book->deleteQuestion();
    QVERIFY(question && question->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(question));
    shot(question, "delete-question");
    QVERIFY(question->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(showsText(question, QStringLiteral("提示")));
    QVERIFY(showsText(question, NoteBookWidget::deleteQuestionText()));
    QStringList captions;
    for (QAbstractButton *b : question->findChildren<QAbstractButton *>()) {
        if (b->isVisible() && !b->text().isEmpty())
            captions << b->text();
    }
    captions.sort();
    QCOMPARE(captions, QStringList({QStringLiteral("删除"), QStringLiteral("取消")}));
    const QColor theme = JotpadState::instance()->themeColor;
    for (const QString &caption : {QStringLiteral("删除"), QStringLiteral("取消")}) {
        QAbstractButton *b = answer(question, caption);
        QVERIFY2(b->icon().isNull(), qPrintable(caption));
        // Its face, the caption aside, is Jotpad's colour.
        QVERIFY2(SeenColours::share(SeenColours::grab(b), theme, 6) > 0.6, qPrintable(caption));
    }
    // Over the window it asks for.
    QVERIFY(w->frameGeometry().contains(question->frameGeometry().center()));
    QTest::mouseClick(answer(question, QStringLiteral("取消")), Qt::LeftButton);
    QVERIFY(TestSupport::waitUntil([question] { return !question; }));
    QCOMPARE(countNotes("20240622"), 1);
}

// The note rows are entered by Tab: Down chooses a row, Return opens its note; Return in the
// search field searches as 全部搜索 does.
void TestWidgets::notesListAndSearchByKeys()
{
    FocusFrame::install();
    QScopedPointer<JotpadWindow> w(newWindow());
    QVERIFY(makeActive(w.data(), true));
    NoteBookWidget *book = openFirstOfNotes(w.data(), QDate(2024, 6, 21), {"早上跑步", "晚上做题"});
    auto *list = child<FindBaseListView>(book, "listView");
    // From the open note, where Tab types a tab, backwards round the window.
    QCOMPARE(w->focusWidget(), child<QTextEdit>(book, "textEdit"));
    for (int i = 0; i < 30 && w->focusWidget() != list; ++i)
        WindowKeys::click(w.data(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(w->focusWidget(), list);
    QCOMPARE(FocusFrame::framedControl(w.data()), list);
    list->setCurrentIndex(list->model()->index(0, 0));
    WindowKeys::click(w.data(), Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    WindowKeys::click(w.data(), Qt::Key_Return);
    QVERIFY(book->openNote());
    QCOMPARE(book->openNote()->v3, QString("晚上做题"));
    QCOMPARE(w->focusWidget(), child<QTextEdit>(book, "textEdit"));

    auto *search = child<NoteSearchEdit>(book, "lineEdit");
    search->setFocus();
    for (QChar c : QStringLiteral("run"))
        WindowKeys::click(w.data(), c.toLatin1());
    QCOMPARE(search->text(), QString("run"));
    storeNote("20240621080000003", "run far");
    WindowKeys::click(w.data(), Qt::Key_Return);
    QVERIFY(searchEnded(book));
    QCOMPARE(book->rowCount(), 1);
    QCOMPARE(book->noteAt(0)->v3, QString("run far"));
}

// A key the list does not use, pressed on a row (a letter typed while the row has the frame, F2),
// leaves Jotpad up and its notes as they were: the row's delegate hands such keys on to the base
// with the list's model.
void TestWidgets::keyOnARowKeepsTheNotes_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    const QStringList two{"早上跑步", "晚上做题"};
    QTest::newRow("letter on a note") << two << 1 << int(Qt::Key_W);
    QTest::newRow("digit on a note") << two << 0 << int(Qt::Key_5);
    QTest::newRow("F2 on a note") << two << 1 << int(Qt::Key_F2);
    QTest::newRow("letter on the row of an empty day") << QStringList() << 0 << int(Qt::Key_W);
}

void TestWidgets::keyOnARowKeepsTheNotes()
{
    QFETCH(QStringList, texts);
    QFETCH(int, row);
    QFETCH(int, key);
    FocusFrame::install();
    QScopedPointer<JotpadWindow> w(newWindow());
    QApplication::setActiveWindow(w.data());
    QVERIFY(QTest::qWaitForWindowActive(w.data()));
    const QDate day(2024, 6, 21);
    const QString dayKey = day.toString("yyyyMMdd");
    QStringList keys;
    for (int i = 0; i < texts.size(); ++i) {
        keys << dayKey + QStringLiteral("08000000%1").arg(i + 1);
        storeNote(keys.last(), texts.at(i));
    }
    CellData cell;
    cell.date = day;
    w->receiveCheckTableView(cell);
    NoteBookWidget *book = w->noteBook();
    QVERIFY(book);
    QVERIFY(searchEnded(book));
    auto *list = child<FindBaseListView>(book, "listView");
    for (int i = 0; i < 30 && w->focusWidget() != list; ++i)
        WindowKeys::click(w.data(), Qt::Key_Tab);
    QCOMPARE(w->focusWidget(), list);
    QVERIFY(row < list->model()->rowCount());
    list->setCurrentIndex(list->model()->index(row, 0));
    const int rows = book->rowCount();

    WindowKeys::click(w.data(), Qt::Key(key));
    TestSupport::drainEvents();

    QVERIFY(w->isVisible());
    QCOMPARE(w->noteBook(), book);
    QCOMPARE(book->rowCount(), rows);
    QCOMPARE(countNotes(dayKey), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(storedNote(keys.at(i)).v3, texts.at(i));
}

// The badges of a note's row (未完成, 类别▼, 一般▼) are buttons the keys reach: Tab goes from the
// note through them and on out of the list, Return presses the framed one as a click does (the
// completion changes, the menus open), and another row chosen by the arrows is framed on its note,
// which Return opens.
void TestWidgets::badgesByKeys()
{
    FocusFrame::install();
    QScopedPointer<JotpadWindow> w(newWindow());
    QVERIFY(makeActive(w.data(), true));
    NoteBookWidget *book = openFirstOfNotes(w.data(), QDate(2024, 6, 21), {"早上跑步", "晚上做题"});
    auto *list = child<FindBaseListView>(book, "listView");
    PaintedParts *parts = PaintedParts::of(list);
    QVERIFY(parts);
    list->setFocus(Qt::OtherFocusReason);
    list->setCurrentIndex(list->model()->index(1, 0));
    QCOMPARE(parts->focused(), 0);
    QVERIFY(parts->count() >= 3); // the note, 未完成 and at least one menu
    int menus = 0;
    for (int part = 1; part < parts->count(); ++part) {
        WindowKeys::click(w.data(), Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), list);
        QCOMPARE(parts->focused(), part);
        const QString caption = parts->text(part);
        const QString completion = book->noteAt(1)->v7;
        WindowKeys::click(w.data(), Qt::Key_Return);
        if (caption == QStringLiteral("未完成")) {
            QVERIFY(book->noteAt(1)->v7 != completion);
            QCOMPARE(parts->text(part), QStringLiteral("已完成"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), TestSupport::kWaitGuardMs);
            ++menus;
            // It opens on the note's own entry (its first where the note has none of them), drawn
            // 3:1 or more apart from the entries beside it, so Return keeps it.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu->actions().size() >= 2);
            const QString own = caption.left(caption.size() - 1); // (the badge's caption ends in ▼)
            QString expected = menu->actions().constFirst()->text();
            for (QAction *action : menu->actions()) {
                if (action->text() == own)
                    expected = own;
            }
            QVERIFY2(menu->activeAction(), qPrintable(caption));
            QCOMPARE(menu->activeAction()->text(), expected);
            const QImage shot = menu->grab().toImage();
            const QRect chosen = menu->actionGeometry(menu->activeAction());
            QAction *other = menu->actions().at(menu->actions().constFirst() == menu->activeAction() ? 1 : 0);
            const QRect beside = menu->actionGeometry(other);
            const double apart = SeenColours::contrast(shot.pixelColor(chosen.left() + 3, chosen.center().y()),
                                                       shot.pixelColor(beside.left() + 3, beside.center().y()));
            QVERIFY2(apart >= 3.0, qPrintable(QStringLiteral("%1: the chosen entry stands %2:1 apart").arg(caption).arg(apart, 0, 'f', 1)));
            QApplication::activePopupWidget()->close();
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), TestSupport::kWaitGuardMs);
        }
    }
    QVERIFY(menus >= 1);
    WindowKeys::click(w.data(), Qt::Key_Tab);
    QVERIFY(w->focusWidget() != list);
    // Back into the list and up to the other note: framed on the note, Return opens it.
    WindowKeys::click(w.data(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(w->focusWidget(), list);
    WindowKeys::click(w.data(), Qt::Key_Up);
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(parts->focused(), 0);
    WindowKeys::click(w.data(), Qt::Key_Return);
    QVERIFY(book->openNote());
    QCOMPARE(book->openNote()->v3, QString("早上跑步"));
}

// A note's row shows whole lines only: nothing of a line that does not fit is drawn below the
// last whole one, and a note with more than fits ends that line in "…".
void TestWidgets::rowShowsWholeLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::newRow("one line") << QStringLiteral("早上跑步") << false;
    QTest::newRow("three lines") << QStringLiteral("早上跑步\n中午复习脾胃病证\n晚上做题") << true;
    QTest::newRow("one long line") << QStringLiteral("今天复习了脾胃病证的辨证论治，记下要点。").repeated(6) << true;
}

void TestWidgets::rowShowsWholeLines()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);
    QTextDocument doc;
    layRow(&doc, text, QStringLiteral("2"));
    const QRect box(0, 0, 300, 46);
    QImage image(box.size() + QSize(0, 40), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const qreal bottom = FindListViewDelegate::drawRowText(&painter, &doc, box, Qt::white);
    painter.end();
    QVERIFY(bottom > 0 && bottom <= box.height());
    QCOMPARE(bottom < doc.size().height() - doc.documentMargin() - 0.5, cut);
    // Below the last whole line: the background only.
    for (int y = int(std::ceil(bottom)) + 1; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixelColor(x, y) == QColor(Qt::white), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
}

#include "tst_widgets.moc"
