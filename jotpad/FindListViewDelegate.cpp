/*
 * Paints each note row and turns mouse events on it into signals. paint takes the row's NoteRecord
 * from Qt::UserRole and fills the background. It then lets the style draw the item, lays the time
 * stamp and the start of the note into a QTextDocument through layRowText, and draws only its
 * whole lines through drawRowText. Last it draws up to three badges with text from badgeText.
 * badgeRect fixes the badges at offsets from the row's right edge, and hitTest and editorEvent use
 * the same rectangles, so a click lands on what was painted.
 */
#include "jotpad/FindListViewDelegate.h"

#include "jotpad/NoteRecord.h"
#include "jotpad/JotpadState.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTime>

namespace jotpad {

namespace {

// A completion column of "0" counts as unfinished as well as "1", so a note whose column still
// holds the heading index gets the unfinished colours and the 未完成 badge.
bool isUnfinished(const NoteRecord &note)
{
    return note.v7 == QLatin1String("0") || note.v7 == QLatin1String("1");
}

// A row shows the start of a note only (the time stamp, then the first line of the note): a long
// note is cut before it is laid out, at most this many characters of text or this many
// paragraphs and line breaks, far more than any row can show.
const int kRowCharacters = 2000;
const int kRowBlocks = 20;

// Cuts at the earlier of the kRowCharacters-th character and the kRowBlocks-th line break, leaving
// the break out. A text of 25 short lines keeps its first 20 lines, and a text within both limits
// comes back whole.
QString rowPartOfPlainText(const QString &text)
{
    const int end = qMin(text.size(), kRowCharacters);
    int lines = 0;
    for (int i = 0; i < end; ++i) {
        if (text.at(i) == QLatin1Char('\n') && ++lines == kRowBlocks)
            return text.left(i);
    }
    return end < text.size() ? text.left(end) : text;
}

// The same for markup: cut between tags, never inside a tag, a comment or an entity; the parser
// closes what the cut leaves open.
QString rowPartOfMarkup(const QString &html)
{
    static const char *const blockTags[] = {"p", "br", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "pre"};
    const int n = html.size();
    int shown = 0;
    int blocks = 0;
    int i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            // A comment is skipped whole; one with no end runs i to the end, and the markup is
            // then returned uncut.
            if (html.midRef(i, 4) == QLatin1String("<!--")) {
                const int end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            const int end = html.indexOf(QLatin1Char('>'), i + 1);
            // A '<' with no '>' after it stops the scan, and the whole markup is returned uncut.
            if (end < 0)
                return html;
            // Only opening tags can count: in "</p>" the name scan stops at the slash, so the name
            // is empty and matches no block tag.
            int nameEnd = i + 1;
            while (nameEnd < end && html.at(nameEnd).isLetterOrNumber())
                ++nameEnd;
            const QStringRef name = html.midRef(i + 1, nameEnd - i - 1);
            for (const char *tag : blockTags) {
                // The 21st opening block tag ends the row part just before it, so at most 20
                // paragraphs, breaks or other blocks are kept.
                if (name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0 && ++blocks > kRowBlocks)
                    return html.left(i);
            }
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('&')) {
            const int end = html.indexOf(QLatin1Char(';'), i + 1);
            // An entity counts as one shown character when its ';' lies within 10 characters of
            // the '&', so "&amp;" moves i by 5 and shown by 1. A bare '&' counts as itself.
            i = end > i && end - i <= 10 ? end + 1 : i + 1;
        } else {
            ++i;
        }
        // The cut falls just after the 2000th shown character, so an entity is never split.
        if (++shown >= kRowCharacters)
            return html.left(i);
    }
    return html;
}

// Entry of a list, empty when the index is outside it.
QString listEntry(const QStringList &list, const QString &index)
{
    bool ok = false;
    const int i = index.toInt(&ok);
    // A non-numeric, negative or too large index gives an empty string, which badgeText turns into
    // no badge; "5" against a three-entry list gives none.
    return ok && i >= 0 && i < list.size() ? list.at(i) : QString();
}

}

FindListViewDelegate::FindListViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void FindListViewDelegate::setRowHeight(int height)
{
    m_rowHeight = height;
}

QSize FindListViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Rows do not depend on their content: each is m_rowHeight high (50 unless setRowHeight
    // changed it) and as wide as the view offers.
    return QSize(option.rect.width(), m_rowHeight);
}

QRect FindListViewDelegate::badgeRect(const QRect &row, Badge badge)
{
    // Centres a 20-pixel badge: QRect's bottom is top + height - 1, so this is top + (height - 20)
    // / 2. A row 50 high at y 0 puts the badge at y 15 to 34.
    const int top = row.top() + (row.bottom() - row.top() - 19) / 2;
    int left = 0;
    switch (badge) {
    // Badges are 60 wide with 9 free pixels between them: completion spans right-208 to right-149,
    // category right-139 to right-80, level right-70 to right-11.
    case Completion: left = row.right() - 208; break;
    case Category: left = row.right() - 139; break;
    case Level: left = row.right() - 70; break;
    }
    return QRect(left, top, 60, 20);
}

int FindListViewDelegate::hitTest(const QRect &row, const QPoint &pos, QPoint *menuPoint)
{
    // The three rectangles do not overlap, so at most one matches. The returned enum value is the
    // sendtype, and the menu point is the pixel just below the badge's bottom-left corner.
    for (Badge badge : {Completion, Level, Category}) {
        const QRect r = badgeRect(row, badge);
        if (r.contains(pos)) {
            if (menuPoint)
                *menuPoint = QPoint(r.left(), r.top() + 20);
            return badge;
        }
    }
    if (menuPoint)
        *menuPoint = QPoint(0, 0);
    return 0;
}

QString FindListViewDelegate::shownTime(const QString &stamp)
{
    // The stamp is read at fixed places: the date in characters 0-9, a space at 10, the time in
    // 11-18. The milliseconds are dropped, so a time of "14:07:09:123" shows as 14:07.
    const QDate date = QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(stamp.mid(11, 8), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid() || stamp.at(10) != QLatin1Char(' '))
        return stamp;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm"));
}

void FindListViewDelegate::layRowText(QTextDocument *doc, const NoteRecord &note)
{
    const bool open = isUnfinished(note);
    // Paragraphs sit flush: a bare <p> of another writer would otherwise push the text below
    // the row.
    doc->setDefaultStyleSheet(QStringLiteral("p, div, body { margin-top: 0px; margin-bottom: 0px; }"));
    doc->setDefaultFont(QFont(QStringLiteral("Microsoft Yahei"), 12));
    // A note of 100,000 characters would otherwise be laid out whole at every paint of its row.
    const QString body = Qt::mightBeRichText(note.v3)
                             ? rowPartOfMarkup(note.v3)
                             : Qt::convertFromPlainText(rowPartOfPlainText(note.v3), Qt::WhiteSpaceNormal);
    // An unfinished note shows its stamp in red and its text in teal; any other note shows both in
    // grey.
    const QString html = open ? QStringLiteral("<font color=\"#FF0000\">%1</font><font color=\"#009fa8\">%2</font>")
                              : QStringLiteral("<font color=\"#5f5f5f\">%1</font><font color=\"#5f5f5f\">%2</font>");
    // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the stamp is not replaced
    // by the body. Only the stamp is escaped, because the body is already markup.
    doc->setHtml(html.arg(shownTime(note.v1).toHtmlEscaped(), body));
}

qreal FindListViewDelegate::drawRowText(QPainter *painter, QTextDocument *doc, const QRect &box, const QColor &background)
{
    doc->setTextWidth(box.width());
    const QAbstractTextDocumentLayout *layout = doc->documentLayout();
    qreal bottom = 0;
    QRectF last;
    QTextCharFormat lastFormat;
    bool cut = false;
    // Finds the last line that fits whole and keeps its bottom, its rectangle and the character
    // format at its end, which styles the "…".
    for (QTextBlock block = doc->begin(); block.isValid() && !cut; block = block.next()) {
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QRectF r(origin.x() + line.x(), origin.y() + line.y(), line.naturalTextWidth(), line.height());
            if (r.bottom() > box.height() + 0.01) {
                cut = true;
                break;
            }
            bottom = r.bottom();
            last = r;
            // A cursor reports the format of the character before it, so it is placed one past the
            // line's last character, clamped to the document's last position.
            const int position = block.position() + qMax(0, line.textStart() + line.textLength() - 1);
            QTextCursor cursor(doc);
            cursor.setPosition(qMin(position + 1, doc->characterCount() - 1));
            lastFormat = cursor.charFormat();
        }
    }
    painter->save();
    painter->translate(box.topLeft());
    // Clipping at bottom hides the partly fitting line; when no line fits, bottom is 0 and no text
    // is drawn.
    painter->setClipRect(QRectF(0, 0, box.width(), bottom));
    doc->drawContents(painter);
    if (cut && last.isValid()) {
        // The last whole line ends in "…", over its end where it fills the box.
        const QFont font = lastFormat.font().resolve(doc->defaultFont());
        const QFontMetricsF metrics(font);
        const qreal dots = metrics.horizontalAdvance(QStringLiteral("…"));
        // The "…" starts at the line's end, or further left when the line reaches within one "…"
        // width of the box edge. The filled patch covers whatever text lies under it.
        const qreal x = qMin(last.right(), box.width() - dots);
        const QRectF mark(x, last.top(), box.width() - x, last.height());
        painter->fillRect(mark, background);
        painter->setFont(font);
        painter->setPen(lastFormat.foreground().color());
        painter->drawText(mark, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("…"));
    }
    painter->restore();
    return bottom;
}

QString FindListViewDelegate::badgeText(const NoteRecord &note, Badge badge)
{
    const JotpadState *data = JotpadState::instance();
    switch (badge) {
    case Level: {
        const QString level = listEntry(data->levelList, note.v6);
        // The entry is followed by "▼"; a column of "0" shows the list's heading entry.
        return level.isEmpty() ? QString() : QStringLiteral("%1▼").arg(level);
    }
    case Category: {
        const QString category = listEntry(data->categoryList, note.v4);
        return category.isEmpty() ? QString() : QStringLiteral("%1▼").arg(category);
    }
    case Completion:
        if (isUnfinished(note))
            return QStringLiteral("未完成");
        // Only "2" counts as finished; any value other than "0", "1" and "2" gives no completion
        // badge.
        return note.v7 == QLatin1String("2") ? QStringLiteral("已完成") : QString();
    }
    return QString();
}

void FindListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const QVariant row = index.data(Qt::UserRole);
    // A row without a NoteRecord under Qt::UserRole is left unpainted, background included.
    if (row.userType() != qMetaTypeId<NoteRecord>())
        return;
    const NoteRecord note = row.value<NoteRecord>();
    JotpadState *data = JotpadState::instance();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Clearing the focus state keeps the style from drawing a focus frame on the row.
    opt.state &= ~QStyle::State_HasFocus;

    // Selection and hover share one light grey, which is also handed to drawRowText so the "…"
    // patch matches the row.
    const bool highlighted = opt.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    painter->fillRect(opt.rect, highlighted ? QColor(245, 244, 244) : QColor(255, 255, 255));
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool open = isUnfinished(note);
    QTextDocument doc;
    layRowText(&doc, note);
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // Keep the text clear of the badges.
    textRect.setRight(qMin(textRect.right(), badgeRect(opt.rect, Completion).left() - 6));
    drawRowText(painter, &doc, textRect, highlighted ? QColor(245, 244, 244) : QColor(255, 255, 255));

    const QColor theme = data->themeColor;
    const QColor grey(96, 96, 96);
    QColor levelColor;
    const QString v6 = note.v6;
    // For an unfinished note a level of 1 uses the theme colour, 2 orange and 3 red; a finished
    // note gets grey for any of these. Any other level leaves the colour invalid, so no level
    // badge is drawn.
    if (open) {
        if (v6 == QLatin1String("1"))
            levelColor = theme;
        else if (v6 == QLatin1String("2"))
            levelColor = QColor(255, 170, 0);
        else if (v6 == QLatin1String("3"))
            levelColor = QColor(255, 0, 0);
    } else if (v6 == QLatin1String("1") || v6 == QLatin1String("2") || v6 == QLatin1String("3")) {
        levelColor = grey;
    }

    QFont font(QStringLiteral("Microsoft Yahei"), 10);
    painter->setFont(font);
    // A column without a value shows no badge rather than an empty one.
    auto badge = [painter, &note, &opt](Badge kind, const QColor &fill) {
        const QString text = badgeText(note, kind);
        // An empty text or an invalid colour skips the badge.
        if (text.isEmpty() || !fill.isValid())
            return;
        const QRect r = badgeRect(opt.rect, kind);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(r, 5, 5);
        painter->setPen(QPen(Qt::white, 1));
        painter->drawText(r, Qt::AlignCenter, text);
    };
    badge(Level, levelColor);
    badge(Category, theme);
    badge(Completion, open ? QColor(255, 0, 0) : grey);
    painter->restore();
}

bool FindListViewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    // Keys on a row come here too (a letter typed on it): the base reads the model.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    m_mousePoint = mouse->localPos().toPoint();
    QPoint point;
    // sendtype is 0 off the badges, so a left release anywhere on the row still emits, with 0.
    const int sendtype = hitTest(option.rect, m_mousePoint, &point);
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        emit sendCheckedButton(sendtype, index, point);
    } else if (type == QEvent::MouseMove) {
        if (auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
            view->viewport()->setCursor(sendtype ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // Every mouse event is reported handled, presses and double clicks included, so the base
    // delegate never gets it.
    return true;
}

} // namespace jotpad
