#pragma once
// What a write of the bank came to: ok, or the failure's text ("%1:%2", the statement and the
// driver's error, as the per-thread last error keeps it) and its code (the database's own result
// code when it gave one, such as 13 for a full disk; -1 otherwise).

#include <QString>

class BankResult
{
public:
    static BankResult success() { return BankResult(); }
    static BankResult failure(const QString &error, int code = -1) { return BankResult(error, code); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    // Empty when ok.
    QString error() const { return m_error; }
    // 0 when ok.
    int code() const { return m_code; }

private:
    BankResult() = default;
    BankResult(const QString &error, int code) : m_ok(false), m_error(error), m_code(code) {}

    bool m_ok = true;
    QString m_error;
    int m_code = 0;
};
