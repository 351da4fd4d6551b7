/*
 * Decodes a Content-Encoding body through zlib's inflate, one piece per decode() call, with a
 * single z_stream kept open between calls. The constructor picks the window bits from the header
 * name, and the body is decoded as gzip, zlib-wrapped deflate or raw deflate. decode() refills a
 * 64 KiB stack buffer until the piece is used up or the stream ends. It records begun, ended and
 * failed states, which the calls after it follow.
 */
#include "dataservices/ContentDecoder.h"

#include <zlib.h>

#include <cstring>

// Owns the z_stream so that inflateEnd runs only after a successful inflateInit2, also when
// start() replaces the stream with a new one.
struct ContentDecoder::Stream {
    z_stream z;
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

ContentDecoder::ContentDecoder(const QByteArray &encoding)
{
    const QByteArray name = encoding.trimmed().toLower();
    if (name.isEmpty() || name == "identity")
        return;
    m_encoded = true;
    if (name == "gzip" || name == "x-gzip") {
        // 16 + MAX_WBITS makes zlib read a gzip header and check its trailer.
        m_supported = start(16 + MAX_WBITS);
    } else if (name == "deflate") {
        m_deflate = true;
        m_supported = start(MAX_WBITS);
    } else {
        m_supported = false;
    }
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::start(int windowBits)
{
    m_stream.reset(new Stream);
    std::memset(&m_stream->z, 0, sizeof m_stream->z);
    m_stream->open = inflateInit2(&m_stream->z, windowBits) == Z_OK;
    return m_stream->open;
}

bool ContentDecoder::decode(const QByteArray &piece, QByteArray *out)
{
    out->clear();
    if (!m_encoded) {
        *out = piece;
        return true;
    }
    if (m_failed || !m_supported)
        return false;
    // An empty piece decodes to nothing and succeeds, even after the stream has ended.
    if (piece.isEmpty())
        return true;
    if (m_ended) {
        m_failed = true; // bytes after the end: not one body of its encoding
        return false;
    }
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
    z.avail_in = uInt(piece.size());
    char buffer[64 * 1024];
    while (z.avail_in > 0 && !m_ended) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        const int result = inflate(&z, Z_NO_FLUSH);
        const bool firstBytes = !m_begun;
        m_begun = true;
        // Only the first inflate of a "deflate" body that produced no output is retried as raw
        // deflate (negative window bits). The stream restarts and the same piece is decoded again;
        // clearing m_deflate stops a second retry.
        if (result == Z_DATA_ERROR && m_deflate && firstBytes && z.total_out == 0) {
            // "deflate" without its zlib wrapper, as some servers send it: read again as raw.
            m_deflate = false;
            if (!start(-MAX_WBITS))
                return m_failed = true, false;
            return decode(piece, out);
        }
        // Z_BUF_ERROR with output room left only means inflate wants more input, so it is not
        // counted as a failure.
        if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && z.avail_out > 0)) {
            m_failed = true;
            return false;
        }
        out->append(buffer, int(sizeof buffer - z.avail_out));
        if (result == Z_STREAM_END)
            m_ended = true;
    }
    // The stream ended inside this piece and bytes of it remain, so the body is more than one
    // stream.
    if (m_ended && z.avail_in > 0) {
        m_failed = true; // bytes after the end
        return false;
    }
    return true;
}
