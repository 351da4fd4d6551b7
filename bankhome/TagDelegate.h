#pragma once
// Paints the rows of the search results: a light fill under the mouse and for the selected
// row, the chapter name in the first column as plain text, and the question text of the
// second column as rich text (the keyword marked in red). Texts keep their dark colours on
// the selected row's light grey. The tool tip of a hit shows the question text as plain text
// (from the item's tool-tip data); a question text longer than its column is shown cut, ending
// in "…".
//
// Laying out a rich-text row is the costly part of a paint, and the visible rows are painted
// again and again while hits arrive: the laid-out documents of the rows last painted are kept
// (by text and width, at most kCachedRows of them).

#include <QCache>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTextDocument>

class TagDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TagDelegate(QObject *parent = nullptr);

    static const int kCachedRows = 300;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // For tests: the plain text last painted in the second column of the row.
    QString paintedText(int row) const { return m_painted.value(row); }
    // For tests: documents laid out so far, and documents kept now.
    int layoutCount() const { return m_layouts; }
    int cachedCount() const { return m_documents.count(); }

private:
    QTextDocument *documentFor(const QString &html, int width) const;
    static void elide(QTextDocument *document, int width);

    mutable QCache<QString, QTextDocument> m_documents;
    mutable int m_layouts = 0;
    mutable QHash<int, QString> m_painted;
};
