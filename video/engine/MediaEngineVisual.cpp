// The GUI side of the media engine: the waves or the spectrum of the sound, shown for a lesson
// without pictures.
#include "video/engine/MediaEngine.h"
#include "video/engine/EngineInternal.h"

#include <climits>
#include <mutex>
#include <vector>

using namespace mediaengine;

// Draws one frame of the sound into the state's area: a wave for each channel, or one new column
// of the spectrum. If no surface exists yet, it opens a video mode first and draws nothing if that
// fails.
void MediaEngine::displayAudioVisual()
{
    VideoState *s = m_state;
    if (!m_surface && openVideoMode(false, 0, 0, 0, 1) < 0)
        return;
    SDL_Surface *screen = surfaceOf(m_surface);
    // rdftBits is the smallest power with 2^rdftBits >= 2 * height, so the nbFreq bins cover every
    // row. For a height of 300, 1024 >= 600 gives rdftBits 10 and nbFreq 512.
    int rdftBits = 1;
    while ((1 << rdftBits) < 2 * s->height)
        ++rdftBits;
    const int nbFreq = 1 << (rdftBits - 1);
    const bool waves = s->showMode == ShowWaves;

    // The audio callback writes the ring: take the samples to draw under the audio lock, then
    // draw from the copy.
    std::unique_lock<std::mutex> ringLock(s->audioLock);
    const int channels = FFMAX(1, s->audioTarget.layout.nb_channels);
    int start;
    if (!s->paused) {
        const int used = waves ? s->width : 2 * nbFreq;
        // Converts unplayed bytes to samples per channel, counting two bytes a sample. It then
        // takes off the samples played since the last callback.
        int delay = s->audioUnplayedBytes / (2 * channels);
        if (s->callbackTime) {
            const int64_t diff = av_gettime_relative() - s->callbackTime;
            delay -= int(diff * s->audioTarget.sampleRate / 1000000);
        }
        // Steps a further two windows back from the playing point. The floor keeps at least one
        // full window behind the ring's write index.
        delay += 2 * used;
        if (delay < used)
            delay = used;
        // The C remainder can be negative, hence the wrap on the next line.
        start = (s->sampleRingIndex - delay * channels) % SampleRingSize;
        if (start < 0)
            start += SampleRingSize;
        // Looks back through up to 1000 ring entries, one frame at a time. It picks the start
        // where the samples 4 and 5 frames later differ in sign and a - d is largest, so each
        // frame starts at a like phase and the wave holds still.
        if (waves) {
            int best = INT_MIN;
            const int x = start;
            for (int i = 0; i < 1000; i += channels) {
                const int idx = (SampleRingSize + x - i) % SampleRingSize;
                const int a = s->sampleRing[idx];
                const int b = s->sampleRing[(idx + 4 * channels) % SampleRingSize];
                const int c = s->sampleRing[(idx + 5 * channels) % SampleRingSize];
                const int d = s->sampleRing[(idx + 9 * channels) % SampleRingSize];
                const int score = a - d;
                if (best < score && (b ^ c) < 0) {
                    best = score;
                    start = idx;
                }
            }
        }
        s->lastDisplayStart = start;
    } else {
        start = s->lastDisplayStart;
    }
    // Samples per channel drawn: one a column for the waves, 2 * nbFreq for the spectrum.
    const int span = FFMAX(0, waves ? s->width : 2 * nbFreq);
    std::vector<int16_t> window(size_t(span) * size_t(channels));
    for (size_t j = 0; j < window.size(); ++j)
        window[j] = s->sampleRing[(size_t(start) + j) % SampleRingSize];
    ringLock.unlock();

    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    if (s->showMode == ShowWaves) {
        fillRect(screen, s->left, s->top, s->width, s->height, black);
        const Uint32 white = SDL_MapRGB(screen->format, 0xff, 0xff, 0xff);
        // Each channel gets a band h tall, and full scale maps to 45% of it. For a height of 200
        // with 2 channels, h is 100 and h2 is 45, so a sample of 16384 draws 22 pixels.
        const int h = s->height / channels;
        const int h2 = (h * 9) / 20;
        for (int ch = 0; ch < channels; ++ch) {
            const int y1 = s->top + ch * h + h / 2;
            for (int x = 0; x < s->width; ++x) {
                int y = (window[size_t(x) * channels + ch] * h2) >> 15;
                int ys = y1;
                if (y < 0) {
                    y = -y;
                    ys = y1 - y;
                }
                fillRect(screen, s->left + x, ys, 1, y, white);
            }
        }
        const Uint32 blue = SDL_MapRGB(screen->format, 0x00, 0x00, 0xff);
        for (int ch = 1; ch < channels; ++ch)
            fillRect(screen, s->left, s->top + ch * h, s->width, 1, blue);
        SDL_UpdateRect(screen, s->left, s->top, s->width, s->height);
        return;
    }

    const int shown = FFMIN(channels, 2);
    // The transform and its buffer are rebuilt only when the height changes rdftBits. The buffer
    // holds 2 * nbFreq values for each of up to two channels.
    if (rdftBits != s->rdftBits) {
        if (s->rdft)
            av_rdft_end(s->rdft);
        av_freep(&s->rdftData);
        s->rdft = av_rdft_init(rdftBits, DFT_R2C);
        s->rdftBits = rdftBits;
        s->rdftData = static_cast<FFTSample *>(av_malloc_array(nbFreq, 4 * sizeof(FFTSample)));
    }
    // A failed allocation switches the display to waves for later calls.
    if (!s->rdft || !s->rdftData) {
        av_log(nullptr, AV_LOG_ERROR, "Failed to allocate buffers for RDFT, switching to waves display\n");
        s->showMode = ShowWaves;
        return;
    }
    FFTSample *data[2] = {s->rdftData, s->rdftData + 2 * nbFreq};
    for (int ch = 0; ch < shown; ++ch) {
        for (int x = 0; x < 2 * nbFreq; ++x) {
            // w runs from -1 to just under 1, so the weight 1 - w² fades both ends of the window
            // to zero.
            const double w = (x - nbFreq) * (1.0 / nbFreq);
            data[ch][x] = FFTSample(window[size_t(x) * channels + ch] * (1.0 - w * w));
        }
        av_rdft_calc(s->rdft, data[ch]);
    }
    // A column left outside the area, such as after a resize, restarts at its left edge.
    if (s->spectrumColumn < s->left || s->spectrumColumn >= s->left + s->width)
        s->spectrumColumn = s->left;
    const double w = 1 / std::sqrt(double(nbFreq));
    for (int y = 0; y < s->height && 2 * y + 1 < 2 * nbFreq; ++y) {
        // Each bin's magnitude is scaled by 1/sqrt(nbFreq), then square-rooted and capped at 255.
        // The first channel gives red, the second green (mono repeats the first), and blue is
        // their mean. Low bins are drawn at the bottom.
        int a = int(std::sqrt(w * std::sqrt(double(data[0][2 * y]) * data[0][2 * y] + double(data[0][2 * y + 1]) * data[0][2 * y + 1])));
        int b = shown == 2 ? int(std::sqrt(w * std::hypot(double(data[1][2 * y]), double(data[1][2 * y + 1])))) : a;
        a = FFMIN(a, 255);
        b = FFMIN(b, 255);
        const Uint32 color = SDL_MapRGB(screen->format, Uint8(a), Uint8(b), Uint8((a + b) / 2));
        fillRect(screen, s->spectrumColumn, s->top + s->height - 1 - y, 1, 1, color);
    }
    SDL_UpdateRect(screen, s->spectrumColumn, s->top, 1, s->height);
    // The column moves on only while playing, wrapping back to the left edge.
    if (!s->paused) {
        ++s->spectrumColumn;
        if (s->spectrumColumn >= s->left + s->width)
            s->spectrumColumn = s->left;
    }
}
