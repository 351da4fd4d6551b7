#pragma once
// The pages of the question-bank module by name. A page is passed as a BankPage everywhere; its
// number exists only where a button of the navigation bar holds it (PushButton::setIndex, 0–11
// in the order below) and is converted there by the pair below, nowhere else.

#include <QMetaType>
#include <array>
#include <optional>

enum class BankPage {
    Home,            // 题库首页: the module's home page
    ChapterList,     // 考试题库: the chapter list
    WrongAnswers,    // 错题重做
    Favourites,      // 我的收藏
    Notes,           // 学习笔记
    SimulatedExam,   // 模拟考场: the simulated-exam set-up
    ComputerExam,    // 人机对话: the computer-based exam
    Search,          // 试题查找
    Review,          // 温故知新: review by period
    QuickRecitation, // 快速背题
    LearningReport,  // 学习报告
    SkillPractice,   // 技能实践: skill practice (some editions only)
};

namespace BankPages {
// Every page, in the order of the navigation bar's buttons.
constexpr std::array<BankPage, 12> all{BankPage::Home,          BankPage::ChapterList,    BankPage::WrongAnswers,
                                       BankPage::Favourites,    BankPage::Notes,          BankPage::SimulatedExam,
                                       BankPage::ComputerExam,  BankPage::Search,         BankPage::Review,
                                       BankPage::QuickRecitation, BankPage::LearningReport, BankPage::SkillPractice};
// The number a button of the navigation bar holds, and the page of such a number (none for any
// other).
constexpr int toButtonIndex(BankPage page) { return static_cast<int>(page); }
constexpr std::optional<BankPage> fromButtonIndex(int index)
{
    return index >= 0 && index < int(all.size()) ? std::optional<BankPage>(all[std::size_t(index)]) : std::nullopt;
}
} // namespace BankPages

Q_DECLARE_METATYPE(BankPage)
