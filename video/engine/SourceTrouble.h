#pragma once
// What is wrong with a lesson's source file, told alike by the player (MediaEngine) and the
// scrambling tool (QFFmpeg): one kind, one wording. The output the tool writes has words of its
// own (QFFmpeg).

#include <QString>

namespace mediaengine {

enum class SourceTrouble {
    None,
    Missing,    // "文件不存在"
    Empty,      // "文件是空的"
    NotMedia,   // "不是视频文件"
    Unreadable, // "文件无法读取": the disk refuses it
    Damaged,    // "文件不完整或已损坏（可能没有下载完）": cut short, or its data damaged
};

// Why a file the media library could not open (its error code from opening) cannot be used: a
// file that starts as a media container does but cannot be opened lacks its end (an MP4's index
// sits there) or is damaged.
SourceTrouble openingTrouble(const QString &fileName, int libraryError);

// The kind in the user's words (Chinese), for the player's "视频文件无法播放：<name>（…）".
QString sourceTroubleText(SourceTrouble trouble);

// A lesson that holds less than it declares (cut short, or an index that lost its packets), in
// the player's words: "文件不完整：只有<declared>秒中的前<present>秒，可能没有下载完".
QString shortenedText(int declaredSeconds, int presentSeconds);

// The same said of the scrambling tool's source (the row of the file tells its name):
// "源文件不完整或已损坏（可能没有下载完）", "源文件不是视频文件", ...
QString sourceFileTroubleText(SourceTrouble trouble);

} // namespace mediaengine
