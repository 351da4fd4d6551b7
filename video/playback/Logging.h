#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.media.debug=true".

#include <QLoggingCategory>

// "sd.media": lessons: playback, the media engine, remuxing, downloads.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
