/*
 * Holds a reply body as the pieces it arrived in, with its total size and the offset of its first
 * NUL byte. Callers can measure, sample, test or stream the body without joining the pieces.
 * takeReader hands the pieces to a sequential read-only device that frees each piece once it has
 * been read and stops at a byte limit. That limit is the text size or the whole body, and the body
 * is empty afterwards.
 */
#include "dataservices/ReplyBody.h"

#include <QIODevice>

#include <cstring>
#include <utility>

namespace {

// Reads the pieces in order up to limit bytes; a piece is released as soon as it has been read.
class PieceReader : public QIODevice
{
public:
    PieceReader(QVector<QByteArray> pieces, qint64 limit)
        : m_pieces(std::move(pieces))
        , m_left(limit)
    {
        // Opened unbuffered, so QIODevice keeps no copy of its own and reads go straight to
        // readData.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // The bytes left within the limit plus any that QIODevice holds back, for instance after a
    // peek.
    qint64 bytesAvailable() const override { return m_left + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_left == 0 && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        // Example: pieces of 4 and 6 bytes, limit 7, maxSize 10: 4 bytes are copied and the first
        // piece is freed, then 3 of the second, and m_left reaches 0.
        while (done < maxSize && m_left > 0 && m_index < m_pieces.size()) {
            const QByteArray &piece = m_pieces.at(m_index);
            const qint64 n = qMin(qMin(maxSize - done, qint64(piece.size()) - m_offset), m_left);
            memcpy(data + done, piece.constData() + m_offset, size_t(n));
            done += n;
            m_offset += n;
            m_left -= n;
            if (m_offset == piece.size()) {
                m_pieces[m_index] = QByteArray(); // read: let go of it
                ++m_index;
                m_offset = 0;
            }
        }
        // Past the limit nothing more is read, so the remaining pieces are all released at once.
        if (m_left == 0)
            m_pieces.clear();
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QVector<QByteArray> m_pieces;
    int m_index = 0;
    qint64 m_offset = 0;
    qint64 m_left;
};

} // namespace

// Empty pieces are not stored. Only the first NUL is recorded, as an offset in the whole body: a
// NUL at index 2 of a piece appended after 100 bytes gives 102.
void ReplyBody::append(const QByteArray &piece)
{
    if (piece.isEmpty())
        return;
    if (m_nulAt < 0) {
        const int nul = piece.indexOf('\0');
        if (nul >= 0)
            m_nulAt = m_size + nul;
    }
    m_pieces.append(piece);
    m_size += piece.size();
}

void ReplyBody::append(ReplyBody &&other)
{
    // An empty body takes the other's pieces and NUL offset whole; otherwise each piece goes
    // through append, so the offset is measured within this body.
    if (isEmpty()) {
        *this = std::move(other);
    } else {
        for (const QByteArray &piece : qAsConst(other.m_pieces))
            append(piece);
    }
    other.clear();
}

void ReplyBody::clear()
{
    m_pieces.clear();
    m_size = 0;
    m_nulAt = -1;
}

QByteArray ReplyBody::first(int n) const
{
    QByteArray out;
    // Pieces are copied only until n bytes are gathered.
    for (const QByteArray &piece : m_pieces) {
        if (out.size() >= n)
            break;
        out += piece.left(n - out.size());
    }
    return out;
}

QByteArray ReplyBody::toByteArray() const
{
    // A single piece is returned as it is, without joining.
    if (m_pieces.size() == 1)
        return m_pieces.first();
    QByteArray out;
    out.reserve(int(m_size));
    for (const QByteArray &piece : m_pieces)
        out += piece;
    return out;
}

bool ReplyBody::isBlankText() const
{
    // Only the text part is examined; an empty text counts as blank.
    qint64 left = textSize();
    for (const QByteArray &piece : m_pieces) {
        for (int i = 0; i < piece.size() && left > 0; ++i, --left) {
            const char c = piece.at(i);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
                return false;
        }
        if (left == 0)
            break;
    }
    return true;
}

std::unique_ptr<QIODevice> ReplyBody::takeReader(bool textOnly)
{
    // The limit is read before the pieces move; clear afterwards resets the size and NUL offset,
    // so the body reads as empty.
    const qint64 limit = textOnly ? textSize() : m_size;
    std::unique_ptr<QIODevice> reader(new PieceReader(std::move(m_pieces), limit));
    clear();
    return reader;
}
