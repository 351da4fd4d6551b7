/*
 * Builds the practice tests' template bank with BankBuilder, and marks questions answered in
 * whichever bank is open. buildTemplate carries one ok flag through the whole build, and each step
 * joined with `ok &&` is skipped once an earlier one fails. It also checks that chapter and
 * question ids come back in the order the header's enum and map expect. answer writes through
 * DataFixture's exec, so it needs an opened bank copy.
 */
#include "PracticeFixture.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "BankBuilder.h"
#include "DataFixture.h"
#include "core/SqliteClass.h"
#include "TestSupport.h"

namespace PracticeFixture {
using Opt = BankBuilder::Option;

bool buildTemplate(const QString &folder, QString *error)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    const QString t = QStringLiteral("t");
    bool ok = b.create();
    const struct {
        int id;
        const char *name;
    } types[] = {{1, "A1型题"}, {2, "A2型题"},   {3, "A3型题"},   {4, "A4型题"},   {6, "X型题"},       {7, "B1型题"},
                 {10, "填空题"}, {11, "判断题"}, {12, "简答题"}, {14, "论述题"}, {16, "病案分析题"}};
    // A type is accepted only if addQuestionType returns an id above zero. Type 99 is never added,
    // so question 22 has no matching type row.
    for (const auto &type : types)
        ok = ok && b.addQuestionType(type.id, QString::fromUtf8(type.name), QString::fromUtf8(type.name) + QStringLiteral("说明"), 10) > 0;
    ok = ok && b.addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[PRA]"), QStringLiteral("练习科目"));

    const int top1 = b.addChapter(t, 0, QStringLiteral("第一篇"));
    const int ch1 = b.addChapter(t, top1, QStringLiteral("第一章"));
    const int paging = b.addChapter(t, ch1, QStringLiteral("第一节 分页"));
    const int mixed = b.addChapter(t, ch1, QStringLiteral("第二节 混合"));
    const int empty = b.addChapter(t, ch1, QStringLiteral("第三节 空"));
    const int ch2 = b.addChapter(t, top1, QStringLiteral("第二章"));
    const int top2 = b.addChapter(t, 0, QStringLiteral("第二篇"));
    const int top3 = b.addChapter(t, 0, QStringLiteral("第三篇"));
    const int ch3 = b.addChapter(t, top3, QStringLiteral("第三章"));
    const int s4 = b.addChapter(t, ch3, QStringLiteral("第四节"));
    const int s5 = b.addChapter(t, ch3, QStringLiteral("第五节"));
    // The ids must run 1..11 in insertion order, as the Chapter enum fixes them. Tests name
    // sections by enum, so inserting a chapter anywhere above shifts every later id and fails this
    // check.
    ok = ok && top1 == Top1 && ch1 == Chapter1 && paging == SectionPaging && mixed == SectionMixed
         && empty == SectionEmpty && ch2 == Chapter2 && top2 == Top2 && top3 == Top3 && ch3 == Chapter3
         && s4 == Section4 && s5 == Section5;

    // q is the expected next question id. Every addQuestion must return ++q, so the bank's ids
    // match the header's map (for example, the twelfth paging question is 12).
    int q = 0;
    // single gives each question its own group, and its analysis is "解析：" followed by the text.
    auto single = [&](int section, int type, const QString &text, const QString &answer, int options) {
        const int g = b.addGroup(t, section, type);
        ok = ok && b.addQuestion(t, g, text, answer, QStringLiteral("解析：") + text, TestSupport::letterOptions(options, text)) == ++q;
    };
    // Questions q1..q12, each with options A..D and answer B.
    for (int i = 1; i <= 12; ++i)
        single(paging, 1, QStringLiteral("单选%1").arg(i), QStringLiteral("B"), 4);

    single(mixed, 1, QStringLiteral("混合单选"), QStringLiteral("A"), 4);
    // A type-3 group with a shared case stem holds two questions, q14 and q15. Each has three
    // options and no analysis.
    int g = b.addGroup(t, mixed, 3, QStringLiteral("病例"));
    ok = ok && b.addQuestion(t, g, QStringLiteral("病例题一"), QStringLiteral("A"), QString(), TestSupport::letterOptions(3, QStringLiteral("甲"))) == ++q;
    ok = ok && b.addQuestion(t, g, QStringLiteral("病例题二"), QStringLiteral("B"), QString(), TestSupport::letterOptions(3, QStringLiteral("乙"))) == ++q;
    single(mixed, 6, QStringLiteral("多选题"), QStringLiteral("ACD"), 5);
    g = b.addGroup(t, mixed, 7, QStringLiteral("配伍"));
    ok = ok && b.addQuestion(t, g, QStringLiteral("配伍一"), QStringLiteral("A"), QString(), TestSupport::letterOptions(3, QStringLiteral("配"))) == ++q;
    ok = ok && b.addQuestion(t, g, QStringLiteral("配伍二"), QStringLiteral("C"), QString(), TestSupport::letterOptions(3, QStringLiteral("伍"))) == ++q;
    g = b.addGroup(t, mixed, 10);
    ok = ok && b.addQuestion(t, g, QStringLiteral("填空：脾主____"), QStringLiteral("运化"), QString()) == ++q;
    g = b.addGroup(t, mixed, 11);
    ok = ok && b.addQuestion(t, g, QStringLiteral("判断：脾主运化"), QStringLiteral("A"), QString(),
                             {Opt(QStringLiteral("A"), QStringLiteral("正确")), Opt(QStringLiteral("B"), QStringLiteral("错误"))}) == ++q;
    g = b.addGroup(t, mixed, 12);
    ok = ok && b.addQuestion(t, g, QStringLiteral("简答：脾的功能"), QStringLiteral("运化水谷"), QString()) == ++q;
    // Question q22, under type 99, which has no type row.
    single(mixed, 99, QStringLiteral("未知题型"), QStringLiteral("A"), 2);

    // Sections 4 and 5 get q23..q25 and q26..q27.
    for (int i = 1; i <= 3; ++i)
        single(s4, 1, QStringLiteral("第四节单选%1").arg(i), QStringLiteral("A"), 4);
    for (int i = 1; i <= 2; ++i)
        single(s5, 1, QStringLiteral("第五节单选%1").arg(i), QStringLiteral("A"), 4);

    // finish runs only when every earlier checked step succeeded.
    ok = ok && b.finish();
    if (!ok) {
        qWarning() << "practice fixture:" << b.errorString();
        // error may be null, in which case the failure is only logged.
        if (error)
            *error = b.errorString();
    }
    return ok;
}

bool answer(int queId, const QString &status, const QString &userAnswer, const QString &time)
{
    // The four values are bound to the placeholders in order: status, answer, time, then queId for
    // the where clause.
    return exec(QStringLiteral("update tQue set userStatus=?, userAnswer=?, userTime=? where queId=?"),
                {status, userAnswer, time, queId});
}

} // namespace PracticeFixture
