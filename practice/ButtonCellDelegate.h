#pragma once
// Paints a section row of quick recitation: the section's name and, at the right, a button
// "背题入口". A release on the button emits open(index); over the button the pointer is a hand.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QStyledItemDelegate>

class ButtonCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ButtonCellDelegate(QObject *parent = nullptr);

    // The background of a selected row and the line under each row.
    void setButtonColor(const QColor &colour);
    // The button's outline, caption and hot fill: the skin colour of the theme.
    QColor color() const;
    QColor buttonColor() const { return m_buttonColor; }

    // The button of a row rectangle.
    static QRect buttonRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void open(QModelIndex index);

private:
    QPoint m_lastPos;
    QString m_caption = QStringLiteral("背题入口");
    int m_buttonWidth = 85;
    int m_buttonHeight = 25;
    QColor m_buttonColor;
};
