#pragma once
// The edition of this installation and what goes with it: its code ("Logo/Type" of Config.ini,
// 0 when absent), the agent id the web pages are asked with, the partner's logo folder, the
// partner's buttons and its contact text. The main window sets it at start from Config.ini.
//
// Threads: the GUI thread's (set at start, read by the pages it builds).

#include <QString>

#include "core/Kinds.h"

class InstalledEdition
{
public:
    static InstalledEdition &current();

    // The edition of the stored code.
    Edition edition() const { return editionFromStored(m_code); }
    // The code as "Logo/Type" stores it.
    int code() const { return m_code; }
    void setCode(int code) { m_code = code; }
    void setEdition(Edition edition) { m_code = toStored(edition); }
    // The agent id of the edition (agentIdFor).
    int agentId() const { return agentIdFor(edition()); }
    // The agent id of an edition: its code, 282 for the maker's own.
    static int agentIdFor(Edition edition);

    // The partner's pictures: the folder "Logo" of the program folder, its small and big logo
    // and the folder of the partner's button pictures.
    static QString logoDir();
    static QString logoPath();
    static QString bigLogoPath();
    static QString proxyButtonPath();

    // "Logo/ProxyType": 1 shows the partner's row on the home screen.
    int proxyType() const { return m_proxyType; }
    void setProxyType(int type) { m_proxyType = type; }
    // The texts of the partner's three buttons of the bank home page (index 0 to 2; empty: the
    // program's own buttons).
    QString proxyButtonText(int index) const;
    void setProxyButtonText(int index, const QString &text);
    // The partner's logo switch as Config.ini stores it ("1" shows it).
    QString proxyLogo() const { return m_proxyLogo; }
    void setProxyLogo(const QString &logo) { m_proxyLogo = logo; }
    // The contact text the pages show (lines kept).
    QString contactText() const { return m_contactText; }
    void setContactText(const QString &text) { m_contactText = text; }

    // Back to the state before start: code 0, nothing of a partner.
    void clear();

private:
    int m_code = 0;
    int m_proxyType = 0;
    QString m_proxyButtonTexts[3];
    QString m_proxyLogo;
    QString m_contactText;
};
