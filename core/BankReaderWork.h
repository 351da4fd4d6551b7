#pragma once
// Inner parts of the bank reader, shared by its sources (BankReader*.cpp) and by nothing else:
// the sink through which the data layer's loaders hand their records to a request, the bank,
// and BankReader::submit, which runs a request's work on the reader's threads.

#include <functional>
#include <memory>
#include <utility>

#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/DataDelivery.h"
#include "core/SqliteClass.h"

namespace BankReaderWork {

// Where the loaders of SqliteClass hand their records in a request: each kind goes to its
// function (records nobody asked for are dropped); the loaders stop when the request is dropped.
class Sink : public DataDelivery
{
public:
    explicit Sink(const BankRequestDetail::ChannelBase &channel)
        : m_channel(channel)
    {
    }

    std::function<void(int, QuestionRecords &&)> paper;
    std::function<void(MainQuestion &&)> group;
    std::function<void(QuestionRecords &&, int, int)> page;
    std::function<void(MainQuestion &&)> listRecord;

    bool isCancelled() const override { return m_channel.stopped(); }
    void deliverComputerExamQuestions(int queTypeId, QuestionRecords questions) override
    {
        if (paper)
            paper(queTypeId, std::move(questions));
    }
    void deliverQuickQuestion(MainQuestion record) override
    {
        if (group)
            group(std::move(record));
    }
    void deliverCategoryPage(QuestionRecords questions, int first, int count) override
    {
        if (page)
            page(std::move(questions), first, count);
    }
    void deliverListQuestion(ListKind, int, MainQuestion question) override
    {
        if (listRecord)
            listRecord(std::move(question));
    }
    void deliverClearProgress(int, int) override {}
    void deliverCopyTable(int, int, const QString &) override {}

private:
    const BankRequestDetail::ChannelBase &m_channel;
};

inline SqliteClass *bank()
{
    return SqliteClass::getSqliteClass();
}

} // namespace BankReaderWork

template <class Result, class Part, class Work>
BankRequest<Result, Part> BankReader::submit(const char *call, Work work)
{
    using Channel = BankRequestDetail::Channel<Result, Part>;
    auto channel = std::make_shared<Channel>(this);
    ++m_active;
    std::shared_ptr<BankWriter::WriteMark> writeBefore = BankWriter::pendingWrite();
    m_jobs.run([this, call, channel, writeBefore = std::move(writeBefore), work = std::move(work)](JobControl &control) mutable {
        BankWriter::waitForWrite(writeBefore); // a read sees the writes asked before it
        channel->attach(&control);
        if (auto seam = beforeWorkForTests.load())
            seam(call);
        if (!channel->stopped())
            work(*channel);
        channel->attach(nullptr);
        channel->markWorkEnded();
        --m_active;
    });
    return BankRequest<Result, Part>(channel);
}
