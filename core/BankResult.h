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
// * The value of a failure is never read: value(), * and -> stop the program with the failure's
//   text when the result is a failure (in a release build too).

#include <QString>
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include <utility>

// What failed, in the data layer's words.
struct BankError
{
    QString text;
    int code = -1; // the database's result code, where the failure has one

    // What a failure is, by its result code: what a page tells the user and offers is decided
    // by it, never by the words of the text. An extended code (such as 1290, a write that
    // could not be synced) counts as its primary one (10).
    enum class Kind {
        ReadOnly, // 8: the bank, its folder or the connection cannot be written
        DiskFull, // 13: the disk (or the bank's size limit) is full
        Busy,     // 5, 6: another program holds the bank's lock past the wait
        Damaged,  // 11, 26: the file's pages do not read as a bank
        Other,    // any other code, and a failure without one
    };
    Kind kind() const
    {
        switch (code < 0 ? -1 : code & 0xff) {
        case 8:
            return Kind::ReadOnly;
        case 13:
            return Kind::DiskFull;
        case 5:
        case 6:
            return Kind::Busy;
        case 11:
        case 26:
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
    const BankError &bankError() const { return m_error; }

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
    BankResult() = default;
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
    const BankError &bankError() const { return m_error; }

private:
    bool m_ok = true;
    BankError m_error;
};
