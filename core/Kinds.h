#pragma once
// The named kinds the layers pass to each other. Each concept has one enum, used in the
// signatures that carry it; where a kind is stored (a column of the bank, a key of Config.ini)
// its stored number is read and written through the one pair of functions beside it, at the
// place that reads or writes the bank or the file, and nowhere else. The stored numbers never
// change.

#include <QMetaType>
#include <QString>
#include <optional>

// The kinds of exam the exam window runs. A learning record stores its kind as the module
// code (ConfigTable.V2: "0" to "6", in the order below).
enum class ExamKind {
    ComputerExam,       // computer-based exam of the question bank
    SimulatedRoom,  // simulated exam room
    PredictedPaper, // predicted paper
    SecretPaper,    // secret paper
    VideoComputerExam,  // computer-based exam of the video module
    TestSite,       // key-point (test-site tag) questions
    CircledPaper,   // circled paper
};
// The kind of a stored module code; none for a code no kind has.
std::optional<ExamKind> examKindFromStored(int code);
int toStored(ExamKind kind);

// The state of the user's answer to a question (tQue.userStatus, tQueLog.userStatus: "0" not
// answered, "1" answered without a judgement (a typed answer), "2" wrong, "3" right). The
// bank's counts take every code but "0" as answered.
enum class AnswerState { NotAnswered, Answered, Wrong, Right };
// The state of a stored code; an unknown code (a bank written by something else) counts as
// answered without a judgement, as the bank's counts take it.
AnswerState answerStateFromStored(int code);
int toStored(AnswerState state);

// The edition of the installation: "Logo/Type" of Config.ini, an integer (0 when the key is
// missing or no number), which is also the agent id the subject catalogue sends (282 for 0).
// The edition may be any code; the names are the codes the program tells apart.
enum class Edition : int {
    Maker = 0,              // the maker's own edition (agent id 282)
    PartnerSite = 1,        // the partner education site's edition
    MakerSecond = 2,        // a second edition of the maker's (its own agent id, no home-screen banner)
    SkillPartner = 913,     // a partner edition with skill practice
    DentalPartner = 1125,   // the dental partner edition: skill practice, its own repair packages
    ContactOnly = 1146,     // the home screen keeps only its contact line
    CoursePartner = 1384,   // the home screen shows the partner's course page
    AllModules = 99999,     // the video and secret-paper modules are offered
};
Edition editionFromStored(int code);
// The code of an edition read from a setting's text ("" or no number: the maker's own).
Edition editionFromStored(const QString &code);
int toStored(Edition edition);
// The maker's own editions (0, 2) and the partner site's (1): the editions with the maker's
// online pages and service links. Every other code is a partner's edition.
bool isMakerOrPartnerSite(Edition edition);
// The editions with skill practice and the partner's subject catalogue (913, 1125).
bool hasSkillPractice(Edition edition);

// Where chapter practice of a section was opened, which decides where "下一节" leads: a row of
// the chapter list (its next row), the list's last row or the last section of its chapter
// (nowhere: there is no next section), the home page's continue-learning list (the next
// section of the same chapter).
enum class SectionEntry { ChapterList, LastSection, ContinueLearning };

// The kinds of row in the answer journal (tQueLog.type): stored as three-digit text.
enum class JournalKind { Answer = 1, Note = 4, Favourite = 5 };
// "001", "004", "005".
inline QString journalCode(JournalKind kind)
{
    return QStringLiteral("%1").arg(int(kind), 3, 10, QLatin1Char('0'));
}

// The record lists the data layer loads (wrong answers, done, favourites, notes).
enum class ListKind { Wrong, Done, Favourite, Noted };

// The state of a video lesson on this machine (vCateList.choose: "0" to "3"). A code of no
// state (a bank written by something else) stays what it is: the lesson row neither downloads
// nor plays it, and it is stored back unchanged.
enum class LessonState : int { NotDownloaded = 0, Partial = 1, Downloaded = 2, Played = 3 };
LessonState lessonStateFromStored(int code);
int toStored(LessonState state);

// Where a question an error report is about comes from. The report sends it as its code
// (conType): 1 a question of a predicted paper's exam, 0 any other.
enum class QuestionOrigin { Other = 0, PredictedPaper = 1 };

// The sets of question tables questions are read and papers drawn from, each <prefix>Cate,
// <prefix>CateList, <prefix>Que and <prefix>QueOpt: the bank's chapters (Main, t), the video
// lessons' questions (Video, vt), the predicted and circled papers (Predicted, yt), the secret
// papers (Secret, mj). A table name is only ever made from one of these fixed prefixes, which
// the bank alone knows.
enum class QuestionTables { Main, Video, Predicted, Secret };

// The paper banks of the paper pages: the predicted and the circled papers (both in the
// Predicted tables, told apart by proType 4 and 9 under a title category) and the secret
// papers (the Secret tables). proType is known to the bank alone.
enum class PaperBank { Predicted, Circled, Secret };
// The tables a paper bank's papers are in.
QuestionTables questionTablesOf(PaperBank bank);

Q_DECLARE_METATYPE(ExamKind)
Q_DECLARE_METATYPE(AnswerState)
Q_DECLARE_METATYPE(SectionEntry)
Q_DECLARE_METATYPE(Edition)
Q_DECLARE_METATYPE(LessonState)
Q_DECLARE_METATYPE(PaperBank)
