#pragma once
// One lesson of the catalogue as the lesson list hands it to its row, and the rules for the
// lesson's files inside the data folder.

#include <QString>
#include <QtGlobal>

// Lesson states as the bank's vCateList.choose holds them.
namespace LessonState {
constexpr int NotDownloaded = 0;
constexpr int Partial = 1;
constexpr int Downloaded = 2;
constexpr int Played = 3;
}

struct VideoLessonData {
    QString url;      // download address
    QString dirPath;  // the lesson title; the row turns it into the lesson's folder
    QString fileName; // title + ".mp4": the name shown in the row
    int treeIndex = 0;
    int lessonId = 0; // cateListId
    int state = LessonState::NotDownloaded;
    qint64 total = 0;   // bytes of the whole file; once played, the duration in seconds
    qint64 current = 0; // bytes on disk; once played, the last played second
};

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
