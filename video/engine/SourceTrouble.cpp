/*
 * Finds why a source file cannot be used. Existence, kind and size are checked first; then the
 * first 4096 bytes are read, which tells a read the disk refuses (Unreadable) from a readable
 * start that a format probe recognises (Damaged) or not (NotMedia). The other functions turn a
 * kind into the user's Chinese wording, and the source-file wording puts "源" before it.
 */
#include "video/engine/SourceTrouble.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace mediaengine {

SourceTrouble openingTrouble(const QString &fileName, int libraryError)
{
    const QFileInfo file(fileName);
    if (!file.exists())
        return SourceTrouble::Missing;
    if (!file.isFile())
        return SourceTrouble::NotMedia;
    if (file.size() == 0)
        return SourceTrouble::Empty;
    // The library's code does not tell a disk that refuses the file from data that ends early
    // (a cut container reports an input/output error too): the file is read here.
    std::vector<unsigned char> head(4096 + AVPROBE_PADDING_SIZE, 0);
    const QByteArray name = QFile::encodeName(fileName);
    FILE *f = std::fopen(name.constData(), "rb");
    if (!f)
        return SourceTrouble::Unreadable;
    const size_t got = std::fread(head.data(), 1, 4096, f);
    const bool readFailed = std::ferror(f) != 0;
    std::fclose(f);
    // A permission error from opening counts as unreadable even when the read here succeeded.
    if (readFailed || got == 0 || libraryError == AVERROR(EACCES) || libraryError == AVERROR(EPERM))
        return SourceTrouble::Unreadable;
    AVProbeData probe{};
    probe.filename = name.constData();
    probe.buf = head.data();
    probe.buf_size = int(got);
    int score = 0;
    const AVInputFormat *format = av_probe_input_format3(&probe, 1, &score);
    // The probe also weighs the name's extension, so a score above what an extension alone earns
    // is needed: a ".mp4" name over unrecognised bytes is NotMedia.
    return format && score >= AVPROBE_SCORE_EXTENSION + 1 ? SourceTrouble::Damaged : SourceTrouble::NotMedia;
}

QString sourceTroubleText(SourceTrouble trouble)
{
    switch (trouble) {
    case SourceTrouble::None:
        break;
    case SourceTrouble::Missing:
        return QStringLiteral("文件不存在");
    case SourceTrouble::Empty:
        return QStringLiteral("文件是空的");
    case SourceTrouble::NotMedia:
        return QStringLiteral("不是视频文件");
    case SourceTrouble::Unreadable:
        return QStringLiteral("文件无法读取");
    case SourceTrouble::Damaged:
        return QStringLiteral("文件不完整或已损坏（可能没有下载完）");
    }
    // None, or a value outside the listed kinds, gives an empty text.
    return QString();
}

QString shortenedText(int declaredSeconds, int presentSeconds)
{
    return QStringLiteral("文件不完整：只有%1秒中的前%2秒，可能没有下载完").arg(declaredSeconds).arg(presentSeconds);
}

QString sourceFileTroubleText(SourceTrouble trouble)
{
    if (trouble == SourceTrouble::None)
        return QString();
    if (trouble == SourceTrouble::NotMedia)
        return QStringLiteral("源文件不是视频文件");
    // The other texts begin with "文件", so "源" makes "源文件…"; NotMedia's text does not, hence its
    // own wording above.
    return QStringLiteral("源") + sourceTroubleText(trouble);
}

} // namespace mediaengine
