/*
 * Styles three picture buttons, numbers them 0 to 2 and keeps which one shows the selected state 2
 * while the others show 0.
 */
#include "papers/PaperTabs.h"

void PaperTabs::prepare(const QList<PushButton *> &buttons)
{
    static const char *const icons[] = {":/QuestionsUI/images/QuestionsUI/homepage",
                                        ":/QuestionsUI/images/QuestionsUI/allquestion",
                                        ":/QuestionsUI/images/QuestionsUI/allreport"};
    // Buttons past the third get no picture and no index.
    for (int i = 0; i < buttons.size() && i < 3; ++i) {
        PushButton *button = buttons.at(i);
        button->setPicName(QStringLiteral(":/QuestionsUI/images/QuestionsUI/ButtonMask"), QLatin1String(icons[i]));
        button->setIndex(i);
    }
}

void PaperTabs::applySkin()
{
    // With nothing selected (m_selected at -1) every button gets state 0.
    for (PushButton *button : qAsConst(m_buttons))
        button->setState(button->getIndex() == m_selected ? 2 : 0);
}

bool PaperTabs::select(int id)
{
    if (id == m_selected)
        return false;
    // The range checks let m_selected start at -1 and let an id outside the buttons be stored
    // without touching any button.
    if (m_selected >= 0 && m_selected < m_buttons.size())
        m_buttons.at(m_selected)->setState(0);
    if (id >= 0 && id < m_buttons.size())
        m_buttons.at(id)->setState(2);
    m_selected = id;
    return true;
}
