#pragma once
// The user's state of a question (answer, note, favourite) with its journal, the clearing and
// re-grading of that state, and the user record: a part of the bank (SqliteClass::answers()).
// Every method returns its value or what failed ("%1:%2": the statement and the driver's
// error, with the database's result code).

#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>

#include "core/BankConnection.h"
#include "core/BankResult.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "core/SyncStore.h"

class DataDelivery;
class SqliteClass;

class AnswerStore
{
public:
    explicit AnswerStore(BankConnection bank) : m_bank(bank) {}

    // The journal row and the question's update are written in one transaction. Answers are
    // stored as ' -> ", < -> ＜, > -> ＞; every other text exactly as given.
    // The state is stored as its code (core/Kinds.h). The answer as stored.
    BankResult<QString> saveAnswer(int queId, const QString &answer, AnswerState state, const QString &type);
    BankResult<> saveNote(int queId, const QString &note);
    // The question's note (empty when it has none); none when there is no such question.
    BankResult<std::optional<QString>> note(int queId);
    BankResult<> saveFavourite(int queId, bool favourite);
    // Clears what is asked (answers, favourites, notes; nothing asked fails) of the groups filed
    // under the chapter, in one transaction; progress to the delivery (when one is given) after
    // each group.
    BankResult<> clearCategoryRecords(const RecordsToClear &what, int cateId, DataDelivery *delivery = nullptr);
    // Marks right every stored answer that equals the right answer once blanks are dropped,
    // in one transaction; removes the journal rows already uploaded. Fails when any write
    // failed (the journal rows may then be gone and the stored synchronisation state lowered
    // already: a caller that runs it inside its own transaction rolls that back). When the
    // stored synchronisation state had to follow (its serial lowered), the state before and
    // after (the caller's thread brings the shared copy along).
    BankResult<SyncStateChange> regradeAnswers();
    // The registered user's rows (the last one is the user; its phone and id card also go to
    // the account).
    BankResult<QVector<UserRecord>> loadUserData();
    BankResult<> updateUserPhone(const QString &phone, const QString &key);

private:
    BankResult<> writeWithJournal(const QString &update, const QVariantList &updateValues, const QString &journal,
                                  const QVariantList &journalValues);

    BankConnection m_bank;
};
