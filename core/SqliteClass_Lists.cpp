// For the record lists, the search page and review: the keyword search, read in batches of
// growing size and handed on batch by batch, so that the first hits reach the page while the
// rest of the bank is still being read; and the options of a question read afresh.

#include "core/SqliteClass.h"

#include <QSqlQuery>
#include <limits>

#include "core/DataDelivery.h"
#include "core/SqliteClass_p.h"

namespace {
// Rows per statement: a small first batch for the first hits on screen, then larger ones so
// the lock is taken seldom, never so large that it is held for the whole scan.
int batchSize(int batchNumber)
{
    static const int sizes[] = {100, 1000};
    return batchNumber < 2 ? sizes[batchNumber] : 5000;
}
} // namespace

int SqliteClass::searchQuestionsInBatches(const QString &keyword, DataDelivery *delivery,
                                          const std::function<void(QVector<SearchHit> &)> &takeBatch)
{
    // The keyword is found literally (%, _ and \ escaped), in question id order.
    const QString pattern = SqlText::containsPattern(keyword);
    // SQLite refuses LIKE patterns over 50,000 bytes; say so instead of finding nothing.
    if (pattern.toUtf8().size() > 50000) {
        SqlLock lock(this);
        setLastErrorText(QStringLiteral("查找内容过长，请缩短后再试."));
        return -1;
    }
    const QString statement = QStringLiteral(
        "select a.cateName, c.queText, d.queTypeId,a.cateId, b.publicQueText,c.queId,c.prompt from tCate a, "
        "tCateList b, tQue c,tQueType d where a.cateId = b.cateId and b.cateListId = c.cateListId and b.queTypeId = "
        "d.queTypeId and  c.IsDel != '1' and c.queText LIKE ? ESCAPE '\\' and c.queId > ? order by c.queId limit ?");
    qint64 last = std::numeric_limits<qint64>::min();
    for (int batchNumber = 0;; ++batchNumber) {
        if (delivery && delivery->isCancelled())
            return cancelled();
        const int batch = batchSize(batchNumber);
        QVector<SearchHit> hits;
        {
            SqlLock lock(this);
            QSqlQuery q(database());
            q.setForwardOnly(true);
            if (!runQuery(q, statement, {pattern, last, batch}))
                return -1;
            hits.reserve(batch);
            while (q.next()) {
                SearchHit hit;
                hit.chapterName = q.value(0).toString();
                hit.questionText = q.value(1).toString();
                hit.typeId = q.value(2).toInt();
                const QuestionTypeInfo *info = typeInfoLocked(hit.typeId);
                hit.typeName = info ? info->queTypeName : QStringLiteral("");
                hit.chapterId = q.value(3).toInt();
                hit.stem = q.value(4).toString();
                last = q.value(5).toLongLong();
                hit.questionId = int(last);
                hit.prompt = q.value(6).toString();
                hits.append(std::move(hit));
            }
        }
        const bool more = hits.size() == batch;
        if (!hits.isEmpty())
            takeBatch(hits);
        if (!more)
            break;
    }
    return 0;
}

int SqliteClass::reloadOptions(QuestionData *question)
{
    if (!question)
        return -1;
    QList<OptionData *> options;
    const int result = loadOptions(options, question->queId);
    qDeleteAll(question->options);
    question->options = options;
    return result < 0 ? -1 : 0;
}
