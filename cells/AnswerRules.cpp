/*
 * Judges, records and restores answers on plain strings. Most comparisons first go through
 * compact, so blanks in a stored, picked or bank answer never decide a choice result, while yes/no
 * and matching compare exactly. The matching judge and its recorded answer both test against
 * matchingPlaceholder, so that text has to equal the drop-down list's placeholder item.
 */
#include "cells/AnswerRules.h"

#include <algorithm>

namespace AnswerRules {

CellKind cellKindForType(int queTypeId)
{
    return QuestionTypes::cellOf(queTypeId);
}

ChoiceMode choiceModeForType(int queTypeId)
{
    return QuestionTypes::isMultipleChoice(queTypeId) ? ChoiceMode::Multiple : ChoiceMode::Single;
}

QString compact(const QString &answer)
{
    QString out;
    out.reserve(answer.size());
    // QChar::isSpace also drops tabs and line breaks, not only spaces.
    for (const QChar c : answer) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

QString letterSet(const QString &answer)
{
    // Sorting brings equal letters together so std::unique can drop repeats, and truncate cuts off
    // the tail it leaves behind: "C A C" gives "ACC", then "AC".
    QString letters = compact(answer);
    std::sort(letters.begin(), letters.end());
    letters.truncate(int(std::unique(letters.begin(), letters.end()) - letters.begin()));
    return letters;
}

QString joinChoiceAnswer(const QStringList &selectedNames)
{
    // Never a null text: an answer with nothing selected is stored as empty text, not NULL.
    QString answer = QStringLiteral("");
    // Each name gets a blank in front, so ["A", "C"] gives " A C"; the leading blank is harmless
    // because judgeChoice compacts it away.
    for (const QString &name : selectedNames)
        answer += QLatin1Char(' ') + name;
    return answer;
}

AnswerState judgeChoice(const QString &userAnswer, const QString &correctAnswer, ChoiceMode mode)
{
    const QString user = compact(userAnswer);
    if (user.isEmpty())
        return AnswerState::NotAnswered;
    // Because letterSet drops repeats, a selection recorded as "A A C" still judges right against
    // "A C".
    if (mode == ChoiceMode::Multiple)
        return letterSet(user) == letterSet(correctAnswer) ? AnswerState::Right : AnswerState::Wrong;
    return user == compact(correctAnswer) ? AnswerState::Right : AnswerState::Wrong;
}

int rightRow(const QStringList &optionNames, const QString &correctAnswer)
{
    const QString correct = compact(correctAnswer);
    if (correct.isEmpty())
        return -1;
    // indexOf compares the whole name exactly and case-sensitively, so a correct answer "a" finds
    // no option named "A".
    return optionNames.indexOf(correct);
}

QList<int> restoredRows(const QStringList &optionNames, const QString &storedAnswer, ChoiceMode mode)
{
    QList<int> rows;
    const QString stored = compact(storedAnswer);
    if (stored.isEmpty())
        return rows;
    if (mode == ChoiceMode::Single) {
        const int row = optionNames.indexOf(stored);
        if (row >= 0)
            rows << row;
        return rows;
    }
    for (int i = 0; i < optionNames.size(); ++i) {
        const QString name = compact(optionNames.at(i));
        // Each stored character is tested on its own, so only one-letter option names can be
        // selected: stored " A C" with options A, B, C, D selects rows 0 and 2.
        if (!name.isEmpty() && name.size() == 1 && stored.contains(name.at(0)))
            rows << i;
    }
    return rows;
}

int choiceRowHeight(int imageHeight, int optionTextLength, bool examMode)
{
    // Examples: an image of 150 gives 250; no image outside an exam gives 60; no image in an exam
    // with a 30-character text gives 100.
    if (imageHeight > 100)
        return imageHeight + 100;
    if (!examMode && imageHeight < 25)
        return 60;
    return optionTextLength > 29 ? 100 : 60;
}

int matchingRowHeight(int imageHeight)
{
    if (imageHeight <= 0)
        return 0;
    return imageHeight <= 100 ? 100 : imageHeight;
}

AnswerState judgeYesNo(const QString &pickedName, const QString &correctAnswer)
{
    return pickedName == correctAnswer ? AnswerState::Right : AnswerState::Wrong;
}

QString matchingPlaceholder()
{
    return QStringLiteral("请选择答案");
}

AnswerState judgeMatching(const QString &picked, const QString &correctAnswer)
{
    if (picked.isEmpty() || picked == matchingPlaceholder())
        return AnswerState::NotAnswered;
    return picked == correctAnswer ? AnswerState::Right : AnswerState::Wrong;
}

QString matchingRecordedAnswer(const QString &picked)
{
    return picked == matchingPlaceholder() ? QStringLiteral("") : picked;
}

QString blankAnswerText(const QString &answer)
{
    // "x||||y" gives "x,,y"; a text without "||" comes back unchanged.
    return answer.split(QStringLiteral("||")).join(QLatin1Char(','));
}

bool recordsTextAnswer(const QString &text, bool searchMode, bool blankCell)
{
    if (text.isEmpty())
        return false;
    return blankCell || !searchMode;
}

QString stripEscapedBreaks(QString text)
{
    // Only the two-character sequences go; real carriage returns and line feeds stay.
    text.remove(QLatin1String("\\r"));
    text.remove(QLatin1String("\\n"));
    return text;
}

} // namespace AnswerRules
