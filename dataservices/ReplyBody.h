#pragma once
// The body of a web reply as it arrived, in the pieces it came in. A large body (the
// synchronisation's download, up to its bound) is never copied into one block: takeReader()
// reads it from its start and lets go of each piece once it has been read, so the memory the
// body holds goes down while what is made of it (the records) grows.
//
// A value type (its pieces are shared, not copied); any thread, one at a time.

#include <QByteArray>
#include <QMetaType>
#include <QVector>

#include <memory>

class QIODevice;

class ReplyBody
{
public:
    ReplyBody() = default;
    explicit ReplyBody(const QByteArray &whole) { append(whole); }

    void append(const QByteArray &piece);
    // Appends the pieces of other (which is left empty).
    void append(ReplyBody &&other);
    void clear();

    qint64 size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // The first n bytes (fewer when the body is shorter).
    QByteArray first(int n) const;
    // The whole body in one block (for small bodies: an answer, a page).
    QByteArray toByteArray() const;
    // The bytes before the first NUL byte (the whole body when there is none): where the text of
    // a body ends.
    qint64 textSize() const { return m_nulAt >= 0 ? m_nulAt : m_size; }
    // True when the text holds nothing but ASCII white space.
    bool isBlankText() const;

    // A sequential device that reads the body (up to its first NUL byte when textOnly) from its
    // start, letting go of every piece once read. It takes the body: this one is empty after.
    std::unique_ptr<QIODevice> takeReader(bool textOnly);

private:
    QVector<QByteArray> m_pieces;
    qint64 m_size = 0;
    qint64 m_nulAt = -1; // offset of the first NUL byte, -1 while none came
};

Q_DECLARE_METATYPE(ReplyBody)
