#pragma once
// Fixtures of the video tests: a program folder that is the current directory (Config.ini),
// the data-layer fixture bank opened from a fresh copy with its lessons, and scrambled test
// lessons made with ffmpeg and the remuxer at test time.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "BankFixture.h"

namespace VideoFixture {

// Resources, the CJK font, no quit on the last closed window, the media engine module taken
// from the build tree's program folder.
void initVideoTest();

class ProgramFolder
{
public:
    ProgramFolder();
    ~ProgramFolder();
    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &relative = QString()) const;
    // Opens a fresh copy of the fixture bank, whose template is written once per test program
    // (lessons 1 "第一讲" and 2 "第二讲" in category "基础课", category "空分类" without
    // lessons), and makes its folder the database folder.
    bool openBank();
    QString bankFolder() const { return path(QStringLiteral("bank")); }
    QString lessonFolder(const QString &title) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
    BankFixture::TemplateBank m_bank;
};

// Bytes of a varied pattern (no two neighbouring blocks alike), for served lesson files.
QByteArray content(int size, int seed = 89);
// The file's bytes, "<missing>" when it cannot be read.
QByteArray readFile(const QString &path);
// Writes data to path, creating its folder.
bool writeFile(const QString &path, const QByteArray &data);
// Names of the files below folder (relative paths, hidden ones too), sorted.
QStringList filesIn(const QString &folder);

// Writes an H.264 + AAC clip of the given length and its scrambled lesson form to lessonPath.
bool makeScrambledLesson(const QString &lessonPath, double seconds);

} // namespace VideoFixture
