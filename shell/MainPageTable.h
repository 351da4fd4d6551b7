#pragma once
// The main window's page table: what each navigation id does. Ids 0–7 are the module buttons of
// the title bar and the home screen's module tiles, 10–16 the home screen's other tiles; buttons
// and tiles send them as numbers, so an id keeps its number. A module page is made and set up
// the first time it is shown and kept afterwards (the question-bank module too: it is made when
// first needed, see MainWidget::openModule). The table itself is in MainPageTable.cpp;
// MainWidget::pageEntry(id) finds an id's entry.

#include <QString>

#include "shell/MainWidget.h"

struct MainWidget::PageEntry {
    int id;
    // The module button: object name, caption, plate colour, animation strip; no name for ids
    // without a button.
    const char *button;
    const char *text;
    int r, g, b;
    int strip;
    // The module page, made on first use; null for ids that show no page.
    QWidget *(*page)(MainWidget &);
    // The module page when it is made already, else null; null for ids that show no page.
    QWidget *(*made)(const MainWidget &);
    // Done after the page is shown; for an id without a page, all the id does.
    void (*opened)(MainWidget &);
    // Gives what the id keeps the new skin colour (nothing when it was never made).
    void (*recolour)(MainWidget &, const QString &color);
};
