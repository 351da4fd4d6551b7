#pragma once
#include <QPoint>
#include <QRect>
#include <QStyledItemDelegate>

class QTextDocument;

namespace jotpad {

struct NoteRecord;

// Paints one note per row (time stamp and text, badges for completion, category and level) and turns
// clicks into sendCheckedButton: 1 completion badge, 2 level badge, 3 category badge, 0 elsewhere.
// A row holds a copy of its NoteRecord under Qt::UserRole.
class FindListViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit FindListViewDelegate(QObject *parent = nullptr);
    void setRowHeight(int height);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    enum Badge { Completion = 1, Level = 2, Category = 3 };
    // The painted rectangle of a badge in a row rectangle; clicks hit exactly these.
    static QRect badgeRect(const QRect &row, Badge badge);
    // sendtype for a point of a row, and the point below the badge where its menu opens.
    static int hitTest(const QRect &row, const QPoint &pos, QPoint *menuPoint);

    // A note's time stamp as the user reads it: stored "yyyy-MM-dd hh:mm:ss:zzz", shown
    // "yyyy-MM-dd hh:mm"; a stamp of another form is shown as it is.
    static QString shownTime(const QString &stamp);
    // The row's text as painted: the time stamp on the first line, the note below it. A note
    // in plain text (as other programs write it) is shown as text, not read as markup. Only
    // the start of a long note is laid out (a row shows its first line).
    static void layRowText(QTextDocument *doc, const NoteRecord &note);
    // Draws a laid-out row text in the box: the text wraps to the box's width, only the lines
    // that fit whole are drawn, and when some are left out the last one drawn ends in "…" on
    // the background colour. Returns the height drawn (the bottom of the last whole line).
    static qreal drawRowText(QPainter *painter, QTextDocument *doc, const QRect &box, const QColor &background);
    // The text of a badge of the note, empty where the note has no badge of that kind (the
    // column is empty or names no entry).
    static QString badgeText(const NoteRecord &note, Badge badge);

signals:
    void sendCheckedButton(int sendtype, QModelIndex index, QPoint point);

private:
    int m_rowHeight = 50;
    QPoint m_mousePoint;
};

} // namespace jotpad
