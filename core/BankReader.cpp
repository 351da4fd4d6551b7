#include "core/BankReader.h"

#include "core/BankReaderWork.h"

#include <QCoreApplication>
#include <QThread>

#include "core/AnswerStore.h"
#include "core/SettingStore.h"
#include "core/SyncStore.h"

using BankReaderWork::bank;

std::atomic<void (*)(const char *)> BankReader::beforeWorkForTests{nullptr};

BankReader &BankReader::instance()
{
    static BankReader *reader = nullptr;
    if (!reader) {
        Q_ASSERT(QCoreApplication::instance());
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        bank(); // registers the record types
        reader = new BankReader(QCoreApplication::instance());
        QObject::connect(reader, &QObject::destroyed, [] { reader = nullptr; });
    }
    return *reader;
}

BankReader::BankReader(QObject *parent)
    : QObject(parent)
    , m_jobs(nullptr, BackgroundJob::Parallel)
{
    // A thread ends as soon as it has no request left, so no thread that wrote to the bank is
    // still ending its encryption state when the program exits. Starting a thread costs far
    // less than a request.
    m_jobs.setThreadExpiry(0);
    // A restored bank is told to the pages through the reader.
    connect(bank(), &SqliteClass::bankReplaced, this, &BankReader::bankReplaced);
}

BankReader::~BankReader()
{
    // Every request stops at its next row; its thread is waited for, so no work outlives the
    // reader it delivers through.
    m_jobs.stop();
    m_jobs.wait();
}

bool BankReader::waitForIdle(int msecs)
{
    return m_jobs.wait(msecs);
}

// --- data services ------------------------------------------------------------------------------

QString BankReader::dataDir()
{
    return bank()->getDataDir();
}

BankRequest<QVector<UserRecord>> BankReader::userRecords()
{
    return submit<QVector<UserRecord>, NoParts>("userRecords", [](BankRequestDetail::Channel<QVector<UserRecord>, NoParts> &channel) {
        BankResult<QVector<UserRecord>> users = bank()->answers().loadUserData();
        if (!users)
            channel.fail(users.bankError());
        else
            channel.finish(std::move(*users));
    });
}

BankRequest<SubjectRows> BankReader::subjectRows()
{
    return submit<SubjectRows, NoParts>("subjectRows", [](BankRequestDetail::Channel<SubjectRows, NoParts> &channel) {
        SqliteClass *db = bank();
        // Both rows deliver their memo into the title: that of "sysTypeISN" wins when it exists.
        SubjectRows rows;
        if (!db->isOpen()) {
            rows.bankOpen = false;
            channel.finish(std::move(rows));
            return;
        }
        for (const auto &key : {std::make_pair(QStringLiteral("sysTypeGoods"), &rows.goods),
                                std::make_pair(QStringLiteral("sysTypeISN"), &rows.isn)}) {
            const BankResult<std::optional<SysConfigRow>> row = db->settings().sysConfig(key.first);
            if (!row)
                return channel.fail(row.bankError());
            if (*row) {
                *key.second = (*row)->value;
                rows.title = (*row)->memo;
            }
        }
        channel.finish(std::move(rows));
    });
}

BankRequest<QVector<SyncTableData>> BankReader::journalSince(const QVector<SyncTableData> &tables)
{
    return submit<QVector<SyncTableData>, NoParts>("journalSince", [tables](BankRequestDetail::Channel<QVector<SyncTableData>, NoParts> &channel) {
        QVector<SyncTableData> read = tables;
        const BankResult<> journal = bank()->sync().getJournalSince(read);
        if (!journal)
            channel.fail(journal.bankError());
        else
            channel.finish(std::move(read));
    });
}
