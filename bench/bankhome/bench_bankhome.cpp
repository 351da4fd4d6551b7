// Times, on the synthetic bank of 50,000 questions with 10,000 of them answered (offscreen):
//  1. the bank home page: initData until the page's first paint, and until the counts and the
//     continue-learning list have arrived and are painted; the time initData holds the GUI thread;
//  2. the one-time maintenance (clean-up and regrade in one transaction) through SqliteClass,
//     against the same statements run directly through the SQLCipher C API.
// Usage: bench_bankhome [--bank DIR] [--repeats N]
// GUI-thread stalls: run it under the gui-stall probe (see bench/bankhome/README.md).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

#include <sqlcipher/sqlite3.h>

#include "core/MaintenanceStore.h"
#include "BankBuilder.h"
#include "bankhome/HomePageWidget.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "platform/DesktopDefaults.h"
#include "widgets/StudyResources.h"
#include "widgets/Theme.h"

namespace {
// All reports go to this stdout stream. It is flushed before long phases so progress appears while
// they run.
QTextStream out(stdout);
QElapsedTimer sinceStart; // phases are printed with their start, to place the probe's stalls

QString at()
{
    // Gives the seconds since start with one decimal, used as a prefix on phase lines.
    return QStringLiteral("[%1 s] ").arg(sinceStart.elapsed() / 1000.0, 0, 'f', 1);
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    // Takes the upper middle value of a sorted copy: index 4 of 9 values, index 2 of 4 values.
    // Callers always pass at least one sample, since repeats is at least 1 and the maintenance
    // runs three times.
    return v.at(v.size() / 2);
}

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

// The bank's own connection through the C API, for the floor of the maintenance.
class Floor
{
public:
    explicit Floor(const QString &path)
    {
        // Opens the file read-write and keys it with the bank key. A first statement then reads
        // the keyed database once before any timed work.
        const QByteArray key = StudyConstants::DefaultBankKey.toUtf8();
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(m_db, key.constData(), key.size());
        run("select count(*) from sqlite_master");
    }
    ~Floor() { sqlite3_close(m_db); }

    // Runs a statement with integer or text arguments; calls row for each result row.
    template<typename Row>
    void query(const char *sql, const QVariantList &args, Row row)
    {
        // Prepared statements are cached by SQL text, so each is prepared once per Floor and
        // reused after sqlite3_reset. finish() finalizes them all.
        sqlite3_stmt *s = m_cache.value(sql);
        if (!s) {
            // A statement that fails to prepare ends the whole benchmark with exit code 2.
            if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) {
                out << "floor: " << sqlite3_errmsg(m_db) << " in " << sql << "\n";
                ::exit(2);
            }
            m_cache.insert(sql, s);
        }
        for (int i = 0; i < args.size(); ++i) {
            // Only QVariant::Int arguments are bound as integers. Every other argument is bound as
            // UTF-8 text, which SQLite copies because of SQLITE_TRANSIENT.
            if (args.at(i).type() == QVariant::Int)
                sqlite3_bind_int(s, i + 1, args.at(i).toInt());
            else {
                const QByteArray t = args.at(i).toString().toUtf8();
                sqlite3_bind_text(s, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            }
        }
        // Each row is handed to the callback while rows come. The reset afterwards lets the cached
        // statement run again with new bindings.
        while (sqlite3_step(s) == SQLITE_ROW)
            row(s);
        sqlite3_reset(s);
    }
    void run(const char *sql, const QVariantList &args = {})
    {
        query(sql, args, [](sqlite3_stmt *) {});
    }
    int scalar(const char *sql, const QVariantList &args = {})
    {
        int value = 0;
        query(sql, args, [&](sqlite3_stmt *s) { value = sqlite3_column_int(s, 0); });
        return value;
    }
    static QString text(sqlite3_stmt *s, int column)
    {
        // The text is read by its byte count from sqlite3_column_bytes rather than up to a
        // terminator.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)), sqlite3_column_bytes(s, column));
    }
    void finish()
    {
        for (sqlite3_stmt *s : qAsConst(m_cache))
            sqlite3_finalize(s);
        m_cache.clear();
    }

private:
    sqlite3 *m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt *> m_cache;
};

void tableSizes(Floor &f)
{
    // These four counts run only for their cost; their results are dropped.
    f.scalar("select count(*) from tCate");
    f.scalar("select count(*) from tCateList");
    f.scalar("select count(*) from tQue");
    f.scalar("select count(*) from tQueOpt");
}

// The maintenance's statements, in its order, with the same decisions.
void floorMaintenance(const QString &path)
{
    Floor f(path);
    f.run("BEGIN");
    tableSizes(f);
    f.run("SAVEPOINT a");
    QList<int> ids;
    QHash<int, int> parentOf, children;
    // Reads every chapter in rowid order. parentOf keeps the first parent seen for each id, and
    // children counts the rows that name each id as their parent.
    f.query("select cateId, faId from tCate order by rowid", {}, [&](sqlite3_stmt *s) {
        const int id = sqlite3_column_int(s, 0), parent = sqlite3_column_int(s, 1);
        ids << id;
        if (!parentOf.contains(id))
            parentOf.insert(id, parent);
        children[parent] += 1;
    });
    for (int id : qAsConst(ids)) {
        const int parent = parentOf.value(id);
        // A chapter is removed if it is top-level with no children, if its parent is missing, if
        // it is second-level with no children, or if it is third-level and its grandparent is
        // missing or not top-level. Example: with ids 1 (top), 2 (under 1) and 3 (under 2), 1 and
        // 2 have children and stay; 3's grandparent 1 is top-level, so 3 stays too.
        const bool remove = parent == 0 ? children.value(id) == 0
                            : !parentOf.contains(parent) ? true
                            : parentOf.value(parent) == 0 ? children.value(id) == 0
                                                          : !parentOf.contains(parentOf.value(parent))
                                                                || parentOf.value(parentOf.value(parent)) != 0;
        if (remove)
            f.run("delete  from tCate where cateId=? ", {id});
    }
    // The deletes cascade in order: chapter lists without a chapter, then the options of orphaned
    // questions, then the questions. The options go first because their delete finds the question
    // ids through tQue.
    f.run("delete from tCateList where cateId not in (select cateId from tCate )");
    f.run("delete from tQueOpt where queId in (select a.queId from tQue as a left join tCateList as b on "
          "a.cateListId=b.cateListId where b.cateId is null)");
    f.run("delete from tQue where queId in (select a.queId from tQue as a left join tCateList as b on "
          "a.cateListId=b.cateListId where b.cateId is null)");
    tableSizes(f);
    f.run("RELEASE a");
    f.run("SAVEPOINT b");
    QString state;
    // The sync state is a JSON array. The entry whose tableName is tQueLog gives the serial; it
    // stays 0 when there is no such entry.
    f.query("select value,memo from sysConfig  where key=?", {QStringLiteral("sysDataSynchronization")},
            [&](sqlite3_stmt *s) { state = Floor::text(s, 0); });
    int serial = 0;
    for (const QJsonValue &v : QJsonDocument::fromJson(state.toUtf8()).array()) {
        if (v.toObject().value(QStringLiteral("tableName")).toString() == QLatin1String("tQueLog"))
            serial = v.toObject().value(QStringLiteral("id")).toVariant().toInt();
    }
    // The row with the highest lsh is always kept, because lsh must also be below the maximum.
    f.run("delete  from tQueLog where lsh <= ? and lsh < (select max(lsh) from tQueLog)", {serial});
    f.scalar("select max(lsh) from tQueLog");
    QList<int> right;
    // An answer counts as right when it equals the given answer once spaces are removed from both.
    // Those questions are set to status '3', one update each, inside savepoint c.
    f.query("select queId,answer,userAnswer,userStatus from tQue where IsDel!=1 and userAnswer!='' ", {},
            [&](sqlite3_stmt *s) {
                QString answer = Floor::text(s, 1), given = Floor::text(s, 2);
                answer.remove(QLatin1Char(' '));
                given.remove(QLatin1Char(' '));
                if (answer == given)
                    right << sqlite3_column_int(s, 0);
            });
    f.run("SAVEPOINT c");
    for (int id : qAsConst(right))
        f.run("update tQue set userStatus = '3' where queId = ? ", {id});
    f.run("RELEASE c");
    // scalar on this two-column select keeps the first column of the last row. Both reads run only
    // for their cost.
    f.scalar("select value,memo from sysConfig  where key=?", {QStringLiteral("RemoveType")});
    f.scalar("select count(*) from sysConfig where key =? ", {QStringLiteral("RemoveType")});
    // Writes RemoveType 2 as a new row. Savepoint b is then released and the transaction
    // committed.
    f.run("insert into sysConfig (key,value) values(?,?)", {QStringLiteral("RemoveType"), QStringLiteral("2")});
    f.run("RELEASE b");
    f.run("COMMIT");
    // Statements are finalized before the destructor closes the connection.
    f.finish();
}

// Notes the first paint of the page after it was armed.
class PaintWatch : public QObject
{
public:
    QElapsedTimer clock;
    double at = -1;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only the first paint is noted, as milliseconds on the watch's clock. Returning false
        // lets every event reach the page.
        if (event->type() == QEvent::Paint && at < 0)
            at = clock.nsecsElapsed() / 1e6;
        return false;
    }
};

bool buildBank(const QString &folder, const QString &pristine)
{
    const QString build = folder + QStringLiteral("/build");
    QString error;
    // Builds the synthetic bank in a build subfolder. On failure it prints the error and returns
    // false.
    if (!BankBuilder::buildSynthetic(BankBuilder::SyntheticSize(), build, StudyConstants::DefaultBankKey, &error)) {
        out << "build failed: " << error << "\n";
        return false;
    }
    SqliteClass *db = SqliteClass::getSqliteClass();
    // The bank is opened from its folder, and missing indexes are built before the answered rows
    // are set.
    if (db->openDatabase(build, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened
        || !db->buildMissingIndexes())
        return false;
    // 10,000 answered questions (right, wrong, not judged), newest in many chapters; and 20
    // top-level chapters without sub-chapters, with 5 questions each, for the clean-up.
    bool ok = db->execSql(QStringLiteral("update tQue set userStatus='0', userAnswer='', userTime=''")).ok();
    // Among the first 10,000 live questions by id, queId mod 4 sets the state. 0 gets answer 'X'
    // with status '2', 1 gets the stored answer with status '1', and 2 and 3 get the stored answer
    // with status '3'. userTime grows by one minute per queId.
    ok = ok && db->execSql(QStringLiteral(
                  "update tQue set userStatus = case queId % 4 when 0 then '2' when 1 then '1' else '3' end, "
                  "userAnswer = case queId % 4 when 0 then 'X' else answer end, "
                  "userTime = strftime('%Y-%m-%d %H:%M:%S:000', '2026-01-01', '+' || queId || ' minutes') "
                  "where queId in (select queId from tQue where IsDel != '1' order by queId limit 10000)")).ok();
    for (int i = 0; ok && i < 20; ++i) {
        // Chapter ids 95000..95019 each get one chapter list of the same id and questions
        // chapter*10+q, for example 950000..950004. As top-level chapters without children, the
        // clean-up rule above removes them.
        const int chapter = 95000 + i;
        ok = db->execSql(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values (?, '多余', 0, 99, '0')"), {chapter}).ok()
             && db->execSql(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (?, ?, 1, '', 1)"),
                            {chapter, chapter}).ok();
        for (int q = 0; ok && q < 5; ++q) {
            ok = db->execSql(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, ord, IsDel, userStatus, userAnswer) "
                                            "values (?, ?, '多余的题', 'A', ?, '0', '0', '')"),
                             {chapter * 10 + q, chapter, q}).ok();
        }
    }
    db->closeDatabase();
    // The built bank file is copied to pristine.db, so later runs with the same --bank folder skip
    // the build.
    return ok && QFile::copy(build + QStringLiteral("/DarezedAD.db"), pristine);
}

// Only warnings and errors reach the terminal (not the style-sheet colour notes).
void quietOutput(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug messages and style-sheet parser notes are dropped; everything else goes to stderr.
    if (type != QtDebugMsg && !message.contains(QLatin1String("QCssParser")))
        fprintf(stderr, "%s\n", qPrintable(message));
}

QString option(const QStringList &args, const QString &name, const QString &fallback)
{
    const int at = args.indexOf(name);
    // at > 0 skips the program name at index 0. A flag that is last, with no value after it, falls
    // back.
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}
} // namespace

int main(int argc, char **argv)
{
    sinceStart.start();
    // This is set before QApplication is constructed so the offscreen platform is used without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initStudyResources();
    DesktopDefaults::apply();
    qInstallMessageHandler(quietOutput);
    QTemporaryDir temp;
    // Without --bank, the temporary folder is used and removed when temp goes out of scope, so the
    // bank is built again on every such run.
    const QString folder = QDir(option(app.arguments(), QStringLiteral("--bank"), temp.path())).absolutePath();
    // A value that is not a number, or is below 1, becomes 1 repeat.
    const int repeats = qMax(1, option(app.arguments(), QStringLiteral("--repeats"), QStringLiteral("9")).toInt());
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    const QString pristine = folder + QStringLiteral("/pristine.db");
    const QString bank = folder + QStringLiteral("/bank");
    const QString bankFile = bank + QStringLiteral("/DarezedAD.db");
    if (!QFile::exists(pristine)) {
        out << "building the synthetic bank in " << folder << " ...\n";
        out.flush();
        if (!buildBank(folder, pristine))
            return 1;
    }
    // Each measured run starts from an unchanged copy of pristine.db, replacing the bank file left
    // by the previous run.
    auto freshCopy = [&] {
        QDir().mkpath(bank);
        QFile::remove(bankFile);
        return QFile::copy(pristine, bankFile);
    };
    SqliteClass *db = SqliteClass::getSqliteClass();

    // 1. The home page.
    {
        ConfigIni ini;
        // RemoveType is 2 for the home page timings, against 0 in the maintenance runs below that
        // expect the page to start the maintenance.
        ini.setValue(ConfigKeys::RemoveType, 2);
        ini.setValue(ConfigKeys::LogoType, 0);
    }
    freshCopy();
    if (db->openDatabase(bank, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened) {
        out << "cannot open the bank\n";
        return 1;
    }
    out << at() << "home page: " << repeats + 1 << " refreshes\n";
    out.flush();
    QVector<double> initCall, firstPaint, listPainted;
    int rows = 0;
    QString counts;
    for (int i = 0; i <= repeats; ++i) {
        HomePageWidget page;
        page.resize(1000, 620);
        Theme::current().useColor(QStringLiteral("95,182,2,255"));
        page.show();
        QCoreApplication::processEvents();
        PaintWatch watch;
        page.installEventFilter(&watch);
        watch.clock.start();
        // call is the time initData holds the GUI thread before returning.
        page.initData();
        const double call = watch.clock.nsecsElapsed() / 1e6;
        // Waits in 5 ms slices, first for the watch to see a paint, then for the page to finish
        // loading.
        while (watch.at < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        while (page.isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        // The repaint is synchronous, so the last time includes painting the data that arrived.
        page.repaint();
        const double all = watch.clock.nsecsElapsed() / 1e6;
        // Counts the table's cells and reads the two count labels, only for the report.
        rows = page.findChild<QWidget *>(QStringLiteral("tableWidget"))->findChildren<QWidget *>(QStringLiteral("HomePageTableCell")).size();
        counts = page.findChild<QWidget *>(QStringLiteral("label_total"))->property("text").toString() + QLatin1Char(' ')
                 + page.findChild<QWidget *>(QStringLiteral("label_yizuo"))->property("text").toString();
        if (i > 0) { // the first one warms the caches
            initCall << call;
            firstPaint << watch.at;
            listPainted << all;
        }
    }
    out << at() << "home page (" << counts << ", " << rows << " rows), median of " << repeats << ":\n"
        << "  initData on the GUI thread: " << ms(median(initCall)) << "\n"
        << "  initData to first paint: " << ms(median(firstPaint)) << "\n"
        << "  initData to the list painted: " << ms(median(listPainted)) << "\n";
    out.flush();
    db->closeDatabase();

    // 2. The maintenance, through SqliteClass and through the C API, each on a fresh copy.
    QVector<double> ours, floor, throughPage;
    QString summary;
    for (int i = 0; i < 3; ++i) {
        out << at() << "maintenance run " << i + 1 << ": SqliteClass\n";
        out.flush();
        freshCopy();
        if (!db->openDatabase(bank, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder))
            return 1;
        QElapsedTimer t;
        t.start();
        // Only runMaintenance is timed. Opening and closing the bank fall outside t.
        const MaintenanceResult result = db->maintenance().runMaintenance();
        ours << t.nsecsElapsed() / 1e6;
        // Each part reports 0 on success or its error text. Only the last run's summary is
        // printed.
        summary = QStringLiteral("clean-up %1, regrade %2")
                      .arg(result.cleanUp ? QStringLiteral("0") : result.cleanUp.error(),
                           result.regrade ? QStringLiteral("0") : result.regrade.error());
        db->closeDatabase();

        out << at() << "maintenance run " << i + 1 << ": C API\n";
        out.flush();
        freshCopy();
        t.start();
        // The timing includes opening and closing the floor's own connection.
        floorMaintenance(bankFile);
        floor << t.nsecsElapsed() / 1e6;

        // As the user meets it: the home page built with Remove/Type 0 (dialog, worker).
        freshCopy();
        if (!db->openDatabase(bank, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder))
            return 1;
        // RemoveType 0 makes the page built next treat the maintenance as due.
        ConfigIni().setValue(ConfigKeys::RemoveType, 0);
        out << at() << "maintenance run " << i + 1 << ": home page with the dialog\n";
        out.flush();
        t.start();
        {
            HomePageWidget page; // checks whether the maintenance is due, then runs it
            // The page is destroyed at the end of this block, so its teardown is inside the time.
            while (page.isMaintaining())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        throughPage << t.nsecsElapsed() / 1e6;
        out << at() << "maintenance run " << i + 1 << ": done\n";
        out.flush();
        db->closeDatabase();
    }
    out << "maintenance (" << summary << "), median of 3:\n"
        << "  MaintenanceStore::runMaintenance: " << ms(median(ours)) << "\n"
        << "  same statements, C API: " << ms(median(floor)) << "\n"
        << "  ratio: " << QString::number(median(ours) / median(floor), 'f', 2) << "\n"
        << "  home page built with the maintenance due (dialog and worker): " << ms(median(throughPage)) << "\n";
    return 0;
}
