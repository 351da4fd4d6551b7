#pragma once
// The body of a download as its server encoded it (Content-Encoding), decoded as it arrives.
// A download asks for the bytes as they are ("Accept-Encoding: identity", dataservices/
// WebRequest.h), so its length is that of the bytes that travel; a server that compresses
// all the same (a file stored compressed and sent as it is stored) is decoded here, piece by
// piece, so neither the memory nor the GUI thread holds more than a piece at a time.
//
// gzip (and x-gzip) and deflate (zlib-wrapped, or raw as some servers send it) are decoded;
// identity (or none) passes through. A compressed body is whole only at its own end: the last
// block and, for gzip, the trailer whose checksum and length zlib verifies; a body cut before
// that has not ended(), whatever the connection said.

#include <QByteArray>

#include <memory>

class ContentDecoder
{
public:
    // encoding: the Content-Encoding header as the server sent it.
    explicit ContentDecoder(const QByteArray &encoding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // False for an encoding that cannot be decoded here (br, compress, a chain of several).
    bool isSupported() const { return m_supported; }
    // True for a body that is decoded (not identity).
    bool isEncoded() const { return m_encoded; }
    // The most of a compressed body given to decode() at once: its decoded bytes (at most about
    // a thousand times as many) stay a few megabytes however the body was made.
    static constexpr int kPieceBytes = 4 * 1024;
    // The decoded bytes of the next piece of the body (of an encoded body at most kPieceBytes);
    // false (and nothing more decoded) once the body is found not to be of its encoding, or
    // bytes follow its end.
    bool decode(const QByteArray &piece, QByteArray *out);
    // The encoded body reached its own end (always true for identity).
    bool ended() const { return !m_encoded || m_ended; }
    bool failed() const { return m_failed; }

private:
    struct Stream;
    bool start(int windowBits);
    std::unique_ptr<Stream> m_stream;
    bool m_supported = true;
    bool m_encoded = false;
    bool m_deflate = false;  // "deflate": a zlib wrapper, or raw when the first bytes are no wrapper
    bool m_begun = false;    // a byte went in
    bool m_ended = false;
    bool m_failed = false;
};
