#pragma once
// Paints the rows of the chapter tree (NavModel): background, group icon, name, separator and
// the number of sub-chapters (a "%1项" text on top-level rows, a badge on chapter rows).

#include <QColor>
#include <QStyledItemDelegate>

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

    // The badge text of a chapter with count sub-chapters ("999+" above 999).
    static QString badgeText(int count);

private:
    QColor m_countColor = QColor(245, 244, 244, 255);
    QColor m_selectColor;
};
