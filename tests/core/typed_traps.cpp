// Calls that must not compile: each trap of the data layer's typed edges, one per TRAP number
// (tests/core/CompileFail.cmake compiles this file once without TRAP, which must compile, and
// once per trap, which must fail with the diagnostic named in tests/core/CMakeLists.txt).

#include <QObject>

#include "core/BankRequest.h"
#include "core/BankResult.h"
#include "core/Kinds.h"
#include "core/MaintenanceStore.h"

BankRequest<int> examDays();
BankRequest<int, int> search();
MaintenanceResult runMaintenance();

BankResult<int> countQuestions(bool failed)
{
#if TRAP == 1
    // The old convention: -1 for a failure, which would be a success holding -1.
    if (failed)
        return -1;
#elif TRAP == 2
    // A flag as a success without saying so.
    if (failed) {
        BankResult<bool> found = false;
        (void)found;
    }
#elif TRAP == 3
    // An enum as a success without saying so.
    if (failed) {
        BankResult<AnswerState> state = AnswerState::Wrong;
        (void)state;
    }
#endif
    if (failed)
        return BankResult<int>::failure(QStringLiteral("count:failed"));
    return BankResult<int>(3);
}

BankResult<> saveCount(bool failed)
{
#if TRAP == 9
    // A success not said so: `return {};` read as one where a failure may have been meant.
    if (failed)
        return {};
#elif TRAP == 10
    // A result made without a value or a failure, to be set later: a success until then.
    BankResult<> saved;
    (void)saved;
#endif
    if (failed)
        return BankResult<>::failure(QStringLiteral("save:failed"));
    return BankResult<>::success();
}

void ask(QObject *page, BankRequest<int> &kept)
{
#if TRAP == 4
    // A request whose token nobody keeps: it ends at once.
    examDays();
#elif TRAP == 5
    // Handlers on a token dropped at the end of the statement never run.
    examDays().then(page, [](int) {});
#elif TRAP == 6
    examDays().orElse(page, [](const BankError &) {});
#elif TRAP == 7
    search().onPart(page, [](int) {});
#elif TRAP == 11
    // A handler without a receiver never runs.
    kept = examDays();
    kept.then(nullptr, [](int) {});
#elif TRAP == 12
    BankRequest<int, int> parts = search();
    parts.onPart(nullptr, [](int) {});
#elif TRAP == 8
    // A maintenance run whose result nobody reads: its failure would go untold.
    runMaintenance();
#endif
    // The right use: the token kept, the handlers attached to it; the result read.
    kept = examDays();
    kept.then(page, [](int) {}).orElse(page, [](const BankError &) {});
    const MaintenanceResult run = runMaintenance();
    (void)run;
    const BankResult<int> counted = countQuestions(false);
    (void)counted;
    const BankResult<> saved = saveCount(false);
    (void)saved;
}
