/*
 * Builds the question-type rules on the first call to type() and keeps them in a function-local
 * static, so later calls are only hash lookups and the returned references stay valid for the rest
 * of the program. choice, caseGroup and typedType fill the fields a family shares, and makeTable
 * then adjusts single entries.
 */
#include "core/QuestionTypes.h"

#include <QHash>

namespace QuestionTypes {
namespace {

Type choice(int code, const char *caption)
{
    Type t;
    t.code = code;
    t.cell = Cell::Choice;
    t.judged = true;
    t.subjective = false;
    t.examCaption = caption;
    return t;
}

// Starts from choice, so the caption, judged and not-subjective settings carry over.
Type caseGroup(int code, const char *caption)
{
    Type t = choice(code, caption);
    t.group = true;
    t.multipleChoice = true;
    t.noReturn = true;
    t.numbering = Numbering::GroupSub;
    return t;
}

Type typedType(int code, Cell cell)
{
    Type t;
    t.code = code;
    t.cell = cell;
    t.typed = true;
    return t;
}

QHash<int, Type> makeTable()
{
    QHash<int, Type> table;
    table.insert(1, choice(1, "单项选择题（%1）"));
    table.insert(2, choice(2, "单项选择题（%1）"));
    table.insert(3, caseGroup(3, "共用题干单选题（%1）"));
    table.insert(4, caseGroup(4, "案例分析题（%1）"));

    Type multiple = choice(6, "多项选择题（%1）");
    multiple.multipleChoice = true;
    multiple.atLeastTwoLetters = true;
    table.insert(6, multiple);

    Type matching = choice(7, "配伍题（%1）");
    matching.cell = Cell::Matching;
    matching.group = true;
    matching.numbering = Numbering::GroupSub;
    table.insert(7, matching);

    Type blank = typedType(10, Cell::Blank);
    blank.mayStayOpen = true; // blanks may be left open
    table.insert(10, blank);

    // Built from a default Type, so yes/no keeps subjective true and the default caption.
    Type yesNo;
    yesNo.code = 11;
    yesNo.cell = Cell::YesNo;
    yesNo.judged = true;
    table.insert(11, yesNo);

    for (int code : {12, 14, 16})
        table.insert(code, typedType(code, Cell::FreeText));
    return table;
}

} // namespace

const Type &type(int code)
{
    static const QHash<int, Type> table = makeTable();
    static const Type none;
    const auto it = table.constFind(code);
    // Unknown codes get a default Type: code 0, no cell, nothing judged or typed.
    return it == table.constEnd() ? none : it.value();
}

} // namespace QuestionTypes
