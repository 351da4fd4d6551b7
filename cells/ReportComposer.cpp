/*
 * Writes report text at the end of a QTextDocument through one cursor that always moves to the end
 * before each paragraph. Each append or appendPlain starts a new paragraph with the current
 * character format, then inserts the text. A text that looks like rich text goes in as HTML and
 * then takes the report's font family and size. Plain text goes in as typed, except that with
 * pictures on, each picture reference is inserted as HTML.
 */
#include "cells/ReportComposer.h"

#include <QRegularExpression>
#include <QTextDocument>

#include "cells/QuestionHtml.h"
#include "core/StudyConstants.h"

namespace {
// The characters escaped() puts in place of '<' and '>'. They read alike but Qt never takes them
// as markup.
const QChar kReportLess(0xFF1C);
const QChar kReportGreater(0xFF1E);

// Compiled once, on the first call, and shared by every composer.
const QRegularExpression &pictureTag()
{
    static const QRegularExpression expression(StudyConstants::ImageTagPattern);
    return expression;
}
} // namespace

ReportComposer::ReportComposer(QTextDocument *document)
    : m_document(document)
    , m_cursor(document)
{
}

QString ReportComposer::escaped(QString text)
{
    text.replace(QLatin1Char('<'), kReportLess);
    text.replace(QLatin1Char('>'), kReportGreater);
    return text;
}

void ReportComposer::startParagraph()
{
    m_cursor.movePosition(QTextCursor::End);
    // An empty document already has one block. That block takes the format, so the report does not
    // open with an empty paragraph.
    if (!m_document->isEmpty()) {
        m_cursor.insertBlock(QTextBlockFormat(), m_format);
    } else {
        m_cursor.setBlockCharFormat(m_format);
        m_cursor.setCharFormat(m_format);
    }
}

void ReportComposer::append(const QString &text)
{
    if (!Qt::mightBeRichText(text)) {
        appendPlain(text);
        return;
    }
    startParagraph();
    // The range from here to the cursor after insertHtml is exactly the inserted HTML. Only that
    // range gets the font merge.
    const int from = m_cursor.position();
    m_cursor.insertHtml(m_pictures ? QuestionHtml::reportHtml(text) : text);
    // Rich text keeps its own colours and weights but takes the report's font and size.
    QTextCharFormat font;
    font.setFontFamily(m_format.fontFamily());
    // Without a point size in the report format, the HTML keeps its own sizes.
    if (m_format.hasProperty(QTextFormat::FontPointSize))
        font.setFontPointSize(m_format.fontPointSize());
    QTextCursor range(m_document);
    range.setPosition(from);
    range.setPosition(m_cursor.position(), QTextCursor::KeepAnchor);
    range.mergeCharFormat(font);
}

void ReportComposer::appendPlain(const QString &text)
{
    startParagraph();
    insertPlain(text);
}

void ReportComposer::insertPlain(const QString &text)
{
    // Picture references are bracketed, so a text without '[' goes in whole.
    if (!m_pictures || !text.contains(QLatin1Char('['))) {
        m_cursor.insertText(text, m_format);
        return;
    }
    // Example: "a[x.png]b" goes in as "a", then the picture's HTML, then "b".
    int from = 0;
    QRegularExpressionMatchIterator it = pictureTag().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > from)
            m_cursor.insertText(text.mid(from, match.capturedStart() - from), m_format);
        m_cursor.insertHtml(QuestionHtml::reportHtml(match.captured(0)));
        from = match.capturedEnd();
    }
    if (from < text.size())
        m_cursor.insertText(text.mid(from), m_format);
}
