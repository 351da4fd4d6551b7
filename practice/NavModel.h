#pragma once
// The two-level chapter tree of the chapter list and quick-recitation pages, shown as a flat
// list: every top-level chapter is a row, and under each expanded one come its chapters. A
// click on a top-level row opens or closes its group; a click on a chapter row announces the
// chapter (id and name) through sendChildrenSignals. The tree is read by loadTree(), in the
// background (treeLoaded when it is shown).

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include "core/BankReader.h"

class NavNode
{
public:
    NavNode() = default;
    ~NavNode();
    NavNode(const NavNode &) = delete;
    NavNode &operator=(const NavNode &) = delete;

    QString name;
    int level = 1;             // 1 top-level chapter, 2 chapter
    bool collapsed = false;    // the node's chapters are hidden
    bool closesGroup = false;  // last visible row of its group: a separator is drawn under it
    int count = 0;             // number of sub-chapters the bank has for this node
    int id = 0;                // cateId
    QList<NavNode *> children; // a top-level chapter's chapters in bank order
};

class NavModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit NavModel(QObject *parent = nullptr);
    ~NavModel() override;

    // Reads the top-level chapters and their chapters from the bank and shows them, every
    // group expanded, when they arrive (treeLoaded). A failed read is logged and the tree is
    // built from what was read.
    void loadTree();
    // From loadTree() until the tree is shown.
    bool isLoading() const;

    // 1 a group was opened, 0 a group was closed, -1 anything else (a chapter row, which is
    // announced, a top-level row without chapters, a row out of range).
    int clickRow(int row);
    int clickIndex(const QModelIndex &index);
    int lastClickedRow() const { return m_lastClickedRow; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // DisplayRole: the row's name; Qt::UserRole: the row's node as a quintptr (nodeAt()).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The node behind a Qt::UserRole value (nullptr for an invalid value).
    static NavNode *nodeAt(const QModelIndex &index);

signals:
    void sendChildrenSignals(int id, QString name);
    // The tree of the last loadTree() is shown.
    void treeLoaded();

private:
    struct RowEntry {
        QString name;
        int id = 0;
        NavNode *node = nullptr;
    };
    void rebuildRows();
    void showTree(const NavChapters &tree);

    QList<NavNode *> m_topNodes;
    QList<RowEntry *> m_rows;
    int m_lastClickedRow = 0;
    BankRequest<NavChapters> m_load;
};
