/*
 * Runs single statements on the shared SqliteClass connection. Each holds SqlLock for the whole
 * query and its reading, and returns -1 when runQuery fails, otherwise 0. The reads copy columns
 * into caller-given references or into newly allocated records.
 */
#include "ShellQueries.h"

#include <QSqlQuery>

#include "PublicData.h"
#include "Records.h"
#include "SqliteClass.h"

namespace ShellQueries {

int getSysConfig(const QString &key, QString &value, QString &memo)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    QSqlQuery q(db->database());
    if (!db->runQuery(q, QStringLiteral("select value,memo from sysConfig  where key=?"), {key}))
        return -1;
    // Every row is read in turn, so when several rows match, the last one's value and memo are
    // left in the outputs.
    while (q.next()) {
        value = q.value(0).toString();
        memo = q.value(1).toString();
    }
    return 0;
}

int updateSysConfig(const QString &key, const QString &value)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    QSqlQuery q(db->database());
    if (!db->runQuery(q, QStringLiteral("update sysConfig set value=? where key = ?"), {value, key}))
        return -1;
    return 0;
}

int loadUserData(QList<UserData *> &list)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    PublicData *data = PublicData::getPublicData();
    SqlLock lock(db);
    QSqlQuery q(db->database());
    if (!db->runQuery(q, QStringLiteral("select * from sysRegInfo ")))
        return -1;
    while (q.next()) {
        auto *user = new UserData;
        // Columns 1, 6 and 7 go into texts 6, 7 and 9; PublicData is overwritten per row, so it
        // keeps the last row's phone and id.
        user->text[6] = q.value(1).toString();
        user->text[7] = q.value(6).toString();
        user->text[9] = q.value(7).toString();
        list.append(user);
        data->userMobile = user->text[7];
        data->userIdCard = user->text[9];
    }
    return 0;
}

}
