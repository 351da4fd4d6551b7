#include "shell/HomeOverlay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWidget>
#include <algorithm>

#include "platform/FocusFrame.h"
#include "shell/HomePageDownUi.h"
#include "shell/HomePageUpUi.h"

namespace {
// The upper part takes 70 % of the window's height, the lower part the rest.
struct Split {
    int w, h, up, down, above;
    explicit Split(const QWidget *window)
        : w(window->width())
        , h(window->height())
        , up(static_cast<int>(0.7 * h))
        , down(static_cast<int>(0.3 * h))
        , above(static_cast<int>(-0.7 * h))
    {
    }
};
} // namespace

HomeOverlay::HomeOverlay(QWidget *window, QLayout *pageArea)
    : QObject(window)
    , m_window(window)
    , m_pageArea(pageArea)
{
}

HomeOverlay::~HomeOverlay()
{
    cover(false);
    deleteAnimations();
    delete m_up;
    delete m_down;
}

void HomeOverlay::makeLowerPart(const QString &contactText)
{
    if (m_down)
        return;
    m_down = new HomePageDownUi(m_window);
    connect(m_down, &HomePageDownUi::commandChosen, this, &HomeOverlay::commandChosen);
    m_down->setContactText(contactText);
    m_down->hide();
}

void HomeOverlay::show(const QString &contactText, const QStringList &menuTexts)
{
    makeLowerPart(contactText);
    if (!m_up) {
        m_up = new HomePageUpUi(m_window);
        m_up->initConfigMenu(0, menuTexts);
        connect(m_up, &HomePageUpUi::commandChosen, this, &HomeOverlay::commandChosen);
        connect(m_up, &HomePageUpUi::moduleChosen, this, &HomeOverlay::moduleChosen);
        m_up->show();
    }
    m_hidden = false;
    m_up->show();
    m_down->show();
    cover(true);
    // The keys go to the home screen: its first tile takes the focus the page had.
    QWidget *focus = m_window->focusWidget();
    if (!focus || !(m_up->isAncestorOf(focus) || m_down->isAncestorOf(focus))) {
        const QList<QWidget *> shown = tiles();
        if (!shown.isEmpty())
            shown.first()->setFocus(Qt::OtherFocusReason);
    }
    makeAnimations();
    m_showGroup->start();
    holdBackground();
}

void HomeOverlay::slideAway(QWidget *page)
{
    if (m_hidden || !m_hideGroup)
        return;
    m_hidden = true;
    cover(false);
    // Keys go to what is shown: no control of the leaving home screen keeps the focus (it is
    // hidden once it has slid away).
    QWidget *focus = m_window->focusWidget();
    if (!focus || m_up->isAncestorOf(focus) || m_down->isAncestorOf(focus)) {
        if (focus)
            focus->clearFocus();
        // They go on to the page that opened.
        FocusFrame::focusFirstIn(page);
    }
    m_hideGroup->start();
    holdBackground();
}

void HomeOverlay::place()
{
    if (!m_up || !m_down)
        return;
    makeAnimations();
    const Split s(m_window);
    if (!m_hidden) {
        m_up->move(0, 0);
        m_down->move(0, s.up);
    } else {
        // (A slide cut short by the new size ends here: what has slid away is hidden.)
        m_up->move(0, s.above);
        m_down->move(0, s.h);
        m_up->hide();
        m_down->hide();
    }
    m_down->setFixedSize(s.w, s.down);
    m_up->setFixedSize(s.w, s.up);
}

QList<QWidget *> HomeOverlay::tiles() const
{
    QList<QWidget *> tiles;
    if (!m_up || !m_down)
        return tiles;
    const QList<QWidget *> upper = m_up->tiles() + m_up->windowButtons();
    for (QWidget *tile : upper) {
        if (tile->isVisibleTo(m_up) && tile->isEnabled())
            tiles << tile;
    }
    // The lower part's controls in reading order: row by row from the top, each row from the left.
    QList<QWidget *> lower;
    for (QWidget *control : m_down->findChildren<QWidget *>()) {
        if (control->isVisibleTo(m_down) && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
            lower << control;
    }
    const auto placeOf = [this](const QWidget *w) { return QRect(w->mapTo(m_down, QPoint(0, 0)), w->size()); };
    std::stable_sort(lower.begin(), lower.end(),
                     [&placeOf](const QWidget *a, const QWidget *b) { return placeOf(a).center().y() < placeOf(b).center().y(); });
    // A control whose middle lies within the height of the row's first one is in that row.
    for (int start = 0; start < lower.size();) {
        const QRect first = placeOf(lower.at(start));
        int end = start + 1;
        while (end < lower.size() && placeOf(lower.at(end)).center().y() <= first.bottom())
            ++end;
        std::stable_sort(lower.begin() + start, lower.begin() + end,
                         [&placeOf](const QWidget *a, const QWidget *b) { return placeOf(a).left() < placeOf(b).left(); });
        start = end;
    }
    return tiles + lower;
}

bool HomeOverlay::focusNext(bool next)
{
    // While the home screen is up, Tab goes round its tiles only: the page under it is not seen.
    if (!m_covered)
        return false;
    const QList<QWidget *> shown = tiles();
    if (shown.isEmpty())
        return false;
    const int at = shown.indexOf(m_window->focusWidget());
    const int count = shown.size();
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    shown.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool HomeOverlay::isSlidingAway() const
{
    return m_hidden && m_up && m_down && (m_up->isVisible() || m_down->isVisible());
}

bool HomeOverlay::contains(const QWidget *w) const
{
    return w && m_up && m_down && (m_up->isAncestorOf(w) || m_down->isAncestorOf(w));
}

void HomeOverlay::cover(bool covered)
{
    // A page under the home screen takes no keys: its shortcuts (Return on the bank's home
    // page, say) must not act on what the user cannot see.
    if (covered == m_covered)
        return;
    m_covered = covered;
    if (covered)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool HomeOverlay::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (m_covered && (type == QEvent::Shortcut || type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        if (auto *target = qobject_cast<QWidget *>(watched)) {
            for (int i = 0; i < m_pageArea->count(); ++i) {
                QWidget *page = m_pageArea->itemAt(i)->widget();
                if (page && (page == target || page->isAncestorOf(target)))
                    return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void HomeOverlay::makeAnimations()
{
    deleteAnimations();
    if (!m_up || !m_down)
        return;
    const Split s(m_window);
    const auto animate = [](QWidget *part, int ms, const QRect &from, const QRect &to) {
        auto *animation = new QPropertyAnimation(part, "geometry");
        animation->setDuration(ms);
        animation->setStartValue(from);
        animation->setEndValue(to);
        return animation;
    };
    m_showGroup = new QParallelAnimationGroup;
    m_showGroup->addAnimation(animate(m_up, 200, QRect(0, s.above, s.w, 0), QRect(0, 0, s.w, s.up)));
    m_showGroup->addAnimation(animate(m_down, 200, QRect(1, s.h, s.w - 2, 0), QRect(1, s.up, s.w - 2, s.down)));
    m_hideGroup = new QParallelAnimationGroup;
    m_hideGroup->addAnimation(animate(m_up, 300, QRect(0, 0, s.w, s.up), QRect(0, s.above, s.w, 20)));
    m_hideGroup->addAnimation(animate(m_down, 200, QRect(1, s.up, s.w - 2, s.down), QRect(1, s.h + 20, s.w - 2, 0)));
    connect(m_hideGroup, &QAbstractAnimation::finished, this, [this] {
        if (m_hidden) {
            m_up->hide();
            m_down->hide();
        }
        holdBackground();
    });
    connect(m_showGroup, &QAbstractAnimation::finished, this, &HomeOverlay::holdBackground);
}

void HomeOverlay::deleteAnimations()
{
    delete m_showGroup;
    m_showGroup = nullptr;
    delete m_hideGroup;
    m_hideGroup = nullptr;
    holdBackground();
}

void HomeOverlay::holdBackground()
{
    // The upper part's size changes with every frame of a slide: its background picture is
    // stretched from the decoded one for each, which is kept until the slides are over.
    const auto running = [](const QAbstractAnimation *group) { return group && group->state() == QAbstractAnimation::Running; };
    if (m_up)
        m_up->holdBackground(running(m_showGroup) || running(m_hideGroup));
}
