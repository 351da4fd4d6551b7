#pragma once
// What the main window does besides showing a module page, by name: the entries of its settings
// menu (the title bar's and the home screen's), the tiles of the home screen and of the
// more-functions page, and the home screen's buttons past the modules (navigation ids 10–16).
// Those widgets send numbers; this one table says which command each number stands for, and the
// window runs the command (MainWidget::run). No widget: a test reads the table alone.
//
//   command            menu entry   tile   navigation id
//   SubjectCatalogue   0 切换科目    4      11
//   Backup             1 数据备份    –      14
//   Feedback           2 意见反馈    –      10
//   About              3 关于软件    –      13
//   Repair             4 数据修复    3      16
//   Synchronise        5 数据同步    5      –
//   OnLineCurriculum   –            0      –
//   OnLineInformation  –            1      –
//   ExamDate           –            –      12
//   WebSite            –            –      15
//
// A number the table does not hold is None: nothing is done.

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
// A tile of the home screen (HomePageDownUi) or of the more-functions page.
MainCommand ofTile(int tile);
// A navigation id past the modules (10–16); None for a module id.
MainCommand ofNavigationId(int id);
// The web address a command opens in the desktop's browser for the edition (the hosts are
// settings, WebServices): OnLineCurriculum and OnLineInformation the edition's pages, WebSite
// the web site; empty for the others.
QString webAddress(MainCommand command, Edition edition);
// The command's name as the table writes it ("SubjectCatalogue"), for logs and tests.
QString name(MainCommand command);
} // namespace MainCommands
