#pragma once
// Paints a section cell of the chapter list (name, last answer time, total, the buttons
// "开始做题" and "清空记录", and the rings of answered and right questions) and turns a mouse
// release on a painted button, or the keys on a framed one (serveKeys), into open() or
// deleteData().

#include <QColor>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

class QAbstractItemView;

class QuestionCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit QuestionCellDelegate(QObject *parent = nullptr);
    ~QuestionCellDelegate() override;

    // The line under each cell.
    void setButtonColor(const QColor &colour);
    // Ring sectors and the button under the mouse: the skin colour of the theme.
    QColor ringColor() const;
    QColor lineColor() const { return m_lineColor; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The pointer left the list: no button is hot any more and the hand cursor goes.
    void clearHover();

    // The buttons of every cell of view (the list this delegate paints) become parts of the key
    // rule (platform/PaintedParts.h): Tab and Shift+Tab go from button to button, section after
    // section, the arrows move between them as they lie, Return or Space press the framed one (as
    // a click: open or deleteData), and the list's current section follows the framed button.
    void serveKeys(QAbstractItemView *view);

    // Geometry of a cell (rect: the cell's rectangle): button 0 start, 1 clear; ring 0
    // answered, 1 right; the block of total and buttons starts at buttonBlockLeft.
    QRect buttonRect(const QRect &cell, int button) const;
    static QRect ringRect(const QRect &cell, int ring);
    static int buttonBlockLeft(const QRect &cell);
    // The last answer time as a cell shows it ("yyyy-MM-dd hh:mm:ss" and the short day name;
    // empty for no time).
    static QString timeText(const QDateTime &time);

signals:
    void open(QModelIndex index);
    void deleteData(QModelIndex index);

private:
    void restoreCursor();

    QPoint m_lastPos;
    QStringList m_buttons;
    int m_spacing = 6;
    int m_buttonWidth = 60;
    int m_buttonHeight = 17;
    QColor m_lineColor;
    bool m_cursorSet = false;
    QRect m_hotRect; // the button drawn hot last
};
