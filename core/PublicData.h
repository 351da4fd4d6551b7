#pragma once
// Process-wide shared state of studydesk: edition, subject facts from the bank, skins, module
// flags, the user's account identifiers and small helpers many pages share.

#include <QMap>
#include <QObject>
#include <QString>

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

    QString logoDir = QStringLiteral("Logo");
    QString logoPath;
    QString bigLogoPath;
    int logoType = 0;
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
