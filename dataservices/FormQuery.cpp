/*
 * Keeps key and encoded-value pairs in the order added and joins them into a query. encoded() is
 * masked() with no key hidden, and url() appends that to an address. Keys are percent-encoded only
 * when joined.
 */
#include "dataservices/FormQuery.h"

QByteArray FormQuery::encode(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

FormQuery &FormQuery::add(const QString &key, const QString &value)
{
    return addEncoded(key, encode(value));
}

FormQuery &FormQuery::addEncoded(const QString &key, const QByteArray &encodedValue)
{
    m_items.append(qMakePair(key, encodedValue));
    return *this;
}

QByteArray FormQuery::encoded() const
{
    return masked({});
}

QByteArray FormQuery::masked(const QStringList &hiddenKeys) const
{
    int size = 0;
    // Each pair needs its key, its value, "=" and "&". Encoded keys can be longer, so this
    // reservation is only a size hint.
    for (const auto &item : m_items)
        size += item.first.size() + item.second.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const auto &item : m_items) {
        if (!out.isEmpty())
            out += '&';
        out += encode(item.first);
        out += '=';
        out += hiddenKeys.contains(item.first) ? QByteArray("***") : item.second;
    }
    return out;
}

QUrl FormQuery::url(const QString &address) const
{
    // With StrictMode, a result that does not strictly conform gives an invalid QUrl.
    return QUrl::fromEncoded(QUrl(address).toEncoded() + '?' + encoded(), QUrl::StrictMode);
}
