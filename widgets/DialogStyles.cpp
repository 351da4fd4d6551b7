/*
 * Builds the style-sheet texts of the pages' buttons, tables, trees, tabs and progress bar by
 * filling colour texts into fixed templates. Each colour is an "r,g,b,a" component list placed
 * inside rgba(). Buttons take the caller's colour and its form from PublicData::lightenColor.
 * Tables and trees take the fixed list text colour and the current theme's light colour. The
 * progress bar takes the lightened theme colour. applyFocusFrame only installs the focus frame.
 */
#include "widgets/DialogStyles.h"

#include "core/PublicData.h"
#include "widgets/Theme.h"
#include "platform/FocusFrame.h"

namespace {
// Style-sheet templates; "%1" and "%2" are colour texts. (The tree-view template once carried a
// stray "}" after its item rule, which made Qt reject the whole sheet.)
const char kTabBar[] = "QTabBar::tab{ border-top:1px solid rgb(249,249,249);max-height:20px;min-height:20px; min-width:95px;color:rgb(50,50,50);padding:0px 0px 0px 0px;border-image:none;margin: 0px;padding-top:5px;padding-bottom:5px;font: 75 12pt \"微软雅黑\"; }QTabBar::tab:selected{border-left:1px solid rgba(%1);border-right:1px solid rgba(%1);border-top:1px solid rgba(%1);color:rgb(50,50,50);background-color:rgb(249,249,249);border-image:none;margin: 0px;}   QTabWidget::pane { border-top: 1px solid rgba(%1);position: absolute;top: -1px;border-right: 1px solid rgba(%1);border-left: 1px solid rgba(%1);border-bottom: 1px solid rgba(%1);}";
// In the table and tree templates, %1 is the item text colour and %2 the hover and selected
// background. Each item gets a light grey bottom line.
const char kTableWidget[] = "QTableWidget{  border:0px;font: 75 12pt \"微软雅黑\";}QHeaderView::section{border:0px;min-height:35px;font: 75 12pt \"微软雅黑\";}QTableWidget::item {color: rgba(%1);border-bottom:1px solid rgba(230,230,230,255);}QTableWidget::item:hover {background-color: rgba(%2);color: rgba(%1);}QTableWidget::item:selected {background-color: rgba(%2);color: rgba(%1);}";
const char kTableView[] = "QTableView{border:0px;font: 75 12pt \"微软雅黑\";}QHeaderView::section{border:0px;min-height:35px;font: 75 12pt \"微软雅黑\";}QTableView::item {color: rgba(%1);border-bottom:1px solid rgba(230,230,230,255);}QTableView::item:hover {background-color: rgba(%2);color: rgba(%1);}QTableView::item:selected {background-color: rgba(%2);color: rgba(%1);}";
// Branch arrows, closed and open, are images from the program's resources; border-image is cleared
// so only the image draws.
const char kTreeView[] = "QTreeView {show-decoration-selected: 1;border:none; font: 75 12pt \"微软雅黑\";} QTreeView::item {  height: 35px;  border: none;  color: rgba(%1);  border-bottom:1px solid rgba(230,230,230,255);} QTreeView::item:hover, QTreeView::branch:hover {  background-color: rgba(%2);} QTreeView::item:selected, QTreeView::branch:selected {  background-color: rgba(%2); }QTreeView::branch:has-children:!has-siblings:closed, QTreeView::branch:closed:has-children:has-siblings {  border-image: none;   image: url(:/VideoImages/images/VideoImages/TreeItemIcon.png); }  QTreeView::branch:open:has-children:!has-siblings,  QTreeView::branch:open:has-children:has-siblings  {  border-image: none;  image: url(:/VideoImages/images/VideoImages/TreeItemIconOpen.png);}";
// Unlike the other trees, this one also fixes a light right border and clears the tooltip's
// background.
const char kTreeWidget[] = "QTreeWidget{margin-left:-18;border:0px;border-right:0.5px solid rgb(211,211,211); font: 75 12pt \"微软雅黑\";}QTreeWidget::item {font: 75 12pt \"微软雅黑\";color: rgba(%1);border:0px;min-height:35px;border-bottom:1px solid rgba(230,230,230,255);}QTreeWidget::item:hover { background-color: rgba(%2);color: rgba(%1);} QTreeWidget::item:selected { background-color: rgba(%2);color: rgba(%1);}QToolTip{background-color:none;border-image:none;}";
// %1 colours the filled chunk over a fixed light grey groove.
const char kProgressBar[] = "QProgressBar{border:0px;background-color: rgba(220, 220, 220,255);}QProgressBar::chunk {background-color: rgba(%1);}";

// Item text colour of every table and tree, and the tab frame's colour when none is given.
const QString kListTextColor = QStringLiteral("91,91,91,255");
} // namespace

namespace DialogStyles {

// The colour fills %1 as the normal background and its lightened form fills %2 as the hover
// background, with white 16 pt text.
QString largeButtonStyle(const QString &color)
{
    return QStringLiteral("QPushButton{background-color: rgba(%1);border-radius:5px;color: rgb(255, 255, 255);font: 16pt "
                          "\"微软雅黑\";}QPushButton:hover{background-color: rgba(%2);}")
        .arg(color, PublicData::lightenColor(color));
}

QString textButtonStyle(const QString &color)
{
    // Same scheme as the large buttons, at 14 pt and with any border image cleared.
    return QStringLiteral("QPushButton{border-image: none;border-radius:5px;font: 14pt \"微软雅黑\";color: rgb(255, 255, 255);"
                          "background-color: rgba(%1);}QPushButton:hover{background-color: rgba(%2);}")
        .arg(color, PublicData::lightenColor(color));
}

QString tabBarStyle(const QString &color)
{
    // This template uses only %1. An empty colour falls back to the list text colour, so the frame
    // never gets an empty rgba().
    return QString::fromUtf8(kTabBar).arg(color.isEmpty() ? kListTextColor : color);
}

// The colour argument is ignored; every table gets the list text colour and the theme's light
// colour.
QString tableWidgetStyle(const QString &)
{
    return QString::fromUtf8(kTableWidget).arg(kListTextColor, Theme::current().light());
}

QString tableViewStyle(const QString &)
{
    return QString::fromUtf8(kTableView).arg(kListTextColor, Theme::current().light());
}

// The colour argument is ignored here too; only the enum picks the template.
QString treeStyle(const QString &, Tree tree)
{
    switch (tree) {
    case Tree::View:
        return QString::fromUtf8(kTreeView).arg(kListTextColor, Theme::current().light());
    case Tree::Widget:
        return QString::fromUtf8(kTreeWidget).arg(kListTextColor, Theme::current().light());
    }
    // Reached only for a value outside the enum, and gives an empty sheet.
    return QString();
}

QString progressBarStyle()
{
    // The chunk follows the current theme, not a caller's colour.
    return QString::fromUtf8(kProgressBar).arg(PublicData::lightenColor(Theme::current().color()));
}

void applyFocusFrame()
{
    FocusFrame::install();
}

}
