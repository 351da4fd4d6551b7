/*
 * Converts the layers' enums to and from their stored integer codes: exam kinds through a lookup
 * table and a switch, answer states through two switches, and editions and lesson states through
 * plain casts. It also maps each paper bank to its question tables and tests editions for two
 * feature groups.
 */
#include "core/Kinds.h"

#include <iterator>

namespace {
// The stored codes, in the order of the enums.
const ExamKind kExamKinds[] = {ExamKind::ComputerExam,      ExamKind::SimulatedRoom, ExamKind::PredictedPaper,
                               ExamKind::SecretPaper,   ExamKind::VideoComputerExam, ExamKind::TestSite,
                               ExamKind::CircledPaper};
} // namespace

std::optional<ExamKind> examKindFromStored(int code)
{
    // With seven entries in the table, 0 to 6 map straight to a kind, for example 6 to
    // CircledPaper, while 7 or -1 give nullopt.
    if (code < 0 || code >= int(std::size(kExamKinds)))
        return std::nullopt;
    return kExamKinds[code];
}

int toStored(ExamKind kind)
{
    switch (kind) {
    case ExamKind::ComputerExam:
        return 0;
    case ExamKind::SimulatedRoom:
        return 1;
    case ExamKind::PredictedPaper:
        return 2;
    case ExamKind::SecretPaper:
        return 3;
    case ExamKind::VideoComputerExam:
        return 4;
    case ExamKind::TestSite:
        return 5;
    case ExamKind::CircledPaper:
        return 6;
    }
    // Reached only for a value outside the named kinds, which is then written as 0.
    return 0;
}

AnswerState answerStateFromStored(int code)
{
    switch (code) {
    case 0:
        return AnswerState::NotAnswered;
    case 2:
        return AnswerState::Wrong;
    case 3:
        return AnswerState::Right;
    default:
        // Code 1 and any unknown code, such as 7, land here, so reading 7 and storing it back
        // writes 1.
        return AnswerState::Answered;
    }
}

int toStored(AnswerState state)
{
    switch (state) {
    case AnswerState::NotAnswered:
        return 0;
    case AnswerState::Answered:
        return 1;
    case AnswerState::Wrong:
        return 2;
    case AnswerState::Right:
        return 3;
    }
    return 0;
}

Edition editionFromStored(int code)
{
    // Every code is an edition: the names are only those the program tells apart.
    return Edition(code);
}

Edition editionFromStored(const QString &code)
{
    // Text that is no number converts to 0 through toInt and becomes Edition::Maker, while "913"
    // becomes SkillPartner.
    return editionFromStored(code.toInt());
}

int toStored(Edition edition)
{
    return int(edition);
}

LessonState lessonStateFromStored(int code)
{
    // The cast keeps every code, so an unnamed code such as 7 is stored back as 7.
    return LessonState(code);
}

int toStored(LessonState state)
{
    return int(state);
}

QuestionTables questionTablesOf(PaperBank bank)
{
    switch (bank) {
    case PaperBank::Predicted:
    case PaperBank::Circled:
        return QuestionTables::Predicted;
    case PaperBank::Secret:
        return QuestionTables::Secret;
    }
    return QuestionTables::Predicted; // not reached: every bank is named above
}

bool isMakerOrPartnerSite(Edition edition)
{
    return edition == Edition::Maker || edition == Edition::PartnerSite || edition == Edition::MakerSecond;
}

bool hasSkillPractice(Edition edition)
{
    return edition == Edition::SkillPartner || edition == Edition::DentalPartner;
}
