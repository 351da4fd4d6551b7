// For the record lists, the search page and review: the keyword search, read in batches of
// growing size and handed on batch by batch, so that the first hits reach the page while the
// rest of the bank is still being read; and the options of a question read afresh.

#include "core/QuestionStore.h"

#include <limits>

#include "core/DataDelivery.h"
#include "core/SqliteClass.h"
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

BankResult<int> QuestionStore::searchQuestionsInBatches(const QString &keyword, DataDelivery *delivery,
                                                        const std::function<void(QVector<SearchHit> &)> &takeBatch)
{
    // The keyword is found literally (%, _ and \ escaped), in question id order.
    const QString pattern = SqlText::containsPattern(keyword);
    // SQLite refuses LIKE patterns over 50,000 bytes; say so (as too big) instead of finding nothing.
    if (pattern.toUtf8().size() > 50000)
        return BankError{QStringLiteral("search:the keyword's pattern is over 50000 bytes"), 18}; // SQLITE_TOOBIG
    // Kept prepared and read through the C API: a search of a common character lists tens of
    // thousands of hits, and each column goes straight into its string.
    static const QString statement = QStringLiteral(
        "select a.cateName, c.queText, d.queTypeId,a.cateId, b.publicQueText,c.queId,c.prompt from tCate a, "
        "tCateList b, tQue c,tQueType d where a.cateId = b.cateId and b.cateListId = c.cateListId and b.queTypeId = "
        "d.queTypeId and  c.IsDel != '1' and c.queText LIKE ? ESCAPE '\\' and c.queId > ? order by c.queId limit ?");
    qint64 last = std::numeric_limits<qint64>::min();
    int handedOn = 0;
    for (int batchNumber = 0;; ++batchNumber) {
        if (delivery && delivery->isCancelled())
            return SqliteClass::cancelledError();
        const int batch = batchSize(batchNumber);
        QVector<SearchHit> hits;
        {
            BankResult<BankStatement> read = m_bank.run(statement, {pattern, last, batch});
            if (!read)
                return read.bankError();
            hits.reserve(batch);
            while (read->next()) {
                sqlite3_stmt *q = read->handle();
                SearchHit hit;
                hit.chapterName = SqlText::columnText(q, 0);
                hit.questionText = SqlText::columnText(q, 1);
                hit.typeId = SqlText::columnInt(q, 2);
                const QuestionTypeInfo *info = m_bank.typeInfoLocked(hit.typeId);
                hit.typeName = info ? info->queTypeName : QStringLiteral("");
                hit.chapterId = SqlText::columnInt(q, 3);
                hit.stem = SqlText::columnText(q, 4);
                last = sqlite3_column_int64(q, 5);
                hit.questionId = int(last);
                hit.prompt = SqlText::columnText(q, 6);
                hits.append(std::move(hit));
            }
            if (const BankResult<> ended = read->end(); !ended)
                return ended.bankError();
        }
        const bool more = hits.size() == batch;
        handedOn += hits.size();
        if (!hits.isEmpty())
            takeBatch(hits);
        if (!more)
            break;
    }
    return BankResult<int>(handedOn);
}

BankResult<> QuestionStore::reloadOptions(QuestionData &question)
{
    BankResult<QVector<OptionData>> options = loadOptions(question.queId);
    question.options = options ? std::move(*options) : QVector<OptionData>();
    if (!options)
        return options.bankError();
    return BankResult<>::success();
}
