// The question-type table: every known code and a few unknown ones, each rule of each.

#include <QTest>

#include "core/QuestionTypes.h"

using QuestionTypes::Cell;
using QuestionTypes::Numbering;

class tst_QuestionTypes : public QObject
{
    Q_OBJECT

private slots:
    void table_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("cell");
        // Flags in the order: group, multiple choice, no return, at least two letters, judged,
        // typed, may stay open, subjective ("x" set, "-" not).
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("caption");

        const int choice = int(Cell::Choice);
        QTest::newRow("1 single choice") << 1 << choice << "----x---" << "单项选择题（%1）";
        QTest::newRow("2 single choice") << 2 << choice << "----x---" << "单项选择题（%1）";
        QTest::newRow("3 shared stem") << 3 << choice << "xxx-x---" << "共用题干单选题（%1）";
        QTest::newRow("4 case analysis") << 4 << choice << "xxx-x---" << "案例分析题（%1）";
        QTest::newRow("6 multiple choice") << 6 << choice << "-x-xx---" << "多项选择题（%1）";
        QTest::newRow("7 matching") << 7 << int(Cell::Matching) << "x---x---" << "配伍题（%1）";
        QTest::newRow("10 blanks") << 10 << int(Cell::Blank) << "-----xxx" << "%1（主观题）";
        QTest::newRow("11 yes/no") << 11 << int(Cell::YesNo) << "----x--x" << "%1（主观题）";
        for (int code : {12, 14, 16})
            QTest::newRow(qPrintable(QStringLiteral("%1 free text").arg(code)))
                << code << int(Cell::FreeText) << "-----x-x" << "%1（主观题）";
        for (int code : {0, -1, 5, 8, 9, 13, 15, 17, 99})
            QTest::newRow(qPrintable(QStringLiteral("%1 unknown").arg(code)))
                << code << int(Cell::None) << "-------x" << "%1（主观题）";
    }
    void table()
    {
        QFETCH(int, code);
        QFETCH(int, cell);
        QFETCH(QString, flags);
        QFETCH(QString, caption);

        const QuestionTypes::Type &t = QuestionTypes::type(code);
        QCOMPARE(int(t.cell), cell);
        QCOMPARE(int(QuestionTypes::cellOf(code)), cell);
        const bool set[] = {t.group,  t.multipleChoice, t.noReturn,    t.atLeastTwoLetters,
                            t.judged, t.typed,          t.mayStayOpen, t.subjective};
        QCOMPARE(flags.size(), 8);
        for (int i = 0; i < 8; ++i)
            QVERIFY2(set[i] == (flags.at(i) == QLatin1Char('x')), qPrintable(QStringLiteral("flag %1").arg(i)));
        QCOMPARE(QString::fromUtf8(t.examCaption), caption);
        // The group types number their sub-questions; every other type is numbered whole.
        QCOMPARE(t.numbering, t.group ? Numbering::GroupSub : Numbering::Whole);
        QCOMPARE(QuestionTypes::isGroup(code), t.group);
        QCOMPARE(QuestionTypes::isMultipleChoice(code), t.multipleChoice);
        QCOMPARE(QuestionTypes::isNoReturn(code), t.noReturn);
        QCOMPARE(QuestionTypes::isJudged(code), t.judged);
        QCOMPARE(QuestionTypes::isTyped(code), t.typed);
        // Judged and typed exclude each other; a type with a cell is one or the other.
        QVERIFY(!(t.judged && t.typed));
        QCOMPARE(t.judged || t.typed, t.cell != Cell::None);
    }
};

QTEST_APPLESS_MAIN(tst_QuestionTypes)
#include "tst_questiontypes.moc"
