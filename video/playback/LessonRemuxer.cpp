/*
 * Interface destructor, and the file patterns the tool takes.
 */
#include "video/playback/LessonRemuxer.h"

LessonRemuxer::~LessonRemuxer() = default;

QStringList LessonRemuxer::acceptedNameFilters()
{
    return {"*.mp4", "*.mov", "*.m4v", "*.3gp", "*.mkv", "*.flv", "*.avi"};
}
