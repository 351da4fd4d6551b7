#pragma once
// What an operation on the bank came to: its value, or what failed. Every statement method of
// the data layer returns one; nothing is left behind to be read afterwards.
//
//     BankResult<QVector<ChapterRow>> rows = bank.chapters().children(parentId);
//     if (!rows)
//         return rows.bankError();   // hands the failure on, as another result's failure
//     use(*rows);
//
// The failure holds the data layer's text ("%1:%2": the statement and the driver's error) and
// the database's own result code when it gave one (such as 13 for a full disk; -1 otherwise).
// A result is [[nodiscard]]: dropping one unread is a compiler warning.

#include <QMetaType>
#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

// What failed, in the data layer's words.
struct BankError
{
    QString text;
    int code = -1; // the database's result code, where the failure has one
};

template <class T = void>
class [[nodiscard]] BankResult
{
public:
    // A success holding value.
    BankResult(T value) : m_value(std::move(value)) {}
    // A failure.
    BankResult(BankError error) : m_error(std::move(error)) {}
    static BankResult failure(const QString &text, int code = -1) { return BankResult(BankError{text, code}); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only of a success.
    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T &operator*() const & { return *m_value; }
    T &operator*() & { return *m_value; }
    T &&operator*() && { return std::move(*m_value); }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }
    // The value of a success, else fallback.
    T valueOr(T fallback) const { return ok() ? *m_value : std::move(fallback); }

    // Empty when ok.
    QString error() const { return ok() ? QString() : m_error.text; }
    // 0 when ok.
    int code() const { return ok() ? 0 : m_error.code; }
    // The failure, to hand on as another result's (only of a failure).
    const BankError &bankError() const { return m_error; }

private:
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

// A failure may travel in a signal (a list's load that ended early, say).
Q_DECLARE_METATYPE(BankError)
