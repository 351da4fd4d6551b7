// A day's use and the memory it keeps.
//
//   bench_day [--minutes N] [--skip STEP,…] [--let-go-fonts] [--live-at-end]  (default 60; run in a program folder with a bank: day.py)
//   bench_day --jotpad [--notes N] [--rounds R]
//
// studydesk: its main window as main() makes it (offscreen), then mixed use in rounds until the
// minutes are over, each step through the real windows: every page of the question bank, chapter
// practice on the next section (questions answered, one marked as a favourite and one given a
// note, two pages turned, 返回), a search, an exam of the next kind (computer-based, simulated,
// predicted paper, test site) answered in part and handed in, its score closed, the learning
// report of each kind of exam with its newest record opened, and every other module opened and
// left for the home screen. Once a minute a line of the process's resident memory (VmRSS) split
// by what holds it (MemoryMap: the program's own anonymous memory — the C library's heaps, the
// threads' stacks, the rest — and pages of files — the bank's, fonts, libraries, other files),
// the heap in use and free in the heaps (mallinfo2's uordblks and fordblks), live QObjects,
// top-level widgets, threads and open files;
// at the end the growth per minute after the warm-up (the first 10 minutes; a third of a run
// shorter than 30) and in all after it. --skip leaves steps out of the rounds (pages, practice, search, exam,
// reports, modules).
//
// Jotpad: a store of N notes (1,000,000), its window; R times the list of every note shown
// (全部搜索 with an empty field) and 返回 to the calendar, with the resident memory and the heap
// in use after each 返回.

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
// (its size is asked through the call Qt's own tests use)
#define Q_TEST_QPIXMAPCACHE
#include <QPixmapCache>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <sqlcipher/sqlite3.h>

#include "MemoryMap.h"
#include "StudydeskRun.h"
#include "bankhome/FindQuestionWidget.h"
#include "cells/B1CellForm.h"
#include "cells/QuestionCellForm.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/ExamSectionData.h"
#include "core/Kinds.h"
#include "core/SqliteClass.h"
#include "exam/ComputerExamForm.h"
#include "exam/ExamWindowFlag.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "jotpad/JotpadWindow.h"
#include "jotpad/NoteBookWidget.h"
#include "jotpad/NoteListModel.h"
#include "jotpad/NoteStore.h"
#include "jotpad/CellData.h"
#include "platform/FreedMemory.h"
#include "practice/ChapterPracticePage.h"
#include "practice/DelegateCellModel.h"
#include "practice/ExamQuestionsWidget.h"
#include "questionbank/QuestionsMainUI.h"
#include "reports/LearnReportWidget.h"
#include "shell/ModulePages.h"
#include "widgets/SearchLineEdit.h"

// Qt's cache of font engines (each engine keeps the glyphs it has drawn; qfont_p.h, not
// installed): emptied at the end to see how much of the heap the glyphs drawn over the day hold.
class QFontCache
{
public:
    static QFontCache *instance();
    void clear();
};

// Qt's hooks for tools that follow objects (qhooks_p.h: version, size, Qt version, then the
// callbacks called when an object is made and when it goes).
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

std::atomic<long> g_liveObjects{0};

// The live objects themselves, to count them by class at a sample (an object's class is known
// only once it is made, so it is asked then, not in the hook).
std::mutex g_liveLock;
std::unordered_set<QObject *> *g_live = nullptr;

void objectMade(QObject *o)
{
    ++g_liveObjects;
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live->insert(o);
}

void objectGone(QObject *o)
{
    --g_liveObjects;
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live->erase(o);
}

// Live objects by class, and the rows held by the item models of the GUI thread by class.
struct ObjectCount {
    std::map<std::string, long> byClass;
    std::map<std::string, long> rowsByModel;
    std::map<std::string, long> sheetByClass; // the length of the widgets' own style sheets
};

ObjectCount countByClass()
{
    ObjectCount count;
    // (An object another thread is deleting waits in objectGone until this is done, so its
    // memory is still there; its class reads as QObject's by then.)
    std::lock_guard<std::mutex> hold(g_liveLock);
    for (QObject *o : *g_live) {
        const QMetaObject *meta = o->metaObject();
        ++count.byClass[meta->className()];
        if (meta->inherits(&QAbstractItemModel::staticMetaObject) && o->thread() == QThread::currentThread())
            count.rowsByModel[meta->className()] += static_cast<QAbstractItemModel *>(o)->rowCount();
        if (o->isWidgetType() && o->thread() == QThread::currentThread()) {
            const int sheet = static_cast<QWidget *>(o)->styleSheet().size();
            if (sheet > 0)
                count.sheetByClass[meta->className() + std::string(" ") + o->objectName().toStdString()] += sheet;
        }
    }
    return count;
}

void countObjects()
{
    g_live = new std::unordered_set<QObject *>; // left to the end of the process: objects go after main()
    g_live->reserve(8192);
    qtHookData[3] = reinterpret_cast<quintptr>(&objectMade);
    qtHookData[4] = reinterpret_cast<quintptr>(&objectGone);
}

// The event loop for that long.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The event loop until done says so (checked every 20 ms), at most ms; whether it did.
bool runUntil(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        runFor(20);
    }
    return true;
}

int entriesIn(const char *folder)
{
    return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

struct Sample {
    double minute = 0;
    double rssMb = 0;
    double busyRssMb = 0; // before the quiet moment (atRest)
    double heapMb = 0;
    double keptMb = 0;   // free in the heaps, not given back
    double mappedMb = 0; // blocks mapped one each
    long objects = 0;
    int windows = 0;
    int threads = 0;
    int files = 0;
    long rounds = 0;
    double bankKb = 0; // the bank file (what the rounds stored grows it; its page cache follows)
    long records = 0;  // the user's records in it: answers, notes and favourites, exam records and settings
    double sqliteMb = 0; // the heap SQLite holds (the bank connection's page cache, its statements)
    double anonLessSqliteMb = 0; // the program's own memory but SQLite's
    double pixmapsMb = 0;        // Qt's pixmap cache (bounded by its limit)
    double lessFontsMb = 0;      // --let-go-fonts: heap in use once the font engines not in use are let go
    ObjectCount count;   // live objects by class, rows held by models
    // Resident memory by what holds it (MiB): the program's own (anonymous: heaps, stacks,
    // other) and pages of files (the bank's if mapped, fonts, libraries, other files).
    double anonMb = 0, heapsMb = 0, stacksMb = 0, otherAnonMb = 0;
    double fileMb = 0, bankPagesMb = 0, fontsMb = 0, librariesMb = 0, otherFilesMb = 0;
};

int idOf(const char *statement);

// The size of the bank file under the program folder's data folder, in KiB.
double bankKiB()
{
    QDirIterator files(QStringLiteral("data"), {QStringLiteral("DarezedAD.db")}, QDir::Files, QDirIterator::Subdirectories);
    return files.hasNext() ? QFileInfo(files.next()).size() / 1024.0 : 0;
}

Sample sample(double minute, long rounds)
{
    Sample s;
    s.minute = minute;
    s.rssMb = StudydeskRun::residentKiB().toDouble() / 1024;
    s.busyRssMb = s.rssMb;
    const struct mallinfo2 m = mallinfo2();
    s.heapMb = double(m.uordblks) / (1024 * 1024);
    s.keptMb = double(m.fordblks) / (1024 * 1024);
    s.mappedMb = double(m.hblkhd) / (1024 * 1024);
    s.objects = g_liveObjects.load();
    s.windows = QApplication::topLevelWidgets().size();
    s.threads = entriesIn("/proc/self/task");
    s.files = entriesIn("/proc/self/fd");
    s.rounds = rounds;
    s.bankKb = bankKiB();
    s.records = idOf("select (select count(*) from tQueLog) + (select count(*) from ConfigTable)");
    s.sqliteMb = double(sqlite3_memory_used()) / (1024 * 1024);
    s.count = countByClass();
    s.pixmapsMb = QPixmapCache::totalUsed() / 1024.0;
    const MemoryMap map = MemoryMap::read(QByteArrayLiteral("DarezedAD.db"));
    s.anonMb = map.anonymous() / 1024;
    s.heapsMb = map.heaps / 1024;
    s.stacksMb = map.stacks / 1024;
    s.otherAnonMb = map.otherAnon / 1024;
    s.fileMb = map.fileBacked() / 1024;
    s.bankPagesMb = map.bank / 1024;
    s.fontsMb = map.fonts / 1024;
    s.librariesMb = map.libraries / 1024;
    s.otherFilesMb = map.otherFiles / 1024;
    s.anonLessSqliteMb = s.anonMb - s.sqliteMb;
    return s;
}

void printHeader()
{
    std::printf("%6s %7s %7s | %7s %7s %7s %7s | %7s %7s %7s %7s %7s | %7s %7s %7s | %7s %7s %7s %5s %6s %7s %7s %6s %7s\n", "minute",
                "busy", "rss", "anon", "heaps", "stacks", "other", "file", "bank", "fonts", "libs", "other", "in-use", "free",
                "mapped", "objects", "windows", "threads", "files", "rounds", "bank-KB", "records", "sqlite", "pixmaps");
}

void printSample(const Sample &s)
{
    std::printf("%6.1f %7.1f %7.1f | %7.1f %7.1f %7.1f %7.1f | %7.1f %7.1f %7.1f %7.1f %7.1f | %7.1f %7.1f %7.1f | %7ld %7d %7d "
                "%5d %6ld %7.0f %7ld %6.2f %7.2f\n",
                s.minute, s.busyRssMb, s.rssMb, s.anonMb, s.heapsMb, s.stacksMb, s.otherAnonMb, s.fileMb, s.bankPagesMb, s.fontsMb,
                s.librariesMb, s.otherFilesMb, s.heapMb, s.keptMb, s.mappedMb, s.objects, s.windows, s.threads, s.files,
                s.rounds, s.bankKb, s.records, s.sqliteMb, s.pixmapsMb);
    if (s.lessFontsMb > 0)
        std::printf("%6.1f   heap in use once the font engines not in use and their glyphs are let go: %.2f MB (%+.2f)\n",
                    s.minute, s.lessFontsMb, s.lessFontsMb - s.heapMb);
    std::fflush(stdout);
}

// Least-squares slope of value over minute.
double slope(const std::vector<Sample> &samples, double Sample::*value)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample &s : samples) {
        ++n;
        sx += s.minute;
        sy += s.*value;
        sxx += s.minute * s.minute;
        sxy += s.minute * (s.*value);
    }
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

// Closes every top-level window shown but the main one (the dialogs a step left open).
void closeOthers(QWidget *main)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && !w->inherits("QMenu"))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A number the bank gives (the id of a paper or a test site to open, a pragma's figure), 0 for none.
int idOf(const char *statement)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    BankResult<BankStatement> q = db->run(QString::fromUtf8(statement));
    return q && q->next() ? q->value(0).toInt() : 0;
}

// A sample at a quiet moment, as a user who stops to read: the resident memory at once (busy),
// then the rest once the heaps' free memory has gone back (FreedMemory, asked for by the pages
// the round left), at most 10 s.
Sample atRest(const QElapsedTimer &clock, long rounds)
{
    const double busy = StudydeskRun::residentKiB().toDouble() / 1024;
    const int givenBack = FreedMemory::timesGivenBack();
    runUntil([givenBack] { return FreedMemory::timesGivenBack() > givenBack; }, 10000);
    Sample s = sample(clock.elapsed() / 60000.0, rounds);
    s.busyRssMb = busy;
    return s;
}

class Day
{
public:
    explicit Day(MainWidget &window) : m_window(window) {}

    // The steps named are left out of the rounds (to see which one's memory grows).
    void skip(const QStringList &steps) { m_skipped = steps; }

    void round()
    {
        const std::vector<std::pair<QString, void (Day::*)()>> steps{
            {QStringLiteral("pages"), &Day::bankPages}, {QStringLiteral("practice"), &Day::practice},
            {QStringLiteral("search"), &Day::search},   {QStringLiteral("exam"), &Day::exam},
            {QStringLiteral("reports"), &Day::reports}, {QStringLiteral("modules"), &Day::modules}};
        for (const auto &step : steps)
            if (!m_skipped.contains(step.first))
                (this->*step.second)();
        ++m_rounds;
    }
    long rounds() const { return m_rounds; }
    // What the rounds came to, to see that each step did its work.
    void printDone() const
    {
        std::printf("done: %ld rounds; practice pages with questions %ld, answers given %ld; searches with hits %ld; "
                    "exams handed in %ld of %ld; exam records opened %ld\n",
                    m_rounds, m_practices, m_answers, m_searchHits, m_handedIn, m_exams, m_records);
        std::printf("exams handed in by kind (computer-based, simulated, predicted paper, test site): %ld %ld %ld %ld\n",
                    m_handedInOf[0], m_handedInOf[1], m_handedInOf[2], m_handedInOf[3]);
    }

private:
    QuestionsMainUI *bank() const { return m_window.findChild<QuestionsMainUI *>(); }

    bool openBank()
    {
        m_window.openModule(ModuleId::Questions);
        return runUntil([this] { return bank() != nullptr; });
    }

    void bankPages()
    {
        if (!openBank())
            return;
        for (BankPage page : BankPages::all) {
            bank()->showPage(page);
            runFor(300);
        }
    }

    // The next section of the chapter list: its questions answered (A), the first marked as a
    // favourite and the second given a note, two pages turned, then 返回.
    void practice()
    {
        if (!openBank())
            return;
        QuestionsMainUI *module = bank();
        module->showPage(BankPage::ChapterList);
        ExamQuestionsWidget *list = module->chapterList();
        if (!runUntil([list] { return list && list->sectionModel()->rowCount() > 0; }))
            return;
        const int rows = list->sectionModel()->rowCount();
        list->receiveStartLearn(list->sectionModel()->index(int(m_rounds % rows), 0));
        const auto cells = [module] {
            ChapterPracticePage *page = module->practicePage();
            return page && page->isVisible() ? page->findChildren<QuestionCellForm *>() : QList<QuestionCellForm *>();
        };
        if (!runUntil([&] { return !cells().isEmpty(); }, 10000)) {
            closeOthers(&m_window);
            return;
        }
        ++m_practices;
        for (int turn = 0; turn < 3; ++turn) {
            int at = 0;
            for (QuestionCellForm *cell : cells()) {
                if (!cell->isVisible())
                    continue;
                if (cell->acceptsAnswers() && cell->pressLetter(Qt::Key_A + (at % 4)))
                    ++m_answers;
                if (at == 0)
                    cell->on_pushButton_mark_clicked(m_rounds % 2 == 0);
                if (at == 1)
                    cell->receiveSaveNote(QStringLiteral("第%1轮的笔记：心主血脉").arg(m_rounds));
                ++at;
            }
            runFor(300);
            if (turn < 2 && module->practicePage())
                module->practicePage()->on_pushButton_down_clicked();
            runFor(300);
        }
        if (ChapterPracticePage *page = module->practicePage())
            page->on_pushButton_return_clicked();
        runFor(500);
        closeOthers(&m_window);
        runFor(200);
    }

    void search()
    {
        if (!openBank())
            return;
        QuestionsMainUI *module = bank();
        module->showPage(BankPage::Search);
        FindQuestionWidget *find = module->findPage();
        if (!runUntil([find] { return find && find->isVisible(); }, 5000))
            return;
        static const char *const words[] = {"心", "肝", "脾胃", "发热", "治法", "不存在的字"};
        find->searchBox()->setText(QString::fromUtf8(words[m_rounds % 6]));
        find->on_btnSearch_clicked();
        runUntil([find] { return !find->isSearching() && !find->isReading(); });
        runFor(300);
        if (find->hitCount() > 0) {
            ++m_searchHits;
            find->receiveClicked(0);
            runFor(300);
        }
        closeOthers(&m_window);
    }

    void exam()
    {
        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> w = ComputerExamForm::openWindow(refusal);
        if (!w)
            return;
        ++m_exams;
        switch (m_rounds % 4) {
        case 0:
            w->startComputerExam(1 + int(m_rounds / 4 % 2), ExamKind::ComputerExam);
            break;
        case 1: {
            QVector<ExamSectionData> sections;
            ExamSectionData s;
            s.queTypeId = 1;
            s.count = 20;
            s.caption = s.description = QStringLiteral("A1型题");
            sections << s;
            w->startSimulatedExam(sections);
            break;
        }
        case 2:
            w->startPaperExam(idOf("select min(cateId) from ytCate where cateName like '%卷%'"), ExamKind::PredictedPaper);
            break;
        default:
            w->startTestSiteExam(idOf("select min(tId) from kTags"), ExamKind::TestSite);
            break;
        }
        runUntil([w] { return !w || !w->isLoading(); });
        if (w && w->paperDialog())
            w->paperDialog()->close();
        for (int q = 0; w && q < 10; ++q) {
            if (QWidget *cell = w->viewer()->cell()) {
                if (auto *choice = qobject_cast<QuestionCellForm *>(cell))
                    choice->pressLetter(Qt::Key_A + q % 5);
                else if (auto *matching = qobject_cast<B1CellForm *>(cell))
                    matching->pressLetter(Qt::Key_A + q % 5);
            }
            w->on_btn_next_clicked();
            if (w->nextSectionDialog() && w->nextSectionDialog()->isVisible())
                w->nextSectionDialog()->clickConfirm();
            runFor(60);
        }
        if (w) {
            w->on_btn_submit_clicked();
            if (w->submitDialog())
                w->submitDialog()->clickConfirm();
            runUntil([w] { return !w || w->scoreDialog() || w->isSubmitted(); }, 10000);
            if (w && w->isSubmitted()) {
                ++m_handedIn;
                ++m_handedInOf[m_rounds % 4];
            }
            runFor(300);
            if (w && w->scoreDialog())
                w->scoreDialog()->close();
            runFor(100);
        }
        if (w)
            w->close();
        if (w && w->quitDialog())
            w->quitDialog()->clickConfirm();
        runUntil([] { return !ExamWindowFlag::isOpen(); }, 10000);
        closeOthers(&m_window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // 学习报告: the records of each kind of exam, the newest opened.
    void reports()
    {
        if (!openBank())
            return;
        QuestionsMainUI *module = bank();
        module->showPage(BankPage::LearningReport);
        LearnReportWidget *page = module->learnReportPage();
        if (!runUntil([page] { return page && page->isVisible() && !page->isLoading(); }, 5000))
            return;
        const std::vector<void (LearnReportWidget::*)()> kinds{
            &LearnReportWidget::on_pushButton_computerExam_clicked, &LearnReportWidget::on_pushButton_noni_clicked,
            &LearnReportWidget::on_pushButton_predictedPaper_clicked, &LearnReportWidget::on_pushButton_secretPaper_clicked};
        for (auto kind : kinds) {
            (page->*kind)();
            runUntil([page] { return !page->isLoading(); }, 10000);
            auto *table = page->findChild<QAbstractItemView *>(QStringLiteral("tableWidget"));
            if (table && table->model() && table->model()->rowCount() > 0) {
                page->on_tableWidget_clicked(table->model()->index(0, 0));
                ++m_records;
                runUntil([page] { return !page->isLoading(); }, 10000);
            }
            runFor(200);
        }
        closeOthers(&m_window);
    }

    // The other modules of the title bar, then the home screen.
    void modules()
    {
        for (std::size_t i = 2; i < ModuleIds::all.size(); ++i) {
            m_window.openModule(ModuleIds::all[i]);
            runFor(500);
        }
        m_window.openModule(ModuleId::Home);
        runFor(300);
        closeOthers(&m_window);
    }

    MainWidget &m_window;
    QStringList m_skipped;
    long m_rounds = 0;
    long m_handedInOf[4] = {0, 0, 0, 0};
    long m_practices = 0, m_answers = 0, m_searchHits = 0, m_exams = 0, m_handedIn = 0, m_records = 0;
};

int studydeskDay(int argc, char **argv, double minutes)
{
    countObjects();
    StudydeskRun::Process process(argc, argv);
    MainWidget &window = process.window();
    window.resize(1280, 800);
    runFor(1500);
    closeOthers(&window);
    // The simulated exam draws from the chapters chosen on its page: every chapter, as a user who
    // chose them all there.
    if (!SqliteClass::getSqliteClass()->execSql(QStringLiteral("update tCate set choose = '1'")))
        std::printf("the chapters could not be chosen: the simulated exams find no questions\n");
    // The bank's connection: whether SQLite maps the file (then its pages are file-backed and the
    // system's to take back) and how much its page cache may keep.
    std::printf("bank connection: mmap_size %d bytes, page cache %d KiB\n", idOf("PRAGMA mmap_size"),
                SqliteClass::getSqliteClass()->pageCacheKiB());
    Day day(window);
    const QStringList args = QCoreApplication::arguments();
    const int skipAt = args.indexOf(QStringLiteral("--skip"));
    if (skipAt > 0 && skipAt + 1 < args.size()) {
        day.skip(args.at(skipAt + 1).split(QLatin1Char(',')));
        std::printf("left out: %s\n", qPrintable(args.at(skipAt + 1)));
    }
    std::vector<Sample> samples;
    const bool letGoFonts = args.contains(QStringLiteral("--let-go-fonts"));
    std::printf("studydesk, %.0f minutes of mixed use\n", minutes);
    std::printf("each minute at a quiet moment (the rounds wait until the heaps' free memory has gone back; "
                "busy: the resident memory before it)\n");
    std::printf("resident MB: anonymous (the program's own: the C library's heaps, threads' stacks, other) and pages of "
                "files (the bank's, fonts, libraries, other; the system takes them back when it needs them); the heaps' "
                "blocks in use, free in them and mapped one each (mallinfo2)\n");
    printHeader();
    QElapsedTimer clock;
    clock.start();
    samples.push_back(sample(0, 0));
    printSample(samples.back());
    double next = 1;
    const double warmUp = minutes >= 30 ? 10.0 : minutes / 3;
    while (clock.elapsed() < minutes * 60000) {
        day.round();
        while (clock.elapsed() >= next * 60000) {
            // The objects by class are kept for the first sample after the warm-up and the last
            // only: kept for each, they would be memory of the benchmark's own that grows.
            if (samples.size() > 1 && !(samples.back().minute >= warmUp && samples[samples.size() - 2].minute < warmUp))
                samples.back().count = ObjectCount();
            samples.push_back(atRest(clock, day.rounds()));
            if (letGoFonts) {
                // (a probe: the glyphs are drawn again afterwards, so the run is no longer the
                // program's own; it shows what grows beside the glyphs kept)
                QFontCache::instance()->clear();
                samples.back().lessFontsMb = double(mallinfo2().uordblks) / (1024 * 1024);
            }
            printSample(samples.back());
            next += 1;
        }
    }
    day.printDone();
    std::vector<Sample> after;
    for (const Sample &s : samples)
        if (s.minute >= warmUp)
            after.push_back(s);
    if (after.size() < 2) {
        std::printf("too short for a verdict\n");
        return 0;
    }
    const Sample &first = after.front();
    const Sample &last = after.back();
    std::printf("after the warm-up (%.1f min, from minute %.1f to %.1f, %ld rounds):\n", warmUp, first.minute, last.minute,
                last.rounds - first.rounds);
    const auto growth = [&](const char *what, double Sample::*value) {
        std::printf("  %-34s %+.3f MB/min (fit), %+.1f MB in all (%.1f -> %.1f MB)\n", what, slope(after, value),
                    last.*value - first.*value, first.*value, last.*value);
    };
    growth("resident, busy", &Sample::busyRssMb);
    growth("resident", &Sample::rssMb);
    growth("the program's own (anonymous)", &Sample::anonMb);
    growth("  the C library's heaps", &Sample::heapsMb);
    growth("  threads' stacks", &Sample::stacksMb);
    growth("  other anonymous", &Sample::otherAnonMb);
    growth("pages of files", &Sample::fileMb);
    growth("  the bank's", &Sample::bankPagesMb);
    growth("  fonts", &Sample::fontsMb);
    growth("  libraries", &Sample::librariesMb);
    growth("  other files", &Sample::otherFilesMb);
    growth("heap in use", &Sample::heapMb);
    growth("free in the heaps", &Sample::keptMb);
    growth("blocks mapped one each", &Sample::mappedMb);
    growth("SQLite's (the bank's page cache)", &Sample::sqliteMb);
    growth("the program's own but SQLite's", &Sample::anonLessSqliteMb);
    growth("Qt's pixmap cache", &Sample::pixmapsMb);
    if (letGoFonts)
        growth("in use, the idle font engines let go", &Sample::lessFontsMb);
    // The verdict judges the program's own memory: pages of files are the system's to take back.
    // SQLite's part is the bank connection's page cache filling with the pages of a bank the
    // rounds grow, up to its bound; it is said beside the rest, with the records stored.
    const double own = slope(after, &Sample::anonMb);
    const double ownLessSqlite = slope(after, &Sample::anonLessSqliteMb);
    const long records = last.records - first.records;
    std::printf("verdict: the program's own memory %s after the warm-up (%+.3f MB a minute, %+.1f MB an hour at this "
                "pace); without SQLite's it %s (%+.3f MB a minute)\n",
                own < 0.05 ? "is flat" : "grows", own, own * 60, ownLessSqlite < 0.05 ? "is flat" : "grows", ownLessSqlite);
    std::printf("  the user's records in the bank %+ld (%ld -> %ld; %.0f bytes of heap in use a record), the bank "
                "file %+.0f KB, SQLite's heap %.2f -> %.2f MB (page cache bound %d KiB), Qt's pixmap cache %.1f -> %.1f MB (bound %d KiB)\n",
                records, first.records, last.records,
                records > 0 ? (last.heapMb - first.heapMb) * 1024 * 1024 / records : 0.0, last.bankKb - first.bankKb,
                first.sqliteMb, last.sqliteMb, SqliteClass::getSqliteClass()->pageCacheKiB(), first.pixmapsMb, last.pixmapsMb,
                QPixmapCache::cacheLimit());
    const auto rose = [](const char *what, const std::map<std::string, long> &from, const std::map<std::string, long> &to) {
        std::vector<std::pair<long, std::string>> up;
        for (const auto &c : to) {
            const auto was = from.find(c.first);
            const long before = was == from.end() ? 0 : was->second;
            if (c.second > before)
                up.emplace_back(c.second - before, c.first);
        }
        std::sort(up.rbegin(), up.rend());
        std::printf("  %s that rose after the warm-up: %s\n", what, up.empty() ? "none" : "");
        for (const auto &u : up) {
            const auto was = from.find(u.second);
            std::printf("    %-40s %+6ld (%ld -> %ld)\n", u.second.c_str(), u.first, was == from.end() ? 0L : was->second,
                        to.at(u.second));
        }
    };
    rose("objects by class", first.count.byClass, last.count.byClass);
    rose("rows held by item models, by class", first.count.rowsByModel, last.count.rowsByModel);
    rose("characters of style sheets, by widget class and name", first.count.sheetByClass, last.count.sheetByClass);
    std::printf("  objects %+ld, windows %+d, threads %+d, files %+d\n", last.objects - first.objects,
                last.windows - first.windows, last.threads - first.threads, last.files - first.files);
    std::printf("from the start: rss %.1f -> %.1f MB\n", samples.front().rssMb, last.rssMb);
    {
        // What Qt's caches hold of the heap in use: the pixmap cache (pictures by their file) and
        // the font engines not in use with the glyphs they drew (those of the fonts still in use
        // stay). A heap profile does not count these as kept: they go with the process's exit.
        const auto inUse = [] { return double(mallinfo2().uordblks) / (1024 * 1024); };
        const double before = inUse();
        QPixmapCache::clear();
        const double noPixmaps = inUse();
        QFontCache::instance()->clear();
        const double noFonts = inUse();
        std::printf("caches emptied at the end: heap in use %.2f MB; %.2f MB once the pixmap cache is emptied (%+.2f); "
                    "%.2f MB once the font engines not in use and their glyphs are let go (%+.2f)\n",
                    before, noPixmaps, noPixmaps - before, noFonts, noFonts - noPixmaps);
    }
    if (args.contains(QStringLiteral("--live-at-end"))) {
        // Leaves without closing anything, so that a heap profiler counts what is live now as
        // kept (two runs of different length compared name what grows).
        std::fflush(stdout);
        std::_Exit(0); // (no static destructors either: what they would free is kept too)
    }
    // The big pages closed (the home screen, as a user who stops for the day): the resident memory
    // at once and once the heaps' free memory has gone back at the quiet moment after (FreedMemory),
    // with the GUI thread's longest wait between 1 ms ticks that allocate while it goes back, and
    // over as long a stretch before it (the floor).
    window.openModule(ModuleId::Home);
    closeOthers(&window);
    runFor(300);
    const int givenBack = FreedMemory::timesGivenBack();
    const Sample closed = sample(clock.elapsed() / 60000.0, day.rounds());
    double longestMs = 0;
    QElapsedTimer tick;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double gap = tick.nsecsElapsed() / 1e6;
        longestMs = std::max(longestMs, gap);
        QByteArray allocation(256, 'x'); // from the GUI thread's heap, as painting does
        tick.start();
    });
    tick.start();
    ticks.start();
    runFor(1000);
    const double floorMs = longestMs;
    longestMs = 0;
    const bool gone = runUntil([givenBack] { return FreedMemory::timesGivenBack() > givenBack; }, 10000);
    ticks.stop();
    const Sample back = sample(clock.elapsed() / 60000.0, day.rounds());
    std::printf("the big pages closed: resident %.1f MB, the program's own %.1f MB (heaps %.1f, free in them %.1f); "
                "once given back%s: %.1f MB, own %.1f MB (heaps %.1f, free in them %.1f); the GUI thread's longest "
                "wait while it went back %.1f ms (%.1f ms before it)\n",
                closed.rssMb, closed.anonMb, closed.heapsMb, closed.keptMb, gone ? "" : " (nothing given back in 10 s)",
                back.rssMb, back.anonMb, back.heapsMb, back.keptMb, longestMs, floorMs);
    return 0;
}

// --- Jotpad ---

// Fills the store at path with count notes over the given days from 2020-01-01, on a connection
// of its own, in one transaction.
void fillStore(const QString &path, int count, int days)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into ConfigTable (Key,V1,V2,V3,V4,V5,V6,V7,V8) values(?,?,?,?,?,?,?,?,?)"));
        const QDate start(2020, 1, 1);
        for (int i = 0; i < count; ++i) {
            const QDate day = start.addDays(i % days);
            q.addBindValue(day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(i, 9, 10, QChar('0')));
            q.addBindValue(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00:000"));
            q.addBindValue(QStringLiteral("006"));
            q.addBindValue(QStringLiteral("<html><body><p>note %1</p></body></html>").arg(i));
            q.addBindValue(QStringLiteral("1"));
            q.addBindValue(QString::number(i + 1));
            q.addBindValue(QStringLiteral("1"));
            q.addBindValue(QStringLiteral("1"));
            q.addBindValue(QStringLiteral("0"));
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

// The event loop, the store and the pool until done says so and all they were asked has ended.
void settle(const std::function<bool()> &done)
{
    while (!done())
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
    // (A note book deleted here hands its rows to a thread of the pool: waited for after it.)
    do {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        jotpad::NoteStore::instance().finish();
        QThreadPool::globalInstance()->waitForDone();
    } while (jotpad::NoteStore::instance().pending() > 0);
}

int jotpadDay(int notes, int rounds)
{
    using namespace jotpad;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString path = dir.filePath(QStringLiteral("NoteBook.db"));
    NoteStore &store = NoteStore::instance();
    store.open(path);
    store.finish();
    QCoreApplication::sendPostedEvents(&store, QEvent::MetaCall);
    if (store.openFailure()) {
        std::printf("store: %s\n", qPrintable(store.openFailure()->text));
        return 1;
    }
    fillStore(path, notes, 1827);
    jotpad::JotpadWindow window; // opens the store again, as at a start
    window.resize(900, 600);
    window.show();
    runFor(300);
    std::printf("Jotpad, %d notes; rss and heap in use after each 返回 from the list of every note\n", notes);
    std::printf("%5s %9s %9s %9s %12s %9s %9s\n", "round", "rss-MB", "heap-MB", "free-MB", "list-rss-MB", "list-ms", "objects");
    std::printf("%5s %9.1f %9.1f\n", "start", StudydeskRun::residentKiB().toDouble() / 1024,
                double(mallinfo2().uordblks) / (1024 * 1024));
    jotpad::CellData cell;
    cell.date = QDate(2021, 6, 5);
    for (int r = 1; r <= rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        window.receiveCheckTableView(cell);
        jotpad::NoteBookWidget *book = window.noteBook();
        settle([book] { return book->rowCount() > 0; });
        auto *field = book->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        field->clear();
        book->findChild<QPushButton *>(QStringLiteral("pushButton_lookup"))->click();
        settle([book, notes] { return book->rowCount() >= notes; });
        const double listMs = clock.nsecsElapsed() / 1e6;
        const double listRss = StudydeskRun::residentKiB().toDouble() / 1024;
        book->findChild<QPushButton *>(QStringLiteral("pushButton_return"))->click();
        settle([&window] { return !window.noteBook(); });
        const struct mallinfo2 m = mallinfo2();
        std::printf("%5d %9.1f %9.1f %9.1f %12.1f %9.0f %9ld\n", r, StudydeskRun::residentKiB().toDouble() / 1024,
                    double(m.uordblks) / (1024 * 1024), double(m.fordblks) / (1024 * 1024), listRss, listMs,
                    g_liveObjects.load());
        std::fflush(stdout);
    }
    return 0;
}

double option(int argc, char **argv, const char *name, double fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], name) == 0)
            return QByteArray(argv[i + 1]).toDouble();
    return fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    bool jotpadMode = false;
    for (int i = 1; i < argc; ++i)
        jotpadMode = jotpadMode || qstrcmp(argv[i], "--jotpad") == 0;
    if (!jotpadMode)
        return studydeskDay(argc, argv, option(argc, argv, "--minutes", 60));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    countObjects();
    jotpad::NoteListModel::keepFreedMemory(); // as Jotpad starts
    QApplication app(argc, argv);
    return jotpadDay(int(option(argc, argv, "--notes", 1000000)), int(option(argc, argv, "--rounds", 10)));
}
