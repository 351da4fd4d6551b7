// The GUI side of the media engine: the pictures' clock (which picture is due, which are late and
// dropped), the drawing surface, and the picture drawn into it with its subtitle.
#include "video/engine/MediaEngine.h"
#include "video/engine/EngineInternal.h"
#include "video/playback/Logging.h"

#include <QDebug>
#include <climits>

using namespace mediaengine;

namespace mediaengine {

SDL_Surface *surfaceOf(void *p) { return static_cast<SDL_Surface *>(p); }

void fillRect(SDL_Surface *screen, int x, int y, int w, int h, Uint32 color)
{
    if (w <= 0 || h <= 0)
        return;
    SDL_Rect rect{Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    SDL_FillRect(screen, &rect, color);
}

} // namespace mediaengine

namespace {
constexpr qint64 StatusIntervalUs = 30000;

// Blends a subtitle rectangle into a planar YUV 4:2:0 picture: luma with the rectangle's
// alpha, chroma with the mean alpha of each 2x2 block.
void blendSubtitle(AVFrame *dst, const AVSubtitleRect *r)
{
    const int x0 = FFMAX(0, r->x), y0 = FFMAX(0, r->y);
    const int x1 = FFMIN(dst->width, r->x + r->w), y1 = FFMIN(dst->height, r->y + r->h);
    if (x0 >= x1 || y0 >= y1)
        return;
    const uint8_t *srcY = r->data[0], *srcU = r->data[1], *srcV = r->data[2], *srcA = r->data[3];
    for (int y = y0; y < y1; ++y) {
        uint8_t *row = dst->data[0] + y * dst->linesize[0];
        const uint8_t *sy = srcY + (y - r->y) * r->linesize[0];
        const uint8_t *sa = srcA + (y - r->y) * r->linesize[3];
        for (int x = x0; x < x1; ++x) {
            const int a = sa[x - r->x];
            row[x] = uint8_t((sy[x - r->x] * a + row[x] * (255 - a)) / 255);
        }
    }
    for (int cy = y0 / 2; cy < (y1 + 1) / 2; ++cy) {
        uint8_t *rowU = dst->data[1] + cy * dst->linesize[1];
        uint8_t *rowV = dst->data[2] + cy * dst->linesize[2];
        const int sy = cy - r->y / 2;
        if (sy < 0 || sy >= (r->h + 1) / 2)
            continue;
        for (int cx = x0 / 2; cx < (x1 + 1) / 2; ++cx) {
            const int sx = cx - r->x / 2;
            if (sx < 0 || sx >= (r->w + 1) / 2)
                continue;
            int sum = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int ly = 2 * sy + dy, lx = 2 * sx + dx;
                    if (ly < r->h && lx < r->w) {
                        sum += srcA[ly * r->linesize[3] + lx];
                        ++n;
                    }
                }
            }
            const int a = n ? sum / n : 0;
            const int u = srcU[sy * r->linesize[1] + sx], v = srcV[sy * r->linesize[2] + sx];
            rowU[cx] = uint8_t((u * a + rowU[cx] * (255 - a)) / 255);
            rowV[cx] = uint8_t((v * a + rowV[cx] * (255 - a)) / 255);
        }
    }
}

// The pixel format of a drawing surface, in the library's terms; AV_PIX_FMT_NONE when it is
// none the library writes.
AVPixelFormat surfacePixelFormat(const SDL_Surface *surface)
{
    const SDL_PixelFormat *f = surface->format;
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    switch (f->BitsPerPixel) {
    case 32:
        if (f->Rmask == 0x00ff0000 && f->Gmask == 0x0000ff00 && f->Bmask == 0x000000ff)
            return little ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_0RGB;
        if (f->Rmask == 0x000000ff && f->Gmask == 0x0000ff00 && f->Bmask == 0x00ff0000)
            return little ? AV_PIX_FMT_RGB0 : AV_PIX_FMT_0BGR;
        break;
    case 24:
        if (f->Rmask == 0xff0000 && f->Gmask == 0x00ff00 && f->Bmask == 0x0000ff)
            return little ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24;
        if (f->Rmask == 0x0000ff && f->Gmask == 0x00ff00 && f->Bmask == 0xff0000)
            return little ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_BGR24;
        break;
    case 16:
        if (f->Rmask == 0xf800 && f->Gmask == 0x07e0 && f->Bmask == 0x001f)
            return little ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB565BE;
        break;
    case 15:
        if (f->Rmask == 0x7c00 && f->Gmask == 0x03e0 && f->Bmask == 0x001f)
            return little ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB555BE;
        break;
    default:
        break;
    }
    return AV_PIX_FMT_NONE;
}
} // namespace

int MediaEngine::openVideoMode(bool force, int pictureWidth, int pictureHeight, int sarNum, int sarDen)
{
    VideoState *is = m_state;
    if (pictureWidth > 0 && pictureHeight > 0) {
        const DisplayRect r = computeDisplayRect(0, 0, INT_MAX, pictureHeight, pictureWidth, pictureHeight,
                                                 AVRational{sarNum, sarDen});
        m_defaultWidth = r.w;
        m_defaultHeight = r.h;
    }
    int w = m_drawWidth > 0 ? m_drawWidth : m_defaultWidth;
    const int h = m_drawHeight > 0 ? m_drawHeight : m_defaultHeight;
    w = FFMIN(16383, w);
    SDL_Surface *screen = surfaceOf(m_surface);
    if (screen && is->width == screen->w && screen->w == w && is->height == screen->h && screen->h == h && !force)
        return 0;
    const Uint32 flags = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_HWACCEL | SDL_RESIZABLE;
    screen = SDL_SetVideoMode(w, h, 0, flags);
    // Overlays need at least 16 bits per pixel; a palette surface (the dummy driver) gets 32.
    if (screen && screen->format->BitsPerPixel < 16)
        screen = SDL_SetVideoMode(w, h, 32, flags);
    if (!screen) {
        m_surface = nullptr;
        qCWarning(lcMedia) << "media engine: no picture surface:" << w << h << SDL_GetError();
        stopWithError(QStringLiteral("无法显示画面"));
        return -1;
    }
    SDL_WM_SetCaption(is->fileName.c_str(), is->fileName.c_str());
    // A new surface: the way pictures reach it is decided again at the next picture.
    if (is->overlay) {
        SDL_FreeYUVOverlay(is->overlay);
        is->overlay = nullptr;
    }
    is->pictureWay = PictureWay::Undecided;
    m_surface = screen;
    is->width = screen->w;
    is->height = screen->h;
    return 0;
}

void MediaEngine::refresh(double *remaining)
{
    VideoState *is = m_state;
    if (is->showMode != ShowVideo && is->audioStream) {
        const double time = systemTime();
        if (is->refreshNow || is->lastVisualTime + VisualRefreshInterval < time) {
            displayAudioVisual();
            is->lastVisualTime = time;
        }
        *remaining = FFMIN(*remaining, is->lastVisualTime + VisualRefreshInterval - time);
        if (!m_state)
            return;
    }

    if (is->videoStream) {
        DecodedFrameQueue *pq = &is->pictureQueue;
        int redisplay = 0;
        if (is->refreshNow)
            redisplay = frameQueuePrevious(pq);
        // A seek asked and not yet carried out: what is queued is of the place left, or of an
        // older seek's decode-on; none of it is shown any more (the read thread's flush ends its
        // serial, and it is dropped below); look again soon.
        const bool seekAsked = is->seekPending && !redisplay;
        if (seekAsked || frameQueueRemaining(pq) == 0)
            *remaining = FFMIN(*remaining, RefreshRate); // look again soon for a picture decoded
    retry:
        if (frameQueueRemaining(pq) > 0) {
            QueuedFrame *lastvp = frameQueuePeekLast(pq);
            QueuedFrame *vp = frameQueuePeek(pq);
            if (vp->serial != is->videoPackets.serial) {
                frameQueueNext(pq);
                redisplay = 0;
                goto retry;
            }
            if (seekAsked)
                goto report; // as for a picture not due yet
            if (lastvp->serial != vp->serial && !redisplay) {
                is->frameTimer = systemTime();
                is->frameTimerSerial = vp->serial;
            }
            if (!is->paused) {
                const double master = masterClock(is);
                if (std::isnan(master) && is->audioStream && clockSerial(&is->videoClock) == vp->serial && !redisplay
                    && !is->stepping) {
                    // A picture of this place is on screen; the next ones wait until the clock of
                    // the sound tells where the sound is, or that none plays here (pictures that
                    // begin after the sound would run ahead of it).
                    *remaining = FFMIN(*remaining, RefreshRate);
                    goto report;
                }
                const double lastDuration = pictureDuration(lastvp, vp, is->maxFrameDuration);
                const double delay = redisplay ? 0.0
                    : presentationDelay(lastDuration, clockGet(&is->videoClock) - master, is->maxFrameDuration);
                const double time = systemTime();
                if (time < is->frameTimer + delay && !redisplay) {
                    *remaining = FFMIN(is->frameTimer + delay - time, *remaining);
                    // Looked at again within the picture's own time at the most: the clock of the
                    // sound may move on in a jump on a busy machine, and the next picture with it.
                    *remaining = FFMIN(*remaining, FFMAX(MovingPictureWait, lastDuration));
                    // The picture on screen stays (a slide held for seconds): the position
                    // goes on being told meanwhile.
                    goto report;
                }
                is->frameTimer += delay;
                // Where the pictures' clock is the master, the picture timer is that clock from
                // the first picture shown at this place on: a picture shown late tells its time
                // as of when it was due, and the late ones after it are dropped until the
                // pictures are back on time. (Started again from now, the clock would lose what
                // a busy machine held this thread back by, and the sound still to come would
                // begin that much late.)
                const bool ownClock = picturesLead(is) && is->frameTimerSerial == vp->serial
                    && clockSerial(&is->videoClock) == vp->serial;
                if (delay > 0 && time - is->frameTimer > SyncThresholdMax && !ownClock) {
                    is->frameTimer = time;
                    is->frameTimerSerial = vp->serial;
                }

                SDL_mutexP(pq->mutex);
                if (!redisplay && !std::isnan(vp->pts)) {
                    clockSetAt(&is->videoClock, vp->pts, vp->serial, ownClock ? FFMIN(time, is->frameTimer) : time);
                    clockSyncToSlave(&is->externalClock, &is->videoClock);
                }
                SDL_mutexV(pq->mutex);

                if (frameQueueRemaining(pq) > 1) {
                    QueuedFrame *nextvp = frameQueuePeekNext(pq);
                    const double duration = pictureDuration(vp, nextvp, is->maxFrameDuration);
                    if (!is->stepping && time > is->frameTimer + duration) {
                        if (!redisplay)
                            ++is->lateDrops;
                        frameQueueNext(pq);
                        redisplay = 0;
                        goto retry;
                    }
                }

                if (is->subtitleStream) {
                    DecodedFrameQueue *sq = &is->subtitleQueue;
                    const double videoPts = clockPts(&is->videoClock);
                    while (frameQueueRemaining(sq) > 0) {
                        QueuedFrame *sp = frameQueuePeek(sq);
                        QueuedFrame *sp2 = frameQueueRemaining(sq) > 1 ? frameQueuePeekNext(sq) : nullptr;
                        if (sp->serial != is->subtitlePackets.serial
                            || videoPts > sp->pts + sp->sub.end_display_time / 1000.0
                            || (sp2 && videoPts > sp2->pts + sp2->sub.start_display_time / 1000.0))
                            frameQueueNext(sq);
                        else
                            break;
                    }
                }
            }
            // Display.
            if (is->showMode == ShowVideo)
                displayPicture();
            if (!m_state)
                return;
            // The next picture is due about a picture's time after this one was due (counted
            // from the picture timer, not from now: a turn that comes a little late does not
            // push every later picture back until one has to be dropped).
            if (vp->duration > 0)
                *remaining = FFMIN(*remaining, FFMAX(0.0, is->frameTimer + vp->duration - m_turnStart));
            else
                *remaining = FFMIN(*remaining, MovingPictureWait);
            frameQueueNext(pq);
            if (is->stepping && !is->paused) {
                mediaengine::togglePause(is);
                emit pausedChanged(true);
                if (!m_state)
                    return;
            }
        }
    }
    is->refreshNow = 0;
report:
    const qint64 now = av_gettime_relative();
    if (!m_lastStatusTime || now - m_lastStatusTime >= StatusIntervalUs)
        statusUpdate();
}

void MediaEngine::fillBlackBorders(int x, int y, int w, int h)
{
    VideoState *is = m_state;
    SDL_Surface *screen = surfaceOf(m_surface);
    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    const int left = x - is->left, right = is->width - w - left;
    const int top = y - is->top, bottom = is->height - h - top;
    fillRect(screen, is->left, is->top, left, is->height, black);
    fillRect(screen, is->left + is->width - right, is->top, right, is->height, black);
    fillRect(screen, is->left + left, is->top, is->width - left - right, top, black);
    fillRect(screen, is->left + left, is->top + is->height - bottom, is->width - left - right, bottom, black);
    SDL_UpdateRect(screen, is->left, is->top, is->width, is->height);
}

bool MediaEngine::drawPicture(const AVFrame *picture, const SDL_Rect &rect)
{
    VideoState *is = m_state;
    SDL_Surface *screen = surfaceOf(m_surface);
    if (is->pictureWay == PictureWay::Undecided) {
        // Where the display scales YUV pictures itself (an overlay of the video hardware), the
        // picture goes to it as it is; elsewhere the library converts it straight into the
        // drawing area, at its size and in its pixel format (the display's own software
        // conversion costs several times more).
        is->overlay = SDL_CreateYUVOverlay(picture->width, picture->height, SDL_YV12_OVERLAY, screen);
        if (is->overlay && (is->overlay->hw_overlay || m_drawThroughOverlay)) {
            is->pictureWay = PictureWay::Overlay;
        } else {
            if (is->overlay)
                SDL_FreeYUVOverlay(is->overlay);
            is->overlay = nullptr;
            is->surfaceFormat = surfacePixelFormat(screen);
            is->pictureWay = is->surfaceFormat != AV_PIX_FMT_NONE ? PictureWay::Convert : PictureWay::Overlay;
        }
    }
    if (is->pictureWay == PictureWay::Overlay) {
        if (is->overlay && (is->overlay->w != picture->width || is->overlay->h != picture->height)) {
            SDL_FreeYUVOverlay(is->overlay);
            is->overlay = nullptr;
        }
        if (!is->overlay)
            is->overlay = SDL_CreateYUVOverlay(picture->width, picture->height, SDL_YV12_OVERLAY, screen);
        SDL_Overlay *o = is->overlay;
        if (!o || o->pitches[0] < picture->width) {
            stopWithError(QStringLiteral("画面尺寸%1×%2无法显示").arg(picture->width).arg(picture->height));
            return false;
        }
        const ScalerKey key{picture->width, picture->height, picture->format, picture->width, picture->height,
                            AV_PIX_FMT_YUV420P};
        if (!is->pictureScaler || !(key == is->pictureScalerKey)) {
            sws_freeContext(is->pictureScaler);
            is->pictureScaler = sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format),
                                               picture->width, picture->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                               nullptr, nullptr, nullptr);
            is->pictureScalerKey = key;
        }
        if (!is->pictureScaler) {
            stopWithError(QStringLiteral("画面无法转换"));
            return false;
        }
        SDL_LockYUVOverlay(o);
        // YV12: the second plane is V, the third U.
        uint8_t *data[4] = {o->pixels[0], o->pixels[2], o->pixels[1], nullptr};
        int linesize[4] = {o->pitches[0], o->pitches[2], o->pitches[1], 0};
        sws_scale(is->pictureScaler, picture->data, picture->linesize, 0, picture->height, data, linesize);
        SDL_UnlockYUVOverlay(o);
        SDL_Rect at = rect;
        SDL_DisplayYUVOverlay(o, &at);
        return true;
    }
    // Converted and scaled into the drawing area as the window shows it. The converter is made
    // again only when what it converts changes (the library's own cache takes a 32-bit format
    // without alpha for another one and would make it anew for every picture).
    const ScalerKey key{picture->width, picture->height, picture->format, rect.w, rect.h, is->surfaceFormat};
    if (!is->pictureScaler || !(key == is->pictureScalerKey)) {
        sws_freeContext(is->pictureScaler);
        is->pictureScaler = sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format), rect.w,
                                           rect.h, is->surfaceFormat, SWS_BICUBIC, nullptr, nullptr, nullptr);
        is->pictureScalerKey = key;
    }
    if (!is->pictureScaler) {
        stopWithError(QStringLiteral("画面无法转换"));
        return false;
    }
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0)
        return true; // the surface is busy: this picture is not drawn
    const int bytes = screen->format->BytesPerPixel;
    uint8_t *data[4] = {static_cast<uint8_t *>(screen->pixels) + rect.y * screen->pitch + rect.x * bytes, nullptr,
                        nullptr, nullptr};
    int linesize[4] = {screen->pitch, 0, 0, 0};
    sws_scale(is->pictureScaler, picture->data, picture->linesize, 0, picture->height, data, linesize);
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    SDL_UpdateRect(screen, rect.x, rect.y, rect.w, rect.h);
    return true;
}

const AVFrame *MediaEngine::pictureWithSubtitle(const QueuedFrame *vp)
{
    VideoState *is = m_state;
    if (!is->subtitleStream || frameQueueRemaining(&is->subtitleQueue) <= 0)
        return vp->frame;
    QueuedFrame *sp = frameQueuePeek(&is->subtitleQueue);
    if (!sp->hasSubtitle || vp->pts < sp->pts + sp->sub.start_display_time / 1000.0)
        return vp->frame;
    // A copy of the picture in planar 4:2:0, the subtitle blended in (the queued picture stays
    // as decoded: it may be shown again).
    if (!is->subtitledPicture)
        is->subtitledPicture = av_frame_alloc();
    AVFrame *out = is->subtitledPicture;
    const AVFrame *in = vp->frame;
    if (!out)
        return in;
    if (out->width != in->width || out->height != in->height || out->format != AV_PIX_FMT_YUV420P) {
        av_frame_unref(out);
        out->width = in->width;
        out->height = in->height;
        out->format = AV_PIX_FMT_YUV420P;
        if (av_frame_get_buffer(out, 0) < 0)
            return in;
    }
    is->subtitlePictureScaler = sws_getCachedContext(is->subtitlePictureScaler, in->width, in->height,
                                                     AVPixelFormat(in->format), in->width, in->height,
                                                     AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (!is->subtitlePictureScaler)
        return in;
    sws_scale(is->subtitlePictureScaler, in->data, in->linesize, 0, in->height, out->data, out->linesize);
    for (unsigned i = 0; i < sp->sub.num_rects; ++i)
        blendSubtitle(out, sp->sub.rects[i]);
    return out;
}

void MediaEngine::displayPicture()
{
    VideoState *is = m_state;
    QueuedFrame *vp = frameQueuePeek(&is->pictureQueue);
    if (!vp->frame || !vp->frame->data[0])
        return;
    if (!m_surface && openVideoMode(false, vp->width, vp->height, vp->sar.num, vp->sar.den) < 0)
        return;
    const DisplayRect r = computeDisplayRect(is->left, is->top, is->width, is->height, vp->width, vp->height, vp->sar);
    SDL_Rect rect{Sint16(r.x), Sint16(r.y), Uint16(r.w), Uint16(r.h)};
    if (!drawPicture(pictureWithSubtitle(vp), rect))
        return;
    m_shownPictureSeconds = vp->pts;
    if (m_shownPictureObserver)
        m_shownPictureObserver(vp->pts);
    if (rect.x != is->lastDisplayRect.x || rect.y != is->lastDisplayRect.y || rect.w != is->lastDisplayRect.w
        || rect.h != is->lastDisplayRect.h || is->refreshNow) {
        fillBlackBorders(r.x, r.y, r.w, r.h);
        is->lastDisplayRect = rect;
    }
}
