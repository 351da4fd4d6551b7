#include "cells/LetterKeyRouter.h"

#include <QApplication>
#include <QScrollArea>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

#include "cells/QuestionCellForm.h"

namespace {
const int kLetterKeys = 13; // A to M, as many as a cell has shortcut rows

// The choice cell that holds the widget, below the page; nullptr when none.
QuestionCellForm *cellOf(QWidget *widget, const QWidget *page)
{
    for (QWidget *w = widget; w && w != page; w = w->parentWidget()) {
        if (auto *cell = qobject_cast<QuestionCellForm *>(w))
            return cell;
        if (w->isWindow())
            break;
    }
    return nullptr;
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

QuestionCellForm *LetterKeyRouter::targetCell() const
{
    if (QuestionCellForm *focused = cellOf(QApplication::focusWidget(), m_page)) {
        if (m_page->isAncestorOf(focused) && focused->isVisibleTo(m_page))
            return focused;
    }
    QList<QuestionCellForm *> cells;
    for (QuestionCellForm *cell : m_page->findChildren<QuestionCellForm *>()) {
        if (cell->isVisibleTo(m_page) && cell->rowCount() > 0)
            cells << cell;
    }
    // Top to bottom as the page shows them.
    std::stable_sort(cells.begin(), cells.end(), [this](QuestionCellForm *a, QuestionCellForm *b) {
        return a->mapTo(m_page, QPoint(0, 0)).y() < b->mapTo(m_page, QPoint(0, 0)).y();
    });
    for (QuestionCellForm *cell : qAsConst(cells)) {
        if (cell->getState() == 0 && cell->acceptsAnswers())
            return cell;
    }
    return nullptr;
}

bool LetterKeyRouter::routeKey(int key)
{
    QuestionCellForm *cell = targetCell();
    if (!cell)
        return false;
    const bool hadFocus = cellOf(QApplication::focusWidget(), m_page) == cell;
    if (!cell->pressLetter(key))
        return false;
    if (!hadFocus) {
        if (cell->choiceMode() == 1)
            cell->setFocus(Qt::ShortcutFocusReason);
        for (QWidget *w = cell->parentWidget(); w && w != m_page->parentWidget(); w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                area->ensureWidgetVisible(cell, 0, 0);
                break;
            }
        }
    }
    return true;
}
