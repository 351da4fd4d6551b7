#pragma once
// What an operation on the bank came to: its value, or what failed. Every statement method of
// the data layer returns one; nothing is left behind to be read afterwards.
//
//     BankResult<QVector<ChapterRow>> rows = bank.chapters().children(parentId);
//     if (!rows)
//         return rows.bankError();   // hands the failure on, as another result's failure
//     use(*rows);
//
// The failure holds the data layer's text ("%1:%2": the statement and the database's words) and
// the database's own result code when it gave one (such as 13 for a full disk; -1 otherwise).
// A result is [[nodiscard]]: dropping one unread does not compile (the build makes the warning
// an error, -Werror=unused-result).
//
// What cannot be written by mistake:
// * A number, a flag, an enum or a pointer is a success only when said so:
//   `return BankResult<int>(count);` (or success(count)); an old-style `return -1;` does not
//   compile. A record, a list or a text converts as before (`return rows;`).
// * A success without a value is said so: `return BankResult<>::success();`. `return {};` does
//   not compile (it read as a success where a failure may have been meant).
// * The value of a failure is never read: value(), * and -> stop the program with the failure's
//   text when the result is a failure (in a release build too).
// * The failure of a success is never read: bankError() of a success stops a build with
//   assertions (the debug and test builds); error() and code() may be asked of either.

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include <utility>

// What failed, in the data layer's words, and what it means for the user (its kind).
//
// The kind is decided by the database's result code, never by the text: several codes mean one
// thing to the user, so each kind stands for all of them (the extended codes, code >> 8, are
// their primary code's):
//
//     kind          codes                          what the user is told
//     ReadOnly      SQLITE_READONLY, SQLITE_PERM   the bank's file cannot be written
//     CannotOpen    SQLITE_CANTOPEN                a file of the bank cannot be opened or made:
//                                                  on a write, the journal beside the bank, so
//                                                  its folder takes no new file (no permission,
//                                                  a read-only disk)
//     DiskFull      SQLITE_FULL                    the disk is full
//     Busy          SQLITE_BUSY, SQLITE_LOCKED     another program (or connection) holds the lock
//     Damaged       SQLITE_CORRUPT, SQLITE_NOTADB  the file is damaged (or not a bank)
//     Other         any other code, or none (-1)
struct BankError
{
    enum class Kind { Other, ReadOnly, CannotOpen, DiskFull, Busy, Damaged };

    QString text;
    int code = -1; // the database's result code, where the failure has one

    Kind kind() const { return kindOf(code); }
    static Kind kindOf(int code)
    {
        if (code < 0)
            return Kind::Other;
        switch (code & 0xff) {
        case 8: // SQLITE_READONLY
        case 3: // SQLITE_PERM
            return Kind::ReadOnly;
        case 14: // SQLITE_CANTOPEN
            return Kind::CannotOpen;
        case 13: // SQLITE_FULL
            return Kind::DiskFull;
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return Kind::Busy;
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return Kind::Damaged;
        default:
            return Kind::Other;
        }
    }
};

namespace BankResultDetail {
// A value that reads like a failure's code or flag (-1, false, a null pointer): a success of
// such a type is made explicitly.
template <class T>
constexpr bool kExplicitValue = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>;

// The value of a failure was asked for: a fault of the caller, never a state to go on from.
[[noreturn]] inline void valueOfFailure(const QString &error)
{
    qFatal("BankResult: the value of a failure was read (%s)", qPrintable(error));
}

// The failure of a success was asked for (to hand on as a failure that did not happen).
inline void checkFailure(bool ok)
{
    Q_ASSERT_X(!ok, "BankResult::bankError", "the failure of a success was read");
    Q_UNUSED(ok);
}
} // namespace BankResultDetail

template <class T = void>
class [[nodiscard]] BankResult
{
public:
    // A success holding value: a record, a list or a text converts implicitly...
    template <class U = T, std::enable_if_t<std::is_same_v<U, T> && !BankResultDetail::kExplicitValue<U>, int> = 0>
    BankResult(T value) : m_value(std::move(value)) {}
    // ...a number, a flag, an enum or a pointer only when said so.
    template <class U = T, std::enable_if_t<std::is_same_v<U, T> && BankResultDetail::kExplicitValue<U>, int> = 0>
    explicit BankResult(T value) : m_value(std::move(value)) {}
    // A failure.
    BankResult(BankError error) : m_error(std::move(error)) {}
    static BankResult success(T value) { return BankResult(std::move(value)); }
    static BankResult failure(const QString &text, int code = -1) { return BankResult(BankError{text, code}); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only of a success (a failure stops the program).
    const T &value() const & { return checked(); }
    T &value() & { return checked(); }
    T &&value() && { return std::move(checked()); }
    const T &operator*() const & { return checked(); }
    T &operator*() & { return checked(); }
    T &&operator*() && { return std::move(checked()); }
    const T *operator->() const { return &checked(); }
    T *operator->() { return &checked(); }
    // The value of a success, else fallback.
    T valueOr(T fallback) const { return ok() ? *m_value : std::move(fallback); }

    // Empty when ok.
    QString error() const { return ok() ? QString() : m_error.text; }
    // 0 when ok.
    int code() const { return ok() ? 0 : m_error.code; }
    // The failure, to hand on as another result's (only of a failure).
    const BankError &bankError() const
    {
        BankResultDetail::checkFailure(ok());
        return m_error;
    }

private:
    const T &checked() const
    {
        if (Q_UNLIKELY(!m_value))
            BankResultDetail::valueOfFailure(m_error.text);
        return *m_value;
    }
    T &checked()
    {
        if (Q_UNLIKELY(!m_value))
            BankResultDetail::valueOfFailure(m_error.text);
        return *m_value;
    }

    std::optional<T> m_value;
    BankError m_error;
};

// A result without a value: ok, or what failed.
template <>
class [[nodiscard]] BankResult<void>
{
public:
    BankResult(BankError error) : m_ok(false), m_error(std::move(error)) {}
    static BankResult success() { return BankResult(); }
    static BankResult failure(const QString &text, int code = -1) { return BankResult(BankError{text, code}); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    // Empty when ok.
    QString error() const { return m_ok ? QString() : m_error.text; }
    // 0 when ok.
    int code() const { return m_ok ? 0 : m_error.code; }
    // The failure, to hand on as another result's (only of a failure).
    const BankError &bankError() const
    {
        BankResultDetail::checkFailure(m_ok);
        return m_error;
    }

private:
    // A success only through success(): `return {};` and a result made empty to be set later
    // do not compile.
    BankResult() = default;

    bool m_ok = true;
    BankError m_error;
};

// A failure may travel in a signal (a list's load that ended early, say).
Q_DECLARE_METATYPE(BankError)
