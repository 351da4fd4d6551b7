#pragma once
// One lesson of the catalogue as the lesson list hands it to its row, and the rules for the
// lesson's files inside the data folder.

#include <QString>
#include <QtGlobal>

#include "core/Kinds.h"

struct VideoLessonData {
    QString url;      // download address
    QString dirPath;  // the lesson title, shown in its row; the row turns it into the lesson's folder
    QString fileName; // title + ".mp4": the file's name (the row and the player show the title)
    int treeIndex = 0;
    int lessonId = 0; // cateListId
    LessonState state = LessonState::NotDownloaded;
    // The download: the bytes of the whole file (0 while not known) and the bytes on disk.
    qint64 fileBytes = 0;
    qint64 receivedBytes = 0;
    // The play: the lesson's duration and the last second played.
    qint64 durationSeconds = 0;
    qint64 playedSeconds = 0;
};

// The bank keeps one pair of counters per lesson (vCateList.VideoSize, PlaybackProgress): the
// download's bytes, or once the lesson is played its seconds. These two functions are the only
// places that read or write the pair.
struct StoredLessonCounters {
    qint64 size = 0;     // VideoSize
    qint64 progress = 0; // PlaybackProgress
};
// The pair to store for the lesson in the state.
StoredLessonCounters storedCounters(const VideoLessonData &lesson, LessonState state);
// The lesson's counters from the pair stored with the state (the other counters are left as
// they are).
void setStoredCounters(VideoLessonData &lesson, LessonState state, const StoredLessonCounters &stored);

namespace VideoFiles {
// A text made into one safe file or folder name: no "/", "\\", control characters, leading or
// trailing blanks and dots; never "", "." or ".."; at most 200 bytes of UTF-8 (the name stays
// distinct through a short hash of the original when it has to be cut).
QString safeName(const QString &text);
// The folder of all lessons: <database folder>/VideoData.
QString videoDataFolder();
// The file name a download address is stored under: the last element of its path, decoded,
// made safe; "video.mp4" when the address has none.
QString downloadFileName(const QString &url);
// Name of the file a running or paused download grows in, beside the lesson file.
QString partialName(const QString &fileName);
// The lesson pages and the player tell the user through one shared notice box
// (UserNotice::showShared) under this group name.
inline QString noticeGroup()
{
    return QStringLiteral("lessons");
}
}
