/*
 * Builds a small question bank with BankBuilder for the cell widget tests and reads its groups
 * back with bound queries into MainQuestion records. initCellTest prepares the application and
 * chains a message filter. buildTemplate must run before groups() is useful, because it stores the
 * group ids in the file-local g_groups, and every field stays 0 until then. loadGroup and the
 * scalar helpers work on whatever bank SqliteClass::getSqliteClass() currently holds, so a bank
 * must be open before they are called. The small readers pass straight through to DataFixture.
 */
#include "CellFixture.h"

#include <QApplication>
#include <QDebug>
#include <QSqlQuery>

#include "BankBuilder.h"
#include "DataFixture.h"
#include "platform/DesktopDefaults.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "widgets/StudyResources.h"
#include "TestSupport.h"

namespace CellFixture {

namespace {
using Opt = BankBuilder::Option;
// Written only by buildTemplate; a second build overwrites the ids with the new ones.
Groups g_groups;
// Holds the handler that was active before quietHandler, and doubles as the marker initCellTest
// checks before installing.
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform cannot pass size hints on: noise in these tests.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only this exact warning text is dropped; every other message goes on to the remembered
    // handler.
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

const Groups &groups()
{
    return g_groups;
}

void initCellTest()
{
    initStudyResources();
    DesktopDefaults::apply();
    // Keeps the application running when a tested widget's last window closes, so later tests in
    // the same program still run.
    QApplication::setQuitOnLastWindowClosed(false);
    registerRecordMetaTypes();
    // Installs the filter only while no earlier handler is remembered; storing quietHandler as its
    // own previous handler would make it call itself.
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(quietHandler);
}

bool buildTemplate(const QString &folder, QString *error)
{
    // Each step folds into ok with &&, so after a failed step the later guarded builder calls are
    // skipped. The addChapter and addGroup calls are not guarded and run anyway.
    BankBuilder b(folder, StudyConstants::DefaultBankKey);
    bool ok = b.create();
    const QString t = QStringLiteral("t");
    // addQuestionType returns the stored type id; comparing it with the requested number checks
    // that the type sits under exactly that id, which the group types below rely on.
    ok = ok && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选说明"), 20) == 1;
    ok = ok && b.addQuestionType(3, QStringLiteral("A3型题"), QStringLiteral("共用题干说明"), 5) == 3;
    ok = ok && b.addQuestionType(5, QStringLiteral("无单元格题型"), QStringLiteral("无"), 1) == 5;
    ok = ok && b.addQuestionType(6, QStringLiteral("X型题"), QStringLiteral("多选说明"), 10) == 6;
    ok = ok && b.addQuestionType(7, QStringLiteral("B1型题"), QStringLiteral("配伍说明"), 10) == 7;
    ok = ok && b.addQuestionType(10, QStringLiteral("填空题"), QStringLiteral("请在空格处填写。"), 5) == 10;
    ok = ok && b.addQuestionType(11, QStringLiteral("判断题"), QStringLiteral("判断说明"), 5) == 11;
    ok = ok && b.addQuestionType(12, QStringLiteral("简答题"), QStringLiteral("请简要回答。"), 2) == 12;
    // Registers images by name; the option texts refer to them in brackets such as [tall.png]. The
    // header lists tall.png as 150 px, so the third argument is the height that the row-height
    // rules see.
    ok = ok && b.addImage(QStringLiteral("tall.png"), 60, 150, QString());
    ok = ok && b.addImage(QStringLiteral("small.png"), 60, 60, QString());
    ok = ok && b.addImage(QStringLiteral("m80.png"), 40, 80, QString());
    ok = ok && b.addImage(QStringLiteral("m100.png"), 40, 100, QString());
    ok = ok && b.addImage(QStringLiteral("m180.png"), 40, 180, QString());

    // The chapter ids are not checked one by one; only the section must come out as 3, the id the
    // header documents.
    const int top = b.addChapter(t, 0, QStringLiteral("第一篇"));
    const int chapter = b.addChapter(t, top, QStringLiteral("第一章"));
    const int section = b.addChapter(t, chapter, QStringLiteral("第一节"));
    ok = ok && section == 3;

    Groups &g = g_groups;
    // Checks each returned question id against expectedId, so the questions must be added in
    // exactly this order: ids 1 to 15 follow insertion order.
    auto question = [&](int group, const QString &text, const QString &answer, const QString &prompt,
                        const QList<Opt> &options, int expectedId) {
        ok = ok && b.addQuestion(t, group, text, answer, prompt, options) == expectedId;
    };
    g.single = b.addGroup(t, section, 1);
    question(g.single, QStringLiteral("脾的生理功能是"), QStringLiteral("B"), QStringLiteral("脾主运化"),
             TestSupport::letterOptions(4, QStringLiteral("选项")), 1);
    g.multi = b.addGroup(t, section, 6);
    // The answer "C A" is stored with its letters out of order and with a blank, so that judging
    // has to compare letter sets.
    question(g.multi, QStringLiteral("属于阳的有"), QStringLiteral("C A"), QStringLiteral("阳的属性"),
             TestSupport::letterOptions(5, QStringLiteral("多")), 2);
    g.multi2 = b.addGroup(t, section, 6);
    question(g.multi2, QStringLiteral("肾的功能"), QStringLiteral("ACD"), QStringLiteral("肾藏精"),
             TestSupport::letterOptions(5, QStringLiteral("肾")), 3);
    g.noMatch = b.addGroup(t, section, 1);
    // The answer "Z" names no option, so no row can be marked as right.
    question(g.noMatch, QStringLiteral("答案不在选项中"), QStringLiteral("Z"), QString(), TestSupport::letterOptions(4, QStringLiteral("无")), 4);
    g.shared = b.addGroup(t, section, 3, QStringLiteral("病例：患者，男，45岁。"));
    question(g.shared, QStringLiteral("其证候是"), QStringLiteral("C"), QStringLiteral("湿困脾胃"),
             TestSupport::letterOptions(3, QStringLiteral("证")), 5);
    g.pictures = b.addGroup(t, section, 1);
    // Options A and B each show one image, C is plain text of 28 repeats of one character, and D
    // is short text, so both image-based and text-based row heights occur.
    question(g.pictures, QStringLiteral("看图选择"), QStringLiteral("A"), QString(),
             {Opt(QStringLiteral("A"), QStringLiteral("高图[tall.png]")), Opt(QStringLiteral("B"), QStringLiteral("小图[small.png]")),
              Opt(QStringLiteral("C"), QString(28, QChar(0x957F))), Opt(QStringLiteral("D"), QStringLiteral("短"))},
             6);
    g.matching = b.addGroup(t, section, 7, QStringLiteral("配伍题干"));
    question(g.matching, QStringLiteral("配伍一"), QStringLiteral("A"), QStringLiteral("配伍解析一"),
             TestSupport::letterOptions(3, QStringLiteral("配")), 7);
    // A second question in the same group shares the group's stem and its three option letters.
    question(g.matching, QStringLiteral("配伍二"), QStringLiteral("C"), QString(), TestSupport::letterOptions(3, QStringLiteral("配")), 8);
    g.matchPics = b.addGroup(t, section, 7, QStringLiteral("带图配伍题干"));
    question(g.matchPics, QStringLiteral("带图配伍"), QStringLiteral("B"), QString(),
             {Opt(QStringLiteral("A"), QStringLiteral("[m80.png]")), Opt(QStringLiteral("B"), QStringLiteral("[m100.png]")),
              Opt(QStringLiteral("C"), QStringLiteral("[m180.png]")), Opt(QStringLiteral("D"), QStringLiteral("文字"))},
             9);
    // This group gets no question, so the next question id is 10.
    g.emptyMatch = b.addGroup(t, section, 7, QStringLiteral("空配伍"));
    g.yesNo = b.addGroup(t, section, 11);
    question(g.yesNo, QStringLiteral("心开窍于舌"), QStringLiteral("A"), QStringLiteral("判断解析"),
             {Opt(QStringLiteral("A"), QStringLiteral("正确")), Opt(QStringLiteral("B"), QStringLiteral("错误"))}, 10);
    g.yesNoOne = b.addGroup(t, section, 11);
    question(g.yesNoOne, QStringLiteral("只有一个选项"), QStringLiteral("A"), QString(),
             {Opt(QStringLiteral("A"), QStringLiteral("正确"))}, 11);
    g.yesNoNone = b.addGroup(t, section, 11);
    // The empty option list tests a yes/no cell that has nothing to show.
    question(g.yesNoNone, QStringLiteral("没有选项"), QStringLiteral("A"), QString(), {}, 12);
    g.blank = b.addGroup(t, section, 10);
    // "||" separates the answers for the blanks; blankAnswerText shows them joined with commas.
    question(g.blank, QStringLiteral("阴阳的平衡是____的"), QStringLiteral("甲||乙||丙"), QStringLiteral("填空解析"), {}, 13);
    g.freeText = b.addGroup(t, section, 12);
    question(g.freeText, QStringLiteral("简述肝主疏泄"), QStringLiteral("要点一||要点二"), QString(), {}, 14);
    g.unknown = b.addGroup(t, section, 5);
    question(g.unknown, QStringLiteral("没有单元格的题型"), QStringLiteral("A"), QString(), TestSupport::letterOptions(2, QStringLiteral("无")), 15);

    // finish runs only if every guarded step before it succeeded.
    ok = ok && b.finish();
    // On failure the builder's message is logged and copied into error when the caller passed one;
    // on success error is left untouched.
    if (!ok) {
        qWarning() << "cell fixture:" << b.errorString();
        if (error)
            *error = b.errorString();
    }
    return ok;
}

MainQuestion loadGroup(int cateListId)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    // The lock is held for the whole function, across the group, question and option queries.
    SqlLock lock(db);
    BankResult<BankStatement> q =
        db->run(QStringLiteral("select queTypeId, publicQueText, cateId from tCateList where cateListId=?"), {cateListId});
    // A failed query or a missing row returns a default MainQuestion, whose cateListId the header
    // documents as 0.
    if (!q || !q->next()) {
        qWarning() << "no group" << cateListId << q.error();
        return MainQuestion();
    }
    MainQuestion group;
    group.cateListId = cateListId;
    group.queTypeId = q->value(0).toInt();
    group.publicQueText = q->value(1).toString();
    group.cateId = q->value(2).toInt();
    // The type record comes from SqliteClass's lookup by id, not from this row.
    group.typeInfo = db->questionType(group.queTypeId);

    // Rows marked IsDel '1' are skipped, and ord gives the order in which the questions are shown.
    BankResult<BankStatement> qq =
        db->run(QStringLiteral("select queId, queText, answer, prompt, userAnswer, userFav, userNote, userStatus from tQue "
                               "where cateListId=? and IsDel != '1' order by ord"),
                {cateListId});
    // A failed question query leaves the group with its header fields but no questions; it is only
    // logged.
    if (!qq)
        qWarning() << "the group's questions could not be read";
    while (qq && qq->next()) {
        QuestionData question;
        // Each question carries its own copy of the group stem.
        question.publicQueText = group.publicQueText;
        question.cateListId = cateListId;
        question.queId = qq->value(0).toInt();
        question.queText = qq->value(1).toString();
        question.answer = qq->value(2).toString();
        question.prompt = qq->value(3).toString();
        question.userAnswer = qq->value(4).toString();
        // Only the stored text "1" counts as a favourite; any other value, including NULL, gives
        // false.
        question.userFav = qq->value(5).toString() == QLatin1String("1");
        question.userNote = qq->value(6).toString();
        question.userStatus = answerStateFromStored(qq->value(7).toInt());
        // One options query runs per question, ordered by optId.
        BankResult<BankStatement> qo =
            db->run(QStringLiteral("select optId, optName, optText from tQueOpt where queId=? order by optId"), {question.queId});
        if (!qo)
            qWarning() << "the question's options could not be read";
        while (qo && qo->next()) {
            OptionData option;
            option.optId = qo->value(0).toInt();
            option.queId = question.queId;
            option.optName = qo->value(1).toString();
            option.optText = qo->value(2).toString();
            question.options.append(std::move(option));
        }
        group.questions.append(std::move(question));
    }
    return group;
}

bool exec(const QString &statement, const QVariantList &values)
{
    return DataFixture::exec(statement, values);
}

QVariant scalar(const QString &statement, const QVariantList &values)
{
    return DataFixture::scalar(statement, values);
}

int journalRows(int queId, const QString &type)
{
    // Counts journal rows of one question and one type string such as "001".
    return scalar(QStringLiteral("select count(*) from tQueLog where queId=? and type=?"), {queId, type}).toInt();
}

QString userStatus(int queId)
{
    return scalar(QStringLiteral("select userStatus from tQue where queId=?"), {queId}).toString();
}

QString userAnswer(int queId)
{
    const QVariant v = scalar(QStringLiteral("select userAnswer from tQue where queId=?"), {queId});
    // A NULL column is mapped explicitly to QString(), so tests can tell it apart from a stored
    // empty answer.
    return v.isNull() ? QString() : v.toString();
}

} // namespace CellFixture
