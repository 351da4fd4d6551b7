// The first opening of every module in a fresh studydesk process: studydesk's start as its
// main() does it, then, once the window has painted and the event loop has been idle for a
// second, each module opened in turn as the user opens it (openModule, as the 题库 tile of the home screen, the
// pages of the question-bank module through its navigation bar, the other modules through
// their buttons in the title bar). For each opening, the longest stretch in which the GUI
// thread did not return to its event loop in the following 800 ms, with the GUI thread's CPU
// time in it (bench/common/GuiStretch.h), and the resident memory then, one line each:
//   open <name> longest-ms <wall> cpu-ms <cpu> most-cpu-ms <cpu> rss-kib <KiB>
// then the program quits. Run in a program folder with a bank (modules.py starts it).
#include <QTimer>

#include <algorithm>
#include <functional>

#include "StudydeskRun.h"
#include "practice/ChapterPracticePage.h"
#include "practice/DelegateCellModel.h"
#include "practice/ExamQuestionsWidget.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/ModulePages.h"
#include "widgets/NavigateButton.h"

namespace {

struct Step {
    QString name;
    std::function<void()> open;
};

// Runs the steps one after the other, each followed by 800 ms of the event loop.
class Opener : public QObject
{
public:
    explicit Opener(QList<Step> steps) : m_steps(std::move(steps)) {}
    void next()
    {
        if (m_at == m_steps.size()) {
            QCoreApplication::exit(0);
            return;
        }
        const Step &step = m_steps.at(m_at++);
        GuiStretch::restart();
        step.open();
        QTimer::singleShot(800, this, [this, name = step.name] {
            StudydeskRun::printOpening(name, StudydeskRun::residentKiB());
            next();
        });
    }

private:
    QList<Step> m_steps;
    int m_at = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    StudydeskRun::Process process(argc, argv);
    MainWidget &window = process.window();

    const auto questions = [&window] { return window.findChild<QuestionsMainUI *>(); };
    QList<Step> steps;
    steps.append({QStringLiteral("题库 (the home screen's tile)"), [&window] { window.openModule(ModuleId::Questions); }});
    const QStringList pages = {QStringLiteral("章节练习"), QStringLiteral("错题"), QStringLiteral("收藏"),
                               QStringLiteral("笔记"), QStringLiteral("模拟考试"), QStringLiteral("机考"),
                               QStringLiteral("试题查找"), QStringLiteral("阶段复习"), QStringLiteral("快速背题"),
                               QStringLiteral("学习报告")};
    for (int i = 0; i < pages.size(); ++i) {
        const BankPage page = BankPages::all[std::size_t(i) + 1];
        steps.append({QStringLiteral("题库: %1").arg(pages.at(i)), [questions, page] {
                          if (QuestionsMainUI *module = questions())
                              module->showPage(page);
                      }});
        if (page != BankPage::ChapterList)
            continue;
        // Chapter practice from the chapter list: "开始做题" of its first section, then a few
        // turns of the practice page.
        steps.append({QStringLiteral("题库: 开始做题"), [questions] {
                          QuestionsMainUI *module = questions();
                          ExamQuestionsWidget *list = module ? module->chapterList() : nullptr;
                          if (list && list->sectionModel()->rowCount() > 0)
                              list->receiveStartLearn(list->sectionModel()->index(0, 0));
                      }});
        for (int turn = 1; turn <= 3; ++turn) {
            steps.append({QStringLiteral("练习: 下一题 %1").arg(turn), [questions] {
                              QuestionsMainUI *module = questions();
                              if (ChapterPracticePage *practice = module ? module->practicePage() : nullptr)
                                  practice->on_pushButton_down_clicked();
                          }});
        }
    }
    steps.append({QStringLiteral("题库: 首页"), [questions] {
                      if (QuestionsMainUI *module = questions())
                          module->showPage(BankPage::Home);
                  }});
    // The other modules the bank holds, by their buttons in the title bar.
    const QStringList modules = {QStringLiteral("押题"), QStringLiteral("圈题"), QStringLiteral("视频"),
                                 QStringLiteral("密卷"), QStringLiteral("考点"), QStringLiteral("更多")};
    for (std::size_t i = 2; i < ModuleIds::all.size(); ++i) {
        const ModuleId module = ModuleIds::all[i];
        auto *button = window.findChild<NavigateButton *>(QString::fromLatin1(ModulePages::button(module).name));
        if (!button || button->isHidden())
            continue;
        steps.append({modules.value(int(i) - 2, ModuleIds::name(module)), [&window, module] { window.openModule(module); }});
    }

    steps.prepend({QStringLiteral("(nothing: the home screen after the start)"), [] {}});
    Opener opener(steps);
    // After the first paint and a second of quiet (the home screen's animation is over).
    QTimer::singleShot(1500, &opener, [&opener] { opener.next(); });
    return process.exec();
}
