#include "papers/PaperTabs.h"

#include "widgets/PushButton.h"

namespace PaperTabs {

void prepare(const QList<PushButton *> &buttons, const QString &colour)
{
    static const char *const icons[] = {":/QuestionsUI/images/QuestionsUI/homepage",
                                        ":/QuestionsUI/images/QuestionsUI/allquestion",
                                        ":/QuestionsUI/images/QuestionsUI/allreport"};
    for (int i = 0; i < buttons.size() && i < 3; ++i) {
        PushButton *button = buttons.at(i);
        button->setPicName(QStringLiteral(":/QuestionsUI/images/QuestionsUI/ButtonMask"), QLatin1String(icons[i]), colour);
        button->setIndex(i);
        button->setFocusPolicy(Qt::NoFocus);
    }
}

void recolour(const QList<PushButton *> &buttons, const QString &colour, int selected)
{
    for (PushButton *button : buttons) {
        button->setColor(colour);
        button->setState(button->getIndex() == selected ? 2 : 0);
    }
}

void select(const QList<PushButton *> &buttons, int from, int to)
{
    if (from >= 0 && from < buttons.size())
        buttons.at(from)->setState(0);
    if (to >= 0 && to < buttons.size())
        buttons.at(to)->setState(2);
}

} // namespace PaperTabs
