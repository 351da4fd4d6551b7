// Figures for Jotpad's lunar engine and month cell builder. Prints one line per measurement.
//   bench_jotpad [notes=100000] [rounds=20]
#include "jotpad/CustomizeCalendarThread.h"
#include "jotpad/LunarCalendarClass.h"
#include "jotpad/SqliteClass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace jotpad;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int noteCount = argc > 1 ? atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? atoi(argv[2]) : 20;
    CustomizeCalendarThread::registerMetaTypes();

    // 1. Every day 1901-01-01 to 2099-12-31.
    {
        QElapsedTimer timer;
        int days = 0;
        qint64 checksum = 0;
        timer.start();
        LunarCalendarClass engine;
        LunarDayInfo *info = nullptr;
        for (QDate d = LunarCalendarClass::firstDate(); d <= LunarCalendarClass::lastDate(); d = d.addDays(1)) {
            engine.getLunarDayInfo(d, &info);
            checksum += info->lunarDay.size();
            ++days;
        }
        delete info;
        const double oneEngine = timer.nsecsElapsed() / 1e6;
        timer.restart();
        for (QDate d = LunarCalendarClass::firstDate(); d <= LunarCalendarClass::lastDate(); d = d.addDays(1)) {
            LunarDayInfo *own = nullptr;
            LunarCalendarClass().getLunarDayInfo(d, &own);
            checksum += own->lunarDay.size();
            delete own;
        }
        const double enginePerDay = timer.nsecsElapsed() / 1e6;
        std::printf("lunar: %d days, one engine %.1f ms (%.2f us/day); new engine per day %.1f ms (%.2f us/day) [%lld]\n",
                    days, oneEngine, oneEngine * 1000 / days, enginePerDay, enginePerDay * 1000 / days,
                    static_cast<long long>(checksum));
    }

    // 2. A month build with noteCount notes in the store.
    QTemporaryDir dir;
    SqliteClass *store = SqliteClass::instance();
    if (store->openStore(dir.filePath("NoteBook.db")) != 0) {
        std::printf("store: %s\n", qPrintable(store->getLastError()));
        return 1;
    }
    {
        QElapsedTimer timer;
        timer.start();
        QSqlDatabase db = QSqlDatabase::database();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("insert into ConfigTable (Key,V1,V2,V3,V4,V5,V6,V7,V8) values(?,?,?,?,?,?,?,?,?)");
        const QDate start(2020, 1, 1);
        for (int i = 0; i < noteCount; ++i) {
            const QDate day = start.addDays(i % 1827);  // five years, about 55 notes a day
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
        std::printf("store: %d notes inserted in %.0f ms\n", noteCount, timer.nsecsElapsed() / 1e6);
    }
    {
        CustomizeCalendarThread builder;
        QElapsedTimer timer;
        timer.start();
        int total = 0;
        for (int r = 0; r < rounds; ++r) {
            QList<CellData *> cells;
            builder.buildMonthCells(QDate(2022, 1 + r % 12, 15), &cells);
            for (CellData *c : cells)
                total += c->noteCount;
            qDeleteAll(cells);
        }
        const double direct = timer.nsecsElapsed() / 1e6 / rounds;

        QList<CellData *> received;
        QObject::connect(&builder, &CustomizeCalendarThread::sendThreadOver, &app,
                         [&received](int, QString, QList<CellData *> cells) { received = cells; },
                         Qt::DirectConnection);
        timer.restart();
        for (int r = 0; r < rounds; ++r) {
            builder.setTask(1, QDate(2023, 1 + r % 12, 15));
            builder.start();
            builder.wait();
            qDeleteAll(received);
            received.clear();
        }
        const double threaded = timer.nsecsElapsed() / 1e6 / rounds;
        std::printf("month build (42 cells, %d notes): %.2f ms on the calling thread, %.2f ms as a worker run "
                    "(thread start, own connection) [%d]\n", noteCount, direct, threaded, total);
    }
    {
        QElapsedTimer timer;
        timer.start();
        int n = 0;
        for (int r = 0; r < rounds * 42; ++r)
            n += store->countNotes(QDate(2021, 6, 1).addDays(r % 365).toString("yyyyMMdd"));
        std::printf("countNotes: %.1f us per day [%d]\n", timer.nsecsElapsed() / 1e3 / (rounds * 42), n);
        QList<NoteRecord *> notes;
        timer.restart();
        store->queryNotes("note 9999", &notes, 0, 0, 0);
        std::printf("queryNotes search over %d notes: %.1f ms, %d hits\n", noteCount, timer.nsecsElapsed() / 1e6,
                    int(notes.size()));
        qDeleteAll(notes);
    }
    return 0;
}
