#pragma once
// The bank home page's part of the bank (SqliteClass::maintenance()): the answer counts of the
// whole bank, and the one-time maintenance of a newly installed bank, run as one transaction.

#include <functional>

#include "core/BankConnection.h"
#include "core/BankResult.h"
#include "core/SyncStore.h"

class SqliteClass;

// The five answer counts of the whole bank (questions not deleted) in one statement:
// all, answered (status not "0"), right ("3"), wrong ("2"), answered but not judged ("1").
struct QuestionStateCounts
{
    int all = 0;
    int done = 0;
    int right = 0;
    int wrong = 0;
    int unjudged = 0;
};

// What one maintenance run did: each part ok, or what failed or refused it (then nothing of
// that part stays in the bank). [[nodiscard]] as a BankResult is: a run's failure is told.
struct [[nodiscard]] MaintenanceResult
{
    BankResult<> cleanUp;
    BankResult<> regrade;
    // The synchronisation state stored by the run (after null: unchanged); the shared copy
    // (PublicData) is brought along by the receiver of the result, on its thread.
    SyncStateChange syncState;

    // A run that did not happen at all: both parts failed with why.
    static MaintenanceResult notRun(const BankError &why) { return MaintenanceResult{why, why, {}}; }
    bool ok() const { return cleanUp.ok() && regrade.ok(); }
    // The failure to tell: the regrade's when it failed, else the clean-up's; empty when both
    // succeeded.
    QString error() const { return regrade.ok() ? cleanUp.error() : regrade.error(); }
};

class MaintenanceStore
{
public:
    explicit MaintenanceStore(BankConnection bank) : m_bank(bank) {}

    BankResult<QuestionStateCounts> questionStateCounts();
    // True when the open bank records (sysConfig "RemoveType") that it has been maintained.
    BankResult<bool> isMaintained();
    // One transaction: the clean-up (chapter tree, then groups, options and questions left
    // without a chapter; refused, and its counts logged, when it would delete more than half
    // of tQue), then the regrade; a successful regrade records in the bank that it is
    // maintained. progress(25, 40, 70, 100) after each clean-up step, on the calling thread
    // with the lock held. A run that is killed leaves the bank as it was.
    MaintenanceResult runMaintenance(const std::function<void(int)> &progress = {});

private:
    BankConnection m_bank;
};
