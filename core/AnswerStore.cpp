// The user's state of a question (answer, note, favourite), its journal, the bulk work on
// that state (clearing, re-grading) and the user record.

#include "core/AnswerStore.h"

#include <QDebug>

#include "core/Account.h"
#include "core/DataDelivery.h"
#include "core/Kinds.h"
#include "core/Logging.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"

namespace {
const QString kJournalNote = journalCode(JournalKind::Note);
const QString kJournalFavourite = journalCode(JournalKind::Favourite);
// The journal's table name, which is also the key the sync serial is read and lowered under in
// regradeAnswers.
const QString kJournalTable = QStringLiteral("tQueLog");
} // namespace

AnswerStore SqliteClass::answers()
{
    return AnswerStore(BankConnection(*this));
}

BankResult<> AnswerStore::writeWithJournal(const QString &update, const QVariantList &updateValues,
                                           const QString &journal, const QVariantList &journalValues)
{
    // The lock is held across the begin, both statements and the commit or rollback.
    SqlLock lock(&m_bank);
    const BankResult<> begun = m_bank.beginTransaction();
    if (!begun)
        return begun;
    // The journal row goes in first and the update runs only if that succeeded; either failure
    // rolls both back, so tQue never changes without its journal row.
    BankResult<> written = m_bank.exec(journal, journalValues);
    if (written)
        written = m_bank.exec(update, updateValues);
    if (!written) {
        m_bank.rollbackTransaction();
        return written.bankError();
    }
    return m_bank.commitTransaction();
}

BankResult<QString> AnswerStore::saveAnswer(int queId, const QString &answer, AnswerState state, const QString &type)
{
    // The state is stored as its number in text form, and the answer in the form
    // SqlText::storedAnswer makes, which is also what the caller gets back.
    const QString status = QString::number(toStored(state));
    const QString stored = SqlText::storedAnswer(answer);
    const QString now = SqlText::nowText();
    const BankResult<> written = writeWithJournal(
        QStringLiteral("update tQue set userStatus = ? ,userAnswer = ? ,userTime = ? where queId=?"),
        {SqlText::text(status), SqlText::text(stored), now, queId},
        QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer, userTime)  values(?, ?, ?, ?, ?)"),
        {queId, SqlText::text(type), SqlText::text(status), SqlText::text(stored), now});
    if (!written)
        return written.bankError();
    return stored;
}

BankResult<> AnswerStore::saveNote(int queId, const QString &note)
{
    const QString now = SqlText::nowText();
    return writeWithJournal(
        QStringLiteral("update tQue set userNote=? where queId=?"), {SqlText::text(note), queId},
        QStringLiteral("insert into tQueLog (queId, type, userNote, userTime)  values(?, ?, ?, ?)"),
        {queId, kJournalNote, SqlText::text(note), now});
}

BankResult<std::optional<QString>> AnswerStore::note(int queId)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select userNote from tQue where queId=?"), {queId});
    if (!q)
        return q.bankError();
    std::optional<QString> note;
    // No row leaves the optional empty (no such question), while a NULL note gives an empty
    // string, so the two cases stay apart; with several rows the last one wins.
    while (q->next())
        note = q->isNull(0) ? QStringLiteral("") : q->value(0).toString();
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return note;
}

BankResult<> AnswerStore::saveFavourite(int queId, bool favourite)
{
    const QString now = SqlText::nowText();
    const QString value = favourite ? QStringLiteral("1") : QStringLiteral("0");
    return writeWithJournal(
        QStringLiteral("update tQue set userFav=? where queId=?"), {value, queId},
        QStringLiteral("insert into tQueLog (queId, type, userFav, userTime)  values(?, ?, ?, ?)"),
        {queId, kJournalFavourite, value, now});
}

BankResult<> AnswerStore::clearCategoryRecords(const RecordsToClear &what, int cateId, DataDelivery *delivery)
{
    QList<int> groups;
    {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("SELECT cateListId from tCateList WHERE cateId = ? "), {cateId});
        if (!q)
            return q.bankError();
        while (q->next())
            groups << q->value(0).toInt();
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }

    const bool answers = what.answers;
    const bool favourites = what.favourites;
    const bool notes = what.notes;
    QStringList assignments;
    if (answers)
        assignments << QStringLiteral("userStatus = '0' , userAnswer = NULL , userTime = NULL");
    if (favourites)
        assignments << QStringLiteral("userFav ='0'");
    if (notes)
        assignments << QStringLiteral("userNote =NULL");
    // No choice gives "update tQue set  where ...", which fails like the choice-less head would.
    const QString statement =
        QStringLiteral("update tQue set %1 where cateListId=?").arg(assignments.join(QStringLiteral(" , ")));

    // The section is cleared as a whole or not at all: one transaction over its groups.
    const int total = groups.size();
    // A section with no groups succeeds without running the statement, even when nothing was
    // chosen.
    if (total == 0)
        return BankResult<>::success();
    const BankResult<> begun = m_bank.beginTransaction();
    if (!begun)
        return begun;
    for (int i = 0; i < total; ++i) {
        // Cancellation is checked before each group; a cancel partway through rolls back the
        // groups already cleared.
        if (delivery && delivery->isCancelled()) {
            m_bank.rollbackTransaction();
            return SqliteClass::cancelledError();
        }
        if (const BankResult<> cleared = m_bank.exec(statement, {groups.at(i)}); !cleared) {
            m_bank.rollbackTransaction();
            return cleared;
        }
        // Progress counts from 1: with 4 groups the delivery hears 1/4 through 4/4.
        if (delivery)
            delivery->deliverClearProgress(total, i + 1);
    }
    return m_bank.commitTransaction();
}

BankResult<SyncStateChange> AnswerStore::regradeAnswers()
{
    SyncStateChange change;
    // 1. The journal keeps what has not been uploaded yet: only rows at or below the stored
    //    serial go, and never the newest row, so the serial numbering cannot start again
    //    below the serial.
    const BankResult<std::optional<int>> stored = m_bank.sync().readSyncSerial(kJournalTable);
    if (!stored)
        return stored.bankError();
    // A missing serial counts as 0.
    const int serial = stored->value_or(0);
    {
        SqlLock lock(&m_bank);
        const BankResult<> deleted = m_bank.exec(
            QStringLiteral("delete  from tQueLog where lsh <= ? and lsh < (select max(lsh) from tQueLog)"), {serial});
        if (!deleted)
            return deleted.bankError();
        qint64 largest = 0;
        {
            BankResult<BankStatement> q = m_bank.run(QStringLiteral("select max(lsh) from tQueLog"));
            if (!q)
                return q.bankError();
            // max over an empty table yields one NULL row, which toLongLong reads as 0.
            if (q->next())
                largest = q->value(0).toLongLong();
        }
        // When the newest kept row is below the serial, the serial is lowered to it so the two
        // agree (serial 10, newest row 8 gives serial 8), and the change is passed back.
        if (serial > largest) {
            const BankResult<SyncStateChange> lowered = m_bank.sync().lowerSyncSerial(kJournalTable, int(largest));
            if (!lowered)
                return lowered.bankError();
            change = *lowered;
        }
    }

    // 2. The stored answers that equal the right answer once blanks are dropped.
    QList<int> right;
    {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select queId,answer,userAnswer,userStatus from tQue "
                                                                    "where IsDel!=1 and userAnswer!='' "));
        if (!q)
            return q.bankError();
        while (q->next()) {
            QString answer = q->value(1).toString();
            QString given = q->value(2).toString();
            // Only space characters are removed, so answer "A B" and given "AB" match, while other
            // blanks still count.
            answer.remove(QLatin1Char(' '));
            given.remove(QLatin1Char(' '));
            if (answer == given)
                right << q->value(0).toInt();
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }

    // 3. One transaction for all updates; a failing one is logged and the others go on.
    SqlLock lock(&m_bank);
    const BankResult<> begun = m_bank.beginTransaction();
    if (!begun)
        return begun.bankError();
    std::optional<BankError> failure;
    const QString statement = QStringLiteral("update tQue set userStatus = '3' where queId = ? ");
    // A failed update neither rolls back nor stops the loop; the others are committed, and the
    // first error is returned after the commit.
    for (int queId : right) {
        if (const BankResult<> updated = m_bank.exec(statement, {queId}); !updated) {
            qCWarning(lcCore) << updated.error();
            if (!failure)
                failure = updated.bankError();
        }
    }
    const BankResult<> committed = m_bank.commitTransaction();
    if (!committed)
        return committed.bankError();
    if (failure)
        return *failure;
    // On success the serial change from step 1 is returned, and it is default-built when the
    // serial was not lowered.
    return change;
}

BankResult<QVector<UserRecord>> AnswerStore::loadUserData()
{
    QVector<UserRecord> loaded;
    {
        SqlLock lock(&m_bank);
        // Columns are read by position, whatever their names: 1 the record key, 6 the phone and 7
        // the second id.
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select * from sysRegInfo "));
        if (!q)
            return q.bankError();
        while (q->next()) {
            UserRecord user;
            user.recordKey = q->value(1).toString();
            user.phone = q->value(6).toString();  // userTel
            user.idCard = q->value(7).toString(); // userIDCard
            loaded << user;
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    // The account takes the last row's values; with no rows it keeps what it already had.
    if (!loaded.isEmpty()) {
        Account::current().setMobile(loaded.last().phone);
        Account::current().setIdCard(loaded.last().idCard);
    }
    return loaded;
}

BankResult<> AnswerStore::updateUserPhone(const QString &phone, const QString &key)
{
    SqlLock lock(&m_bank);
    // The record key is the second column of sysRegInfo, whatever the bank calls it.
    QString keyColumn;
    {
        BankResult<BankStatement> columns = m_bank.run(QStringLiteral("PRAGMA table_info(sysRegInfo)"));
        if (!columns)
            return columns.bankError();
        // table_info gives one row per column in order; the loop reads at most two and keeps the
        // name of the second, so a one-column table leaves the key empty.
        for (int column = 0; column < 2 && columns->next(); ++column)
            keyColumn = column == 1 ? columns->value(1).toString() : QString();
        if (const BankResult<> read = columns->end(); !read)
            return read;
    }
    if (keyColumn.isEmpty())
        return BankError{QStringLiteral("update sysRegInfo:no record-key column")};
    // The name comes from the table rather than from this code, so it is quoted before it goes
    // into the statement.
    keyColumn = m_bank.quotedName(keyColumn);
    // Every row whose key column equals key gets the phone; when no row matches, nothing is
    // updated.
    return m_bank.exec(QStringLiteral("update sysRegInfo set userTel = ? where %1 = ?").arg(keyColumn),
                       {SqlText::text(phone), SqlText::text(key)});
}
