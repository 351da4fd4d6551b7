#pragma once
// The one table of the question types (tQueType.queTypeId): for each type code the cell that
// shows it, how its questions are drawn and numbered, how they are answered and judged, and
// what the exam window allows while one of them is on screen. Every layer asks this table
// instead of testing type numbers of its own.
//
//   code  cell      group  multiple  no return  two letters  judged  typed  may stay open
//   1, 2  choice      -       -          -           -          x       -          -
//   3, 4  choice      x       x          x           -          x       -          -
//   6     choice      -       x          -           x          x       -          -
//   7     matching    x       -          -           -          x       -          -
//   10    blank       -       -          -           -          -       x          x
//   11    yes/no      -       -          -           -          x       -          -
//   12, 14, 16 free text -    -          -           -          -       x          -
//   any other: no cell; neither judged nor typed.

#include <QString>

namespace QuestionTypes {

// The cell family that shows a type.
enum class Cell { None, Choice, Matching, Blank, YesNo, FreeText };

// How the exam numbers a type's questions on the answer card.
enum class Numbering {
    Whole,    // 1, 2, 3, …
    GroupSub, // each group the next whole number G, its sub-questions G.01, G.02, …
};

struct Type {
    int code = 0;
    Cell cell = Cell::None;
    // A shared stem with sub-questions (tCateList groups): drawn group by group.
    bool group = false;
    // The choice cell lets several options be picked; judged as a set of letters.
    bool multipleChoice = false;
    // Case analysis: in the exam no going back within the section, and no skipping ahead of an
    // unanswered question.
    bool noReturn = false;
    // Multiple choice in the exam: no move away from a question with exactly one option picked.
    bool atLeastTwoLetters = false;
    // The cell judges the answer (right/wrong); the exam scores it.
    bool judged = false;
    // Answered by typing; kept but never judged.
    bool typed = false;
    // An exam section of this type may be left with questions unanswered.
    bool mayStayOpen = false;
    // Shown as subjective in the simulated-exam set-up.
    bool subjective = true;
    Numbering numbering = Numbering::Whole;
    // The section caption in the simulated-exam set-up; "%1" is the type's name in the bank.
    const char *examCaption = "%1（主观题）";
};

// The rules of a type code; a code not in the table gives the rules of "no cell".
const Type &type(int code);

inline Cell cellOf(int code) { return type(code).cell; }
inline bool isGroup(int code) { return type(code).group; }
inline bool isMultipleChoice(int code) { return type(code).multipleChoice; }
inline bool isNoReturn(int code) { return type(code).noReturn; }
inline bool isJudged(int code) { return type(code).judged; }
inline bool isTyped(int code) { return type(code).typed; }

} // namespace QuestionTypes
