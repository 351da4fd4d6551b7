#pragma once
// Writes a report into a text document paragraph by paragraph, at the end, the way the report
// window adds its lines: a text that looks like rich text goes in as rich text, any other as
// plain text in which a line feed starts a further paragraph. Every piece costs only its own
// length (the document is never turned into HTML and back), so a long report grows in linear
// time and can be built a group at a time.

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

class QTextDocument;

class ReportComposer
{
public:
    explicit ReportComposer(QTextDocument *document);

    // The character format of the text that follows (font, size, colour).
    void setCharFormat(const QTextCharFormat &format) { m_format = format; }
    // With pictures on, every picture reference of the bank ("[name.png]") becomes the picture
    // of the data folder, as the data layer's report conversion gives it.
    void setPictures(bool on) { m_pictures = on; }

    // One paragraph (or more) at the end: rich or plain text, as the text looks.
    void append(const QString &text);
    // One paragraph (or more) at the end, always as plain text: markup shows as typed.
    void appendPlain(const QString &text);

    // Groups the following appends into one change of the document (one layout pass).
    void begin() { m_cursor.beginEditBlock(); }
    void end() { m_cursor.endEditBlock(); }

    // "<" and ">" replaced by their full-width forms, so a bank text never turns into markup.
    static QString escaped(QString text);

private:
    void startParagraph();
    void insertPlain(const QString &text);

    QTextDocument *m_document;
    QTextCursor m_cursor;
    QTextCharFormat m_format;
    bool m_pictures = false;
};
