#pragma once
// The small question bank of the data-layer tests, built once per test program and copied
// fresh for every test that writes.
//
// Main bank (chapter ids in brackets; questions q1..q14 in this order of ids):
//   第一篇 [1]
//     第一章 [2]
//       第一节 [3]  g1 type 1: q1 (A..D, answer B)
//                   g2 type 3, stem "病例一": q2, q3, q4 (A..C)
//                   g3 type 1: q5, deleted
//                   g4 type 6: q6 (A..E, answer ACD)
//       第二节 [4]  g5 type 1: q7 "比例为50%_的'引号'题" (A, B)
//                   g6 type 7, stem "配伍": q8, q9 (A..C each)
//     第二章 [5]
//       第三节 [6]  g7 type 11: q10 (A 正确, B 错误)
//   第二篇 [7]
//     第四章 [8]
//       第五节 [9]  g8 type 1: q11 with a tall picture [tall.png]
//                   g9 type 99 (not in tQueType): q12
//                   g10 type 3 stem "全删": q13 deleted, q14 deleted
// Pictures: tall.png 40x120, small.png 40x80, edge.png 40x100, edge101.png 40x101.
// Papers: yt paper [1] "预测一" (H_type 1, proType 4) with g1 type 1 (2 questions) and
//         g2 type 3 (2 questions); yt paper [2] "圈题一" (0, 9); mj paper [1] "密卷一" with
//         one type-1 group; vt chapter [1] with three type-1 groups and one type-3 group.
// Knowledge: node 1 (faId 0) with child node 2; tag 10 on node 1 linked to q1 (type 1), q7
//            (type 1), g2 (type 3) and the deleted q5 (type 1); tag 11 on node 2 without links.
// Lessons: category 1 with two lessons, category 2 with none.

#include "BankFixture.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace DataFixture {

// Writes the template bank into the folder (a BankFixture::Builder: tests take it once per
// program and a fresh copy per test through BankFixture::TemplateBank).
bool buildTemplate(const QString &folder, QString *error = nullptr);
// Runs one statement on the open bank; false with a warning on failure.
bool exec(const QString &statement, const QVariantList &values = {});
// First column of the first row of a query on the open bank (invalid QVariant when none).
QVariant scalar(const QString &statement, const QVariantList &values = {});

// What one call came to, whatever its value: whether it succeeded, its failure's text and code.
struct Came {
    bool ok = false;
    QString error;
    int code = 0;
};
template <class Result>
Came cameOf(const Result &result)
{
    return {result.ok(), result.error(), result.code()};
}

// One row of an "every call hands its failure on as its result" table: the call is made on a
// broken bank and must fail, then made again on the mended bank and must succeed cleanly.
struct FailureCase {
    std::function<Came()> call;           // made twice
    std::function<void()> breakBank;      // before the first call (none: nothing to break)
    std::function<void()> mendBank;       // before the second call
    QString startsWith;                   // the failure's text starts so (the statement that failed)
    QStringList holds;                    // and holds each of these
    bool coded = false;                   // and carries a code other than 0
    std::function<void(const Came &)> onFailure; // further checks of the failure, if any
    std::function<void(const Came &)> onSuccess; // further checks of the success, if any
};

// The rows of such tables. Each call (with what its failure must name) fails twice: on a
// closed bank and on a broken one.
struct CallRow {
    const char *call;
    const char *named; // the statement its failure starts with, or the table its failure names
    // The same of a closed bank, where the call's first statement is another one (null: named).
    const char *namedWhenClosed = nullptr;
};
// Columns call, statement (what the failure starts with), closed (else the tables are
// dropped); rows "<call>, closed bank" and "<call>, tables dropped".
void addClosedAndDroppedRows(const QVector<CallRow> &calls);
// Columns method, table (the table its statements read, renamed away), closed (the bank closed
// instead); rows "<method>, table gone" and "<method>, bank closed".
void addGoneAndClosedRows(const QVector<CallRow> &methods);
// Rows that each break the bank their own way: columns call, breakIt (statements run first,
// split at '|', or "close"), failed (the start of the failure's text); rows "<call>, <breakIt>"
// (its first 40 characters).
struct BreakRow {
    const char *call;
    const char *breakIt;
    const char *failed;
};
void addBreakRows(const QVector<BreakRow> &rows);

// Runs the case: the failure as the row says, then a success with no text and code 0.
// Reports through QTest; the test ends with it.
void failsThenSucceeds(const FailureCase &c);

// The case of a row of addClosedAndDroppedRows: the bank closed, or the tables dropped; the
// failure starts with the statement and, of a dropped table, holds the driver's words; a fresh
// copy of the bank mends it.
FailureCase closedOrDropped(bool closed, const QStringList &tables, const QString &statement,
                            BankFixture::TemplateBank &bank);

// A step on the open bank: "close" closes it, anything else is statements (split at '|') that
// must each succeed.
std::function<void()> bankStep(const QString &how);
// Opens a fresh copy of the template bank.
std::function<void()> freshCopy(BankFixture::TemplateBank &bank);

} // namespace DataFixture
