#include "cells/QuestionHtml.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringList>
#include <mutex>

#include "cells/Logging.h"
#include "core/BankFolder.h"
#include "core/StudyConstants.h"

namespace {

const QChar kFullLess(0xFF1C);
const QChar kFullGreater(0xFF1E);
const int kInlinePictureLimit = 100; // pictures up to this height stand inline

const QRegularExpression &imageTagExpression()
{
    thread_local const QRegularExpression expression(StudyConstants::ImageTagPattern);
    return expression;
}

// Distinct image tags of a text, in the order of first appearance.
QStringList findImageTags(const QString &text)
{
    QStringList tags;
    if (!text.contains(QLatin1Char('[')))
        return tags;
    QRegularExpressionMatchIterator it = imageTagExpression().globalMatch(text);
    while (it.hasNext()) {
        const QString tag = it.next().captured(0);
        if (!tags.contains(tag))
            tags << tag;
    }
    return tags;
}

// Replaces every image tag of the text in one pass with its replacement (a tag without
// one is removed).
QString replaceImageTags(const QString &text, const QHash<QString, QString> &replacements)
{
    QString out;
    out.reserve(text.size() + 64 * replacements.size());
    int from = 0;
    QRegularExpressionMatchIterator it = imageTagExpression().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(from, m.capturedStart() - from);
        out += replacements.value(m.captured(0));
        from = m.capturedEnd();
    }
    out += text.midRef(from);
    return out;
}

// Height of a picture file in pixels, 0 when it is missing or cannot be read. Only the
// header is read; heights are remembered per file as long as its size and time stay.
struct PictureEntry {
    qint64 size = -1;
    qint64 modified = 0;
    int height = 0;
};
std::mutex g_pictureLock;
QHash<QString, PictureEntry> g_pictures;

int pictureHeight(const QFileInfo &file)
{
    if (!file.exists())
        return 0;
    const QString path = file.absoluteFilePath();
    const qint64 size = file.size();
    const qint64 modified = file.lastModified().toMSecsSinceEpoch();
    {
        std::lock_guard<std::mutex> lock(g_pictureLock);
        const auto found = g_pictures.constFind(path);
        if (found != g_pictures.constEnd() && found->size == size && found->modified == modified)
            return found->height;
    }
    QImageReader reader(path);
    QSize pictureSize = reader.size();
    if (!pictureSize.isValid()) {
        const QImage image = reader.read();
        pictureSize = image.isNull() ? QSize() : image.size();
    }
    const int height = pictureSize.isValid() ? pictureSize.height() : 0;
    std::lock_guard<std::mutex> lock(g_pictureLock);
    if (g_pictures.size() > 4096)
        g_pictures.clear();
    g_pictures.insert(path, PictureEntry{size, modified, height});
    return height;
}

QString imageElement(const QString &path, int height)
{
    // The path goes into an attribute: quote and ampersand are written as entities.
    const QString src = path.toHtmlEscaped();
    if (height > kInlinePictureLimit)
        return QStringLiteral("<br><br/><img src=\"") + src + QStringLiteral("\" />");
    return QStringLiteral("<img src=\"") + src + QStringLiteral("\" />");
}

} // namespace

namespace QuestionHtml {

Converted convert(QString text, TextUse use, const QString &dataFolder)
{
    Converted converted;
    const bool question = use != TextUse::Report;
    if (question) {
        text.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('<'), kFullLess);
        text.replace(QLatin1Char('>'), kFullGreater);
    }
    const QStringList tags = findImageTags(text);
    if (tags.isEmpty()) {
        converted.html = std::move(text);
        return converted;
    }

    const QString images = QDir::cleanPath(dataFolder + QStringLiteral("/images"));
    QHash<QString, QString> replacements;
    for (const QString &tag : tags) {
        const QString name = tag.mid(1, tag.size() - 2);
        // A picture is looked up inside the bank's images folder only: a name that climbs out
        // of it ("../") shows as a missing picture.
        QString path = QDir::cleanPath(images + QLatin1Char('/') + name);
        if (!path.startsWith(images + QLatin1Char('/')))
            path.clear();
        const QFileInfo file(path);
        if (use == TextUse::Question && !file.exists())
            qCWarning(lcCells) << "no_imagepath:" << path;
        const int height = pictureHeight(file);
        converted.pictureHeight = height;
        replacements.insert(tag, imageElement(path, height));
    }
    text = replaceImageTags(text, replacements);
    if (question) {
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
    }
    converted.html = std::move(text);
    return converted;
}

Converted convert(QString text, TextUse use)
{
    return convert(std::move(text), use, BankFolder::dataDir());
}

QString questionHtml(QString text)
{
    return convert(std::move(text)).html;
}

QString reportHtml(QString text)
{
    return convert(std::move(text), TextUse::Report).html;
}

QString markKeyword(const QString &text, const QString &keyword)
{
    if (keyword.isEmpty())
        return text;

    // The keyword is found as literal text, and only in the text between markup: tags
    // (img elements with their paths, line breaks) and character entities stay as they are.
    QString out;
    out.reserve(text.size() + 64);
    const int n = text.size();
    int i = 0;
    int segmentStart = 0;
    auto flushSegment = [&](int end) {
        int from = segmentStart;
        while (from < end) {
            const int hit = text.indexOf(keyword, from, Qt::CaseSensitive);
            if (hit < 0 || hit + keyword.size() > end)
                break;
            out += text.midRef(from, hit - from);
            out += QStringLiteral("<font color=\"#FF0000\">");
            out += text.midRef(hit, keyword.size());
            out += QStringLiteral("</font>");
            from = hit + keyword.size();
        }
        out += text.midRef(from, end - from);
    };
    while (i < n) {
        const QChar c = text.at(i);
        int markupEnd = -1;
        if (c == QLatin1Char('<') && i + 1 < n) {
            const QChar next = text.at(i + 1);
            if (next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!')) {
                const int close = text.indexOf(QLatin1Char('>'), i + 1);
                if (close > 0)
                    markupEnd = close + 1;
            }
        } else if (c == QLatin1Char('&')) {
            int j = i + 1;
            while (j < n && j - i <= 10 && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('#')))
                ++j;
            if (j < n && j > i + 1 && text.at(j) == QLatin1Char(';'))
                markupEnd = j + 1;
        }
        if (markupEnd > 0) {
            flushSegment(i);
            out += text.midRef(i, markupEnd - i);
            i = markupEnd;
            segmentStart = i;
        } else {
            ++i;
        }
    }
    flushSegment(n);

    out.remove(QLatin1Char('\r'));
    out.replace(QLatin1Char('\n'), QLatin1String("<br><br/>"));
    return out;
}

QString previewText(QString text)
{
    text.replace(QLatin1Char('<'), kFullLess);
    text.replace(QLatin1Char('>'), kFullGreater);
    text.remove(QLatin1String("\\r"));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1String("\\n"));
    text.remove(QLatin1Char('\n'));
    const QStringList tags = findImageTags(text);
    if (!tags.isEmpty())
        text = replaceImageTags(text, {});
    return text;
}

} // namespace QuestionHtml
