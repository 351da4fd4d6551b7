/*
 * Keeps one edition record for the whole process and derives the agent id and the partner's
 * picture paths from it. clear() resets every field by assigning a default-made record.
 */
#include "core/InstalledEdition.h"

InstalledEdition &InstalledEdition::current()
{
    static InstalledEdition edition;
    return edition;
}

int InstalledEdition::agentIdFor(Edition edition)
{
    // Every edition but Maker uses its stored code as agent id.
    return edition != Edition::Maker ? toStored(edition) : 282;
}

QString InstalledEdition::logoDir()
{
    return QStringLiteral("Logo");
}

QString InstalledEdition::logoPath()
{
    return logoDir() + QStringLiteral("/logo.png");
}

QString InstalledEdition::bigLogoPath()
{
    return logoDir() + QStringLiteral("/biglogo.png");
}

QString InstalledEdition::proxyButtonPath()
{
    return logoDir() + QStringLiteral("/ProxyButton");
}

QString InstalledEdition::proxyButtonText(int index) const
{
    // An index outside 0 to 2 reads as an empty text, and the setter ignores it.
    return index >= 0 && index < 3 ? m_proxyButtonTexts[index] : QString();
}

void InstalledEdition::setProxyButtonText(int index, const QString &text)
{
    if (index >= 0 && index < 3)
        m_proxyButtonTexts[index] = text;
}

void InstalledEdition::clear()
{
    *this = InstalledEdition();
}
