/*
 * Implements the helpers that the benchmarks share: program set-up, reading "--repeats" and
 * "--bank", writing Config.ini, summarising a series of times, and building and then opening a
 * synthetic bank. programFolder makes the folder the current directory, so writeConfig and every
 * later relative path land there; call it before writeConfig. openSyntheticBank builds only when
 * folder/bank/DarezedAD.db is missing. It then opens the bank through the SqliteClass singleton,
 * builds missing indexes and loads question types, and stops at the first failure.
 */
#include "BenchCommon.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>

#include "core/SqliteClass.h"
#include "platform/DesktopDefaults.h"
#include "widgets/StudyResources.h"

namespace BenchCommon {

// The vector is taken by value, so sorting leaves the caller's series as it was. For an even count
// the median is the upper middle: sorted {1,2,3,4} gives index 2, value 3. The series needs at
// least one time, because at() and first() read an element.
Figures figures(QVector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.first(), times.last()};
}

QString line(const QString &what, const Figures &f, const QString &unit)
{
    // The width -58 left-aligns the label so that rows line up. %5 repeats the unit after each
    // figure, as in "median 12.3 ms, min 11.0 ms, max 14.2 ms".
    return QStringLiteral("%1: median %2 %5, min %3 %5, max %4 %5\n")
        .arg(what, -58)
        .arg(f.median, 0, 'f', 1)
        .arg(f.min, 0, 'f', 1)
        .arg(f.max, 0, 'f', 1)
        .arg(unit);
}

void initProgram()
{
    QApplication::setQuitOnLastWindowClosed(false);
    initStudyResources();
    DesktopDefaults::apply();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg && !msg.contains(QLatin1String("QCssParser"))
            && !msg.contains(QLatin1String("propagateSizeHints")))
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
}

int repeats(const QStringList &args, int fallback)
{
    // Requiring at > 0 ignores index 0, the program path. A flag given last with no value falls
    // back to the default, and a value that toInt cannot read becomes 0, which qMax lifts to 1.
    const int at = args.indexOf(QStringLiteral("--repeats"));
    return at > 0 && at + 1 < args.size() ? qMax(1, args.at(at + 1).toInt()) : fallback;
}

QString programFolder(const QStringList &args, const QString &fallback)
{
    const int at = args.indexOf(QStringLiteral("--bank"));
    const QString folder = at > 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    return folder;
}

void writeConfig(const QByteArray &moreCellLines)
{
    QFile config(QStringLiteral("Config.ini"));
    if (config.open(QIODevice::WriteOnly))
        config.write("[QuestionCell]\n" + moreCellLines + "questioncolor=255,255,255,255\nquestionfont=12\n");
}

bool openSyntheticBank(const QString &folder, const BankBuilder::SyntheticSize &size,
                       const std::function<bool(BankBuilder &)> &extra)
{
    QTextStream out(stdout);
    const QString bank = folder + QStringLiteral("/bank");
    if (!QFile::exists(bank + QStringLiteral("/DarezedAD.db"))) {
        out << "building the synthetic bank in " << bank << " ...\n";
        out.flush();
        QElapsedTimer clock;
        clock.start();
        BankBuilder builder(bank, SqliteClass::bankKey());
        // Short-circuit order: extra runs only after the synthetic rows are added, and finish()
        // runs only when every earlier step succeeded.
        const bool ok = builder.create() && builder.addSynthetic(size) && (!extra || extra(builder)) && builder.finish();
        if (!ok) {
            out << "build failed: " << builder.errorString() << "\n";
            return false;
        }
        out << "built in " << clock.elapsed() / 1000.0 << " s\n";
    }
    SqliteClass *db = SqliteClass::getSqliteClass();
    const SqliteClass::OpenResult opened = db->openDatabase(bank, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
    // The data layer's indexes, as the program builds them after its first start.
    const BankResult<> indexed = opened ? db->buildMissingIndexes() : BankResult<>::failure(opened.error);
    const BankResult<> types = indexed ? db->loadQuestionTypes() : indexed;
    if (!types) {
        out << "cannot open the bank: [Error:]" << types.error() << "\n";
        return false;
    }
    return true;
}

} // namespace BenchCommon
