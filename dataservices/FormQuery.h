#pragma once
// Query strings and form bodies of the web services: "key=value" pairs joined by "&", every
// value percent-encoded as UTF-8 (only letters, digits and "-._~" stay as they are), so "&",
// "=", "+", "#", "%" and spaces in a user's text arrive as typed.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

class FormQuery
{
public:
    FormQuery &add(const QString &key, const QString &value);
    // A value already encoded with encode() (large values are encoded off the GUI thread).
    FormQuery &addEncoded(const QString &key, const QByteArray &encodedValue);
    static QByteArray encode(const QString &value);
    // "k1=v1&k2=v2" with the values encoded.
    QByteArray encoded() const;
    // The same with the values of the given keys replaced by "***" (for the debug log).
    QByteArray masked(const QStringList &hiddenKeys) const;
    // The address followed by "?" and the encoded query.
    QUrl url(const QString &address) const;

private:
    QList<QPair<QString, QByteArray>> m_items; // key, encoded value
};
