#pragma once
// The main window's modules by name: what the module buttons of the title bar and the home
// screen's module pictures open. A module is passed as a ModuleId everywhere; the number of a
// module exists only where a button holds it (NavigateButton::setIndex of the title bar's
// buttons, 0–7 in the order below) and is converted there by the pair below, nowhere else.

#include <QMetaType>
#include <QString>
#include <array>
#include <optional>

enum class ModuleId {
    Home,            // 首页: the home screen (the window's own, no page)
    Questions,       // 题库: the question-bank module
    PredictedPapers, // 押题
    CircledPapers,   // 圈题
    Video,           // 视频
    SecretPapers,    // 密卷
    TestSites,       // 考点
    MoreFunctions,   // 更多
};

namespace ModuleIds {
// Every module, in the order of the title bar's buttons.
constexpr std::array<ModuleId, 8> all{ModuleId::Home,         ModuleId::Questions,    ModuleId::PredictedPapers,
                                      ModuleId::CircledPapers, ModuleId::Video,        ModuleId::SecretPapers,
                                      ModuleId::TestSites,     ModuleId::MoreFunctions};
// The number a module button holds, and the module of such a number (none for any other).
constexpr int toButtonIndex(ModuleId module) { return static_cast<int>(module); }
constexpr std::optional<ModuleId> fromButtonIndex(int index)
{
    return index >= 0 && index < int(all.size()) ? std::optional<ModuleId>(all[std::size_t(index)]) : std::nullopt;
}
// The module's name as written above ("Questions"), for logs and tests.
QString name(ModuleId module);
} // namespace ModuleIds

Q_DECLARE_METATYPE(ModuleId)
