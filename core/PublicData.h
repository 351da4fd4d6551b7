#pragma once
// Process-wide shared state of studydesk: edition, subject facts from the bank, skins, module
// flags, the user's account identifiers and small helpers many pages share.

#include <QMap>
#include <QObject>
#include <QString>

#include "core/Kinds.h"

class QByteArray;
class QFont;
class QNetworkRequest;

// Main and light colour of one skin (colour texts "r,g,b,a").
class SkinColors
{
public:
    SkinColors() = default;
    SkinColors(const QString &main, const QString &light) : mainColor(main), lightColor(light) {}

    QString mainColor;
    QString lightColor;
};

class PublicData : public QObject
{
    Q_OBJECT
public:
    static PublicData *getPublicData();

    // One key of Config.ini (program folder), "Section/Key".
    void setConfigValue(const QString &key, const QString &value);
    QString getConfigValue(const QString &key);
    // Sets isDataSynchronization and stores it as "AppModel/IsDataSycnchronization" ("1"/"0").
    void setDataSynchronization(bool on);
    // The two product headers every web request of ours carries.
    void setRequestHeaders(QNetworkRequest &request) const;

    // Appends the GB2312 percent-encoding of text to out (nothing when GB2312 cannot encode it).
    static void urlEncodeGb2312(const QString &text, QByteArray &out);
    // The text, elided on the right to width when it does not fit.
    static QString elideText(const QFont &font, const QString &text, int width);
    // Red and green raised by 20 (at most 255); "0,0,0,255" for a malformed colour.
    static QString lightenColor(const QString &color);
    // Days from the second date ("yyyy-MM-dd") to the first; 0 when either is not a date.
    static int daysBetween(const QString &first, const QString &second);

    // Style sheets built from colour texts.
    QString tabBarStyle(const QString &color) const;
    QString tableWidgetStyle(const QString &color) const;
    QString tableViewStyle(const QString &color) const;
    enum class Tree { View, Widget }; // a QTreeView, a QTreeWidget
    QString treeStyle(const QString &color, Tree tree) const;
    QString progressBarStyle() const;

    // The skin the program uses for a stored name: the name itself when the table knows it,
    // else the first skin of the table ("blue").
    QString knownSkinName(const QString &name) const;
    static QString firstSkinName();
    // The agent id of an edition: its code, 282 for the maker's own.
    static int agentIdFor(Edition edition);
    // The edition of the stored code (logoType).
    Edition edition() const { return editionFromStored(logoType); }

    QString logoDir = QStringLiteral("Logo");
    QString logoPath;
    QString bigLogoPath;
    int logoType = 0; // the edition's code as "Logo/Type" stores it; read it through edition()
    int agentId = 282;
    int proxyType = 0;
    QString proxyButtonPath;
    QString proxyButtonText1;
    QString proxyButtonText2;
    QString proxyButtonText3;
    QString proxyLogo;
    QString skinName;
    QString lightColor;
    QString mainColor;
    QString skinColor;
    bool isDataSynchronization = true;
    QString dbPath;
    QString contactText;
    QString subjectTitle;
    QString sysTypeISN;
    QString sysKeMu;
    QString userMobile;
    QString userIdCard;
    QString sysDataSynchronization;
    QString sysTypeGoods;
    QString macId;
    QString version;
    bool goodsHave2 = false;
    bool goodsHave4 = false;
    bool goodsHave1 = false;
    bool goodsHave7 = false;
    bool goodsHave8 = false;
    bool goodsHave9 = false;
    QMap<QString, SkinColors *> skinTable;

private:
    PublicData();
    ~PublicData() override;
};
