#pragma once
// Process-wide shared state of studydesk: subject facts from the bank, the program's version,
// the bank folder and its Config.ini helpers. The edition (core/InstalledEdition.h), the user's
// account (core/Account.h) and the modules of the bank (core/ModuleSet.h) are types of their own;
// the skin and the skin table are the theme's (widgets/Theme.h), style sheets the widgets'
// (widgets/DialogStyles.h).

#include <QObject>
#include <QString>

#include "core/Kinds.h"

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

    // Red and green raised by 20 (at most 255); "0,0,0,255" for a malformed colour.
    static QString lightenColor(const QString &color);
    // Days from the second date ("yyyy-MM-dd") to the first; 0 when either is not a date.
    static int daysBetween(const QString &first, const QString &second);

    bool isDataSynchronization = true;
    QString dbPath;
    QString subjectTitle;
    QString sysTypeISN;
    QString subjectCode;
    QString sysDataSynchronization;
    QString sysTypeGoods;
    QString version;

private:
    PublicData();
    ~PublicData() override;
};
