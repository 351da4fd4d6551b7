/*
 * Chooses which of a lesson's counters the bank's two stored fields hold, and builds the names the
 * lesson's files use on disk. storedCounters and setStoredCounters go by the state saved with the
 * pair: Played means seconds, every other state means bytes. safeName makes one path element out
 * of any text, downloadFileName builds on it, and videoDataFolder is the root of all the lesson
 * folders.
 */
#include "video/VideoLessonData.h"

#include "core/PublicData.h"

#include <QCryptographicHash>
#include <QUrl>

StoredLessonCounters storedCounters(const VideoLessonData &lesson, LessonState state)
{
    if (state == LessonState::Played)
        return {lesson.durationSeconds, lesson.playedSeconds};
    return {lesson.fileBytes, lesson.receivedBytes};
}

void setStoredCounters(VideoLessonData &lesson, LessonState state, const StoredLessonCounters &stored)
{
    if (state == LessonState::Played) {
        lesson.durationSeconds = stored.size;
        lesson.playedSeconds = stored.progress;
    } else {
        lesson.fileBytes = stored.size;
        lesson.receivedBytes = stored.progress;
    }
}

namespace VideoFiles {

QString safeName(const QString &text)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            name += QLatin1Char('_');
        else
            name += c;
    }
    // No hidden names, no "." or "..", nothing a shell or a listing would trim.
    int start = 0, end = name.size();
    // Example: " ..a.b. " becomes "a.b", and "..." trims to nothing and so becomes "_".
    while (start < end && (name.at(start).isSpace() || name.at(start) == QLatin1Char('.')))
        ++start;
    while (end > start && (name.at(end - 1).isSpace() || name.at(end - 1) == QLatin1Char('.')))
        --end;
    name = name.mid(start, end - start);
    if (name.isEmpty())
        name = QStringLiteral("_");
    // Over 200 UTF-8 bytes, the name is cut to at most 190 bytes and gets "~" plus 8 hex digits of
    // the SHA-1 of the original text, so it ends at no more than 199 bytes.
    if (name.toUtf8().size() > 200) {
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
        while (name.toUtf8().size() > 190)
            name.chop(1);
        // Chopping may leave a lone high surrogate at the end; it is removed too.
        if (!name.isEmpty() && name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
        name += QLatin1Char('~') + hash;
    }
    return name;
}

QString videoDataFolder()
{
    QString base = PublicData::getPublicData()->dbPath;
    if (base.isEmpty())
        base = QStringLiteral("./data");
    return base + QStringLiteral("/VideoData");
}

QString downloadFileName(const QString &url)
{
    const QString last = QUrl(url, QUrl::TolerantMode).fileName(QUrl::FullyDecoded);
    return last.isEmpty() ? QStringLiteral("video.mp4") : safeName(last);
}

QString partialName(const QString &fileName)
{
    return fileName + QStringLiteral(".part");
}

} // namespace VideoFiles
