// The repair merge of a user's previous bank with a fresh package bank. Built by its own
// task; until then it reports that it cannot merge.

#include "core/SqliteClass.h"

int SqliteClass::mergeDatabases(const QString &firstPath, const QString &secondPath, DataDelivery *delivery)
{
    Q_UNUSED(firstPath)
    Q_UNUSED(secondPath)
    Q_UNUSED(delivery)
    setLastErrorText(QStringLiteral("mergeDatabases:数据合并尚不可用"));
    return -1;
}
