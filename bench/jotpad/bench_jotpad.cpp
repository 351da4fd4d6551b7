// Figures for Jotpad's lunar engine, month cell builder and note editor. Prints one line per
// measurement.
//   bench_jotpad [notes=100000] [rounds=20]
//   bench_jotpad --typing: only the editor: keystrokes into a note of 100,000 characters
//   bench_jotpad --day [rounds=15]: only opening a day in the main window whose list holds a
//       note of 100,000 characters, against the same day with that note at 200 characters
//   bench_jotpad --sizes [rounds=5] [largest=100000]: the note book's operations in the main
//       window over stores of 1,000, 10,000 and 100,000 notes (or up to largest): listing every
//       note (全部搜索 with an empty field) and leaving that list, and each operation on a note,
//       with the GUI thread's longest stretch and the process's CPU time (JOTPAD_BENCH_ONLY=<notes>:
//       one size alone; JOTPAD_BENCH_EACH=1: every round's most CPU of one stretch)
#include "GuiStretch.h"
#include "jotpad/MonthCellBuilder.h"
#include "jotpad/JotpadWindow.h"
#include "jotpad/LunarCalendarClass.h"
#include "jotpad/FindBaseListView.h"
#include "jotpad/FindListViewDelegate.h"
#include "jotpad/NoteBookWidget.h"
#include "jotpad/NoteListModel.h"
#include "jotpad/NoteStore.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QTest>
#include <QTextEdit>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <QMessageBox>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace jotpad;

namespace {

// Opens the store at path and waits until it has: true when it can be used.
bool openStore(const QString &path)
{
    NoteStore &store = NoteStore::instance();
    store.open(path);
    store.finish();
    QCoreApplication::sendPostedEvents(&store, QEvent::MetaCall);
    if (store.openFailure()) {
        std::printf("store: %s\n", qPrintable(store.openFailure()->text));
        return false;
    }
    return true;
}

// Puts the note in the store in place of a stored one of the same key, and waits for it.
void replaceNote(const NoteRecord &note)
{
    NoteStore::instance().deleteNote(note.key);
    NoteStore::instance().storeNote(note);
    NoteStore::instance().finish();
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The longest turn of the event loop (what a keystroke arriving meanwhile would wait at most)
// and the most CPU time of the GUI thread in one turn (its own work: on a busy machine the
// wall time also holds the wait for a core).
struct Turns {
    double longestMs = 0;
    double mostCpuMs = 0;
};

// One turn of the event loop at a time until nothing is left to do for a while.
Turns runEventLoopFor(int ms)
{
    QElapsedTimer total;
    total.start();
    Turns turns;
    while (total.elapsed() < ms) {
        QElapsedTimer turn;
        turn.start();
        const double cpu = threadCpuMs();
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        turns.mostCpuMs = qMax(turns.mostCpuMs, threadCpuMs() - cpu);
        turns.longestMs = qMax(turns.longestMs, turn.nsecsElapsed() / 1e6);
    }
    return turns;
}

struct Typing {
    double median = 0, max = 0;
    Turns afterPause;
};

// Opens the note of the given length in the note book and types 20 characters into it, one
// keystroke at a time: each keystroke is timed from the key event until the editor has
// handled it and repainted (the event loop is run dry after each).
Typing typeInto(int length, int paragraph)
{
    const QDate day(2024, 3, 5);
    NoteRecord note;
    note.key = QStringLiteral("20240305090000%1").arg(length % 1000, 3, 10, QChar('0'));
    note.v1 = QStringLiteral("2024-03-05 09:00:00:000");
    note.v2 = QStringLiteral("006");
    QString text;
    text.reserve(length);
    const QString sentence = QStringLiteral("今天复习了脾胃病证的辨证论治，记下要点。");
    while (text.size() < length) {
        text += sentence;
        if (paragraph > 0 && text.size() % paragraph < sentence.size())
            text += QLatin1Char('\n');
    }
    text.truncate(length);
    note.v3 = text;
    note.v4 = note.v8 = QStringLiteral("0");
    note.v6 = note.v7 = QStringLiteral("1");
    replaceNote(note);

    NoteBookWidget book;
    book.resize(650, 450);
    book.show();
    CellData cell;
    cell.date = day;
    book.loadDayNotes(cell);
    runEventLoopFor(200);
    auto *list = book.findChild<FindBaseListView *>(QStringLiteral("listView"));
    int row = 0;
    while (row < book.rowCount() && book.noteAt(row)->key != note.key)
        ++row;
    const QRect rowRect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rowRect.left() + 20, rowRect.center().y()));
    auto *edit = book.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    runEventLoopFor(300);

    QVector<double> times;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(edit, char('a' + i));
        while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
        }
        times << t.nsecsElapsed() / 1e6;
    }
    Typing result;
    // The pause after typing: what the store takes then, as the longest turn of the event loop.
    result.afterPause = runEventLoopFor(3000);
    std::sort(times.begin(), times.end());
    result.median = times.at(times.size() / 2);
    result.max = times.last();
    return result;
}

void typingFigures()
{
    QTemporaryDir dir;
    if (!openStore(dir.filePath(QStringLiteral("NoteBook.db"))))
        return;
    struct Case {
        int length, paragraph;
        const char *what;
    };
    for (const Case &c : {Case{100000, 100, "in lines of about 100"}, Case{100000, 0, "in one paragraph"},
                          Case{200, 0, "in one paragraph"}}) {
        const Typing t = typeInto(c.length, c.paragraph);
        std::printf("typing 20 characters into a note of %d characters %s: keystroke median %.1f ms, longest %.1f ms; "
                    "longest event-loop turn in the 3 s after typing (the store after the pause) %.1f ms, most CPU "
                    "in one turn %.1f ms\n",
                    c.length, c.what, t.median, t.max, t.afterPause.longestMs, t.afterPause.mostCpuMs);
    }
}

// Writes one note of the given text into the store (key and order after the day's others).
void storeDayNote(const QString &key, const QString &text)
{
    NoteRecord note;
    note.key = key;
    note.v1 = QStringLiteral("2024-03-05 09:00:00:000");
    note.v2 = QStringLiteral("006");
    note.v3 = text;
    note.v4 = note.v8 = QStringLiteral("0");
    note.v6 = note.v7 = QStringLiteral("1");
    replaceNote(note);
}

// A note's text of that length: sentences in one paragraph (paragraph 0) or in lines of about
// that many characters, as plain text or as the editor stores it (HTML).
QString noteText(int length, int paragraph, bool html)
{
    QString text;
    text.reserve(length + length / 50);
    const QString sentence = QStringLiteral("今天复习了脾胃病证的辨证论治，记下要点。");
    while (text.size() < length) {
        text += sentence;
        if (paragraph > 0 && text.size() % paragraph < sentence.size())
            text += QLatin1Char('\n');
    }
    text.truncate(length);
    if (!html)
        return text;
    QTextDocument document;
    document.setPlainText(text);
    return document.toHtml();
}

// Opening a day in the main window, as a click on its calendar cell does: from the click until
// the note book is built, listed and painted and the event loop has nothing left to do; the
// longest GUI-thread stretch meanwhile with its CPU time. The day holds five notes, all in
// sight, one of them the long one (its text as given); the floor is the same day with that
// note at 200 characters. The two are opened in turn, round by round; the first opening of the process
// (fonts, styles, the note book's first build) is reported alone.
void dayFigures(int rounds)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    if (!openStore(dir.filePath(QStringLiteral("NoteBook.db"))))
        return;
    GuiStretch::install();
    const QDate day(2024, 3, 5);
    for (int i = 0; i < 4; ++i)
        storeDayNote(QStringLiteral("2024030508000000%1").arg(i), QStringLiteral("第%1条便签：复习计划").arg(i));
    const QString longKey = QStringLiteral("20240305090000000");
    JotpadWindow window;
    window.resize(900, 600);
    window.show();
    runEventLoopFor(300);
    CellData cell;
    cell.date = day;
    struct Opening {
        double wallMs = 0;
        GuiStretch::Stretch longest;
    };
    const auto open = [&window, &cell]() {
        Opening o;
        GuiStretch::restart();
        QElapsedTimer t;
        t.start();
        window.receiveCheckTableView(cell);
        while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
        }
        o.wallMs = t.nsecsElapsed() / 1e6;
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents); // the last stretch ends
        o.longest = GuiStretch::longest();
        window.receiveNoteBookWidgetReturn(); // back to the calendar; the note book goes
        runEventLoopFor(50);
        return o;
    };
    struct Case {
        const char *what;
        int paragraph;
        bool html;
    };
    bool first = true;
    for (const Case &c : {Case{"one paragraph, as typed (HTML)", 0, true}, Case{"one paragraph, plain text", 0, false},
                          Case{"lines of about 100, as typed (HTML)", 100, true}}) {
        const QString longText = noteText(100000, c.paragraph, c.html);
        const QString shortText = noteText(200, c.paragraph, c.html);
        QVector<double> longWall, shortWall, longStretch, longCpu, shortStretch, ratio;
        for (int r = 0; r <= rounds; ++r) {
            storeDayNote(longKey, longText);
            const Opening withLong = open();
            storeDayNote(longKey, shortText);
            const Opening withShort = open();
            if (first) {
                std::printf("opening a day with a note of 100,000 characters (%s), first of the process: %.1f ms, "
                            "longest GUI-thread stretch %.1f ms (CPU %.1f ms)\n",
                            c.what, withLong.wallMs, withLong.longest.wallMs, withLong.longest.cpuMs);
                first = false;
            }
            if (r == 0)
                continue; // the first round warms the caches
            longWall << withLong.wallMs;
            shortWall << withShort.wallMs;
            longStretch << withLong.longest.wallMs;
            longCpu << withLong.longest.cpuMs;
            shortStretch << withShort.longest.wallMs;
            ratio << withLong.wallMs / withShort.wallMs;
        }
        for (QVector<double> *v : {&longWall, &shortWall, &longStretch, &longCpu, &shortStretch, &ratio})
            std::sort(v->begin(), v->end());
        const int m = rounds / 2;
        std::printf("opening a day with a note of 100,000 characters (%s): %.1f ms (longest stretch %.1f ms, CPU "
                    "%.1f ms, max %.1f ms); the same day with it at 200 characters %.1f ms (longest stretch %.1f ms); "
                    "ratio %.2f (min %.2f, max %.2f), %d rounds in turn\n",
                    c.what, longWall.at(m), longStretch.at(m), longCpu.at(m), longStretch.last(), shortWall.at(m),
                    shortStretch.at(m), ratio.at(m), ratio.first(), ratio.last(), rounds);
    }
    NoteStore::instance().deleteNote(longKey);
    NoteStore::instance().finish();
}

// Fills the store at path with count notes over the given number of days from 2020-01-01 (key
// day + number), on a connection of its own, in one transaction.
void fillStore(const QString &path, int count, int days)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("insert into ConfigTable (Key,V1,V2,V3,V4,V5,V6,V7,V8) values(?,?,?,?,?,?,?,?,?)");
        const QDate start(2020, 1, 1);
        for (int i = 0; i < count; ++i) {
            const QDate day = start.addDays(i % days);
            q.addBindValue(day.toString("yyyyMMdd") + QString("%1").arg(i, 9, 10, QChar('0')));
            q.addBindValue(day.toString("yyyy-MM-dd") + " 10:00:00:000");
            q.addBindValue("006");
            q.addBindValue(QString("<html><body><p>note %1</p></body></html>").arg(i));
            q.addBindValue("1");
            q.addBindValue(QString::number(i + 1));
            q.addBindValue("1");
            q.addBindValue("1");
            q.addBindValue("0");
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("fill");
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// The reads the note book waits for on the GUI thread: a day's list and a search; and the same
// read asked right after a write (the store of a note of 100,000 characters, as when a search
// follows a pause in typing): the GUI thread waits for the write too. Wall and GUI-thread CPU
// time, medians.
void readFigures(const QString &what, const QString &search, int rounds)
{
    NoteStore &store = NoteStore::instance();
    QVector<double> dayWall, dayCpu, findWall, findCpu, afterWall;
    int found = 0;
    NoteRecord longNote;
    longNote.key = QStringLiteral("20240305090000000");
    longNote.v1 = QStringLiteral("2024-03-05 09:00:00:000");
    longNote.v2 = QStringLiteral("006");
    longNote.v4 = longNote.v8 = QStringLiteral("0");
    longNote.v6 = longNote.v7 = QStringLiteral("1");
    const QString sentence = QStringLiteral("今天复习了脾胃病证的辨证论治，记下要点。");
    while (longNote.v3.size() < 100000)
        longNote.v3 += sentence;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        double cpu = threadCpuMs();
        t.start();
        found += store.dayNotes(QDate(2020, 1, 1).addDays(r).toString("yyyyMMdd")).valueOr({}).size();
        dayWall << t.nsecsElapsed() / 1e6;
        dayCpu << threadCpuMs() - cpu;
        cpu = threadCpuMs();
        t.restart();
        found += store.findNotes(NoteFilter{search, 0, 0, 0}).valueOr({}).size();
        findWall << t.nsecsElapsed() / 1e6;
        findCpu << threadCpuMs() - cpu;
        longNote.v3[r % 100] = QChar('a' + r % 26);
        t.restart();
        store.storeNote(longNote);
        found += store.dayNotes(QStringLiteral("20240305")).valueOr({}).size();
        afterWall << t.nsecsElapsed() / 1e6;
    }
    store.deleteNote(longNote.key);
    store.finish();
    QCoreApplication::sendPostedEvents(&store, QEvent::MetaCall);
    std::printf("%s: a day's notes %.2f ms (GUI CPU %.2f ms); search \"%s\" %.2f ms (GUI CPU %.2f ms); "
                "a day's notes asked right after the store of a note of 100,000 characters %.2f ms; medians of %d [%d]\n",
                qPrintable(what), median(dayWall), median(dayCpu), qPrintable(search), median(findWall), median(findCpu),
                median(afterWall), rounds, found);
}

// A write as the note book asks it: what the ask costs the GUI thread, and how long until its
// result is back on it (the write with its disk syncs on the store's thread).
void writeFigures(int rounds)
{
    NoteStore &store = NoteStore::instance();
    QVector<double> ask, roundTrip;
    QObject page;
    for (int r = 0; r < rounds; ++r) {
        NoteRecord note;
        note.key = store.newNoteKey(QDate(2024, 3, 6));
        note.v1 = QStringLiteral("2024-03-06 09:00:00:000");
        note.v2 = QStringLiteral("006");
        note.v3 = QStringLiteral("<p>第%1条便签：复习计划</p>").arg(r);
        note.v4 = note.v8 = QStringLiteral("0");
        note.v6 = note.v7 = QStringLiteral("1");
        bool done = false;
        QElapsedTimer t;
        t.start();
        store.storeNote(note, &page, [&done](const NoteResult<StoredNote> &) { done = true; });
        ask << t.nsecsElapsed() / 1e3;
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        roundTrip << t.nsecsElapsed() / 1e6;
    }
    std::printf("storeNote: the ask %.1f us on the GUI thread; its result back on the GUI thread after %.2f ms "
                "(the insert and its disk syncs on the store's thread); medians of %d\n",
                median(ask), median(roundTrip), rounds);
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One operation of the note book, measured from the user's act until what it asked has come
// back and every thread is idle again (the store's, and the pool's freeing a list that went).
struct OpFigure {
    double wallMs = 0;
    double processCpuMs = 0;     // every thread's CPU time in the operation
    double longestCpuMs = 0;     // the most CPU time of one GUI-thread stretch
    double longestWallMs = 0;    // the longest GUI-thread stretch
    double pageFaults = 0;       // the process's minor page faults in the operation (memory given anew)
};

template <class Act, class Ended>
OpFigure measureOp(Act act, Ended ended)
{
    OpFigure f;
    QElapsedTimer t;
    const double cpu = processCpuMs();
    const long faults = minorFaults();
    GuiStretch::restart();
    t.start();
    act();
    // (The deletions asked with deleteLater, such as the note book's on 返回, are made as the
    // program's event loop makes them: no loop runs here, so they are asked for.)
    const auto drain = [] {
        do
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents));
    };
    for (drain(); !ended(); drain())
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
    // What the operation asked of the store (a write after the list came, say) and a list that
    // went, freed on a thread of the pool (no event says when either has ended); then what
    // their results posted.
    do {
        NoteStore::instance().finish();
        QThreadPool::globalInstance()->waitForDone();
        drain();
    } while (NoteStore::instance().pending() > 0);
    f.wallMs = t.nsecsElapsed() / 1e6;
    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents); // the last stretch ends
    f.processCpuMs = processCpuMs() - cpu;
    f.pageFaults = minorFaults() - faults;
    f.longestCpuMs = GuiStretch::longest().mostCpuMs;
    f.longestWallMs = GuiStretch::longest().wallMs;
    return f;
}

OpFigure medianOf(QVector<OpFigure> figures)
{
    OpFigure m;
    QVector<double> wall, cpu, longest, longestWall, faults;
    for (const OpFigure &f : figures) {
        wall << f.wallMs;
        cpu << f.processCpuMs;
        longest << f.longestCpuMs;
        longestWall << f.longestWallMs;
        faults << f.pageFaults;
    }
    m.wallMs = median(wall);
    m.processCpuMs = median(cpu);
    m.longestCpuMs = median(longest);
    m.longestWallMs = median(longestWall);
    m.pageFaults = median(faults);
    return m;
}

double maxLongestCpu(const QVector<OpFigure> &figures)
{
    double most = 0;
    for (const OpFigure &f : figures)
        most = qMax(most, f.longestCpuMs);
    return most;
}

// The operations of the note book in the main window (900 × 600, offscreen) over a store of
// count notes (five years of days, and a day of five notes of its own): each asked as the user
// asks it, rounds times; medians, and the most CPU of one GUI-thread stretch of all rounds.
QMap<QString, QVector<OpFigure>> sizeFigures(int count, int rounds)
{
    QMap<QString, QVector<OpFigure>> figures;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString path = dir.filePath(QStringLiteral("NoteBook.db"));
    if (!openStore(path))
        return figures;
    fillStore(path, count, 1827);
    // One note that a search finds alone, and a day of five notes.
    const QDate day(2030, 6, 5);
    for (int i = 0; i < 5; ++i)
        storeDayNote(day.toString("yyyyMMdd") + QStringLiteral("08000000%1").arg(i), QStringLiteral("第%1条便签：复习计划").arg(i));
    storeDayNote(QStringLiteral("20300606080000000"), QStringLiteral("只有这一条便签写着针灸"));
    JotpadWindow window; // opens the store again, as at a start
    window.resize(900, 600);
    window.show();
    runEventLoopFor(300);
    CellData cell;
    cell.date = day;
    NoteBookWidget *book = nullptr;
    QPushButton *lookup = nullptr;
    QLineEdit *field = nullptr;
    const auto openDay = [&] {
        window.receiveCheckTableView(cell);
        book = window.noteBook();
        lookup = book->findChild<QPushButton *>(QStringLiteral("pushButton_lookup"));
        field = book->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    };
    const auto listed = [&book](int rows) { return [&book, rows] { return book && book->rowCount() == rows; }; };
    const int all = count + 6;
    const auto listAll = [&] {
        field->clear();
        lookup->click();
    };
    const auto row = [&book](int r) {
        auto *list = book->findChild<FindBaseListView *>(QStringLiteral("listView"));
        list->scrollTo(list->model()->index(r, 0));
        QCoreApplication::processEvents();
        return list->visualRect(list->model()->index(r, 0));
    };
    const auto clickAt = [&book](const QPoint &at) {
        auto *list = book->findChild<FindBaseListView *>(QStringLiteral("listView"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    const auto idle = [] { return true; }; // the store idle is enough
    // The first opening of the note book in the process (fonts, styles) is not counted.
    measureOp(openDay, listed(5));
    measureOp([&] { book->findChild<QPushButton *>(QStringLiteral("pushButton_return"))->click(); },
              [&window] { return !window.noteBook(); });
    for (int r = 0; r < rounds; ++r) {
        figures["open a day of five notes"] << measureOp(openDay, listed(5));
        figures["list every note (全部搜索, empty field), from the day's list"] << measureOp(listAll, listed(all));
        figures["list every note again (the list of every note left)"] << measureOp(listAll, listed(all));
        // A row in the middle of the list: opened, its completion badge, typed into and stored.
        const int middle = all / 2;
        const QRect middleRow = row(middle);
        figures["open a note of the list"] << measureOp([&] { clickAt(QPoint(middleRow.left() + 20, middleRow.center().y())); },
                                                        [&book] { return bool(book->openNote()); });
        auto *edit = book->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        figures["type a character into it, stored at once (the note left by a badge)"] << measureOp(
            [&] {
                QTest::keyClick(edit, 'a');
                clickAt(FindListViewDelegate::badgeRect(middleRow, FindListViewDelegate::Completion).center());
            },
            idle);
        figures["completion badge of a note of the list, stored"] << measureOp(
            [&] { clickAt(FindListViewDelegate::badgeRect(middleRow, FindListViewDelegate::Completion).center()); }, idle);
        figures["move a row of the list ten places down, the order stored"] << measureOp(
            [&] { book->findChild<FindBaseListView *>(QStringLiteral("listView"))->model()->moveRow(QModelIndex(), middle, QModelIndex(), middle + 11); },
            idle);
        figures["add a note to the list, typed into and stored (another note opened)"] << measureOp(
            [&] {
                book->findChild<QPushButton *>(QStringLiteral("pushButton_additem"))->click();
                QTest::keyClick(edit, 'b');
                const QRect other = row(middle);
                clickAt(QPoint(other.left() + 20, other.center().y()));
            },
            [&book, all] { return book->rowCount() == all + 1; });
        figures["delete that note (the last row)"] << measureOp(
            [&] {
                auto *list = book->findChild<FindBaseListView *>(QStringLiteral("listView"));
                list->setCurrentIndex(list->model()->index(all, 0));
                book->findChild<QPushButton *>(QStringLiteral("pushButton_delete"))->click();
                for (QPushButton *b : book->deleteQuestion()->findChildren<QPushButton *>()) {
                    if (b->text() == QStringLiteral("删除"))
                        b->click();
                }
            },
            listed(all));
        figures["search a text one note holds (the list of every note left)"] << measureOp(
            [&] {
                field->setText(QStringLiteral("针灸"));
                lookup->click();
            },
            listed(1));
        figures["list every note, then 返回 to the calendar (the list left)"] << measureOp(listAll, listed(all));
        figures["返回 from the list of every note"] << measureOp(
            [&] { book->findChild<QPushButton *>(QStringLiteral("pushButton_return"))->click(); },
            [&window] { return !window.noteBook(); });
    }
    return figures;
}

void sizesFigures(int rounds, int largest)
{
    GuiStretch::install();
    QVector<int> counts;
    for (int c = 1000; c <= largest; c *= 10)
        counts << c;
    // One size alone (runs of two sizes alternated by a script share the machine's load).
    if (qEnvironmentVariableIsSet("JOTPAD_BENCH_ONLY"))
        counts = {qEnvironmentVariableIntValue("JOTPAD_BENCH_ONLY")};
    QMap<int, QMap<QString, QVector<OpFigure>>> all;
    for (int count : counts) {
        all[count] = sizeFigures(count, rounds);
        std::printf("%d notes:\n", count);
        for (auto it = all[count].cbegin(); it != all[count].cend(); ++it) {
            const OpFigure m = medianOf(it.value());
            std::printf("  %s: %.1f ms, process CPU %.1f ms; longest GUI-thread stretch %.1f ms (CPU %.1f ms), most CPU of one "
                        "stretch in %d rounds %.1f ms; page faults %.0f\n",
                        qPrintable(it.key()), m.wallMs, m.processCpuMs, m.longestWallMs, m.longestCpuMs, rounds,
                        maxLongestCpu(it.value()), m.pageFaults);
            if (qEnvironmentVariableIsSet("JOTPAD_BENCH_EACH")) {
                QStringList each;
                for (const OpFigure &f : it.value())
                    each << QString::number(f.longestCpuMs, 'f', 1);
                std::printf("    most CPU of one stretch, each round: %s\n", qPrintable(each.join(QStringLiteral(", "))));
            }
        }
        std::fflush(stdout);
    }
    std::printf("growth of the process CPU per ×10 notes (medians):\n");
    for (auto it = all[counts.first()].cbegin(); it != all[counts.first()].cend(); ++it) {
        QString line;
        for (int i = 1; i < counts.size(); ++i) {
            const double before = medianOf(all[counts.at(i - 1)].value(it.key())).processCpuMs;
            const double after = medianOf(all[counts.at(i)].value(it.key())).processCpuMs;
            line += QStringLiteral(" %1→%2: ×%3").arg(counts.at(i - 1)).arg(counts.at(i)).arg(after / before, 0, 'f', 2);
        }
        std::printf("  %s:%s\n", qPrintable(it.key()), qPrintable(line));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As Jotpad starts (JOTPAD_BENCH_FREED_MEMORY=system: as the C library does by itself).
    if (qgetenv("JOTPAD_BENCH_FREED_MEMORY") != "system")
        NoteListModel::keepFreedMemory();
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--typing"))) {
        typingFigures();
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("--sizes"))) {
        const int at = app.arguments().indexOf(QStringLiteral("--sizes"));
        sizesFigures(at + 1 < argc ? qMax(1, atoi(argv[at + 1])) : 5, at + 2 < argc ? qMax(1000, atoi(argv[at + 2])) : 100000);
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("--day"))) {
        const int at = app.arguments().indexOf(QStringLiteral("--day"));
        dayFigures(at + 1 < argc ? qMax(1, atoi(argv[at + 1])) : 15);
        return 0;
    }
    const int noteCount = argc > 1 ? atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? atoi(argv[2]) : 20;

    // 1. Every day 1901-01-01 to 2099-12-31.
    {
        QElapsedTimer timer;
        int days = 0;
        qint64 checksum = 0;
        timer.start();
        LunarCalendarClass engine;
        LunarDayInfo info;
        for (QDate d = LunarCalendarClass::firstDate(); d <= LunarCalendarClass::lastDate(); d = d.addDays(1)) {
            engine.getLunarDayInfo(d, &info);
            checksum += info.lunarDay.size();
            ++days;
        }
        const double oneEngine = timer.nsecsElapsed() / 1e6;
        timer.restart();
        for (QDate d = LunarCalendarClass::firstDate(); d <= LunarCalendarClass::lastDate(); d = d.addDays(1)) {
            LunarDayInfo own;
            LunarCalendarClass().getLunarDayInfo(d, &own);
            checksum += own.lunarDay.size();
        }
        const double enginePerDay = timer.nsecsElapsed() / 1e6;
        std::printf("lunar: %d days, one engine %.1f ms (%.2f us/day); new engine per day %.1f ms (%.2f us/day) [%lld]\n",
                    days, oneEngine, oneEngine * 1000 / days, enginePerDay, enginePerDay * 1000 / days,
                    static_cast<long long>(checksum));
    }

    // 2. A month build with noteCount notes in the store.
    QTemporaryDir dir;
    const QString path = dir.filePath("NoteBook.db");
    if (!openStore(path))
        return 1;
    NoteStore &store = NoteStore::instance();
    {
        QElapsedTimer timer;
        timer.start();
        fillStore(path, noteCount, 1827); // five years, about 55 notes a day
        std::printf("store: %d notes inserted in %.0f ms (one transaction, a connection of its own)\n", noteCount,
                    timer.nsecsElapsed() / 1e6);
    }
    {
        // As at a start: the open reads the largest key number (for the keys of new notes) on the
        // store's thread; timed here from the ask until it has ended.
        QElapsedTimer timer;
        timer.start();
        if (!openStore(path))
            return 1;
        std::printf("open of a store of %d notes, on the store's thread (the largest key number read with it): %.1f ms\n",
                    noteCount, timer.nsecsElapsed() / 1e6);
        timer.restart();
        QString key;
        for (int i = 0; i < 1000; ++i)
            key = store.newNoteKey(QDate(2024, 3, 5));
        std::printf("newNoteKey on the GUI thread: %.2f us a key [%s]\n", timer.nsecsElapsed() / 1e3 / 1000, qPrintable(key));
    }
    {
        MonthCellBuilder builder;
        QElapsedTimer timer;
        timer.start();
        int total = 0;
        for (int r = 0; r < rounds; ++r) {
            QVector<CellData> cells;
            builder.buildMonthCells(QDate(2022, 1 + r % 12, 15), &cells);
            for (const CellData &c : cells)
                total += c.noteCount;
        }
        const double direct = timer.nsecsElapsed() / 1e6 / rounds;

        QVector<CellData> received;
        bool told = false;
        QObject::connect(&builder, &MonthCellBuilder::sendThreadOver, &app,
                         [&received, &told, &builder](int, QString) {
                             received = builder.takeCells();
                             told = true;
                         });
        timer.restart();
        for (int r = 0; r < rounds; ++r) {
            told = false;
            builder.setTask(1, QDate(2023, 1 + r % 12, 15));
            builder.start();
            while (!told)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            builder.wait();
            received.clear();
        }
        const double threaded = timer.nsecsElapsed() / 1e6 / rounds;
        std::printf("month build (42 cells, %d notes, counted in one operation of the store): %.2f ms from the calling "
                    "thread, %.2f ms as a worker run (thread start, the store's turn, signal) [%d]\n",
                    noteCount, direct, threaded, total);
    }
    {
        QElapsedTimer timer;
        timer.start();
        int n = 0;
        for (int r = 0; r < rounds * 42; ++r)
            n += store.countNotes(QDate(2021, 6, 1).addDays(r % 365).toString("yyyyMMdd")).valueOr(0);
        std::printf("countNotes, synchronous (to the store's thread and back): %.1f us per day [%d]\n",
                    timer.nsecsElapsed() / 1e3 / (rounds * 42), n);
    }
    readFigures(QStringLiteral("%1 notes").arg(noteCount), QStringLiteral("note 9999"), rounds);
    writeFigures(rounds);

    // The same reads over a store of a thousand notes.
    {
        QTemporaryDir small;
        const QString smallPath = small.filePath("NoteBook.db");
        if (!openStore(smallPath))
            return 1;
        fillStore(smallPath, 1000, 200);
        if (!openStore(smallPath))
            return 1;
        readFigures(QStringLiteral("1000 notes"), QStringLiteral("note 999"), rounds);
    }
    return 0;
}
