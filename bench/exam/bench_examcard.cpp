// The exam window with a paper of 625 questions, offscreen, without a bank: the paper is fed as
// the window's worker feeds it (one list per section, each in its own turn of the event loop),
// so that only the window's own work is timed.
//  1. opening: from construction until the paper is loaded, the first question shown and the
//     whole answer card laid out and painted; every turn of the GUI thread is timed and the
//     longest is reported;
//  2. closing: from close() until the window is gone.
// Usage: bench_examcard [--repeats N]
// Run it under the gui-stall probe (bench/exam/README.md) to see each stretch as the user would.

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTextStream>
#include <QTimer>

#include "BenchCommon.h"
#include "core/ExamSectionData.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "exam/ComputerExamCell.h"
#include "exam/ComputerExamForm.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "core/Kinds.h"
#include "widgets/Theme.h"

namespace {
QTextStream out(stdout);
const QString kSkin = QStringLiteral("95,182,2,255");
using BenchCommon::figures;
using BenchCommon::line;
QElapsedTimer g_start; // for lining the phases up with the gui-stall probe's times

struct Section {
    int type;
    int groups;
    int perGroup;
    const char *title;
};
// 300 + 100 + 75 + 25 x 4 + 10 x 5 = 625 questions.
const Section kPaper[] = {{1, 300, 1, "A1型题"}, {2, 100, 1, "A2型题"}, {6, 75, 1, "X型题"}, {7, 25, 4, "B1型题"},
                          {3, 10, 5, "A3型题"}};

QuestionRecords sectionList(const Section &s, int *queId)
{
    QuestionRecords list;
    for (int g = 0; g < s.groups; ++g) {
        const int group = 100000 + *queId;
        for (int i = 0; i < s.perGroup; ++i) {
            MainQuestion entry;
            entry.queTypeId = s.type;
            entry.cateListId = group;
            entry.publicQueText = s.perGroup > 1 ? QStringLiteral("共用题干%1").arg(group) : QString();
            QuestionData q;
            q.queId = (*queId)++;
            q.cateListId = group;
            q.queText = QStringLiteral("第%1题的题干：患者，男，45岁，反复咳嗽。").arg(q.queId);
            q.answer = QStringLiteral("B");
            q.prompt = QStringLiteral("解析%1").arg(q.queId);
            for (const QChar letter : QStringLiteral("ABCDE")) {
                OptionData o;
                o.queId = q.queId;
                o.optName = letter;
                o.optText = QStringLiteral("选项%1").arg(letter);
                q.options << o;
            }
            entry.questions << std::move(q);
            list << std::move(entry);
        }
    }
    return list;
}

// Runs the event loop until done() holds; the turns' lengths go to the probe.
void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}
} // namespace

int main(int argc, char **argv)
{
    g_start.start();
    QApplication app(argc, argv);
    BenchCommon::initProgram();
    const QStringList args = app.arguments();
    const int repeats = BenchCommon::repeats(args, 10);
    BenchCommon::writeConfig();

    QVector<double> opens, openStalls, closes, closeStalls;
    int questions = 0;
    BenchCommon::StallProbe probe;
    // Round 0 only warms the caches (fonts, style sheets) and is not counted.
    for (int r = 0; r <= repeats; ++r) {
        out << "phase: opening at " << g_start.elapsed() << " ms\n";
        out.flush();
        QElapsedTimer clock;
        clock.start();
        probe.start();
        QPointer<ComputerExamForm> w = new ComputerExamForm(nullptr);
        w->resize(1024, 700);
        w->show();
        Theme::current().useColor(kSkin);
        QVector<ExamSectionData> sections;
        for (const Section &s : kPaper) {
            ExamSectionData section;
            section.queTypeId = s.type;
            section.count = s.groups;
            section.caption = QString::fromUtf8(s.title);
            section.description = section.caption;
            sections << section;
        }
        w->openSections(ExamKind::SimulatedRoom, 0, std::move(sections));
        // The paper's deliveries, one section per turn, then its end.
        int queId = 1;
        int delivered = 0;
        for (const Section &s : kPaper) {
            QuestionRecords list = sectionList(s, &queId);
            QTimer::singleShot(0, w, [w, s, list = std::move(list), &delivered]() mutable {
                w->receiveComputerExamQuestion(s.type, std::move(list));
                ++delivered;
            });
        }
        runUntil([&] { return delivered == int(sizeof kPaper / sizeof kPaper[0]); });
        QTimer::singleShot(0, w, [w] { w->paperDrawn(); });
        runUntil([&] { return !w->isLoading(); });
        // The card laid out and painted to its end.
        bool painted = false;
        QTimer::singleShot(0, w, [&] {
            auto *area = w->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
            area->widget()->adjustSize();
            w->repaint();
            painted = true;
        });
        runUntil([&] { return painted; });
        const double open = clock.nsecsElapsed() / 1e6;
        const double openStall = probe.stop();
        if (r > 0) {
            opens << open;
            openStalls << openStall;
        }
        out << "phase: opened at " << g_start.elapsed() << " ms\n";
        questions = w->totalCount();
        if (w->paperDialog())
            w->paperDialog()->close();
        QCoreApplication::processEvents();

        out << "phase: closing at " << g_start.elapsed() << " ms\n";
        out.flush();
        clock.restart();
        probe.start();
        QTimer::singleShot(0, w, [w] { w->close(); });
        runUntil([&] { return w.isNull(); });
        const double closed = clock.nsecsElapsed() / 1e6;
        const double closeStall = probe.stop();
        if (r > 0) {
            closes << closed;
            closeStalls << closeStall;
        }
        out << "phase: closed at " << g_start.elapsed() << " ms\n";
        QCoreApplication::processEvents();
    }
    out << "paper of " << questions << " questions, " << repeats << " openings\n";
    out << line(QStringLiteral("construction to card complete and painted"), figures(opens));
    out << line(QStringLiteral("longest GUI-thread stretch while it opens"), figures(openStalls));
    out << line(QStringLiteral("close to window gone"), figures(closes));
    out << line(QStringLiteral("longest GUI-thread stretch while it closes"), figures(closeStalls));
    out.flush();
    return 0;
}
