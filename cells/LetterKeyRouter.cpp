#include "cells/LetterKeyRouter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

#include "cells/B1CellForm.h"
#include "cells/B1CellOptionForm.h"
#include "cells/QuestionCellForm.h"
#include "cells/YNCellForm.h"

namespace {
const int kLetterKeys = 13; // A to M, as many as a cell has shortcut rows

bool isLetterCell(QWidget *w)
{
    return qobject_cast<QuestionCellForm *>(w) || qobject_cast<B1CellForm *>(w) || qobject_cast<YNCellForm *>(w);
}

// The choice or matching cell that holds the widget, below the page; nullptr when none.
QWidget *cellOf(QWidget *widget, const QWidget *page)
{
    for (QWidget *w = widget; w && w != page; w = w->parentWidget()) {
        if (isLetterCell(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Whether a cell reached without the focus takes a letter: a choice or yes/no cell not yet
// answered (in an exam, until the paper is in: its answer may change), a matching cell with a
// sub-question not yet answered.
bool waitsForAnswer(QWidget *cell)
{
    if (auto *choice = qobject_cast<QuestionCellForm *>(cell))
        return choice->rowCount() > 0 && choice->acceptsAnswers()
            && (choice->getState() == AnswerState::NotAnswered || choice->mode() == CellMode::Exam);
    if (auto *yesNo = qobject_cast<YNCellForm *>(cell))
        return yesNo->acceptsAnswers() && (yesNo->getState() == AnswerState::NotAnswered || yesNo->mode() == CellMode::Exam);
    if (auto *matching = qobject_cast<B1CellForm *>(cell))
        return matching->letterRow() != nullptr;
    return false;
}
} // namespace

LetterKeyRouter::LetterKeyRouter(QWidget *page)
    : QObject(page)
    , m_page(page)
{
    for (int i = 0; i < kLetterKeys; ++i) {
        const int key = Qt::Key_A + i;
        auto *shortcut = new QShortcut(QKeySequence(key), page);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, key] { routeKey(key); });
        m_shortcuts << shortcut;
    }
}

QWidget *LetterKeyRouter::targetCell() const
{
    if (QWidget *focused = cellOf(QApplication::focusWidget(), m_page)) {
        if (m_page->isAncestorOf(focused) && focused->isVisibleTo(m_page))
            return focused;
    }
    QList<QWidget *> cells;
    for (QWidget *cell : m_page->findChildren<QWidget *>()) {
        if (isLetterCell(cell) && cell->isVisibleTo(m_page))
            cells << cell;
    }
    // Top to bottom as the page shows them.
    std::stable_sort(cells.begin(), cells.end(), [this](QWidget *a, QWidget *b) {
        return a->mapTo(m_page, QPoint(0, 0)).y() < b->mapTo(m_page, QPoint(0, 0)).y();
    });
    for (QWidget *cell : qAsConst(cells)) {
        if (waitsForAnswer(cell))
            return cell;
    }
    return nullptr;
}

void LetterKeyRouter::setHeld(bool held)
{
    m_held = held;
    while (!m_held && !m_heldKeys.isEmpty())
        m_heldKeys.takeFirst()();
}

void LetterKeyRouter::addMoveButton(QAbstractButton *button)
{
    const QKeySequence keys = button->shortcut();
    if (keys.isEmpty())
        return;
    button->setShortcut(QKeySequence());
    auto *shortcut = new QShortcut(keys, button->window());
    shortcut->setContext(Qt::WindowShortcut);
    const QPointer<QAbstractButton> target = button;
    const auto move = [target] {
        if (target && target->isVisible() && target->isEnabled())
            target->click();
    };
    connect(shortcut, &QShortcut::activated, this, [this, move] {
        if (m_held)
            m_heldKeys << move;
        else
            move();
    });
}

bool LetterKeyRouter::routeKey(int key)
{
    if (m_held) {
        m_heldKeys << [this, key] { routeKey(key); };
        return true;
    }
    QWidget *cell = targetCell();
    if (!cell)
        return false;
    const bool hadFocus = cellOf(QApplication::focusWidget(), m_page) == cell;
    auto *choice = qobject_cast<QuestionCellForm *>(cell);
    auto *matching = qobject_cast<B1CellForm *>(cell);
    auto *yesNo = qobject_cast<YNCellForm *>(cell);
    const bool taken = choice ? choice->pressLetter(key)
        : matching        ? matching->pressLetter(key)
                          : (yesNo && yesNo->pressLetter(key));
    if (!taken)
        return false;
    if (!hadFocus && choice && choice->choiceMode() == AnswerRules::ChoiceMode::Multiple)
        cell->setFocus(Qt::ShortcutFocusReason);
    // The cell comes into view (its top, when it was not the one with the keys: a cell taller
    // than the area shows from its question down, not centred with its question above the
    // area), and the option chosen with it, also below the fold.
    QWidget *option = choice ? choice->optionOfLetter(key) : nullptr;
    for (QWidget *w = cell->parentWidget(); w && w != m_page->parentWidget(); w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            if (!hadFocus && area->widget() && area->widget()->isAncestorOf(cell)) {
                const QPoint top = cell->mapTo(area->widget(), QPoint(0, 0));
                const int shown = qMin(cell->height(), area->viewport()->height()) / 2;
                area->ensureVisible(top.x(), top.y() + shown, 0, shown);
            }
            if (option && area->widget() && area->widget()->isAncestorOf(option))
                area->ensureWidgetVisible(option, 0, 10);
            break;
        }
    }
    return true;
}
