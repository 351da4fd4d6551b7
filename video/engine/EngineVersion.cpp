extern "C" {
#include <libavformat/avformat.h>
}

// Version of the FFmpeg demuxer the engine was built against (for the about box and logs).
unsigned mediaEngineFormatVersion()
{
    return avformat_version();
}
