#pragma once
// The home screen over the main window's page area: its upper part (HomePageUpUi: module tiles,
// menu, exam-date countdown) slides down from the top and its lower part (HomePageDownUi: the
// tiles) up from the bottom; opening a module page slides both away. While it is up the page
// under it takes no keys (its shortcuts must not act on what the user cannot see) and Tab goes
// round the home screen's tiles only. Both parts are children of the window, made the first time
// the home screen is shown.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "shell/MainCommands.h"
#include "shell/ModuleId.h"

class HomePageDownUi;
class HomePageUpUi;
class QLayout;
class QParallelAnimationGroup;
class QWidget;

class HomeOverlay : public QObject
{
    Q_OBJECT
public:
    // pageArea: the layout of the window's page area, whose pages are covered.
    HomeOverlay(QWidget *window, QLayout *pageArea);
    ~HomeOverlay() override;

    bool isMade() const { return m_up; }
    // True while it is shown (or sliding in).
    bool isShown() const { return m_up && !m_hidden; }
    HomePageUpUi *up() const { return m_up; }

    // Slides it in (made on first use, with the contact text and the settings menu's captions);
    // the first tile takes the focus.
    void show(const QString &contactText, const QStringList &menuTexts);
    // Slides it away when it is up; the focus goes on to page.
    void slideAway(QWidget *page);
    // Lays both parts out for the window's size (on a resize).
    void place();
    // Tab (next) or Backtab while it is up: the focus goes round the tiles; false when the window
    // goes on as usual.
    bool focusNext(bool next);
    // True while it slides away (still seen, no longer up).
    bool isSlidingAway() const;
    // True when w is one of its controls.
    bool contains(const QWidget *w) const;

signals:
    // A module picture of its upper part.
    void moduleChosen(ModuleId module);
    // The other buttons and the menu's entries of its upper part, the tiles of its lower part.
    void commandChosen(MainCommand command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Makes its lower part (hidden) when it is not made yet.
    void makeLowerPart(const QString &contactText);
    // The controls that take Tab, in their order (shown ones only).
    QList<QWidget *> tiles() const;
    void cover(bool covered);
    void makeAnimations();
    void deleteAnimations();
    // The upper part keeps its decoded background while a slide runs.
    void holdBackground();

    QWidget *const m_window;
    QLayout *const m_pageArea;
    HomePageUpUi *m_up = nullptr;
    HomePageDownUi *m_down = nullptr;
    QParallelAnimationGroup *m_showGroup = nullptr;
    QParallelAnimationGroup *m_hideGroup = nullptr;
    bool m_hidden = false;
    bool m_covered = false;
};
