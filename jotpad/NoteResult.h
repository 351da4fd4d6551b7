#pragma once
// What an operation of the note store (jotpad/NoteStore.h) came to: its value, or what failed.
//
//     const NoteResult<QVector<NoteRecord>> notes = NoteStore::instance().dayNotes(day);
//     if (!notes)
//         tell(notes.failure());     // what failed, by kind
//     show(*notes);
//
// A failure is decided by the database's result code, never by its text (and, for a file that
// cannot be opened or written, by what the file system says of it and its folder): the kind
// says what the user is told (jotpad/StoreNotice.h); the text (statement and the driver's
// words) is for the log. A result is [[nodiscard]]; it is made only through success() and
// failure(), so no number turns into a result by itself, and value() of a failure stops a
// debug build.

#include <QMetaType>
#include <QString>

#include <optional>
#include <utility>

namespace jotpad {

// Why the store could not do what was asked.
enum class NoteFailure {
    NotOpen,            // the store was not opened, or could not be used at start
    CannotOpen,         // the file (or its folder) cannot be opened, for no reason found
    ReadOnly,           // the file is read-only (its mode lets nobody write it), or was opened so
    NoPermission,       // this user may not write the file (another user's, say)
    Unreadable,         // this user may not read the file
    FolderReadOnly,     // the folder is read-only: no journal (or new file) can be made in it
    FolderNoPermission, // this user may not make files in the folder
    DiskReadOnly,       // the file system holding the store is read-only
    IsFolder,           // a folder stands in the file's place
    DiskFull,           // the disk is full
    Damaged,            // the file is not a note store, or is damaged
    Busy,               // another program holds the file
    Other,
};

struct NoteError
{
    NoteFailure kind = NoteFailure::Other;
    QString text;  // "statement:driver text", for the log
    int code = -1; // the database's result code, -1 where there is none

    // The kind a result code of the database stands for. Where it says that the file could
    // not be opened or written, the store then asks the file system which (fileCause).
    static NoteFailure kindOf(int code);
    // Why the file at path (of the store) cannot be opened or written, by its mode, its folder's
    // and the system's answers as this process (never by a text): the refined kind, or byCode
    // when the file and its folder may be read and written.
    static NoteFailure fileCause(const QString &path, NoteFailure byCode);
    // A failure of the database with its result code.
    static NoteError fromCode(int code, const QString &text) { return NoteError{kindOf(code), text, code}; }
};

template <class T = void>
class [[nodiscard]] NoteResult
{
public:
    static NoteResult success(T value) { return NoteResult(std::move(value)); }
    static NoteResult failure(NoteError error) { return NoteResult(std::move(error)); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only of a success.
    const T &value() const &
    {
        Q_ASSERT_X(ok(), "NoteResult::value", "the value of a failure");
        return *m_value;
    }
    T &&value() &&
    {
        Q_ASSERT_X(ok(), "NoteResult::value", "the value of a failure");
        return std::move(*m_value);
    }
    const T &operator*() const & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    const T *operator->() const { return &value(); }
    // The value of a success, else fallback.
    T valueOr(T fallback) const { return ok() ? *m_value : std::move(fallback); }

    // What failed; only of a failure.
    const NoteError &failure() const
    {
        Q_ASSERT_X(!ok(), "NoteResult::failure", "the failure of a success");
        return m_error;
    }

private:
    explicit NoteResult(T value) : m_value(std::move(value)) {}
    explicit NoteResult(NoteError error) : m_error(std::move(error)) {}

    std::optional<T> m_value;
    NoteError m_error;
};

// A result without a value: done, or what failed.
template <>
class [[nodiscard]] NoteResult<void>
{
public:
    static NoteResult success() { return NoteResult(); }
    static NoteResult failure(NoteError error) { return NoteResult(std::move(error)); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const NoteError &failure() const
    {
        Q_ASSERT_X(!m_ok, "NoteResult::failure", "the failure of a success");
        return m_error;
    }

private:
    NoteResult() = default;
    explicit NoteResult(NoteError error) : m_ok(false), m_error(std::move(error)) {}

    bool m_ok = true;
    NoteError m_error;
};

} // namespace jotpad

Q_DECLARE_METATYPE(jotpad::NoteError)
