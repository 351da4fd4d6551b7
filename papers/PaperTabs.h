#pragma once
// The tab column shared by the paper and test-site pages: three picture buttons (about, list,
// reports) with ids 0 to 2, one of them selected, restyled with the skin.

#include <QList>
#include <QPushButton>
#include <QString>

#include "widgets/PushButton.h"

class PaperTabs
{
public:
    // Pictures, ids and focus of the buttons (in id order); a click on one calls page's select
    // with the button's id. Once only: false when the buttons are built already.
    template<typename Page>
    bool build(const QList<PushButton *> &buttons, Page *page, void (Page::*select)(int))
    {
        if (!m_buttons.isEmpty())
            return false;
        prepare(buttons);
        for (PushButton *button : buttons)
            QObject::connect(button, &QPushButton::clicked, page, [page, select, button] { (page->*select)(button->getIndex()); });
        m_buttons = buttons;
        return true;
    }
    // Restyles the buttons in the theme's skin.
    void applySkin();
    // Moves the selected look to tab id; false when it is selected already.
    bool select(int id);

    PushButton *button(int id) const { return m_buttons.value(id); }
    int selected() const { return m_selected; }

private:
    static void prepare(const QList<PushButton *> &buttons);

    QList<PushButton *> m_buttons;
    int m_selected = -1;
};
