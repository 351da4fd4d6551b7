#pragma once
// The repair's merge of two banks (a part of the bank, SqliteClass::merge()): a fresh package
// bank brought into a copy of the user's bank without losing what the user did with it
// (MergeStore.cpp says what is kept of which table).

#include <QString>

#include "core/BankConnection.h"
#include "core/BankResult.h"

class DataDelivery;
class SqliteClass;

class MergeStore
{
public:
    explicit MergeStore(BankConnection bank) : m_bank(bank) {}

    // Opens the one connection on firstPath (a copy of the user's bank) and merges the bank at
    // secondPath (the package's) into it in one transaction; both must be banks that open with
    // the key. Progress goes to the delivery (when one is given), whose cancel rolls the merge
    // back. The connection stays on firstPath. A failure leaves firstPath as it was.
    BankResult<> mergeDatabases(const QString &firstPath, const QString &secondPath, DataDelivery *delivery = nullptr);

private:
    BankConnection m_bank;
};
