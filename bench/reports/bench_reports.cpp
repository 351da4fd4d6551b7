// Times, offscreen, the report window on a section of 300 question groups (200 single
// questions and 100 groups of three sharing a stem; five options and an analysis each) with
// 100 pictures (300 x 160 pixels, drawn below two line breaks):
//  1. the quick report: loadQuickQuestions until the summary gives the total; the moment the
//     first group is on screen; the longest stretch in which the GUI thread did not return to
//     its event loop (what a click waits at most), over the whole load;
//  2. the same report saved and shown again from its HTML (setReportText, as the learning-report
//     page shows a record): until its first part and until all of it is on screen, and the
//     longest stretch;
//  3. the report of a submitted exam of the first 100 and of all 500 of these questions
//     (ExamReport::save with the exam's score: the call, which copies the questions; then until
//     the report, composed, turned into HTML and saved as a learning record on the report's
//     own thread, is saved; the longest stretch meanwhile); the insert of the record alone; the
//     history read of the module afterwards.
// Usage: bench_reports [--bank DIR] [--repeats N]

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextStream>
#include <QThread>
#include <atomic>
#include <algorithm>

#include "core/SettingStore.h"
#include "BenchCommon.h"
#include "cells/QuestionHtml.h"
#include "core/DataDelivery.h"
#include "core/ExamSectionData.h"
#include "core/QuestionStore.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "exam/ExamReport.h"
#include "platform/DesktopDefaults.h"
#include "reports/ViewReport.h"
#include "widgets/StudyResources.h"
#include "core/Kinds.h"
#include "widgets/Theme.h"

namespace {
QTextStream out(stdout);
const int kGroups = 300;
const int kPictures = 100;

// How long an input event would wait: a helper thread posts a ping to the GUI thread every
// 2 ms (after the previous one was answered) and keeps the longest time a ping waited.
class StallProbe : public QThread
{
public:
    explicit StallProbe(QObject *guiObject) : m_gui(guiObject) { start(); }
    ~StallProbe() override
    {
        m_stop = true;
        wait();
    }
    void reset() { m_longestNs = 0; }
    double longest() const { return m_longestNs.load() / 1e6; }

protected:
    void run() override
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_stop) {
            const qint64 sent = clock.nsecsElapsed();
            m_answered = false;
            QMetaObject::invokeMethod(m_gui, [this] { m_answered = true; }, Qt::QueuedConnection);
            while (!m_answered && !m_stop)
                QThread::usleep(200);
            const qint64 waited = clock.nsecsElapsed() - sent;
            qint64 longest = m_longestNs.load();
            while (waited > longest && !m_longestNs.compare_exchange_weak(longest, waited)) {
            }
            QThread::msleep(2);
        }
    }

private:
    QObject *m_gui;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_answered{false};
    std::atomic<qint64> m_longestNs{0};
};

bool buildBank(const QString &folder)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    bool ok = b.create();
    ok = ok && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("以下每一道题下面有A、B、C、D、E五个备选答案。请从中选择一个最佳答案。"), 20) == 1;
    ok = ok && b.addQuestionType(3, QStringLiteral("A3型题"), QStringLiteral("以下提供若干个案例，每个案例下设若干道考题。请根据案例所提供的信息，在每一道考题下面的A、B、C、D、E五个备选答案中选择一个最佳答案。"), 5) == 3;
    for (int i = 0; i < kPictures; ++i)
        ok = ok && b.addImage(QStringLiteral("bench%1.png").arg(i), 300, 160, QStringLiteral("图%1").arg(i));
    const int top = b.addChapter(QStringLiteral("t"), 0, QStringLiteral("第一篇"));
    const int chapter = b.addChapter(QStringLiteral("t"), top, QStringLiteral("第一章"));
    const int section = b.addChapter(QStringLiteral("t"), chapter, QStringLiteral("第一节 三百组"));
    const QString analysis = QStringLiteral("本题考查中医基础理论的相关内容。脾主运化，为气血生化之源；肝主疏泄，调畅气机；"
                                            "肾藏精，主生长发育与生殖。答题时应结合临床表现综合分析。");
    auto options = [](int n) {
        QList<BankBuilder::Option> list;
        for (int k = 0; k < 5; ++k)
            list << BankBuilder::Option(QString(QChar('A' + k)), QStringLiteral("备选答案%1的内容（第%2题）").arg(k + 1).arg(n));
        return list;
    };
    int picture = 0;
    int number = 0;
    for (int g = 0; g < kGroups && ok; ++g) {
        const bool shared = g % 3 == 2;
        const QString stem = shared ? QStringLiteral("患者，男，45岁。反复胃脘胀痛3年，加重1周，伴嗳气、纳差，舌淡苔白，脉弦。（案例%1）").arg(g) : QString();
        const int group = b.addGroup(QStringLiteral("t"), section, shared ? 3 : 1, stem);
        for (int q = 0; q < (shared ? 3 : 1) && ok; ++q) {
            QString text = QStringLiteral("下列关于脏腑功能的叙述，正确的是哪一项（第%1题）").arg(++number);
            if (q == 0 && picture < kPictures && g % 3 != 1)
                text += QStringLiteral("，如图[bench%1.png]所示").arg(picture++);
            ok = b.addQuestion(QStringLiteral("t"), group, text, QStringLiteral("C"), analysis, options(number)) > 0;
        }
    }
    ok = ok && picture == kPictures;
    ok = ok && b.finish();
    if (!ok)
        out << "bank: " << b.errorString() << "\n";
    return ok;
}

using BenchCommon::figures;
using BenchCommon::line;

QTextEdit *textEdit(ViewReport *report)
{
    return report->findChild<QTextEdit *>(QStringLiteral("textEdit"));
}
} // namespace

// Time since the program started, for lining up the phases with an outside stall probe.
QElapsedTimer g_sinceStart;

void phase(const QString &name)
{
    out << QStringLiteral("[%1 ms] %2\n").arg(g_sinceStart.elapsed()).arg(name);
    out.flush();
}

int main(int argc, char **argv)
{
    g_sinceStart.start();
    QApplication app(argc, argv);
    initStudyResources();
    DesktopDefaults::apply();
    registerRecordMetaTypes();
    const QStringList args = app.arguments();
    int repeats = 7;
    QString bank;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--repeats"))
            repeats = std::max(2, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--bank"))
            bank = args.at(i + 1);
    }
    QTemporaryDir temp;
    if (bank.isEmpty())
        bank = temp.filePath(QStringLiteral("bank"));
    if (!QFile::exists(bank + QStringLiteral("/DarezedAD.db")) && !buildBank(bank))
        return 1;
    QDir::setCurrent(temp.path()); // Config.ini of this run
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(bank, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened
        || !db->buildMissingIndexes()) {
        out << "cannot open the bank\n";
        return 1;
    }
    const BankResult<> types = db->loadQuestionTypes();
    if (!types) {
        out << "question types not read: " << types.error() << "\n";
        return 1;
    }
    const int sectionId = 3;

    QObject guiObject;
    StallProbe probe(&guiObject);
    auto *report = new ViewReport(nullptr);
    report->setTitle(QStringLiteral("第一节 三百组"));
    Theme::current().useColor(QStringLiteral("95,182,2,255"));
    report->resize(1024, 700);
    report->show();
    if (!QTest::qWaitForWindowExposed(report))
        out << "window not exposed\n";
    QLabel *summary = report->findChild<QLabel *>(QStringLiteral("label"));

    // 1. Quick report.
    phase(QStringLiteral("quick report"));
    QVector<double> totals, firsts, stalls;
    QString html;
    for (int round = 0; round <= repeats; ++round) {
        QTest::qWait(50);
        probe.reset();
        QElapsedTimer clock;
        clock.start();
        report->loadQuickQuestions(sectionId);
        double first = -1;
        while (!summary->text().startsWith(QStringLiteral("\t总题："))) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (first < 0 && !textEdit(report)->document()->isEmpty())
                first = clock.nsecsElapsed() / 1e6;
            if (clock.elapsed() > 120000) {
                out << "quick report did not finish\n";
                return 1;
            }
        }
        const double total = clock.nsecsElapsed() / 1e6;
        QTest::qWait(20); // the last paint
        if (round == 0) {
            html = QuestionHtml::reportHtml(textEdit(report)->toHtml());
            out << "quick report: " << summary->text().trimmed() << ", " << textEdit(report)->document()->blockCount()
                << " paragraphs, " << textEdit(report)->document()->characterCount() << " characters\n";
            continue; // warms the caches
        }
        totals << total;
        firsts << first;
        stalls << probe.longest();
    }
    out << line(QStringLiteral("quick report, call to finished report"), figures(totals));
    out << line(QStringLiteral("quick report, call to first group on screen"), figures(firsts));
    out << line(QStringLiteral("quick report, longest GUI-thread stall"), figures(stalls));

    // 2. The saved report shown again.
    phase(QStringLiteral("saved report shown again"));
    QVector<double> shows, showFirsts, showStalls;
    const int characters = textEdit(report)->document()->characterCount();
    for (int round = 0; round <= repeats; ++round) {
        report->setReportText(QString());
        QTest::qWait(100);
        probe.reset();
        QElapsedTimer clock;
        clock.start();
        report->setReportText(html);
        double first = -1;
        while (textEdit(report)->document()->characterCount() < characters) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (first < 0 && !textEdit(report)->document()->isEmpty())
                first = clock.nsecsElapsed() / 1e6;
        }
        const double shown = clock.nsecsElapsed() / 1e6;
        QTest::qWait(50);
        if (round == 0)
            continue;
        shows << shown;
        showFirsts << first;
        showStalls << probe.longest();
    }
    out << line(QStringLiteral("saved report shown again, call to first part on screen (includes the 50 ms delay)"), figures(showFirsts));
    out << line(QStringLiteral("saved report shown again, call to whole report"), figures(shows));
    out << line(QStringLiteral("saved report shown again, longest GUI-thread stall"), figures(showStalls));

    // The learning record alone: the insert of the report's HTML.
    phase(QStringLiteral("record inserts"));
    {
        QVector<double> inserts;
        for (int round = 0; round <= repeats; ++round) {
            LearningRecord record;
            record.kind = ExamKind::SimulatedRoom;
            record.report = html;
            record.counts = QStringLiteral("500/0/0");
            QElapsedTimer clock;
            clock.start();
            if (!db->settings().saveLearningRecord(record))
                qWarning("learning record not saved");
            if (round > 0)
                inserts << clock.nsecsElapsed() / 1e6;
        }
        out << line(QStringLiteral("learning record of %1 characters of HTML, insert alone").arg(html.size()), figures(inserts));
    }

    // 3. Exam report of the same questions.
    phase(QStringLiteral("exam reports (after loading the section directly on this thread)"));
    // The section's groups, kept.
    struct : DroppingDelivery {
        QuestionRecords groups;
        void deliverQuickQuestion(MainQuestion g) override { groups << std::move(g); }
    } loaded;
    const BankResult<int> sectionRead = db->questions().loadQuickQuestions(sectionId, loaded);
    if (!sectionRead)
        qWarning() << "section" << sectionId << sectionRead.error();
    const QuestionRecords groups = loaded.groups;
    for (const int size : {100, 500}) {
        phase(QStringLiteral("exam reports of %1 questions").arg(size));
        QVector<double> exams, saves, examStalls;
        for (int round = 0; round <= repeats; ++round) {
            QVector<ExamSectionData> sections(1);
            QuestionRecords &drawn = sections[0].questions;
            for (const MainQuestion &group : groups) {
                for (const QuestionData &q : group.questions) {
                    if (drawn.size() == size)
                        break;
                    MainQuestion one;
                    one.cateListId = group.cateListId;
                    one.queTypeId = group.queTypeId;
                    one.typeInfo = group.typeInfo;
                    one.publicQueText = group.publicQueText;
                    QuestionData copy;
                    copy.queText = q.queText;
                    copy.answer = q.answer;
                    copy.userAnswer = QStringLiteral("B");
                    copy.userStatus = AnswerState::Wrong;
                    for (const OptionData &o : q.options) {
                        OptionData option;
                        option.optName = o.optName;
                        option.optText = o.optText;
                        copy.options << option;
                    }
                    one.questions << std::move(copy);
                    drawn << std::move(one);
                }
            }
            ExamReport exam;
            bool saved = false;
            QObject::connect(&exam, &ExamReport::saved, [&saved] { saved = true; });
            QObject::connect(&exam, &ExamReport::notSaved, [&saved] { saved = true; });
            probe.reset();
            QElapsedTimer clock;
            clock.start();
            ExamRules rules;
            rules.setPaper(sections, {});
            exam.save(sections, rules.score(), ExamKind::SimulatedRoom);
            const double call = clock.nsecsElapsed() / 1e6;
            // The exam window may drop its records right after the call.
            sections.clear();
            while (!saved)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (round > 0) {
                exams << call;
                saves << clock.nsecsElapsed() / 1e6;
                examStalls << probe.longest();
            }
            QTest::qWait(100);
        }
        out << line(QStringLiteral("exam report of %1 questions, the call (GUI thread)").arg(size), figures(exams));
        out << line(QStringLiteral("exam report of %1 questions, call to record saved").arg(size), figures(saves));
        out << line(QStringLiteral("exam report of %1 questions, longest GUI-thread stall").arg(size), figures(examStalls));
    }

    phase(QStringLiteral("history reads"));
    // The history of a module as the learning-report page reads it, over the records saved above.
    {
        QVector<double> lists;
        int rows = 0;
        for (int round = 0; round <= repeats; ++round) {
            QElapsedTimer clock;
            clock.start();
            const QVector<LearningRecord> records = db->settings().learningRecordsOfKind(ExamKind::SimulatedRoom).valueOr({});
            if (round > 0)
                lists << clock.nsecsElapsed() / 1e6;
            rows = records.size();
        }
        out << line(QStringLiteral("history of %1 records of about %2 characters each, read").arg(rows).arg(html.size()), figures(lists));
    }
    phase(QStringLiteral("end"));
    delete report;
    return 0;
}
