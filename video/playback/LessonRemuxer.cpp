#include "video/playback/LessonRemuxer.h"

LessonRemuxer::~LessonRemuxer() = default;
