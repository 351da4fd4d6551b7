#pragma once
// Paints the rows of the chapter tree (NavModel): background, group icon, name, separator and
// the number of sub-chapters (a "%1项" text on top-level rows, a badge on chapter rows). A name
// longer than its row ends in "…" and is shown whole in the row's tool tip.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

class NavNode;

class NavDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit NavDelegate(QObject *parent = nullptr);

    // Colour of the top-level counts and of the chapter badges.
    void setBackColor(const QColor &colour);
    // Background of a selected chapter row.
    void setSelectColor(const QColor &colour);
    QColor backColor() const { return m_countColor; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The badge text of a chapter with count sub-chapters ("999+" above 999).
    static QString badgeText(int count);

private:
    // Where a row of rect shows the node's name, in which font, and the name as shown there.
    struct NameRow
    {
        QFont font;
        QRect rect;
        QString shown;
    };
    static NameRow nameRow(const NavNode *node, const QRect &r, const QString &name);

    QColor m_countColor = QColor(245, 244, 244, 255);
    QColor m_selectColor;
};
