#pragma once
// Bank texts as the cells, lists and reports show them: a question's text as HTML, keyword
// marking and one-line previews. The data layer hands out the texts as the bank stores them;
// what they look like on screen is decided here.
//
// Threads: every function may be called on any thread at once. None keeps state between calls
// (the result carries what a caller needs to know, such as the height of a picture) except the
// remembered picture heights, which are under a lock of their own.

#include <QString>

namespace QuestionHtml {

// What a bank text is converted for.
enum class TextUse {
    // A text a question cell shows (stem, question, answer, analysis): "\\r\\n" and "\\n" become
    // line breaks, < and > their full-width forms, picture tags ("[name.png]") img elements of
    // the data folder's images (a picture above 100 px on a line of its own); a missing picture
    // is logged. With a picture the line breaks are dropped.
    Question,
    // One option row of the choice cell: the same, without the missing-file log line.
    OptionRow,
    // A report's text (already HTML): only the picture tags are converted.
    Report,
};

// A converted text and the height in pixels of its last picture: 0 without a picture, or when
// the last one is missing or cannot be read. (A row that shows the text makes room for it.)
struct Converted {
    QString html;
    int pictureHeight = 0;
};

// Pictures are looked up in dataFolder + "/images" only: a name that climbs out of it ("../")
// shows as a missing picture (an img element without a source).
Converted convert(QString text, TextUse use, const QString &dataFolder);
// The same in the data folder of the open bank.
Converted convert(QString text, TextUse use = TextUse::Question);

// convert(text).html and convert(text, TextUse::Report).html.
QString questionHtml(QString text);
QString reportHtml(QString text);

// Wraps every literal occurrence of the keyword in red markup (text inside tags and entities is
// left alone), drops "\r" and turns "\n" into "<br><br/>". An empty keyword returns the text
// unchanged.
QString markKeyword(const QString &text, const QString &keyword);

// One-line preview: full-width < and >, no line breaks (neither escaped nor real), picture tags
// removed.
QString previewText(QString text);

} // namespace QuestionHtml
