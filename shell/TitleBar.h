#pragma once
// The main window's title bar as the window works it: the module buttons made from the modules'
// table (ModulePages), their animation strips loaded once, the selected one, the ones the bank
// lacks hidden; the settings menu with the entries of MainCommands; the bar's and the menu's
// skin; the maximise button's picture; the window buttons' tool tips. Every button of the bar
// takes Tab (platform/FocusFrame); the module buttons also take the focus on a click.

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <future>
#include <optional>

#include "core/ModuleSet.h"
#include "shell/MainCommands.h"
#include "shell/ModuleId.h"

class NavigateButton;
class QMenu;
class QPushButton;
class QWidget;
struct Skin;

class TitleBar : public QObject
{
    Q_OBJECT
public:
    // bar: the title bar ("widget_title") of window, which holds the buttons.
    TitleBar(QWidget *window, QWidget *bar);
    ~TitleBar() override;

    // The pictures the window's first paint shows in the bar (its logo, the window buttons, the
    // synchronisation box's marks and button icon): the constructor puts them into the pixmap
    // cache, read without Qt's format detection (SheetPictures::cacheSmall), so that the window
    // loads no image-format plug-in before its first paint.
    static const QStringList &firstPaintPictures();

    // The settings menu and the module buttons with captions and plates (once).
    void makeButtons();
    // The module buttons' animation strips and the bar's background picture (once: when the bar
    // comes into view with the first module shown; the home screen covers it until then). The
    // strips decoded by prepareStrips are taken (waited for if not done yet), else decoded now.
    void loadPictures();
    // Decodes the module buttons' animation strips on a thread of their own, for loadPictures:
    // a module is about to be opened (nothing when they are loaded or being decoded).
    void prepareStrips();
    bool picturesLoaded() const { return m_picturesLoaded; }
    void select(ModuleId module);
    void hideModules(Modules absent);
    void setSkin(const Skin &skin);
    void setMaximised(bool maximised);
    // The captions of the synchronisation box and button, 12 pt in the forms' "微软雅黑",
    // asked for by the name of the face they are drawn in (DesktopDefaults::uiFamily): once the
    // fonts are set up, before the first paint. Until then they name "微软雅黑", as the form did.
    void nameCaptionFace();

signals:
    void moduleClicked(ModuleId module);
    // An entry of the settings menu.
    void commandChosen(MainCommand command);

private:
    NavigateButton *buttonOf(ModuleId module) const;

    QWidget *const m_window;
    QWidget *const m_bar;
    QList<NavigateButton *> m_buttons; // the module buttons shown
    QMenu *m_menu = nullptr;
    QString m_color; // the skin's colour of the bar
    std::optional<ModuleId> m_selected;
    bool m_made = false;
    bool m_picturesLoaded = false;
    std::shared_future<QVector<QImage>> m_strips; // prepareStrips's, in the order of ModuleIds::all
};
