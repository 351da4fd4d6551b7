// The bank home page's part of the data layer: the answer counts of the whole bank, and the
// one-time maintenance of a newly installed bank, run as one transaction.

#include <QDebug>
#include <QSqlQuery>

#include "core/ChapterStore.h"
#include "core/Logging.h"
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

bool readSizes(SqliteClass *db, TableSizes &sizes)
{
    QSqlQuery q(db->database());
    const struct {
        const char *table;
        int *into;
    } tables[] = {{"tCate", &sizes.chapters}, {"tCateList", &sizes.groups}, {"tQue", &sizes.questions},
                  {"tQueOpt", &sizes.options}};
    for (const auto &t : tables) {
        if (!db->runQuery(q, QStringLiteral("select count(*) from %1").arg(QLatin1String(t.table))) || !q.next())
            return false;
        *t.into = q.value(0).toInt();
        q.finish();
    }
    return true;
}

// The four clean-up steps in a savepoint of the caller's transaction; -1 (and nothing of it
// stays) when a step fails or when it would delete more than half of the questions.
int cleanUpBank(SqliteClass *db, const std::function<void(int)> &progress, QString *error)
{
    TableSizes before;
    if (!readSizes(db, before)) {
        *error = db->lastErrorText();
        return -1;
    }
    if (!db->beginTransaction()) {
        *error = db->lastErrorText();
        return -1;
    }
    struct Step {
        std::function<int()> run;
        int progress;
    };
    const Step steps[] = {{[db] { return db->chapters().cleanUpCategoryTree().ok() ? 0 : -1; }, 25},
                          {[db] { return db->chapters().deleteOrphanRows(ChapterStore::OrphanRows::Groups).ok() ? 0 : -1; }, 40},
                          {[db] { return db->chapters().deleteOrphanRows(ChapterStore::OrphanRows::Options).ok() ? 0 : -1; }, 70},
                          {[db] { return db->chapters().deleteOrphanRows(ChapterStore::OrphanRows::Questions).ok() ? 0 : -1; }, 100}};
    for (const Step &step : steps) {
        if (step.run() < 0) {
            *error = db->lastErrorText();
            db->rollbackTransaction();
            return -1;
        }
        if (progress)
            progress(step.progress);
    }
    TableSizes after;
    if (!readSizes(db, after)) {
        *error = db->lastErrorText();
        db->rollbackTransaction();
        return -1;
    }
    const QString counts = QStringLiteral("chapters %1 of %2, groups %3 of %4, questions %5 of %6, options %7 of %8")
                               .arg(before.chapters - after.chapters)
                               .arg(before.chapters)
                               .arg(before.groups - after.groups)
                               .arg(before.groups)
                               .arg(before.questions - after.questions)
                               .arg(before.questions)
                               .arg(before.options - after.options)
                               .arg(before.options);
    // A bank whose chapter tree is shaped otherwise would lose most of its questions: such a
    // clean-up is not done.
    if (2 * (before.questions - after.questions) > before.questions) {
        qCWarning(lcCore).noquote() << "maintenance: clean-up refused, it would delete" << counts;
        *error = QStringLiteral("[Error:]clean-up refused: it would delete %1").arg(counts);
        db->rollbackTransaction();
        return -1;
    }
    if (!db->commitTransaction()) {
        *error = db->lastErrorText();
        return -1;
    }
    qCDebug(lcCore).noquote() << "maintenance: clean-up deleted" << counts;
    return 0;
}
} // namespace

int SqliteClass::countQuestionStates(QuestionStateCounts &counts)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!runQuery(q, QStringLiteral("select userStatus, count(*) from tQue where IsDel != '1' group by userStatus")))
        return -1;
    counts = QuestionStateCounts();
    while (q.next()) {
        const QVariant status = q.value(0);
        const int n = q.value(1).toInt();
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
    return 0;
}

bool SqliteClass::isMaintained()
{
    QString value;
    QString memo;
    if (getSysConfig(kMaintainedKey, value, memo) < 0)
        return false;
    return value == kMaintainedValue;
}

SqliteClass::MaintenanceResult SqliteClass::runMaintenance(const std::function<void(int)> &progress)
{
    MaintenanceResult result;
    SqlLock lock(this);
    if (!beginTransaction()) {
        result.error = lastErrorText();
        return result;
    }
    QString cleanUpError;
    result.cleanUp = cleanUpBank(this, progress, &cleanUpError);
    SyncStateChange syncState;

    // The regrade in a savepoint of its own: when it fails, nothing of it stays.
    if (!beginTransaction()) {
        result.error = lastErrorText();
    } else if (regradeAnswers(&syncState) < 0) {
        result.error = lastErrorText();
        rollbackTransaction();
    } else if (!setSysConfig(kMaintainedKey, kMaintainedValue).ok()) {
        result.error = lastErrorText(); // the "[Error:]" form, as for the other steps
        rollbackTransaction();
    } else if (!commitTransaction()) {
        result.error = lastErrorText();
    } else {
        result.regrade = 0;
    }
    if (result.error.isEmpty())
        result.error = cleanUpError;

    if (!commitTransaction()) {
        result.error = lastErrorText();
        result.cleanUp = -1;
        result.regrade = -1;
    } else if (result.regrade == 0) {
        result.syncState = syncState; // a rolled-back regrade stored none
    }
    return result;
}
