// The bank home page's part of the data layer: the answer counts of the whole bank, and the
// one-time maintenance of a newly installed bank, run as one transaction.

#include "core/MaintenanceStore.h"

#include <QDebug>

#include "core/AnswerStore.h"
#include "core/ChapterStore.h"
#include "core/Logging.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"

namespace {
// The bank's own record that its maintenance is done, so that a bank installed again after a
// change of subject is not tidied twice.
const QString kMaintainedKey = QStringLiteral("RemoveType");
const QString kMaintainedValue = QStringLiteral("2");

struct TableSizes {
    int chapters = 0;
    int groups = 0;
    int questions = 0;
    int options = 0;
};

BankResult<TableSizes> readSizes(const BankConnection &db)
{
    TableSizes sizes;
    const struct {
        const char *table;
        int *into;
    } tables[] = {{"tCate", &sizes.chapters}, {"tCateList", &sizes.groups}, {"tQue", &sizes.questions},
                  {"tQueOpt", &sizes.options}};
    for (const auto &t : tables) {
        const QString statement = QStringLiteral("select count(*) from %1").arg(QLatin1String(t.table));
        BankResult<BankStatement> q = db.run(statement);
        if (!q)
            return q.bankError();
        if (!q->next()) {
            const BankResult<> ended = q->end();
            return ended ? BankError{QStringLiteral("%1:no row").arg(statement), -1} : ended.bankError();
        }
        *t.into = q->value(0).toInt();
    }
    return sizes;
}

// The four clean-up steps in a savepoint of the caller's transaction; a failure (and nothing of
// it stays) when a step fails or when it would delete more than half of the questions.
BankResult<> cleanUpBank(const BankConnection &db, const std::function<void(int)> &progress)
{
    const BankResult<TableSizes> before = readSizes(db);
    if (!before)
        return before.bankError();
    const BankResult<> begun = db.beginTransaction();
    if (!begun)
        return begun;
    struct Step {
        std::function<BankResult<>()> run;
        int progress;
    };
    ChapterStore chapters = db.chapters();
    const Step steps[] = {{[&chapters] { return chapters.cleanUpCategoryTree(); }, 25},
                          {[&chapters] { return chapters.deleteOrphanRows(ChapterStore::OrphanRows::Groups); }, 40},
                          {[&chapters] { return chapters.deleteOrphanRows(ChapterStore::OrphanRows::Options); }, 70},
                          {[&chapters] { return chapters.deleteOrphanRows(ChapterStore::OrphanRows::Questions); }, 100}};
    for (const Step &step : steps) {
        const BankResult<> done = step.run();
        if (!done) {
            db.rollbackTransaction();
            return done;
        }
        if (progress)
            progress(step.progress);
    }
    const BankResult<TableSizes> after = readSizes(db);
    if (!after) {
        db.rollbackTransaction();
        return after.bankError();
    }
    const QString counts = QStringLiteral("chapters %1 of %2, groups %3 of %4, questions %5 of %6, options %7 of %8")
                               .arg(before->chapters - after->chapters)
                               .arg(before->chapters)
                               .arg(before->groups - after->groups)
                               .arg(before->groups)
                               .arg(before->questions - after->questions)
                               .arg(before->questions)
                               .arg(before->options - after->options)
                               .arg(before->options);
    // A bank whose chapter tree is shaped otherwise would lose most of its questions: such a
    // clean-up is not done.
    if (2 * (before->questions - after->questions) > before->questions) {
        qCWarning(lcCore).noquote() << "maintenance: clean-up refused, it would delete" << counts;
        db.rollbackTransaction();
        return BankError{QStringLiteral("clean-up refused: it would delete %1").arg(counts)};
    }
    const BankResult<> committed = db.commitTransaction();
    if (!committed)
        return committed;
    qCDebug(lcCore).noquote() << "maintenance: clean-up deleted" << counts;
    return BankResult<>::success();
}
} // namespace

MaintenanceStore SqliteClass::maintenance()
{
    return MaintenanceStore(BankConnection(*this));
}

BankResult<QuestionStateCounts> MaintenanceStore::questionStateCounts()
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q =
        m_bank.run(QStringLiteral("select userStatus, count(*) from tQue where IsDel != '1' group by userStatus"));
    if (!q)
        return q.bankError();
    QuestionStateCounts counts;
    while (q->next()) {
        const QVariant status = q->value(0);
        const int n = q->value(1).toInt();
        const QString text = status.toString();
        counts.all += n;
        if (!status.isNull() && text != QLatin1String("0"))
            counts.done += n;
        if (text == QLatin1String("3"))
            counts.right += n;
        else if (text == QLatin1String("2"))
            counts.wrong += n;
        else if (text == QLatin1String("1"))
            counts.unjudged += n;
    }
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return counts;
}

BankResult<bool> MaintenanceStore::isMaintained()
{
    const BankResult<std::optional<SysConfigRow>> stored = m_bank.settings().sysConfig(kMaintainedKey);
    if (!stored)
        return stored.bankError();
    return BankResult<bool>(*stored && (*stored)->value == kMaintainedValue);
}

MaintenanceResult MaintenanceStore::runMaintenance(const std::function<void(int)> &progress)
{
    SqlLock lock(&m_bank);
    const BankResult<> begun = m_bank.beginTransaction();
    if (!begun)
        return MaintenanceResult::notRun(begun.bankError());
    MaintenanceResult result{cleanUpBank(m_bank, progress),
                             // The regrade in a savepoint of its own: when it fails, nothing of it stays.
                             m_bank.beginTransaction(),
                             {}};
    SyncStateChange syncState;
    if (result.regrade) {
        const BankResult<SyncStateChange> regraded = m_bank.answers().regradeAnswers();
        if (regraded) {
            syncState = *regraded;
            result.regrade = m_bank.settings().setSysConfig(kMaintainedKey, kMaintainedValue);
        } else {
            result.regrade = regraded.bankError();
        }
        if (result.regrade)
            result.regrade = m_bank.commitTransaction();
        else
            m_bank.rollbackTransaction();
    }

    const BankResult<> committed = m_bank.commitTransaction();
    if (!committed)
        return MaintenanceResult::notRun(committed.bankError());
    if (result.regrade)
        result.syncState = syncState; // a rolled-back regrade stored none
    return result;
}
