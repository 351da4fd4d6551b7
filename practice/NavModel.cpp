/*
 * Holds the chapter tree as owned NavNode objects, top-level groups with chapter children, and
 * shows it as a flat list rebuilt from the groups that are open. loadTree reads in the background
 * and showTree resets the model with the result. clickRow opens or closes a group, telling the
 * view which rows come or go, or for a chapter emits sendChildrenSignals. nodeAt recovers a row's
 * node from the pointer stored under UserRole.
 */
#include "practice/NavModel.h"

#include <QDebug>

#include "core/BankReader.h"
#include "core/Records.h"
#include "practice/Logging.h"

NavNode::~NavNode()
{
    // Each node owns its children, so deleting a top node frees its chapters.
    qDeleteAll(children);
}

NavModel::NavModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

NavModel::~NavModel()
{
    // Row entries only point at nodes, so they are deleted first and the nodes after.
    qDeleteAll(m_rows);
    qDeleteAll(m_topNodes);
}

void NavModel::loadTree()
{
    // Read in the background; the rows change when the tree arrives (a newer load replaces
    // one under way).
    m_load = BankReader::instance().navChapters();
    // A failed read still ends in showTree with an empty tree, so treeLoaded is emitted either
    // way.
    m_load
        .then(this, [this](const NavChapters &tree) { showTree(tree); })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcPractice) << error.text;
            showTree({});
        });
}

bool NavModel::isLoading() const
{
    return m_load.isPending();
}

void NavModel::showTree(const NavChapters &tree)
{
    // What could not be read is left out (logged); the tree is built from what was read.
    if (!tree.error.isEmpty())
        qCWarning(lcPractice) << tree.error;
    QList<NavNode *> nodes;
    for (const NavChapter &chapterGroup : tree.tops) {
        const ChapterRow &row = chapterGroup.top;
        auto *top = new NavNode;
        top->level = 1;
        top->id = row.id;
        top->name = row.name;
        top->count = row.children;
        for (const ChapterRow &chapterRow : chapterGroup.chapters) {
            auto *chapter = new NavNode;
            chapter->level = 2;
            chapter->id = chapterRow.id;
            chapter->name = chapterRow.name;
            chapter->count = chapterRow.children;
            top->children.append(chapter);
        }
        nodes.append(top);
    }

    // The whole list changes: the view is told before and after.
    beginResetModel();
    qDeleteAll(m_rows);
    m_rows.clear();
    qDeleteAll(m_topNodes);
    m_topNodes = nodes;
    // The remembered click row is reset because the old rows no longer exist.
    m_lastClickedRow = 0;
    rebuildRows();
    endResetModel();
    emit treeLoaded();
}

void NavModel::rebuildRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    for (NavNode *top : qAsConst(m_topNodes)) {
        // Each top node is followed by its children only while open; the last row of an open
        // group, or the top itself when open without children, gets closesGroup so the delegate
        // draws a separator there.
        m_rows.append(new RowEntry{top->name, top->id, top});
        if (top->collapsed)
            continue;
        NavNode *last = top;
        for (NavNode *chapter : qAsConst(top->children)) {
            // closesGroup is cleared first because nodes keep it between rebuilds.
            chapter->closesGroup = false;
            m_rows.append(new RowEntry{chapter->name, chapter->id, chapter});
            last = chapter;
        }
        last->closesGroup = true;
    }
}

int NavModel::clickRow(int row)
{
    m_lastClickedRow = row;
    if (row < 0 || row >= m_rows.size())
        return -1;
    NavNode *node = m_rows.at(row)->node;
    if (node->level == 1) {
        // An open group's k children fill rows row+1 to row+k. Example: a group at row 3 with 4
        // chapters removes or inserts rows 4 to 7.
        const int k = node->children.size();
        // A group without chapters cannot open or close and returns -1, like a chapter.
        if (k == 0)
            return -1;
        if (!node->collapsed) {
            beginRemoveRows(QModelIndex(), row + 1, row + k);
            node->collapsed = true;
            rebuildRows();
            endRemoveRows();
            return 0;
        }
        beginInsertRows(QModelIndex(), row + 1, row + k);
        node->collapsed = false;
        rebuildRows();
        endInsertRows();
        return 1;
    }
    // Return values: 0 closed a group, 1 opened one, -1 for a chapter, an empty group or a row out
    // of range.
    emit sendChildrenSignals(node->id, node->name);
    return -1;
}

int NavModel::clickIndex(const QModelIndex &index)
{
    return clickRow(index.row());
}

int NavModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant NavModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const RowEntry *entry = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return entry->name;
    if (role == Qt::UserRole)
        return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(entry->node));
    return QVariant();
}

NavNode *NavModel::nodeAt(const QModelIndex &index)
{
    // An invalid index, or a row out of range, gives an invalid variant and so null.
    const QVariant value = index.data(Qt::UserRole);
    if (!value.isValid())
        return nullptr;
    return reinterpret_cast<NavNode *>(value.value<quintptr>());
}
