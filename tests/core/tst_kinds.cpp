// What the stored numbers of the named kinds mean: an answer state written to the bank and read
// back, the bank's counts of each stored code, the module code of a learning record, the kinds
// of journal row and the edition code of Config.ini; and the kind of a failure of the bank,
// decided by the database's result code.

#include <QSettings>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "core/SettingStore.h"
#include "core/AnswerStore.h"
#include "BankBuilder.h"
#include "BankFixture.h"
#include "core/InstalledEdition.h"
#include "core/Kinds.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/QuestionStore.h"
#include "core/Records.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"

#include <sqlcipher/sqlite3.h>

Q_DECLARE_METATYPE(JournalKind)

namespace {
// Two questions of one chapter, nothing answered.
bool buildBank(const QString &folder, QString *error)
{
    BankBuilder b(folder, StudyConstants::DefaultBankKey);
    const bool ok = b.create()
                    && b.addDescription(QStringLiteral("TYPE: 1 | A1型题 | 单选 | 5\n"
                                                       "CHAPTER1: 第一章\n"
                                                       "GROUP: 1\n"
                                                       "Q: 第一题\nOPT: A | 甲\nOPT: B | 乙\nANS: A\n"
                                                       "GROUP: 1\n"
                                                       "Q: 第二题\nOPT: A | 甲\nOPT: B | 乙\nANS: A\n"))
                    && b.finish();
    if (!ok && error)
        *error = b.errorString();
    return ok;
}

QString text(const QString &sql, const QVariantList &values = {})
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    BankResult<BankStatement> q = db->run(sql, values);
    if (!q || !q->next())
        return QStringLiteral("<none>");
    return q->value(0).toString();
}

bool exec(const QString &sql, const QVariantList &values = {})
{
    return SqliteClass::getSqliteClass()->execSql(sql, values).ok();
}

// The state the data layer reads for a question.
AnswerState loadedState(int queId)
{
    const BankResult<QuestionData> q = SqliteClass::getSqliteClass()->questions().getAnswerState(queId);
    if (!q)
        return AnswerState(-1);
    return q->userStatus;
}
} // namespace

Q_DECLARE_METATYPE(BankError::Kind)

class tst_Kinds : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{buildBank};
    SqliteClass *db = SqliteClass::getSqliteClass();
    QTemporaryDir m_programDir; // Config.ini

private slots:
    void initTestCase()
    {
        QVERIFY(m_programDir.isValid());
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        QCOMPARE(text(QStringLiteral("select count(*) from tQue where userStatus != '0'")), QStringLiteral("0"));
    }
    void cleanup()
    {
        m_bank.close();
    }

    // A code in tQue.userStatus reads back as its state, and the bank's counts take it as that
    // state: "1" answered without a judgement (a typed answer), "2" wrong, "3" right; a code
    // the program never writes counts as answered, as the bank's counts take it.
    void storedAnswerCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<AnswerState>("state");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::newRow("0 not answered") << "0" << AnswerState::NotAnswered << 0 << 0 << 0;
        QTest::newRow("1 typed, not judged") << "1" << AnswerState::Answered << 1 << 0 << 0;
        QTest::newRow("2 wrong") << "2" << AnswerState::Wrong << 1 << 0 << 1;
        QTest::newRow("3 right") << "3" << AnswerState::Right << 1 << 1 << 0;
        QTest::newRow("7 written elsewhere") << "7" << AnswerState::Answered << 1 << 0 << 0;
    }
    void storedAnswerCodes()
    {
        QFETCH(QString, code);
        QFETCH(AnswerState, state);
        QFETCH(int, done);
        QFETCH(int, right);
        QFETCH(int, wrong);
        QVERIFY(exec(QStringLiteral("update tQue set userStatus = ?, userAnswer = 'A' where queId = 1"), {code}));
        QCOMPARE(loadedState(1), state);
        QCOMPARE(loadedState(2), AnswerState::NotAnswered);
        QCOMPARE(db->chapters().countDoneQuestions().valueOr(-1), done);
        QCOMPARE(db->chapters().countRightQuestions().valueOr(-1), right);
        QCOMPARE(db->chapters().countWrongQuestions().valueOr(-1), wrong);
        // The state counts as answered exactly when the bank counts the question as done.
        QCOMPARE(state != AnswerState::NotAnswered, done == 1);
    }

    // A saved state is written as its code to the question and to the journal (which the
    // synchronisation sends), and reads back as the same state.
    void savedStates_data()
    {
        QTest::addColumn<AnswerState>("state");
        QTest::addColumn<QString>("code");
        QTest::newRow("right") << AnswerState::Right << "3";
        QTest::newRow("wrong") << AnswerState::Wrong << "2";
        QTest::newRow("typed") << AnswerState::Answered << "1";
        QTest::newRow("cleared") << AnswerState::NotAnswered << "0";
    }
    void savedStates()
    {
        QFETCH(AnswerState, state);
        QFETCH(QString, code);
        QVERIFY(db->answers().saveAnswer(2, QStringLiteral("B"), state, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(text(QStringLiteral("select userStatus from tQue where queId = 2")), code);
        QCOMPARE(text(QStringLiteral("select userStatus from tQueLog where queId = 2 and type = '001'")), code);
        QCOMPARE(loadedState(2), state);
        QCOMPARE(answerStateFromStored(toStored(state)), state);
    }

    // A learning record keeps its exam kind as the module code: a record stored with a code
    // is listed for that kind only, and a saved record stores the kind's code.
    void learningRecordModuleCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<ExamKind>("kind");
        QTest::newRow("0 computer-based exam") << "0" << ExamKind::ComputerExam;
        QTest::newRow("1 exam room") << "1" << ExamKind::SimulatedRoom;
        QTest::newRow("2 predicted paper") << "2" << ExamKind::PredictedPaper;
        QTest::newRow("3 secret paper") << "3" << ExamKind::SecretPaper;
        QTest::newRow("4 the video module's exam") << "4" << ExamKind::VideoComputerExam;
        QTest::newRow("5 test sites") << "5" << ExamKind::TestSite;
        QTest::newRow("6 circled paper") << "6" << ExamKind::CircledPaper;
    }
    void learningRecordModuleCodes()
    {
        QFETCH(QString, code);
        QFETCH(ExamKind, kind);
        QVERIFY(exec(QStringLiteral("insert into ConfigTable (Key, V1, V2, V3, V4, V5) values ('stored', "
                                    "'2024-01-01 10:00:00', ?, 'r', '1/1/0', '5')"),
                     {code}));
        const QList<ExamKind> kinds = {ExamKind::ComputerExam,      ExamKind::SimulatedRoom, ExamKind::PredictedPaper,
                                       ExamKind::SecretPaper,   ExamKind::VideoComputerExam, ExamKind::TestSite,
                                       ExamKind::CircledPaper};
        for (ExamKind other : kinds) {
            const BankResult<QVector<LearningRecord>> records = db->settings().learningRecordsOfKind(other);
            QVERIFY2(records, qPrintable(records.error()));
            QCOMPARE(records->size(), other == kind ? 1 : 0);
            if (other == kind)
                QCOMPARE(records->first().kind, kind);
        }
        QCOMPARE(examKindFromStored(code.toInt()), std::optional<ExamKind>(kind));

        QVERIFY(exec(QStringLiteral("delete from ConfigTable")));
        LearningRecord saved;
        saved.kind = kind;
        saved.report = QStringLiteral("<p>报告</p>");
        saved.counts = QStringLiteral("2/1/0");
        QVERIFY(db->settings().saveLearningRecord(saved).ok());
        QCOMPARE(text(QStringLiteral("select V2 from ConfigTable")), code);
    }

    // A module code no kind has is listed for no kind.
    void unknownModuleCode()
    {
        QVERIFY(exec(QStringLiteral("insert into ConfigTable (Key, V1, V2, V3, V4, V5) values ('stored', "
                                    "'2024-01-01 10:00:00', '9', 'r', '1/1/0', '5')")));
        QVERIFY(!examKindFromStored(9));
        QVERIFY(!examKindFromStored(-1));
        for (ExamKind kind : {ExamKind::ComputerExam, ExamKind::VideoComputerExam, ExamKind::CircledPaper}) {
            const BankResult<QVector<LearningRecord>> records = db->settings().learningRecordsOfKind(kind);
            QVERIFY2(records, qPrintable(records.error()));
            QVERIFY(records->isEmpty());
        }
    }

    // "Logo/Type" of Config.ini, as the settings file holds it and the program reads it (the
    // settings reader and the home page's number): what each stored edition code does. A code
    // that is no number, or a missing key, is the maker's own edition.
    void editionCodes_data()
    {
        QTest::addColumn<QString>("stored"); // a null text: the key is missing
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<int>("agentId");
        QTest::addColumn<bool>("makerOrPartnerSite"); // the maker's online pages and service links
        QTest::addColumn<bool>("skillPractice");
        QTest::newRow("absent") << QString() << Edition::Maker << 282 << true << false;
        QTest::newRow("empty") << "" << Edition::Maker << 282 << true << false;
        QTest::newRow("not a number") << "abc" << Edition::Maker << 282 << true << false;
        QTest::newRow("0") << "0" << Edition::Maker << 282 << true << false;
        QTest::newRow("1") << "1" << Edition::PartnerSite << 1 << true << false;
        QTest::newRow("2") << "2" << Edition::MakerSecond << 2 << true << false;
        QTest::newRow("3, a partner without a name") << "3" << Edition(3) << 3 << false << false;
        QTest::newRow("913") << "913" << Edition::SkillPartner << 913 << false << true;
        QTest::newRow("1125") << "1125" << Edition::DentalPartner << 1125 << false << true;
        QTest::newRow("1146") << "1146" << Edition::ContactOnly << 1146 << false << false;
        QTest::newRow("1384") << "1384" << Edition::CoursePartner << 1384 << false << false;
        QTest::newRow("99999") << "99999" << Edition::AllModules << 99999 << false << false;
        QTest::newRow("negative") << "-5" << Edition(-5) << -5 << false << false;
    }
    void editionCodes()
    {
        QFETCH(QString, stored);
        QFETCH(Edition, edition);
        QFETCH(int, agentId);
        QFETCH(bool, makerOrPartnerSite);
        QFETCH(bool, skillPractice);
        const QString file = m_programDir.filePath(QStringLiteral("Config.ini"));
        {
            ConfigIni ini(file);
            if (stored.isNull())
                ini.remove(ConfigKeys::LogoType);
            else
                ini.setValue(ConfigKeys::LogoType, stored);
            ini.sync();
            QCOMPARE(ini.status(), QSettings::NoError);
        }
        PublicIniData *settings = PublicIniData::getPublicIniData();
        settings->readIni(file);
        const Edition read = editionFromStored(settings->logoType);
        QCOMPARE(read, edition);
        // The home page reads the key as a number: the same edition.
        QCOMPARE(editionFromStored(ConfigIni(file).value(ConfigKeys::LogoType).toInt()), edition);
        QCOMPARE(InstalledEdition::agentIdFor(read), agentId);
        QCOMPARE(isMakerOrPartnerSite(read), makerOrPartnerSite);
        QCOMPARE(hasSkillPractice(read), skillPractice);
        // The shared state keeps the edition's code and reads the same edition from it.
        InstalledEdition::current().setCode(toStored(read));
        QCOMPARE(InstalledEdition::current().edition(), edition);
        QCOMPARE(InstalledEdition::current().code(), stored.toInt());
    }

    // The kinds of row in the answer journal (tQueLog.type, the code the synchronisation sends
    // and reads back): each save writes one row of its kind, which carries the saved value in
    // that kind's column and leaves the other kinds' columns empty.
    void journalRows_data()
    {
        QTest::addColumn<JournalKind>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::newRow("answer") << JournalKind::Answer << "001" << "userAnswer" << "B";
        QTest::newRow("note") << JournalKind::Note << "004" << "userNote" << "记";
        QTest::newRow("favourite") << JournalKind::Favourite << "005" << "userFav" << "1";
    }
    void journalRows()
    {
        QFETCH(JournalKind, kind);
        QFETCH(QString, type);
        QFETCH(QString, column);
        QFETCH(QString, value);
        switch (kind) {
        case JournalKind::Answer:
            QVERIFY(db->answers().saveAnswer(1, value, AnswerState::Wrong, journalCode(kind)).ok());
            break;
        case JournalKind::Note:
            QVERIFY(db->answers().saveNote(1, value).ok());
            break;
        case JournalKind::Favourite:
            QVERIFY(db->answers().saveFavourite(1, value.toInt() == 1).ok());
            break;
        }
        QCOMPARE(text(QStringLiteral("select count(*) from tQueLog")), QStringLiteral("1"));
        QCOMPARE(text(QStringLiteral("select type from tQueLog where queId = 1")), type);
        QCOMPARE(text(QStringLiteral("select %1 from tQueLog where queId = 1").arg(column)), value);
        for (const QString &other : {QStringLiteral("userAnswer"), QStringLiteral("userNote"), QStringLiteral("userFav")}) {
            if (other != column)
                QVERIFY2(text(QStringLiteral("select coalesce(%1, '') from tQueLog where queId = 1").arg(other)).isEmpty(),
                         qPrintable(other));
        }
    }
    // A failure's kind comes from its result code, the extended codes with their primary one's;
    // several codes mean one thing to the user. No code (-1) is no kind.
    void failureKinds_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<BankError::Kind>("kind");
        const struct {
            const char *name;
            int code;
            BankError::Kind kind;
        } rows[] = {
            {"no code", -1, BankError::Kind::Other},
            {"SQLITE_ERROR", 1, BankError::Kind::Other},
            {"SQLITE_PERM", 3, BankError::Kind::ReadOnly},
            {"SQLITE_BUSY", 5, BankError::Kind::Busy},
            {"SQLITE_BUSY_SNAPSHOT", 5 | (2 << 8), BankError::Kind::Busy},
            {"SQLITE_LOCKED", 6, BankError::Kind::Busy},
            {"SQLITE_LOCKED_SHAREDCACHE", 6 | (1 << 8), BankError::Kind::Busy},
            {"SQLITE_READONLY", 8, BankError::Kind::ReadOnly},
            {"SQLITE_READONLY_ROLLBACK", 8 | (3 << 8), BankError::Kind::ReadOnly},
            {"SQLITE_IOERR", 10, BankError::Kind::Other},
            {"SQLITE_IOERR_WRITE", 10 | (3 << 8), BankError::Kind::Other},
            {"SQLITE_CORRUPT", 11, BankError::Kind::Damaged},
            {"SQLITE_FULL", 13, BankError::Kind::DiskFull},
            {"SQLITE_CANTOPEN", 14, BankError::Kind::CannotOpen},
            {"SQLITE_NOTADB", 26, BankError::Kind::Damaged},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.code << row.kind;
    }
    void failureKinds()
    {
        QFETCH(int, code);
        QFETCH(BankError::Kind, kind);
        QCOMPARE(BankError::kindOf(code), kind);
        // The words do not decide it.
        QCOMPARE((BankError{QStringLiteral("database or disk is full; attempt to write a readonly database"), code}.kind()), kind);
    }

    // The failures of the bank itself carry the code their kind is read from.
    void failuresOfTheBankHaveTheirKind_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<BankError::Kind>("kind");
        QTest::newRow("a connection that may not write") << "query only" << BankError::Kind::ReadOnly;
        QTest::newRow("another connection holds the bank") << "held" << BankError::Kind::Busy;
    }
    void failuresOfTheBankHaveTheirKind()
    {
        QFETCH(QString, cause);
        QFETCH(BankError::Kind, kind);
        sqlite3 *other = nullptr;
        if (cause == "query only") {
            QVERIFY(db->execSql(QStringLiteral("pragma query_only = 1")).ok());
        } else {
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(db->getDataDir() + "/DarezedAD.db").constData(), &other,
                                     SQLITE_OPEN_READWRITE, nullptr),
                     SQLITE_OK);
            char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
            sqlite3_exec(other, keying, nullptr, nullptr, nullptr);
            sqlite3_free(keying);
            QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            SqlLock lock(db);
            sqlite3_busy_timeout(*static_cast<sqlite3 *const *>(db->database().driver()->handle().constData()), 50);
        }
        const BankResult<QString> saved = db->answers().saveAnswer(1, QStringLiteral("A"), AnswerState::Answered,
                                                                   journalCode(JournalKind::Answer));
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        QVERIFY(db->execSql(QStringLiteral("pragma query_only = 0")).ok());
        QVERIFY(!saved.ok());
        QCOMPARE(saved.bankError().kind(), kind);
    }
};

QTEST_GUILESS_MAIN(tst_Kinds)
#include "tst_kinds.moc"
