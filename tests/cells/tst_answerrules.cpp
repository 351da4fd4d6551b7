// The cells' rules without widgets: judging, the recorded form, restoring, row heights and
// the displayed forms of answers.

#include <QTest>

#include "cells/AnswerRules.h"

using namespace AnswerRules;

// Registers ChoiceMode so that it can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(AnswerRules::ChoiceMode)

class tst_AnswerRules : public QObject
{
    Q_OBJECT

private slots:
    void cellKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        // Maps type numbers to cell kinds, with each row named by its type number: 12, 14 and 16
        // are free text, and unlisted numbers such as 0, 5 or 99 give None.
        const QList<QPair<int, CellKind>> table = {
            {1, CellKind::Choice},    {2, CellKind::Choice},   {3, CellKind::Choice},   {4, CellKind::Choice},
            {6, CellKind::Choice},    {7, CellKind::Matching}, {10, CellKind::Blank},   {11, CellKind::YesNo},
            {12, CellKind::FreeText}, {14, CellKind::FreeText}, {16, CellKind::FreeText}, {0, CellKind::None},
            {5, CellKind::None},      {8, CellKind::None},     {9, CellKind::None},     {13, CellKind::None},
            {15, CellKind::None},     {99, CellKind::None}};
        for (const auto &row : table)
            QTest::newRow(qPrintable(QString::number(row.first))) << row.first << int(row.second);
    }
    void cellKinds()
    {
        QFETCH(int, type);
        QFETCH(int, kind);
        QCOMPARE(int(cellKindForType(type)), kind);
        // For choice types only, 3, 4 and 6 must give multiple-choice mode and 1 and 2 single.
        if (kind == int(CellKind::Choice))
            QCOMPARE(choiceModeForType(type), QList<int>({3, 4, 6}).contains(type) ? ChoiceMode::Multiple : ChoiceMode::Single);
    }

    void judgeChoice_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("correct");
        QTest::addColumn<ChoiceMode>("mode");
        QTest::addColumn<AnswerState>("state");
        // User answers are written in the recorded form, with a blank before each letter. Blanks
        // are ignored on both sides, case counts, and an empty or blank-only answer is
        // NotAnswered.
        QTest::newRow("single right") << " B" << "B" << ChoiceMode::Single << AnswerState::Right;
        QTest::newRow("single wrong") << " A" << "B" << ChoiceMode::Single << AnswerState::Wrong;
        QTest::newRow("single nothing") << "" << "B" << ChoiceMode::Single << AnswerState::NotAnswered;
        QTest::newRow("single blanks in correct") << " B" << " B " << ChoiceMode::Single << AnswerState::Right;
        QTest::newRow("single case counts") << " b" << "B" << ChoiceMode::Single << AnswerState::Wrong;
        QTest::newRow("multi in order") << " A C D" << "ACD" << ChoiceMode::Multiple << AnswerState::Right;
        QTest::newRow("multi correct out of order") << " A C" << "C A" << ChoiceMode::Multiple << AnswerState::Right;
        // Multiple mode compares letter sets regardless of order: "C A" and "AC" both reduce to
        // "AC", so the answer is Right.
        QTest::newRow("multi stored out of order") << "C A" << "AC" << ChoiceMode::Multiple << AnswerState::Right;
        // The sets must be equal: a missing letter or an extra letter is Wrong, not partly right.
        QTest::newRow("multi missing letter") << " A C" << "ACD" << ChoiceMode::Multiple << AnswerState::Wrong;
        QTest::newRow("multi extra letter") << " A C D E" << "ACD" << ChoiceMode::Multiple << AnswerState::Wrong;
        QTest::newRow("multi nothing") << "" << "ACD" << ChoiceMode::Multiple << AnswerState::NotAnswered;
        QTest::newRow("multi blanks only") << "  " << "ACD" << ChoiceMode::Multiple << AnswerState::NotAnswered;
        QTest::newRow("multi case counts") << " a c" << "AC" << ChoiceMode::Multiple << AnswerState::Wrong;
    }
    void judgeChoice()
    {
        QFETCH(QString, user);
        QFETCH(QString, correct);
        QFETCH(ChoiceMode, mode);
        QFETCH(AnswerState, state);
        QCOMPARE(AnswerRules::judgeChoice(user, correct, mode), state);
    }

    void recordedForm()
    {
        // Joining no letters gives an empty string that is not null, so it can be stored as a
        // cleared answer.
        QCOMPARE(joinChoiceAnswer({}), QString(""));
        QVERIFY(!joinChoiceAnswer({}).isNull());
        QCOMPARE(joinChoiceAnswer({QStringLiteral("A")}), QStringLiteral(" A"));
        QCOMPARE(joinChoiceAnswer({QStringLiteral("A"), QStringLiteral("C")}), QStringLiteral(" A C"));
        // compact drops all whitespace, tabs included; letterSet also sorts and drops repeats, so
        // "D A C A" gives "ACD".
        QCOMPARE(compact(QStringLiteral(" A C\tD ")), QStringLiteral("ACD"));
        QCOMPARE(letterSet(QStringLiteral("D A C A")), QStringLiteral("ACD"));
    }

    void rightRow_data()
    {
        QTest::addColumn<QString>("correct");
        QTest::addColumn<int>("row");
        // rightRow gives the index of the single correct letter among the option names after
        // trimming blanks, so " C " is 2; an unknown letter, an empty answer or two letters give
        // -1.
        QTest::newRow("first") << "A" << 0;
        QTest::newRow("third with blanks") << " C " << 2;
        QTest::newRow("no such option") << "Z" << -1;
        QTest::newRow("empty answer") << "" << -1;
        QTest::newRow("two letters") << "AB" << -1;
    }
    void rightRow()
    {
        QFETCH(QString, correct);
        QFETCH(int, row);
        const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
        QCOMPARE(AnswerRules::rightRow(names, correct), row);
    }

    void restoredRows_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ChoiceMode>("mode");
        QTest::addColumn<QList<int>>("rows");
        // restoredRows returns the rows to mark again, in ascending order whatever the stored
        // order ("D A" gives 0, 3), and skips letters that name no option.
        QTest::newRow("single") << " B" << ChoiceMode::Single << QList<int>{1};
        QTest::newRow("single unknown letter") << " F" << ChoiceMode::Single << QList<int>{};
        QTest::newRow("single empty") << "" << ChoiceMode::Single << QList<int>{};
        QTest::newRow("multi") << " A C D" << ChoiceMode::Multiple << QList<int>{0, 2, 3};
        QTest::newRow("multi out of order") << "D A" << ChoiceMode::Multiple << QList<int>{0, 3};
        QTest::newRow("multi with unknown letter") << " A F" << ChoiceMode::Multiple << QList<int>{0};
        QTest::newRow("multi unknown only") << " X Y" << ChoiceMode::Multiple << QList<int>{};
    }
    void restoredRows()
    {
        QFETCH(QString, stored);
        QFETCH(ChoiceMode, mode);
        QFETCH(QList<int>, rows);
        const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                   QStringLiteral("E")};
        QCOMPARE(AnswerRules::restoredRows(names, stored, mode), rows);
    }

    void choiceRowHeight_data()
    {
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("exam");
        QTest::addColumn<int>("height");
        // An image taller than 100 gives its height plus 100 (150 gives 250, 101 gives 201), in
        // exam mode too.
        QTest::newRow("picture 150") << 150 << 10 << false << 250;
        QTest::newRow("picture 150 exam") << 150 << 10 << true << 250;
        QTest::newRow("picture 101") << 101 << 10 << false << 201;
        // For images of 100 or less, short text keeps the 60 base height. 30 characters raise the
        // row to 100 when the image is at least 25 high; with a 24-high image or no image,
        // practice mode stays at 60.
        QTest::newRow("picture 100 short") << 100 << 10 << false << 60;
        QTest::newRow("picture 60 short") << 60 << 10 << false << 60;
        QTest::newRow("picture 60 long") << 60 << 30 << false << 100;
        QTest::newRow("picture 25 long") << 25 << 30 << false << 100;
        QTest::newRow("picture 24 long") << 24 << 30 << false << 60;
        QTest::newRow("text long") << 0 << 30 << false << 60;
        // With no image, exam mode raises the row to 100 from 30 characters on; 29 characters stay
        // at 60.
        QTest::newRow("text 29") << 0 << 29 << true << 60;
        QTest::newRow("text long exam") << 0 << 30 << true << 100;
        QTest::newRow("text short exam") << 0 << 5 << true << 60;
    }
    void choiceRowHeight()
    {
        QFETCH(int, image);
        QFETCH(int, length);
        QFETCH(bool, exam);
        QFETCH(int, height);
        QCOMPARE(AnswerRules::choiceRowHeight(image, length, exam), height);
    }

    void matchingRowHeight_data()
    {
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("height");
        // No image gives 0; an image up to 100 gets a 100-high row (80 gives 100), and a taller
        // one keeps its own height (180 gives 180).
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("80") << 80 << 100;
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("180") << 180 << 180;
    }
    void matchingRowHeight()
    {
        QFETCH(int, image);
        QFETCH(int, height);
        QCOMPARE(AnswerRules::matchingRowHeight(image), height);
    }

    void judgeOthers()
    {
        // Yes/no and matching answers are compared as exact strings, so a lower-case letter is
        // Wrong.
        QCOMPARE(judgeYesNo(QStringLiteral("A"), QStringLiteral("A")), AnswerState::Right);
        QCOMPARE(judgeYesNo(QStringLiteral("B"), QStringLiteral("A")), AnswerState::Wrong);
        QCOMPARE(judgeYesNo(QStringLiteral("a"), QStringLiteral("A")), AnswerState::Wrong);
        QCOMPARE(judgeMatching(QStringLiteral("C"), QStringLiteral("C")), AnswerState::Right);
        QCOMPARE(judgeMatching(QStringLiteral("c"), QStringLiteral("C")), AnswerState::Wrong);
        QCOMPARE(judgeMatching(QStringLiteral("A"), QStringLiteral("C")), AnswerState::Wrong);
        // The placeholder clears the answer instead of judging it wrong.
        QCOMPARE(judgeMatching(matchingPlaceholder(), QStringLiteral("C")), AnswerState::NotAnswered);
        // The placeholder is recorded as an empty but non-null string, while a real letter is
        // recorded as it is.
        QCOMPARE(matchingRecordedAnswer(matchingPlaceholder()), QString(""));
        QVERIFY(!matchingRecordedAnswer(matchingPlaceholder()).isNull());
        QCOMPARE(matchingRecordedAnswer(QStringLiteral("B")), QStringLiteral("B"));
    }

    void blankAnswerText_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        // Each "||" becomes a comma and an empty word keeps its slot ("甲||||丙" gives "甲,,丙"); a
        // single bar is not a separator.
        QTest::newRow("three words") << "甲||乙||丙" << "甲,乙,丙";
        QTest::newRow("one word") << "相对" << "相对";
        QTest::newRow("empty word") << "甲||||丙" << "甲,,丙";
        QTest::newRow("single bar stays") << "a|b" << "a|b";
    }
    void blankAnswerText()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QCOMPARE(AnswerRules::blankAnswerText(answer), shown);
    }

    void recordsTextAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<bool>("records");
        // Empty text is never recorded. Blank answers are recorded in both practice and search,
        // and free text is recorded only outside search.
        QTest::newRow("blank practice") << "甲" << false << true << true;
        QTest::newRow("blank search") << "甲" << true << true << true;
        QTest::newRow("blank empty") << "" << false << true << false;
        QTest::newRow("free practice") << "要点" << false << false << true;
        QTest::newRow("free search") << "要点" << true << false << false;
        QTest::newRow("free empty") << "" << false << false << false;
    }
    void recordsTextAnswer()
    {
        QFETCH(QString, text);
        QFETCH(bool, search);
        QFETCH(bool, blank);
        QFETCH(bool, records);
        QCOMPARE(AnswerRules::recordsTextAnswer(text, search, blank), records);
    }

    void escapedBreaks()
    {
        // The escaped sequences are the literal backslash-r and backslash-n pairs in the text, not
        // real line breaks; both are removed.
        QCOMPARE(stripEscapedBreaks(QStringLiteral("一\\r\\n二\\n三")), QStringLiteral("一二三"));
    }
};

// A GUI-less main is enough, because these rules run without any widgets.
QTEST_GUILESS_MAIN(tst_AnswerRules)
#include "tst_answerrules.moc"
