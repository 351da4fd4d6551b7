/*
 * Implements the widget-free exam rules: the refusal texts, reading the paper through a pointer to
 * the owner's sections, the move requests and the score. The window calls setPaper, acts on each
 * Move that next(), previous() or jump() returns, and reports a shown question through shown(),
 * which sets the position every check reads. AskNextSection waits for confirmSection, the only
 * place m_furthest grows. submit() sets m_submitted, after which the move checks are skipped.
 * isAnswered is the one test behind the counts, the unanswered list and the score.
 */
#include "exam/ExamRules.h"

#include "cells/AnswerRules.h"
#include "core/ExamSectionData.h"
#include "core/QuestionTypes.h"
#include "core/Records.h"

namespace {
// A multiple-choice answer of exactly one option (the cells join the letters with blanks).
bool isOneLetter(const QString &answer)
{
    // Counts what is left after AnswerRules::compact; exactly one character left is read as one
    // option picked.
    return AnswerRules::compact(answer).size() == 1;
}

bool isEmptyAnswer(const QString &answer)
{
    // An answer that compact reduces to nothing counts as no answer, both here and in the noReturn
    // checks.
    return AnswerRules::compact(answer).isEmpty();
}
} // namespace

// --- texts -----------------------------------------------------------------------------------

QString ExamRules::unfinishedSectionText(const QString &current, const QString &next)
{
    // The two-string arg fills %1 and %2 in one pass, so a caption that itself holds "%2" is not
    // filled again.
    return QStringLiteral("当前题型“%1”还有未答完的题，不能进入“%2”！").arg(current, next);
}

QString ExamRules::unfinishedLaterSectionText(const QString &between, const QString &next)
{
    return QStringLiteral("题型“%1”还有未答完的题，不能进入“%2”！").arg(between, next);
}

QString ExamRules::multipleChoiceNextText()
{
    return QStringLiteral("当前题型为多选题，必须选择两个及以上或者不选才能进入下一题。");
}

QString ExamRules::multipleChoicePreviousText()
{
    return QStringLiteral("当前题型为多选题，必须选择两个及以上或者不选才能进入上一题。");
}

QString ExamRules::noReturnText()
{
    return QStringLiteral("不可返回上一题型。");
}

QString ExamRules::caseUnansweredNextText()
{
    return QStringLiteral("当前题型为不可回退，此题还未答，不能进入下一题");
}

QString ExamRules::caseNoPreviousText()
{
    return QStringLiteral("当前题型为不可回退，不能返回上一题");
}

QString ExamRules::caseUnansweredJumpText()
{
    return QStringLiteral("当前题型为不可回退，不能进入该题。");
}

QString ExamRules::caseSkipText()
{
    return QStringLiteral("前面还有未答的题，不能进入该题！");
}

QString ExamRules::Score::text() const
{
    // total() sums the four counts: 3 right, 1 wrong, 2 unanswered and 0 unjudged give 6.
    QString text =
        QStringLiteral("本次共%1题\n正确：%2题  错误：%3题  未答：%4题").arg(total()).arg(right).arg(wrong).arg(unanswered);
    // Typed answers are answered but never judged: told apart, so that the counts add up.
    if (unjudged > 0)
        text += QStringLiteral("  主观题：%1题").arg(unjudged);
    return text;
}

// --- the paper -------------------------------------------------------------------------------

void ExamRules::setPaper(const QVector<ExamSectionData> &sections, const QList<QStringList> &numbers)
{
    // Only the address is kept, so answers written into the owner's vector later are seen by every
    // check. Resetting m_furthest to 0 means that only the first section counts as entered.
    m_sections = &sections;
    m_numbers = numbers;
    m_section = 0;
    m_question = 0;
    m_furthest = 0;
    m_shown = false;
    m_submitted = false;
}

const QVector<ExamSectionData> &ExamRules::sections() const
{
    // A static empty vector lets sections() return a reference before any setPaper.
    static const QVector<ExamSectionData> none;
    return m_sections ? *m_sections : none;
}

int ExamRules::questionCount(int section) const
{
    const QVector<ExamSectionData> &all = sections();
    // An out-of-range section gives 0, so every loop over its questions runs no times.
    return section >= 0 && section < all.size() ? all.at(section).questions.size() : 0;
}

QString ExamRules::number(int section, int question) const
{
    // QList::value gives an empty list or string for a missing index, so an absent number is "".
    return m_numbers.value(section).value(question);
}

const QuestionData *ExamRules::record(int section, int question) const
{
    const QVector<ExamSectionData> &all = sections();
    if (section < 0 || section >= all.size())
        return nullptr;
    const QuestionRecords &entries = all.at(section).questions;
    // Only the first QuestionData of an entry is read; an entry with none counts as no question
    // (null).
    if (question < 0 || question >= entries.size() || entries.at(question).questions.isEmpty())
        return nullptr;
    return &entries.at(question).questions.at(0);
}

QString ExamRules::currentAnswer() const
{
    const QuestionData *r = record(m_section, m_question);
    return r ? r->userAnswer : QString();
}

int ExamRules::currentType() const
{
    const QVector<ExamSectionData> &all = sections();
    return m_section >= 0 && m_section < all.size() ? all.at(m_section).queTypeId : 0;
}

bool ExamRules::isAnswered(const QuestionData *record)
{
    // A question is answered when its status is anything but NotAnswered, or when its answer holds
    // more than compact removes; null is never answered.
    return record && (record->userStatus != AnswerState::NotAnswered || !isEmptyAnswer(record->userAnswer));
}

int ExamRules::answeredCount() const
{
    int answered = 0;
    for (int s = 0; s < sections().size(); ++s) {
        for (int q = 0; q < questionCount(s); ++q)
            answered += isAnswered(record(s, q)) ? 1 : 0;
    }
    return answered;
}

bool ExamRules::hasAnswers() const
{
    for (int s = 0; s < sections().size(); ++s) {
        for (int q = 0; q < questionCount(s); ++q) {
            if (isAnswered(record(s, q)))
                return true;
        }
    }
    return false;
}

// --- moves -----------------------------------------------------------------------------------

ExamRules::Move ExamRules::refuse(const QString &message)
{
    // Only the message is set; section and question stay -1.
    Move move;
    move.action = Move::Refuse;
    move.message = message;
    return move;
}

ExamRules::Move ExamRules::show(int section, int question)
{
    Move move;
    move.action = Move::Show;
    move.section = section;
    move.question = question;
    return move;
}

void ExamRules::shown(int section, int question)
{
    // The window must call this after acting on a Show: the within-section checks of jump() and
    // the current type and answer of next() and previous() read this position.
    m_section = section;
    m_question = question;
    m_shown = true;
}

bool ExamRules::sectionComplete(int index) const
{
    const QVector<ExamSectionData> &all = sections();
    // An index outside the paper counts as complete, so enterSection's loop never refuses on it.
    if (index < 0 || index >= all.size())
        return true;
    const ExamSectionData &section = all.at(index);
    const QuestionTypes::Type &type = QuestionTypes::type(section.queTypeId);
    const bool onScreen = m_shown && index == m_section;
    // Judged types: the on-screen question needs a status, not only typed text; e.g. text in it
    // with status NotAnswered leaves the section incomplete.
    if (type.judged) {
        // Every question answered, and the one on screen judged.
        for (int q = 0; q < section.questions.size(); ++q) {
            if (onScreen && q == m_question)
                continue;
            if (!isAnswered(record(index, q)))
                return false;
        }
        if (onScreen) {
            const QuestionData *r = record(index, m_question);
            return r && r->userStatus != AnswerState::NotAnswered;
        }
        return true;
    }
    // A type the viewer never judges: answered means an answer was given.
    if (type.mayStayOpen)
        return true;
    for (int q = 0; q < section.questions.size(); ++q) {
        if (!isAnswered(record(index, q)))
            return false;
    }
    return true;
}

ExamRules::Move ExamRules::enterSection(int index) const
{
    // Section 0 is never entered by a move, and an index past the end gives None.
    if (index <= 0 || index >= sections().size())
        return Move();
    // Every section before it is complete: the user's own first (named as the one they are in,
    // also for a jump over several sections), then any between it and the one jumped to.
    for (int s = qMin(m_section, index - 1); s < index; ++s) {
        if (sectionComplete(s))
            continue;
        if (s == m_section)
            return refuse(unfinishedSectionText(sections().at(s).caption, sections().at(index).caption));
        return refuse(unfinishedLaterSectionText(sections().at(s).caption, sections().at(index).caption));
    }
    // Every earlier section is complete; m_furthest is not raised until confirmSection.
    Move move;
    move.action = Move::AskNextSection;
    move.section = index;
    return move;
}

ExamRules::Move ExamRules::jump(int section, int question) const
{
    // A click outside the paper (no such section or question) is ignored.
    if (section < 0 || section >= sections().size() || question < 0 || question >= questionCount(section))
        return Move();
    // After submission any in-range question is shown without checks.
    if (!m_submitted) {
        // A click beyond the furthest section goes through entry; one before it is refused.
        if (section > m_furthest)
            return enterSection(section);
        if (section < m_furthest)
            return refuse(noReturnText());
        // Moves within the section (a move into the next one was checked on entry).
        if (section == m_section && m_shown && m_question < questionCount(m_section) - 1) {
            const QuestionTypes::Type &type = QuestionTypes::type(currentType());
            const QString answer = currentAnswer();
            // Clicking the question already on screen is never refused.
            if (type.atLeastTwoLetters && isOneLetter(answer) && question != m_question)
                return refuse(multipleChoiceNextText());
            // Not in the paper's first section nor from a section's first question. From question
            // 2, answered, a click on 4 (4 - 2 = 2) is refused, and a click on 3 is shown.
            if (type.noReturn && m_section != 0 && m_question != 0) {
                if (isEmptyAnswer(answer))
                    return refuse(caseUnansweredJumpText());
                if (question - m_question > 1)
                    return refuse(caseSkipText());
            }
        }
    }
    return show(section, question);
}

ExamRules::Move ExamRules::next() const
{
    // An empty paper gives None for every request.
    if (sections().isEmpty())
        return Move();
    const QuestionTypes::Type &type = QuestionTypes::type(currentType());
    const QString answer = currentAnswer();
    // Not the section's last question: both checks are skipped after submission, and jump() then
    // applies its own checks.
    if (m_question < questionCount(m_section) - 1) {
        if (!m_submitted && type.atLeastTwoLetters && isOneLetter(answer))
            return refuse(multipleChoiceNextText());
        if (!m_submitted && type.noReturn && isEmptyAnswer(answer))
            return refuse(caseUnansweredNextText());
        return jump(m_section, m_question + 1);
    }
    // On a section's last question, a submitted paper moves straight to the first question of the
    // next section.
    if (m_section < sections().size() - 1) {
        if (m_submitted)
            return show(m_section + 1, 0);
        // Before submission, a section below the furthest one gives None here; otherwise the next
        // section goes through entry.
        if (m_section < m_furthest)
            return Move();
        return enterSection(m_section + 1);
    }
    // On the paper's last question: None once handed in, otherwise the submit question is asked.
    if (m_submitted)
        return Move();
    Move move;
    move.action = Move::AskSubmit;
    return move;
}

ExamRules::Move ExamRules::previous() const
{
    if (sections().isEmpty())
        return Move();
    const QuestionTypes::Type &type = QuestionTypes::type(currentType());
    if (m_question > 0) {
        if (!m_submitted && type.atLeastTwoLetters && isOneLetter(currentAnswer()))
            return refuse(multipleChoicePreviousText());
        // Before submission a noReturn type never steps back within its section.
        if (!m_submitted && type.noReturn)
            return refuse(caseNoPreviousText());
        return jump(m_section, m_question - 1);
    }
    if (m_section == 0)
        return Move();
    // From a section's first question, going back across sections is refused before submission.
    if (!m_submitted)
        return refuse(noReturnText());
    // After submission it goes to the previous section's last question: with 5 questions there,
    // question 4.
    return show(m_section - 1, questionCount(m_section - 1) - 1);
}

ExamRules::Move ExamRules::confirmSection(int section)
{
    // Stale: handed in, or not the section right after the current one; with m_section 1 a
    // confirmation for 3 gives None.
    if (m_submitted || section != m_section + 1 || section >= sections().size())
        return Move();
    // Raised before the jump, so jump() takes the in-paper path instead of sending the section
    // through entry again.
    m_furthest = section;
    return jump(section, 0);
}

// --- submit and score ------------------------------------------------------------------------

QStringList ExamRules::unansweredNumbers() const
{
    QStringList numbers;
    // The question on screen is one of them when it is not answered: its answer is in the
    // paper as soon as it is given.
    for (int s = 0; s < sections().size(); ++s) {
        for (int q = 0; q < questionCount(s); ++q) {
            // Walks the paper in order, so the numbers come out in card order.
            if (!isAnswered(record(s, q)))
                numbers << number(s, q);
        }
    }
    return numbers;
}

QString ExamRules::submitQuestion() const
{
    const QStringList numbers = unansweredNumbers();
    // Nothing unanswered: only the plain confirmation is asked.
    if (numbers.isEmpty())
        return QStringLiteral("您确定要提交试卷吗？");
    // "第3、4、5题": the numbers the card shows.
    return QStringLiteral("您有%1题没有选择答案（第%2题）。确定要提交试卷吗？").arg(numbers.size()).arg(numbers.join(QStringLiteral("、")));
}

ExamRules::Score ExamRules::score() const
{
    Score result;
    // Each question falls into exactly one count, tried in the order Right, Wrong, answered, not
    // answered, so total() equals the number of questions; text typed into a question with status
    // NotAnswered counts as unjudged with state Answered.
    for (int s = 0; s < sections().size(); ++s) {
        QList<AnswerState> states;
        for (int q = 0; q < questionCount(s); ++q) {
            const QuestionData *r = record(s, q);
            const AnswerState state = r ? r->userStatus : AnswerState::NotAnswered;
            if (state == AnswerState::Right) {
                ++result.right;
                states << AnswerState::Right;
            } else if (state == AnswerState::Wrong) {
                ++result.wrong;
                states << AnswerState::Wrong;
            } else if (isAnswered(r)) {
                ++result.unjudged;
                states << AnswerState::Answered;
            } else {
                ++result.unanswered;
                states << AnswerState::NotAnswered;
            }
        }
        // One list per section, empty sections included, so states keeps the sections' indexes.
        result.states << states;
    }
    return result;
}

ExamRules::Score ExamRules::submit()
{
    // The flag is set before scoring; a second call only scores again.
    m_submitted = true;
    return score();
}
