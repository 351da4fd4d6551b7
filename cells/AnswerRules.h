#pragma once
// The rules of the display cells without any widget: how answers are judged, written, shown
// and restored, and how tall option rows are. The cells call these; tests call them directly.

#include <QList>
#include <QString>
#include <QStringList>

#include "core/Kinds.h"
#include "core/QuestionTypes.h"

namespace AnswerRules {

// Choice modes of the choice cell: one option, or a set of options.
enum class ChoiceMode { Single, Multiple };

// The cell family that shows a question type, and a choice type's mode: both from the
// question-type table of the data layer (core/QuestionTypes.h).
using CellKind = QuestionTypes::Cell;
CellKind cellKindForType(int queTypeId);
ChoiceMode choiceModeForType(int queTypeId);

// The answer with every blank removed.
QString compact(const QString &answer);
// The letters of a multiple-choice answer as a set: blanks removed, sorted, each once.
QString letterSet(const QString &answer);

// The recorded form of a choice answer: the selected option names in row order, each
// preceded by one blank (" A C"); nothing selected gives an empty (not null) text.
QString joinChoiceAnswer(const QStringList &selectedNames);

// Judges a choice answer: not answered when nothing is selected, else right or wrong. Single
// choice compares the answers without blanks; multiple choice compares the sets of letters, so
// a correct answer stored as "C A" judges the selection A, C right.
AnswerState judgeChoice(const QString &userAnswer, const QString &correctAnswer, ChoiceMode mode);

// The row of the right option for a single choice: the option whose name equals the
// correct answer without blanks; -1 when no option has that name.
int rightRow(const QStringList &optionNames, const QString &correctAnswer);

// The rows a stored answer selects. Single choice: the row whose name equals the stored
// answer without blanks (none when it matches no option). Multiple choice: each row whose
// name is one of the stored letters. Letters of no option select nothing.
QList<int> restoredRows(const QStringList &optionNames, const QString &storedAnswer, ChoiceMode mode);

// Height of a choice option row: an image higher than 100 px gives its height + 100; in
// practice and search one lower than 25 px (or none) gives 60; otherwise 100 for an option
// text ("%1.%2" before conversion) longer than 29 characters, else 60.
int choiceRowHeight(int imageHeight, int optionTextLength, bool examMode);

// Height of a row of the matching cell's option table for the last picture of the option:
// 0 (keep the table's default) without a picture, 100 up to 100 px, the picture's height above.
int matchingRowHeight(int imageHeight);

// Yes/no: right when the picked option name equals the correct answer exactly, else wrong.
AnswerState judgeYesNo(const QString &pickedName, const QString &correctAnswer);

// The placeholder item of the matching drop-down list.
QString matchingPlaceholder();
// Matching: the placeholder (or nothing) clears the answer (not answered); else right when the
// letter equals the correct answer exactly (case-sensitive), else wrong.
AnswerState judgeMatching(const QString &picked, const QString &correctAnswer);
// The answer a matching pick records: empty for the placeholder, else the letter.
QString matchingRecordedAnswer(const QString &picked);

// The correct answer of a fill-in-the-blank question for display: the words of the blanks
// (separated by "||" in the bank, empty words kept) joined with ",".
QString blankAnswerText(const QString &answer);

// Whether a free-text answer ("显示答案" of the blank and short-answer cells) is recorded:
// never an empty text; the short-answer cell records nothing in search mode, the blank cell
// records in both of its modes.
bool recordsTextAnswer(const QString &text, bool searchMode, bool blankCell);

// Removes the escaped line breaks ("\r" and "\n" written as backslash and letter) that the
// matching cell strips from its sub-question texts.
QString stripEscapedBreaks(QString text);

} // namespace AnswerRules
