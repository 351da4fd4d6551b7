#pragma once
// Fixtures of the video tests: a program folder that is the current directory (Config.ini),
// the data-layer fixture bank opened from a fresh copy with its lessons, and scrambled test
// lessons made with ffmpeg and the remuxer at test time.

#include <QString>
#include <QTemporaryDir>

namespace VideoFixture {

// Resources, the CJK font, no quit on the last closed window.
void initVideoTest();

class ProgramFolder
{
public:
    ProgramFolder();
    ~ProgramFolder();
    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &relative = QString()) const;
    // Opens a fresh copy of the fixture bank (lessons 1 "第一讲" and 2 "第二讲" in category
    // "基础课", category "空分类" without lessons) and makes its folder the database folder.
    bool openBank();
    QString bankFolder() const { return path(QStringLiteral("bank")); }
    QString lessonFolder(const QString &title) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Writes an H.264 + AAC clip of the given length and its scrambled lesson form to lessonPath.
bool makeScrambledLesson(const QString &lessonPath, double seconds);

} // namespace VideoFixture
