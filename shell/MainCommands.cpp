/*
 * Keeps one table that ties each command to its log name, its settings-menu caption and its tile
 * number, and answers look-ups over it. Those are the captions in row order, the command of a menu
 * index or of a tile number, a command's name, and the web address a command opens for an edition.
 * Each look-up scans the rows in table order and gives None, "None" or an empty string when
 * nothing matches.
 */
#include "shell/MainCommands.h"

#include "core/PublicIniData.h"

namespace {
// One row per command. The menu entries are the rows with a caption, numbered by their order among
// those rows alone.
struct Row {
    MainCommand command;
    const char *name;
    const char *menuText; // null: not in the menu
    int tile;             // the number a tile holds; -1: no tile
};

// The table of MainCommands.h; the menu entries in their order.
const Row kRows[] = {
    {MainCommand::SubjectCatalogue, "SubjectCatalogue", "切换科目", 4},
    {MainCommand::Backup, "Backup", "数据备份", -1},
    {MainCommand::Feedback, "Feedback", "意见反馈", -1},
    {MainCommand::About, "About", "关于软件", -1},
    {MainCommand::Repair, "Repair", "数据修复", 3},
    {MainCommand::Synchronise, "Synchronise", "数据同步", 5},
    {MainCommand::OnLineCurriculum, "OnLineCurriculum", nullptr, 0},
    {MainCommand::OnLineInformation, "OnLineInformation", nullptr, 1},
    {MainCommand::ExamDate, "ExamDate", nullptr, -1},
    {MainCommand::WebSite, "WebSite", nullptr, -1},
};

// Returns the command of the first row the predicate accepts, scanning in table order; None when
// no row does.
template <class Match>
MainCommand find(Match match)
{
    for (const Row &row : kRows) {
        if (match(row))
            return row.command;
    }
    return MainCommand::None;
}
} // namespace

QStringList MainCommands::menuTexts()
{
    QStringList texts;
    for (const Row &row : kRows) {
        if (row.menuText)
            texts << QString::fromUtf8(row.menuText);
    }
    return texts;
}

MainCommand MainCommands::ofMenuEntry(int entry)
{
    int at = 0;
    // at counts only rows with a caption, since && skips the increment for the others. For entry
    // 2, SubjectCatalogue passes at 0, Backup at 1, and Feedback matches at 2. A negative or too
    // large entry matches nothing and gives None.
    return find([&at, entry](const Row &row) { return row.menuText && at++ == entry; });
}

MainCommand MainCommands::ofTile(int tile)
{
    // tile >= 0 keeps -1, the table's mark for no tile, from matching the rows without one.
    // ofTile(3) gives Repair; ofTile(2) gives None.
    return find([tile](const Row &row) { return tile >= 0 && row.tile == tile; });
}

QString MainCommands::name(MainCommand command)
{
    for (const Row &row : kRows) {
        if (row.command == command)
            return QString::fromLatin1(row.name);
    }
    // A command the table does not hold, None included, is written "None".
    return QStringLiteral("None");
}

QString MainCommands::webAddress(MainCommand command, Edition edition)
{
    using WebServices::Host;
    switch (command) {
    case MainCommand::OnLineCurriculum:
        // Only the PartnerSite edition has hosts of its own; every other edition gets the web
        // site's "/chanpin" page for both commands.
        if (edition == Edition::PartnerSite)
            return WebServices::address(Host::PartnerMember, QStringLiteral("/selcourse/selectCourse.shtm?courseEduId=90168"));
        return WebServices::address(Host::WebSite, QStringLiteral("/chanpin"));
    case MainCommand::OnLineInformation:
        if (edition == Edition::PartnerSite)
            return WebServices::address(Host::PartnerSite, QStringLiteral("/"));
        return WebServices::address(Host::WebSite, QStringLiteral("/chanpin"));
    case MainCommand::WebSite:
        // The host alone, with no path added.
        return WebServices::host(Host::WebSite);
    default:
        return QString();
    }
}
