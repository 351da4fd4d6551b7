#pragma once
// The rules of an exam paper without any widget: where the candidate may move (next,
// previous, a click on the answer card), when a section may be left, what counts as answered,
// what the submit question lists, and the score. The exam window asks these and does what the
// answer says (shows the question, opens a question, shows a refusal); tests drive them
// directly.
//
// Rules before submission (after it every move is free):
// * No return to an earlier section; the next section is entered only when the current one
//   is complete, and after the candidate confirms it.
// * A section of judged questions is complete when every question is answered (the one on
//   screen judged); one of typed questions when every answer is typed, unless its type may
//   stay open (blanks).
// * Multiple choice (QuestionTypes::Type::atLeastTwoLetters): no move away from a question
//   with exactly one option picked.
// * Case analysis (noReturn): no previous, no next from an unanswered question, and card
//   clicks only one question ahead of an answered one, except in the paper's first section
//   and from the section's first or last question.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/ExamSectionData.h"
#include "core/Kinds.h"

class ExamRules
{
public:
    // What a request leads to.
    struct Move {
        enum Action {
            None,            // nothing happens
            Refuse,          // refused: the message says why
            Show,            // show question `question` of section `section`
            AskNextSection,  // ask whether to enter section `section`
            AskSubmit,       // ask whether to hand in the paper
        };
        Action action = None;
        int section = -1;
        int question = -1;
        QString message;
    };

    // The score of a handed-in paper and the state of each question, section by section:
    // right, wrong, answered without a judgement (a typed answer: AnswerState::Answered), or
    // not answered. Answered and not answered are decided by isAnswered(), as on the card and
    // in the submit question.
    struct Score {
        int right = 0;
        int wrong = 0;
        int unjudged = 0;
        int unanswered = 0;
        QList<QList<AnswerState>> states;
        int total() const { return right + wrong + unjudged + unanswered; }
        // "本次共[total]题\n正确: …题  错误: …题  未答: …题", and "  主观题: …题" after it when
        // typed answers were given.
        QString text() const;
    };

    // The paper and the numbers of its questions per section as the answer card shows them.
    // Resets the position. The sections stay their owner's: the rules read them where they are
    // (the answers written into them since included), so the vector must outlive the rules or
    // be replaced by another setPaper; a temporary cannot be given.
    void setPaper(const QVector<ExamSectionData> &sections, const QList<QStringList> &numbers);
    void setPaper(const QVector<ExamSectionData> &&sections, const QList<QStringList> &numbers) = delete;
    int sectionCount() const { return sections().size(); }
    int questionCount(int section) const;
    QString number(int section, int question) const;

    // Position: the question on screen (-1 before the first is shown) and the furthest section
    // entered.
    int section() const { return m_section; }
    int question() const { return m_question; }
    int furthest() const { return m_furthest; }
    bool hasShown() const { return m_shown; }
    bool isSubmitted() const { return m_submitted; }

    // Requests.
    Move next() const;
    Move previous() const;
    Move jump(int section, int question) const;
    // The candidate confirmed entering the section: a Show of its first question, or None when
    // the confirmation is stale (not the section after the current one, or handed in).
    Move confirmSection(int section);
    // The window shows this question now.
    void shown(int section, int question);

    // Whether the section may be left (see above).
    bool sectionComplete(int section) const;

    // Answered: judged, or a typed answer of more than blanks given. The one rule of the card,
    // the question count, the submit question, the score and the saved record.
    static bool isAnswered(const QuestionData *record); // null: a question not there
    int answeredCount() const;
    bool hasAnswers() const;
    // The numbers of the questions not answered, in paper order, the one on screen among them.
    QStringList unansweredNumbers() const;
    // The submit question with the unanswered numbers.
    QString submitQuestion() const;

    // Hands the paper in (once): from now every move is free. Returns the score.
    Score submit();
    Score score() const;

    // The refusals.
    static QString unfinishedSectionText(const QString &current, const QString &next);
    // A section after the user's and before the one jumped to holds unanswered questions.
    static QString unfinishedLaterSectionText(const QString &between, const QString &next);
    static QString multipleChoiceNextText();
    static QString multipleChoicePreviousText();
    static QString noReturnText();
    static QString caseUnansweredNextText();
    static QString caseNoPreviousText();
    static QString caseUnansweredJumpText();
    static QString caseSkipText();

private:
    const QVector<ExamSectionData> &sections() const;
    // The question, read where it is, or null when there is none.
    const QuestionData *record(int section, int question) const;
    QString currentAnswer() const;
    int currentType() const;
    Move enterSection(int section) const;
    static Move refuse(const QString &message);
    static Move show(int section, int question);

    const QVector<ExamSectionData> *m_sections = nullptr; // the owner's sections, not a copy
    QList<QStringList> m_numbers;
    int m_section = 0;
    int m_question = 0;
    int m_furthest = 0;
    bool m_shown = false;
    bool m_submitted = false;
};
