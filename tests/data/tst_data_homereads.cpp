// The bank reader's calls for the home pages, the learning reports and the video lessons: what
// each delivers, and its failure when the bank cannot answer.

#include <QTest>
#include <QTimer>

#include <functional>

#include "BankFixture.h"
#include "DataFixture.h"
#include "core/BankReader.h"
#include "core/MaintenanceStore.h"
#include "core/Records.h"
#include "core/SqliteClass.h"

using DataFixture::exec;
using DataFixture::scalar;

namespace {

// Runs each of the bank reader's home-page, guide, learning-report and lesson calls against a
// fresh copy of a template bank and compares a text rendering of what arrives with an expected
// string. init seeds guide rows, learning records, lesson categories and lesson lists into the
// copy. calls_data pairs each Call with an optional statement that is run first (often one that
// drops or renames a table) and with the expected text. calls fills placeholders from values read
// straight from the bank, runs that statement, then goes through run, which formats each result
// type, and outcome, which waits in an event loop for the success or the error. A separate slot
// deletes the receiver before the end and checks that nothing is delivered.
enum class Call {
    Settings,
    Counts,
    Maintenance,
    ExamDate,
    Outline,
    OutlineText,
    OutlineCount,
    Searched,
    UnknownType,
    Records,
    Report,
    Categories,
    Lessons,
};

// Waits in an event loop until the request's end reaches its receiver: the result as text made
// by show, or "failed" (with the data layer's text, checked here).
template <class Result>
QString outcome(BankRequest<Result> request, std::function<QString(const Result &)> show)
{
    // Context object for both handlers; it lives on the stack for the whole wait.
    QObject receiver;
    // Left in place when the timeout quits the loop before either handler runs, so a request that
    // never ends fails the row with a readable value.
    QString text = QStringLiteral("<nothing arrived>");
    QEventLoop loop;
    request.then(&receiver, [&](const Result &result) {
               text = show(result);
               loop.quit();
           })
        .orElse(&receiver, [&](const BankError &error) {
            // An error whose text lacks the "[Error:]" prefix gets a different string, so a row
            // expecting "failed" also checks that the error carried the data layer's text.
            text = error.text.startsWith(QLatin1String("[Error:]")) ? QStringLiteral("failed")
                                                                    : QStringLiteral("failed without the bank's text");
            loop.quit();
        });
    // A 20-second cap, so a request that never ends returns the placeholder instead of hanging the
    // test.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return text;
}

// Maps each Call to one reader request with fixed arguments, and renders the result as one string
// that the row's expected text can state in full.
QString run(Call call)
{
    BankReader &reader = BankReader::instance();
    switch (call) {
    case Call::Settings:
        // The second key is not set, so its value comes back empty and the joined text ends in a
        // bare '|', as in "[TST]|".
        return outcome<QStringList>(reader.settings({QStringLiteral("sysTypeISN"), QStringLiteral("没有的键")}),
                                    [](const QStringList &values) { return values.join(QLatin1Char('|')); });
    case Call::Counts:
        return outcome<QuestionStateCounts>(reader.questionStateCounts(), [](const QuestionStateCounts &c) {
            // Field order all/done/right/wrong/unjudged, the same order calls uses when it expands
            // "<counts>".
            return QStringLiteral("%1/%2/%3/%4/%5").arg(c.all).arg(c.done).arg(c.right).arg(c.wrong).arg(c.unjudged);
        });
    case Call::Maintenance:
        return outcome<MaintenanceDue>(reader.maintenanceDue(), [](MaintenanceDue due) {
            // Any value other than Due or Done is shown as "no bank".
            return due == MaintenanceDue::Due ? QStringLiteral("due") : due == MaintenanceDue::Done ? QStringLiteral("done") : QStringLiteral("no bank");
        });
    case Call::ExamDate:
        return outcome<std::optional<QString>>(reader.examDate(), [](const std::optional<QString> &date) {
            return date ? *date : QStringLiteral("none");
        });
    case Call::Outline:
        return outcome<QVector<ExamOutlineEntry>>(reader.examOutline(), [](const QVector<ExamOutlineEntry> &entries) {
            QStringList texts;
            for (const ExamOutlineEntry &entry : entries)
                texts << (entry.parent < 0 ? entry.id : QStringLiteral("%1<%2").arg(entry.id, entries.at(entry.parent).id));
            return texts.join(QLatin1Char(','));
        });
    case Call::OutlineText:
        // "00102" is the guide row seeded in init with the text "每年八月", which the row expects.
        return outcome<QString>(reader.examOutlineText(QStringLiteral("00102")), [](const QString &text) { return text; });
    case Call::OutlineCount:
        return outcome<int>(reader.examOutlineCount(), [](int count) { return QString::number(count); });
    case Call::Searched:
    case Call::UnknownType:
        // Question 2 is asked for as type 3, or as type 99 for the unknown-type row, where
        // typeInfo is empty and "no type" is printed.
        return outcome<MainQuestion>(reader.searchedQuestion(2, call == Call::Searched ? 3 : 99), [](const MainQuestion &group) {
            // value(0) yields a default QuestionData when the group holds no questions, so the
            // format still runs.
            const QuestionData question = group.questions.value(0);
            return QStringLiteral("%1 %2 %3 %4 options %5")
                .arg(group.queTypeId)
                .arg(group.typeInfo ? group.typeInfo->queTypeName : QStringLiteral("no type"))
                .arg(question.queId)
                .arg(question.userAnswer)
                .arg(question.options.size());
        });
    case Call::Records:
        // Of the four records seeded in init, k3 differs in V2 and k4 has V5 of 0, which leaves k2
        // (March) ahead of k1 (January), giving "k2,k1".
        return outcome<QVector<LearningRecord>>(reader.learningRecords(ExamKind::ComputerExam), [](const QVector<LearningRecord> &records) {
            QStringList keys;
            for (const LearningRecord &record : records)
                keys << record.key;
            return keys.join(QLatin1Char(','));
        });
    case Call::Report:
        // k2 was seeded with V3 "r2" and V4 "3/3/0", giving "r2 3/3/0".
        return outcome<LearningReport>(reader.learningReport(QStringLiteral("k2")),
                                       [](const LearningReport &report) { return report.report + QLatin1Char(' ') + report.counts; });
    case Call::Categories:
        // Only the categories with faid 0 are expected, ordered by ord: 外科 (ord 1) before 内科 (ord
        // 2); 子类 sits under category 1 and is not listed.
        return outcome<QVector<LessonCategory>>(reader.lessonCategories(), [](const QVector<LessonCategory> &categories) {
            QStringList texts;
            for (const LessonCategory &category : categories)
                texts << QStringLiteral("%1 %2").arg(category.cateId).arg(category.name);
            return texts.join(QLatin1Char(','));
        });
    case Call::Lessons:
        // Category 1 holds lists 4 and 5, ordered by ord; their choose values come back through
        // toStored as 0 and 3. List 6 belongs to category 2.
        return outcome<QVector<LessonEntry>>(reader.lessons(1), [](const QVector<LessonEntry> &lessons) {
            QStringList texts;
            for (const LessonEntry &lesson : lessons)
                texts << QStringLiteral("%1 %2 %3").arg(lesson.lessonId).arg(lesson.title).arg(toStored(lesson.state));
            return texts.join(QLatin1Char(','));
        });
    }
    // Reached only for a value outside the enum.
    return QString();
}

} // namespace

class tst_DataHomeReads : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};

private slots:
    void init()
    {
        // init runs before every row, so a table one row drops or renames is whole again in the
        // next.
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        // Gives question 2 the answer "B", which the searched-question rows expect to see.
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='B', userStatus='2' where queId=2")));
        // The exam guide: three levels by id; a second level with a text has no entries below.
        const QList<QStringList> guide = {{"001", "总则", ""},     {"00101", "报名条件", ""}, {"0010101", "学历", "x"},
                                          {"00102", "考试时间", "每年八月"}, {"0010201", "不列出", "x"}, {"002", "科目", ""},
                                          {"00201", "科目一", "y"},  {"100", "不在树中", "z"}};
        // All eight rows are inserted, including "100", which the tree leaves out, so the guide
        // count expects 8.
        for (const QStringList &row : guide)
            QVERIFY(exec(QStringLiteral("insert into examOutline (id, title, content) values (?, ?, ?)"), {row.at(0), row.at(1), row.at(2)}));
        // Learning records: newest first, only those of the kind with a serial above 0.
        const QList<QStringList> records = {{"k1", "2024-01-01 10:00:00", "0", "r1", "5/2/1", "1"},
                                            {"k2", "2024-03-01 10:00:00", "0", "r2", "3/3/0", "2"},
                                            {"k3", "2024-02-01 10:00:00", "1", "r3", "1/1/0", "3"},
                                            {"k4", "2024-04-01 10:00:00", "0", "r4", "1/0/0", "0"}};
        // V1 holds the time the list is ordered by, and V3 and V4 hold the report text and counts
        // that the report row reads for k2.
        for (const QStringList &row : records)
            QVERIFY(exec(QStringLiteral("insert into ConfigTable (Key, V1, V2, V3, V4, V5) values (?, ?, ?, ?, ?, ?)"),
                         {row.at(0), row.at(1), row.at(2), row.at(3), row.at(4), row.at(5)}));
        // Both lesson tables are emptied first, so the lesson rows see only the rows inserted
        // below.
        QVERIFY(exec(QStringLiteral("delete from vCate")));
        QVERIFY(exec(QStringLiteral("delete from vCateList")));
        QVERIFY(exec(QStringLiteral("insert into vCate (cateId, cateName, faid, ord) values (1, '内科', 0, 2), (2, '外科', 0, 1), (3, '子类', 1, 1)")));
        // Lesson 5 is inserted before lesson 4, so the expected "4 …,5 …" shows ordering by ord
        // and not by insertion.
        QVERIFY(exec(QStringLiteral("insert into vCateList (cateListId, cateId, title, ord, choose) values (5, 1, '第二讲', 2, '3'), (4, 1, '第一讲', 1, '0'), (6, 2, '别的', 1, '0')")));
    }

    // Waits up to 20 seconds for the reader to go idle, so no request from one row is still
    // running when the next row opens its copy.
    void cleanup() { QVERIFY(BankReader::instance().waitForIdle(20000)); }

    void cleanupTestCase() { SqliteClass::getSqliteClass()->closeDatabase(); }

    void calls_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("before"); // statement run before the request
        QTest::addColumn<QString>("expected");
        const QString none;
        QTest::newRow("settings, an absent key reads empty") << int(Call::Settings) << none << "[TST]|";
        QTest::newRow("settings failing") << int(Call::Settings) << "drop table sysConfig" << "failed";
        QTest::newRow("counts as the bank counts") << int(Call::Counts) << none << "<counts>";
        QTest::newRow("counts failing") << int(Call::Counts) << "alter table tQue rename to gone" << "failed";
        QTest::newRow("maintenance due") << int(Call::Maintenance) << none << "due";
        QTest::newRow("maintenance done") << int(Call::Maintenance) << "insert into sysConfig (key, value) values ('RemoveType', '2')" << "done";
        // An unreadable maintenance record reports "due", not a failure.
        QTest::newRow("maintenance record unreadable") << int(Call::Maintenance) << "drop table sysConfig" << "due";
        QTest::newRow("no exam date") << int(Call::ExamDate) << none << "none";
        QTest::newRow("exam date") << int(Call::ExamDate) << "insert into ConfigTable (Key, V1) values ('ExamTime', '2027-06-01')" << "2027-06-01";
        QTest::newRow("exam date failing") << int(Call::ExamDate) << "drop table ConfigTable" << "failed";
        QTest::newRow("guide tree") << int(Call::Outline) << none
                                    << "001,002,00101<001,0010101<001,00102<001,0010201<001,0010101<00101,00201<002";
        QTest::newRow("guide tree failing") << int(Call::Outline) << "drop table examOutline" << "failed";
        QTest::newRow("guide text") << int(Call::OutlineText) << none << "每年八月";
        QTest::newRow("guide text failing") << int(Call::OutlineText) << "drop table examOutline" << "failed";
        QTest::newRow("guide count") << int(Call::OutlineCount) << none << "8";
        QTest::newRow("guide count failing") << int(Call::OutlineCount) << "drop table examOutline" << "failed";
        QTest::newRow("searched question") << int(Call::Searched) << none << "3 A3型题 2 B options <options>";
        QTest::newRow("searched question of an unknown type") << int(Call::UnknownType) << none << "99 no type 2 B options <options>";
        // After question 2 is marked deleted, the group still comes back but with an empty answer
        // and no options.
        QTest::newRow("searched question deleted since") << int(Call::Searched) << "update tQue set IsDel='1' where queId=2" << "3 A3型题 2  options 0";
        QTest::newRow("searched question failing") << int(Call::Searched) << "alter table tQueOpt rename to gone" << "failed";
        QTest::newRow("learning records") << int(Call::Records) << none << "k2,k1";
        QTest::newRow("learning records failing") << int(Call::Records) << "drop table ConfigTable" << "failed";
        QTest::newRow("learning report") << int(Call::Report) << none << "r2 3/3/0";
        QTest::newRow("learning report failing") << int(Call::Report) << "drop table ConfigTable" << "failed";
        QTest::newRow("lesson categories") << int(Call::Categories) << none << "2 外科,1 内科";
        QTest::newRow("lesson categories failing") << int(Call::Categories) << "drop table vCate" << "failed";
        QTest::newRow("lessons") << int(Call::Lessons) << none << "4 第一讲 0,5 第二讲 3";
        QTest::newRow("lessons failing") << int(Call::Lessons) << "drop table vCateList" << "failed";
    }

    void calls()
    {
        QFETCH(int, call);
        QFETCH(QString, before);
        QFETCH(QString, expected);
        SqliteClass *db = SqliteClass::getSqliteClass();
        // The expected counts are read directly through the maintenance store, so the row checks
        // that the reader agrees with the bank instead of checking fixed numbers.
        const BankResult<QuestionStateCounts> counts = db->maintenance().questionStateCounts();
        QVERIFY2(counts, qPrintable(counts.error()));
        expected.replace(QStringLiteral("<counts>"), QStringLiteral("%1/%2/%3/%4/%5").arg(counts->all).arg(counts->done).arg(counts->right).arg(counts->wrong).arg(counts->unjudged));
        // The option count is read before the row's statement runs, because one row renames
        // tQueOpt.
        expected.replace(QStringLiteral("<options>"), scalar(QStringLiteral("select count(*) from tQueOpt where queId=2")).toString());
        // The rows without a statement pass a null string, which is skipped here.
        if (!before.isEmpty())
            QVERIFY(exec(before));
        QCOMPARE(run(Call(call)), expected);
    }

    // A request whose receiver goes before its end: nothing is handed to it.
    void receiverGoneBeforeTheEnd()
    {
        // Allocated on the heap so it can be deleted while the request is still pending.
        auto *receiver = new QObject;
        int delivered = 0;
        BankRequest<QVector<ExamOutlineEntry>> request = BankReader::instance().examOutline();
        request.then(receiver, [&](const QVector<ExamOutlineEntry> &) { ++delivered; })
            .orElse(receiver, [&](const BankError &) { ++delivered; });
        // Deleted straight after the handlers are attached, before the event loop has a chance to
        // deliver anything.
        delete receiver;
        QVERIFY(BankReader::instance().waitForIdle(20000));
        // Runs any delivery already queued, so a handler that was still called would show up in
        // delivered.
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
        QVERIFY(!request.isPending());
    }
};

QTEST_MAIN(tst_DataHomeReads)
#include "tst_data_homereads.moc"
