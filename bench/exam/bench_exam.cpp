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

#include "BenchCommon.h"
#include "core/ExamSectionData.h"
#include "core/SqliteClass.h"
#include "exam/ComputerExamCell.h"
#include "exam/ComputerExamForm.h"

namespace {
QTextStream out(stdout);
const QString kSkin = QStringLiteral("95,182,2,255");
using BenchCommon::figures;
using BenchCommon::line;

QVector<ExamSectionData> paper()
{
    QVector<ExamSectionData> sections;
    const struct {
        int type, count;
        const char *title;
    } rows[] = {{1, 70, "A1型题"}, {6, 25, "X型题"}, {7, 5, "B1型题"}, {4, 5, "A4型题"}};
    for (const auto &row : rows) {
        ExamSectionData s;
        s.queTypeId = row.type;
        s.count = row.count;
        s.caption = QString::fromUtf8(row.title);
        s.description = s.caption;
        sections << s;
    }
    return sections;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchCommon::initProgram();
    const QStringList args = app.arguments();
    const int repeats = BenchCommon::repeats(args, 10);
    QTemporaryDir temp;
    const QString folder = BenchCommon::programFolder(args, temp.path());
    BenchCommon::writeConfig();
    if (!BenchCommon::openSyntheticBank(folder, BankBuilder::SyntheticSize()))
        return 1;
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (!db->execSql(QStringLiteral("update tCate set choose = '1'")))
        return 1;

    QVector<double> opens, stalls, loaded, nexts, clicks;
    int questions = 0;
    BenchCommon::StallProbe probe;
    for (int r = 0; r < repeats; ++r) {
        QPointer<MyMessageBox> refusal;
        QElapsedTimer clock;
        clock.start();
        probe.start();
        QPointer<ComputerExamForm> w = ComputerExamForm::openWindow(refusal);
        w->resize(1024, 700);
        w->startSimulatedExam(paper());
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
        ComputerExamCell *first = w->cell(0);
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
