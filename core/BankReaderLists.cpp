// The bank reader's record lists and search (core/BankReader.h).

#include "core/BankReaderWork.h"

#include <utility>
#include <vector>

#include "core/QuestionStore.h"

using BankReaderWork::Sink;
using BankReaderWork::bank;

namespace {

// Records of a list handed over together: one lock and one wake of the GUI thread for this many.
const int kRecordsPerPost = 250;
// Search hits per part: a few hundred rows appended at once are a millisecond or two.
const int kHitsPerPart = 250;

} // namespace

// --- record lists, search ---------------------------------------------------------------------

BankRequest<int, MainQuestion> BankReader::recordList(ListKind kind)
{
    return submit<int, MainQuestion>("recordList", [kind](BankRequestDetail::Channel<int, MainQuestion> &channel) {
        // Tens of thousands of records come in a tight loop: they are queued a few hundred at
        // a time (each still a part of its own).
        std::vector<MainQuestion> chunk;
        int count = 0;
        auto flush = [&] {
            channel.postMany(std::exchange(chunk, {}));
        };
        Sink sink(channel);
        sink.listRecord = [&](MainQuestion &&record) {
            if (chunk.empty())
                chunk.reserve(kRecordsPerPost);
            chunk.push_back(std::move(record));
            ++count;
            if (int(chunk.size()) >= kRecordsPerPost)
                flush();
        };
        const BankResult<int> result = bank()->questions().loadRecordList(kind, sink);
        flush();
        if (!result)
            channel.fail(result.bankError());
        else
            channel.finish(count);
    });
}

BankRequest<int, QVector<SearchHit>> BankReader::search(const QString &keyword)
{
    return submit<int, QVector<SearchHit>>("search", [keyword](BankRequestDetail::Channel<int, QVector<SearchHit>> &channel) {
        // Hits go out batch by batch as they are read, so the first ones show while the rest of
        // the bank is still searched; a part holds a few hundred of them, so one turn of the GUI
        // event loop stays short. The page makes a row's preview and marking when it is shown.
        Sink sink(channel);
        int hits = 0;
        const BankResult<int> result = bank()->questions().searchQuestionsInBatches(keyword, &sink, [&](QVector<SearchHit> &batch) {
            std::vector<QVector<SearchHit>> parts;
            QVector<SearchHit> part;
            for (SearchHit &hit : batch) {
                if (part.isEmpty())
                    part.reserve(kHitsPerPart);
                part.append(std::move(hit));
                if (part.size() == kHitsPerPart)
                    parts.push_back(std::exchange(part, {}));
            }
            if (!part.isEmpty())
                parts.push_back(std::move(part));
            hits += batch.size();
            batch.clear();
            channel.postMany(std::move(parts));
        });
        if (!result)
            channel.fail(result.bankError());
        else
            channel.finish(hits);
    });
}

BankRequest<MainQuestion> BankReader::searchedQuestion(int queId, int typeId)
{
    return submit<MainQuestion, NoParts>("searchedQuestion", [queId, typeId](BankRequestDetail::Channel<MainQuestion, NoParts> &channel) {
        SqliteClass *db = bank();
        BankResult<QuestionData> read = db->questions().getAnswerState(queId);
        if (!read)
            return channel.fail(read.bankError());
        MainQuestion group;
        QuestionTypeInfo *type = db->questionType(typeId);
        group.typeInfo = type;
        group.queTypeId = type ? type->queTypeId : typeId;
        group.questions.append(std::move(*read));
        channel.finish(std::move(group));
    });
}
