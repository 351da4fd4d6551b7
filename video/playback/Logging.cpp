/*
 * Defines the media layer's logging category, named "sd.media".
 */
#include "video/playback/Logging.h"

Q_LOGGING_CATEGORY(lcMedia, "sd.media")
