#pragma once
// The small bank of the practice tests, written once per test program and copied fresh into a
// program folder for every test that writes (chapter ids in brackets, question ids after q):
//
//   第一篇 [1]
//     第一章 [2]
//       第一节 分页 [3]   twelve type-1 groups: q1..q12 "单选1".."单选12" (A..D, answer B)
//       第二节 混合 [4]   type 1 q13 (answer A), type 3 "病例" q14 q15, type 6 q16 (ACD),
//                         type 7 "配伍" q17 q18, type 10 q19, type 11 q20, type 12 q21,
//                         type 99 (no cell) q22
//       第三节 空 [5]     no questions
//     第二章 [6]          no sections
//   第二篇 [7]            no chapters
//   第三篇 [8]
//     第三章 [9]
//       第四节 [10]       q23..q25 (type 1)
//       第五节 [11]       q26 q27 (type 1)

#include "BankFixture.h"
#include "DataFixture.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace PracticeFixture {

enum Chapter {
    Top1 = 1, Chapter1 = 2, SectionPaging = 3, SectionMixed = 4, SectionEmpty = 5, Chapter2 = 6,
    Top2 = 7, Top3 = 8, Chapter3 = 9, Section4 = 10, Section5 = 11
};

// Writes the template bank into folder (a BankFixture::Builder: tests take it once per program
// and a fresh copy per test through BankFixture::TemplateBank).
bool buildTemplate(const QString &folder, QString *error = nullptr);
// A statement on the open bank, and the first column of a query's first row: the data tests' own.
using DataFixture::exec;
using DataFixture::scalar;
// Marks a question answered: status "2"/"3"/"1", answer, time "yyyy-MM-dd hh:mm:ss:zzz".
bool answer(int queId, const QString &status, const QString &userAnswer,
            const QString &time = QStringLiteral("2026-03-04 10:20:30:000"));

} // namespace PracticeFixture
