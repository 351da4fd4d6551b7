#include "dataservices/FormQuery.h"

#include <QStringList>

FormQuery &FormQuery::add(const QString &key, const QString &value)
{
    m_items.append(qMakePair(key, value));
    return *this;
}

QByteArray FormQuery::encoded() const
{
    return masked({});
}

QByteArray FormQuery::masked(const QStringList &hiddenKeys) const
{
    QByteArray out;
    for (const auto &item : m_items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(item.first);
        out += '=';
        out += hiddenKeys.contains(item.first) ? QByteArray("***") : QUrl::toPercentEncoding(item.second);
    }
    return out;
}

QUrl FormQuery::url(const QString &address) const
{
    return QUrl::fromEncoded(QUrl(address).toEncoded() + '?' + encoded(), QUrl::StrictMode);
}
