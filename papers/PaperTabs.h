#pragma once
// The tab column shared by the paper and test-site pages: three picture buttons (about, list,
// reports) with ids 0 to 2, one of them selected.

#include <QList>
#include <QString>

class PushButton;

namespace PaperTabs {
// Pictures, ids and focus of the tab buttons, in id order.
void prepare(const QList<PushButton *> &buttons, const QString &colour);
// A new skin colour: the selected tab filled with it, the others normal.
void recolour(const QList<PushButton *> &buttons, const QString &colour, int selected);
// Moves the selected look from one tab to another (-1: none).
void select(const QList<PushButton *> &buttons, int from, int to);
} // namespace PaperTabs
