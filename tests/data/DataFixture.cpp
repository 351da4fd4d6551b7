/*
 * Builds a template question bank with fixed ids and gives tests small tools around it: statements
 * run on the shared SqliteClass connection, QTest data-row builders, and a driver for failure
 * cases. `failsThenSucceeds` runs a `FailureCase` in a set order: break the bank, call and check
 * the failure, mend the bank, then call again and expect a clean success. `bankStep` and
 * `freshCopy` make the break and mend steps, and `closedOrDropped` joins them into a case for
 * either a closed bank or dropped tables.
 */
#include "DataFixture.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QVariant>

#include "BankBuilder.h"
#include "BankFixture.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "TestSupport.h"

namespace DataFixture {

using Opt = BankBuilder::Option;

// Each step is chained through `ok`, so after the first failure the later adds are skipped and
// only their result is lost. Comparisons such as `== 1` pin the id the builder hands back, so a
// builder that numbers differently fails here.
bool buildTemplate(const QString &folder, QString *error)
{
    BankBuilder b(folder, StudyConstants::DefaultBankKey);
    bool ok = b.create();
    const QString t = QStringLiteral("t");
    ok = ok && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选说明"), 20) == 1;
    ok = ok && b.addQuestionType(2, QStringLiteral("A2型题"), QStringLiteral("病例单选"), 10) == 2;
    ok = ok && b.addQuestionType(3, QStringLiteral("A3型题"), QStringLiteral("共用题干"), 5) == 3;
    ok = ok && b.addQuestionType(4, QStringLiteral("A4型题"), QStringLiteral("病例串"), 5) == 4;
    ok = ok && b.addQuestionType(6, QStringLiteral("X型题"), QStringLiteral("多选说明"), 10) == 6;
    ok = ok && b.addQuestionType(7, QStringLiteral("B1型题"), QStringLiteral("配伍说明"), 10) == 7;
    ok = ok && b.addQuestionType(11, QStringLiteral("判断题"), QStringLiteral("判断说明"), 5) == 11;
    ok = ok && b.addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[TST]"), QStringLiteral("测试科目"));
    ok = ok && b.addConfig(QStringLiteral("sysGoodsHave2"), QStringLiteral("N"), QStringLiteral("题库"));
    ok = ok && b.addConfig(QStringLiteral("FindTextTagList"), QStringLiteral(""), QStringLiteral("搜索历史"));
    ok = ok && b.addImage(QStringLiteral("tall.png"), 40, 120, QString());
    ok = ok && b.addImage(QStringLiteral("small.png"), 40, 80, QString());
    ok = ok && b.addImage(QStringLiteral("edge.png"), 40, 100, QString());
    ok = ok && b.addImage(QStringLiteral("edge101.png"), 40, 101, QString());

    // Chapters are added even when `ok` is already false. Their ids are checked together below and
    // follow call order: top1=1, sec1=2, sub1=3, and so on up to sub4=9, whatever the parent.
    const int top1 = b.addChapter(t, 0, QStringLiteral("第一篇"));
    const int sec1 = b.addChapter(t, top1, QStringLiteral("第一章"));
    const int sub1 = b.addChapter(t, sec1, QStringLiteral("第一节"));
    const int sub2 = b.addChapter(t, sec1, QStringLiteral("第二节"));
    const int sec2 = b.addChapter(t, top1, QStringLiteral("第二章"));
    const int sub3 = b.addChapter(t, sec2, QStringLiteral("第三节"));
    const int top2 = b.addChapter(t, 0, QStringLiteral("第二篇"));
    const int sec3 = b.addChapter(t, top2, QStringLiteral("第四章"));
    const int sub4 = b.addChapter(t, sec3, QStringLiteral("第五节"));
    ok = ok && top1 == 1 && sec1 == 2 && sub1 == 3 && sub2 == 4 && sec2 == 5 && sub3 == 6 && top2 == 7
         && sec3 == 8 && sub4 == 9;

    // Question ids run in insertion order across groups. The shared-stem group of type 3 holds ids
    // 2 to 4, and the matching group of type 7 holds 8 and 9.
    int g = b.addGroup(t, sub1, 1);
    ok = ok && b.addQuestion(t, g, QStringLiteral("脾的生理功能是"), QStringLiteral("B"), QStringLiteral("脾主运化"),
                             TestSupport::letterOptions(4, QStringLiteral("选项1"))) == 1;
    g = b.addGroup(t, sub1, 3, QStringLiteral("病例一"));
    ok = ok && b.addQuestion(t, g, QStringLiteral("共用题一"), QStringLiteral("A"), QString(), TestSupport::letterOptions(3, QStringLiteral("甲"))) == 2;
    ok = ok && b.addQuestion(t, g, QStringLiteral("共用题二"), QStringLiteral("B"), QString(), TestSupport::letterOptions(3, QStringLiteral("乙"))) == 3;
    ok = ok && b.addQuestion(t, g, QStringLiteral("共用题三"), QStringLiteral("C"), QString(), TestSupport::letterOptions(3, QStringLiteral("丙"))) == 4;
    g = b.addGroup(t, sub1, 1);
    ok = ok && b.addQuestion(t, g, QStringLiteral("已删除的题"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("删"))) == 5;
    g = b.addGroup(t, sub1, 6);
    ok = ok && b.addQuestion(t, g, QStringLiteral("多选题"), QStringLiteral("ACD"), QString(), TestSupport::letterOptions(5, QStringLiteral("多"))) == 6;
    g = b.addGroup(t, sub2, 1);
    ok = ok && b.addQuestion(t, g, QStringLiteral("比例为50%_的'引号'题"), QStringLiteral("A"), QString(),
                             TestSupport::letterOptions(2, QStringLiteral("比"))) == 7;
    g = b.addGroup(t, sub2, 7, QStringLiteral("配伍"));
    ok = ok && b.addQuestion(t, g, QStringLiteral("配伍一"), QStringLiteral("A"), QString(), TestSupport::letterOptions(3, QStringLiteral("配"))) == 8;
    ok = ok && b.addQuestion(t, g, QStringLiteral("配伍二"), QStringLiteral("C"), QString(), TestSupport::letterOptions(3, QStringLiteral("伍"))) == 9;
    g = b.addGroup(t, sub3, 11);
    ok = ok && b.addQuestion(t, g, QStringLiteral("判断题"), QStringLiteral("A"), QString(),
                             {Opt(QStringLiteral("A"), QStringLiteral("正确")), Opt(QStringLiteral("B"), QStringLiteral("错误"))}) == 10;
    g = b.addGroup(t, sub4, 1);
    ok = ok && b.addQuestion(t, g, QStringLiteral("看图[tall.png]回答"), QStringLiteral("D"), QString(),
                             TestSupport::letterOptions(4, QStringLiteral("图"))) == 11;
    g = b.addGroup(t, sub4, 99);
    ok = ok && b.addQuestion(t, g, QStringLiteral("未知题型"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("未"))) == 12;
    g = b.addGroup(t, sub4, 3, QStringLiteral("全删"));
    ok = ok && b.addQuestion(t, g, QStringLiteral("删一"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("删"))) == 13;
    ok = ok && b.addQuestion(t, g, QStringLiteral("删二"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("删"))) == 14;
    // Deletion comes after insertion so the ids above stay in sequence. Id 5 is a deleted single,
    // while 13 and 14 empty their whole group "全删", leaving a group with no live question.
    ok = ok && b.exec(QStringLiteral("update tQue set IsDel='1' where queId in (5, 13, 14)"));

    // Paper banks.
    const int yt1 = b.addChapter(QStringLiteral("yt"), 0, QStringLiteral("预测一"), 1, 4);
    const int yt2 = b.addChapter(QStringLiteral("yt"), 0, QStringLiteral("圈题一"), 0, 9);
    g = b.addGroup(QStringLiteral("yt"), yt1, 1);
    ok = ok && b.addQuestion(QStringLiteral("yt"), g, QStringLiteral("预测单选一"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("预"))) > 0;
    g = b.addGroup(QStringLiteral("yt"), yt1, 1);
    ok = ok && b.addQuestion(QStringLiteral("yt"), g, QStringLiteral("预测单选二"), QStringLiteral("B"), QString(), TestSupport::letterOptions(2, QStringLiteral("测"))) > 0;
    g = b.addGroup(QStringLiteral("yt"), yt1, 3, QStringLiteral("预测病例"));
    ok = ok && b.addQuestion(QStringLiteral("yt"), g, QStringLiteral("预测共用一"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("共"))) > 0;
    ok = ok && b.addQuestion(QStringLiteral("yt"), g, QStringLiteral("预测共用二"), QStringLiteral("B"), QString(), TestSupport::letterOptions(2, QStringLiteral("用"))) > 0;
    g = b.addGroup(QStringLiteral("yt"), yt2, 1);
    ok = ok && b.addQuestion(QStringLiteral("yt"), g, QStringLiteral("圈题单选"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("圈"))) > 0;
    const int mj1 = b.addChapter(QStringLiteral("mj"), 0, QStringLiteral("密卷一"));
    g = b.addGroup(QStringLiteral("mj"), mj1, 1);
    ok = ok && b.addQuestion(QStringLiteral("mj"), g, QStringLiteral("密卷单选"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("密"))) > 0;
    const int vt1 = b.addChapter(QStringLiteral("vt"), 0, QStringLiteral("视频考试"));
    for (int i = 1; i <= 3; ++i) {
        g = b.addGroup(QStringLiteral("vt"), vt1, 1);
        ok = ok && b.addQuestion(QStringLiteral("vt"), g, QStringLiteral("视频单选%1").arg(i), QStringLiteral("A"), QString(),
                                 TestSupport::letterOptions(2, QStringLiteral("视"))) > 0;
    }
    g = b.addGroup(QStringLiteral("vt"), vt1, 3, QStringLiteral("视频病例"));
    ok = ok && b.addQuestion(QStringLiteral("vt"), g, QStringLiteral("视频共用一"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("频"))) > 0;
    ok = ok && b.addQuestion(QStringLiteral("vt"), g, QStringLiteral("视频共用二"), QStringLiteral("B"), QString(), TestSupport::letterOptions(2, QStringLiteral("频"))) > 0;

    // Knowledge tree and tags (tag 10 links single questions by queId, groups by cateListId).
    ok = ok && b.addKnowledgeNode(1, 0, QStringLiteral("脏腑"), QStringLiteral("内容"), QStringLiteral("说明"));
    ok = ok && b.addKnowledgeNode(2, 1, QStringLiteral("脾"), QStringLiteral("内容二"), QStringLiteral("说明二"));
    ok = ok && b.addTag(10, 1, QStringLiteral("脾主运化"));
    ok = ok && b.addTag(11, 2, QStringLiteral("空标签"));
    ok = ok && b.addTagLink(10, 1, 1) && b.addTagLink(10, 7, 1) && b.addTagLink(10, 2, 3) && b.addTagLink(10, 5, 1);

    // Lessons.
    const int v1 = b.addVideoCategory(QStringLiteral("基础课"));
    // The id of the second category is dropped, so this category never receives a lesson.
    b.addVideoCategory(QStringLiteral("空分类"));
    ok = ok && b.addVideoLesson(v1, QStringLiteral("第一讲"), QStringLiteral("张老师"), QStringLiteral("45分钟"),
                                QStringLiteral("http://lessons.invalid/1.mp4")) > 0;
    ok = ok && b.addVideoLesson(v1, QStringLiteral("第二讲"), QStringLiteral("李老师"), QStringLiteral("50分钟"),
                                QStringLiteral("http://lessons.invalid/2.mp4")) > 0;

    ok = ok && b.setUser(QStringLiteral("13800000000"), QStringLiteral("ID-7"));
    ok = ok && b.finish();
    // The builder's error text is copied out only when the caller passed a non-null `error`. The
    // warning is written either way.
    if (!ok) {
        qWarning() << "fixture:" << b.errorString();
        if (error)
            *error = b.errorString();
    }
    return ok;
}

// Runs on the singleton connection. A failed result is reported with both the statement and the
// driver's text, then returns false. Nothing is returned on success.
bool exec(const QString &statement, const QVariantList &values)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    const BankResult<> run = db->execSql(statement, values);
    if (!run) {
        qWarning() << "fixture statement failed:" << statement << run.error();
        return false;
    }
    return true;
}

// `lock` is declared before `q`, so it is released only after `q` is destroyed and holds the
// connection for as long as the statement is read. A failed run and an empty result both give an
// invalid QVariant, and the caller cannot tell them apart.
QVariant scalar(const QString &statement, const QVariantList &values)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    BankResult<BankStatement> q = db->run(statement, values);
    if (!q || !q->next())
        return QVariant();
    return q->value(0);
}

namespace {
// Columns (callColumn, namedColumn, closed) and two rows a call: "<call>, <firstTag>" with
// closed = firstClosed, then "<call>, <secondTag>" with the other.
void addTwoRowsEach(const char *callColumn, const char *namedColumn, const QVector<CallRow> &calls,
                    const char *firstTag, bool firstClosed, const char *secondTag)
{
    // Example: a CallRow {call "count", named "select a", namedWhenClosed null} with firstTag
    // "closed bank" and firstClosed true gives two rows. The first is "count, closed bank" <<
    // "count" << "select a" << true, and the second is "count, tables dropped" << "count" <<
    // "select a" << false. A null namedWhenClosed falls back to named.
    QTest::addColumn<QString>(callColumn);
    QTest::addColumn<QString>(namedColumn);
    QTest::addColumn<bool>("closed");
    for (const CallRow &c : calls) {
        const char *closedNamed = c.namedWhenClosed ? c.namedWhenClosed : c.named;
        QTest::addRow("%s, %s", c.call, firstTag) << c.call << (firstClosed ? closedNamed : c.named) << firstClosed;
        QTest::addRow("%s, %s", c.call, secondTag) << c.call << (firstClosed ? c.named : closedNamed) << !firstClosed;
    }
}
} // namespace

void addClosedAndDroppedRows(const QVector<CallRow> &calls)
{
    addTwoRowsEach("call", "statement", calls, "closed bank", true, "tables dropped");
}

void addGoneAndClosedRows(const QVector<CallRow> &methods)
{
    // Here the first row is the open bank (closed false) and the second is the closed one, the
    // reverse of the order above.
    addTwoRowsEach("method", "table", methods, "table gone", false, "bank closed");
}

void addBreakRows(const QVector<BreakRow> &rows)
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("breakIt");
    QTest::addColumn<QString>("failed");
    for (const BreakRow &row : rows)
        QTest::addRow("%s, %s", row.call, QByteArray(row.breakIt).left(40).constData()) << row.call << row.breakIt << row.failed;
}

void failsThenSucceeds(const FailureCase &c)
{
    QVERIFY(c.call);
    if (c.breakBank) {
        c.breakBank();
        // A QVERIFY inside the step returns only from that step, so the test's failed state is
        // checked here to stop before calling on a bank that was never broken.
        if (QTest::currentTestFailed())
            return;
    }
    const Came failed = c.call();
    QVERIFY(!failed.ok);
    QVERIFY2(failed.error.startsWith(c.startsWith), qPrintable(failed.error));
    for (const QString &text : c.holds)
        QVERIFY2(failed.error.contains(text), qPrintable(failed.error));
    // When `coded` is false the failure's code is not checked at all.
    if (c.coded)
        QVERIFY2(failed.code != 0, qPrintable(failed.error));
    if (c.onFailure) {
        c.onFailure(failed);
        if (QTest::currentTestFailed())
            return;
    }

    // The next call on a sound bank succeeds and says nothing of the failure before it.
    if (c.mendBank) {
        c.mendBank();
        if (QTest::currentTestFailed())
            return;
    }
    // The same call is made again after mending and must carry no trace of the failure: an empty
    // error and code 0.
    const Came succeeded = c.call();
    QVERIFY2(succeeded.ok, qPrintable(succeeded.error));
    QCOMPARE(succeeded.error, QString());
    QCOMPARE(succeeded.code, 0);
    if (c.onSuccess)
        c.onSuccess(succeeded);
}

// For tables {"a","b"}, a drop builds the step "drop table a|drop table b", and `closed` gives
// "close". The mend step reopens a fresh copy in both cases.
FailureCase closedOrDropped(bool closed, const QStringList &tables, const QString &statement,
                            BankFixture::TemplateBank &bank)
{
    QStringList drops;
    for (const QString &table : tables)
        drops << QStringLiteral("drop table %1").arg(table);
    FailureCase c;
    c.breakBank = bankStep(closed ? QStringLiteral("close") : drops.join(QLatin1Char('|')));
    c.mendBank = freshCopy(bank);
    // The statement that failed, then what the driver said of it (nothing of a closed bank).
    c.startsWith = statement;
    // Only dropped tables add ":no such table" to what the failure's text must hold; a closed bank
    // is checked by its leading statement alone.
    if (!closed)
        c.holds << QStringLiteral(":no such table");
    return c;
}

std::function<void()> bankStep(const QString &how)
{
    return [how] {
        // "close" is a reserved word here. Any other text is read as '|'-separated statements run
        // in order, each checked on its own so a failing one is named.
        if (how == QLatin1String("close")) {
            SqliteClass::getSqliteClass()->closeDatabase();
            return;
        }
        for (const QString &statement : how.split(QLatin1Char('|')))
            QVERIFY2(exec(statement), qPrintable(statement));
    };
}

std::function<void()> freshCopy(BankFixture::TemplateBank &bank)
{
    // `bank` is captured by reference, so the TemplateBank must outlive every use of the returned
    // step.
    return [&bank] { QVERIFY2(bank.openCopy(), qPrintable(bank.error())); };
}

} // namespace DataFixture
