#pragma once
// What the main window does besides showing a module page, by name: the entries of its settings
// menu (the title bar's and the home screen's), the tiles of the home screen and of the
// more-functions page, and the home screen's buttons past the modules. A command is passed as a
// MainCommand everywhere, and the window runs it (MainWidget::run). Numbers exist only where a
// widget or a file holds them: the index of a menu entry (its action) and the number of a tile
// (the tile's id, also the "Id" of a tile of MoreData.xml); this one table converts them, at the
// widget that holds them. The home screen's buttons name their command themselves
// (HomePageUpUi). No widget: a test reads the table alone.
//
//   command            menu entry   tile   home screen button
//   SubjectCatalogue   0 切换科目    4      the subject's name, its arrow
//   Backup             1 数据备份    –      备份
//   Feedback           2 意见反馈    –      意见反馈
//   About              3 关于软件    –      关于
//   Repair             4 数据修复    3      数据修复 (pushButton_website)
//   Synchronise        5 数据同步    5      –
//   OnLineCurriculum   –            0      –
//   OnLineInformation  –            1      –
//   ExamDate           –            –      设置考试时间
//   WebSite            –            –      –
//
// A number the table does not hold is None: nothing is done.

#include <QMetaType>
#include <QString>
#include <QStringList>

#include "core/Kinds.h"

enum class MainCommand {
    None,
    SubjectCatalogue,  // the subject catalogue, to change the subject
    Backup,            // the backup dialog
    Feedback,          // the feedback dialog
    About,             // the about box
    Repair,            // the data repair, asked for by the user
    Synchronise,       // the synchronisation dialog
    OnLineCurriculum,  // the edition's web page "OnLineCurriculum"
    OnLineInformation, // the edition's web page "OnLineInformation"
    ExamDate,          // the exam-date dialog
    WebSite,           // the web site (WebServices::Host::WebSite)
};

namespace MainCommands {
// The settings menu's captions, in the order of its entries.
QStringList menuTexts();
MainCommand ofMenuEntry(int entry);
// A tile of the home screen (HomePageDownUi) or of the more-functions page, by its number.
MainCommand ofTile(int tile);
// The web address a command opens in the desktop's browser for the edition (the hosts are
// settings, WebServices): OnLineCurriculum and OnLineInformation the edition's pages, WebSite
// the web site; empty for the others.
QString webAddress(MainCommand command, Edition edition);
// The command's name as the table writes it ("SubjectCatalogue"), for logs and tests.
QString name(MainCommand command);
} // namespace MainCommands

Q_DECLARE_METATYPE(MainCommand)
