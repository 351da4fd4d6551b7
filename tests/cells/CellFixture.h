#pragma once
// The small bank of the cell tests, question records read from it with plain bound queries
// (as the loaders will deliver them), and helpers to read what a cell wrote.
//
// Section 第一节 [3], groups in this order (question ids in brackets):
//   single     type 1  [1] "脾的生理功能是" A..D, answer B, analysis "脾主运化"
//   multi      type 6  [2] "属于阳的有" A..E, answer "C A" (letters out of order, a blank)
//   multi2     type 6  [3] "肾的功能" A..E, answer "ACD"
//   noMatch    type 1  [4] "答案不在选项中" A..D, answer "Z", no analysis
//   shared     type 3  stem "病例：患者，男，45岁。" [5] "其证候是" A..C, answer C
//   pictures   type 1  [6] "看图选择" A [tall.png] (150 px), B [small.png] (60 px), C a long
//                      text (30 characters), D short; answer A
//   matching   type 7  stem "配伍题干" [7] "配伍一" answer A, [8] "配伍二" answer C; options A..C
//   matchPics  type 7  [9] "带图配伍" answer B; options A [m80.png], B [m100.png], C [m180.png], D text
//   emptyMatch type 7  stem "空配伍" without sub-questions
//   yesNo      type 11 [10] "心开窍于舌" A 正确 / B 错误, answer A, analysis "判断解析"
//   yesNoOne   type 11 [11] "只有一个选项" A 正确 only, answer A
//   yesNoNone  type 11 [12] "没有选项" without options, answer A
//   blank      type 10 [13] "阴阳的平衡是____的" answer "甲||乙||丙", analysis "填空解析"
//   freeText   type 12 [14] "简述肝主疏泄" answer "要点一||要点二", no analysis
//   unknown    type 5  [15] "没有单元格的题型"
// Keyword for search tests: "功能" (in q1 and q3).

#include "BankFixture.h"

#include <QString>
#include <QVariant>

#include "core/Records.h"

namespace CellFixture {

struct Groups {
    int single = 0, multi = 0, multi2 = 0, noMatch = 0, shared = 0, pictures = 0, matching = 0, matchPics = 0,
        emptyMatch = 0, yesNo = 0, yesNoOne = 0, yesNoNone = 0, blank = 0, freeText = 0, unknown = 0;
};
// Group ids of the template (valid after buildTemplate).
const Groups &groups();

// Desktop defaults and resources for widget tests.
void initCellTest();
// Writes the template bank into folder (a BankFixture::Builder: tests take it once per program
// and a fresh copy per test through BankFixture::TemplateBank).
bool buildTemplate(const QString &folder, QString *error = nullptr);

// One group as the loaders deliver it: type record from SqliteClass, the group's questions (not
// deleted) in order, each with its options (an empty group, cateListId 0, when it is not in the
// bank).
MainQuestion loadGroup(int cateListId);

bool exec(const QString &statement, const QVariantList &values = {});
QVariant scalar(const QString &statement, const QVariantList &values = {});
// Journal rows of a question and type ("001", "004", "005").
int journalRows(int queId, const QString &type);
QString userStatus(int queId);
// userAnswer of tQue (QString() for NULL).
QString userAnswer(int queId);

} // namespace CellFixture
