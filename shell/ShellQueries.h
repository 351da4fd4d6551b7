#pragma once
// Data-layer operations the shell needs that SqliteClass does not offer yet. Each runs its
// statement through SqliteClass::runQuery with bound values and follows the data layer's error
// convention (-1 and the last error on failure).

#include <QList>
#include <QString>

class UserData;

namespace ShellQueries {
// TODO(datalayer): switch to SqliteClass::getSysConfig(key, value, memo).
// Value and memo of the sysConfig row of key (the last row wins; both unchanged without a row).
int getSysConfig(const QString &key, QString &value, QString &memo);
// TODO(datalayer): switch to SqliteClass::updateSysConfig(key, value).
// Sets the value of the sysConfig row of key (a missing key changes nothing and gives 0).
int updateSysConfig(const QString &key, const QString &value);
// TODO(datalayer): switch to SqliteClass::loadUserData(list).
// Appends one record per sysRegInfo row (record key, phone and second id in texts 6, 7 and 9;
// the caller deletes them) and copies the phone and second id into PublicData.
int loadUserData(QList<UserData *> &list);
}
