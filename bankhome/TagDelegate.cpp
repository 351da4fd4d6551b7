#include "bankhome/TagDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

namespace {
QFont hitFont()
{
    return QFont(QStringLiteral("Microsoft Yahei"), 12);
}
} // namespace

TagDelegate::TagDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_documents(kCachedRows)
{
}

QTextDocument *TagDelegate::documentFor(const QString &html, int width) const
{
    const QString key = QString::number(width) + QLatin1Char('|') + html;
    if (QTextDocument *kept = m_documents.object(key))
        return kept;
    auto *document = new QTextDocument;
    document->setDefaultFont(hitFont());
    document->setDocumentMargin(2);
    document->setHtml(html);
    document->size(); // lays it out now, once
    elide(document, width);
    ++m_layouts;
    m_documents.insert(key, document);
    return document;
}

void TagDelegate::elide(QTextDocument *document, int width)
{
    // One line, not wrapped: a hit longer than its column is cut where "…" still fits and ends in
    // it (the whole text is the row's tool tip), instead of running under the column's edge.
    const QTextBlock first = document->begin();
    const QTextLayout *layout = first.layout();
    if (!layout || layout->lineCount() == 0)
        return;
    const qreal room = width - 2 * document->documentMargin();
    const QTextLine line = layout->lineAt(0);
    if (document->blockCount() == 1 && line.naturalTextWidth() <= room)
        return;
    const qreal ellipsis = QFontMetricsF(document->defaultFont()).horizontalAdvance(QChar(0x2026));
    const int cut = line.xToCursor(qMax<qreal>(0, qMin(room, line.naturalTextWidth()) - ellipsis), QTextLine::CursorOnCharacter);
    QTextCursor cursor(document);
    cursor.setPosition(first.position() + qMax(0, cut));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(QString(QChar(0x2026)));
    document->size();
}

void TagDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool lit = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    painter->fillRect(option.rect, lit ? QColor(245, 244, 244) : QColor(Qt::white));

    // The selected row is lit in a light grey: its text keeps the dark colour of the other
    // rows instead of the selected (white) one, which would not be readable there.
    QStyleOptionViewItem opt = option;
    opt.palette.setColor(QPalette::HighlightedText, opt.palette.color(QPalette::Text));
    if (index.column() == 0) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    if (index.column() != 1)
        return;

    initStyleOption(&opt, index);
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    const QString html = opt.text;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    QTextDocument *document = documentFor(html, textRect.width());
    m_painted.insert(index.row(), document->toPlainText());
    // Centred in the row's height when there is room.
    const int dy = qMax(0, (textRect.height() - int(document->size().height())) / 2);
    painter->save();
    painter->translate(textRect.topLeft() + QPoint(0, dy));
    painter->setClipRect(QRect(0, -dy, textRect.width(), textRect.height()));
    document->drawContents(painter);
    painter->restore();
}

bool TagDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString text = index.data(Qt::ToolTipRole).toString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::setFont(hitFont());
        // Shown as plain text: nothing in a question's text is taken as markup.
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), view,
                           option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
