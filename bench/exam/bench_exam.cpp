// Times, on the large synthetic bank and through the real exam window, offscreen:
//  1. opening a simulated exam of 120 questions (70 A1, 25 X, 5 B1 groups, 5 A4 groups drawn at
//     random from the chosen chapters): from the click until the first question is shown and
//     the answer card is complete, and the longest stretch the GUI thread kept input waiting
//     meanwhile;
//  2. moving between questions: the next button and card clicks, each until the new question
//     is laid out and painted.
// Usage: bench_exam [--bank DIR] [--repeats N]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

#include "BankBuilder.h"
#include "core/ExamSectionData.h"
#include "core/SqliteClass.h"
#include "exam/NewTalkExamCell.h"
#include "exam/NewTalkExamForm.h"
#include "platform/DesktopDefaults.h"
#include "widgets/StudyResources.h"

namespace {
QTextStream out(stdout);
const QString kSkin = QStringLiteral("95,182,2,255");

struct Figures {
    double median = 0, min = 0, max = 0;
};

Figures figures(QVector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.first(), times.last()};
}

QString line(const QString &what, const Figures &f)
{
    return QStringLiteral("%1: median %2 ms, min %3 ms, max %4 ms\n")
        .arg(what, -58)
        .arg(f.median, 0, 'f', 1)
        .arg(f.min, 0, 'f', 1)
        .arg(f.max, 0, 'f', 1);
}

// The longest gap between two turns of the GUI thread's event loop while it runs.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, (now - m_last) / 1e6);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
};

QList<ExamSectionData *> paper()
{
    QList<ExamSectionData *> sections;
    const struct {
        int type, count;
        const char *title;
    } rows[] = {{1, 70, "A1型题"}, {6, 25, "X型题"}, {7, 5, "B1型题"}, {4, 5, "A4型题"}};
    for (const auto &row : rows) {
        auto *s = new ExamSectionData;
        s->queTypeId = row.type;
        s->count = row.count;
        s->caption = QString::fromUtf8(row.title);
        s->description = s->caption;
        sections << s;
    }
    return sections;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    initStudyResources();
    DesktopDefaults::apply();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg && !msg.contains(QLatin1String("QCssParser")) && !msg.contains(QLatin1String("propagateSizeHints")))
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
    const QStringList args = app.arguments();
    const int bankArg = args.indexOf(QStringLiteral("--bank"));
    const int repeatArg = args.indexOf(QStringLiteral("--repeats"));
    const int repeats = repeatArg > 0 && repeatArg + 1 < args.size() ? qMax(1, args.at(repeatArg + 1).toInt()) : 10;
    QTemporaryDir temp;
    const QString folder = bankArg > 0 && bankArg + 1 < args.size() ? args.at(bankArg + 1) : temp.path();
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    {
        QFile config(QStringLiteral("Config.ini"));
        config.open(QIODevice::WriteOnly);
        config.write("[QuestionCell]\nquestioncolor=255,255,255,255\nquestionfont=12\n");
    }
    const QString bank = folder + QStringLiteral("/bank");
    if (!QFile::exists(bank + QStringLiteral("/DarezedAD.db"))) {
        out << "building the synthetic bank in " << bank << " ...\n";
        out.flush();
        QString error;
        if (!BankBuilder::buildSynthetic(BankBuilder::SyntheticSize(), bank, SqliteClass::bankKey(), &error)) {
            out << "build failed: " << error << "\n";
            return 1;
        }
    }
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(bank, SqliteClass::bankKey(), 0) != 2 || db->loadQuestionTypes() != 0) {
        out << "cannot open the bank: " << db->lastErrorText() << "\n";
        return 1;
    }
    db->execSql(QStringLiteral("update tCate set choose = '1'"));

    QVector<double> opens, stalls, loaded, nexts, clicks;
    int questions = 0;
    StallProbe probe;
    for (int r = 0; r < repeats; ++r) {
        QPointer<MyMessageBox> refusal;
        QElapsedTimer clock;
        clock.start();
        probe.start();
        QPointer<NewTalkExamForm> w = NewTalkExamForm::openWindow(kSkin, refusal);
        w->resize(1024, 700);
        const QList<ExamSectionData *> input = paper();
        w->startSimulatedExam(input);
        qDeleteAll(input);
        while (w->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        w->repaint();
        opens << clock.nsecsElapsed() / 1e6;
        stalls << probe.stop();
        questions = w->totalCount();
        if (w->paperDialog())
            w->paperDialog()->close();
        QCoreApplication::processEvents();

        // The next button through the first section, then card clicks back and forth in it.
        NewTalkExamCell *first = w->cell(0);
        for (int i = 0; i + 1 < first->labelCount() && i < 40; ++i) {
            clock.restart();
            w->on_btn_next_clicked();
            w->repaint();
            nexts << clock.nsecsElapsed() / 1e6;
        }
        for (int i = 0; i < 40; ++i) {
            const int target = (i * 17) % first->labelCount();
            clock.restart();
            first->clickLabel(target, true);
            w->repaint();
            clicks << clock.nsecsElapsed() / 1e6;
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    Q_UNUSED(loaded)
    out << "paper of " << questions << " questions, " << repeats << " openings\n";
    out << line(QStringLiteral("click to first question shown and card complete"), figures(opens));
    out << line(QStringLiteral("longest GUI-thread stretch while it loads"), figures(stalls));
    out << line(QStringLiteral("next question (laid out and painted)"), figures(nexts));
    out << line(QStringLiteral("card click to another question"), figures(clicks));
    out.flush();
    db->closeDatabase();
    return 0;
}
