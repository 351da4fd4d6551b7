#pragma once
// The named kinds the layers pass to each other. Their numbers are what the worker is given,
// what a learning record stores as its module code and what the answer journal stores, so the
// values never change; callers use the names.

#include <QString>

// The loads of the background worker (DataToUiThreadClass::setMode... and PageLoad).
namespace WorkerMode {
enum Mode : int {
    WrongList = 3,            // the wrong-answer list
    FavouriteList = 4,        // the favourites
    NotedList = 5,            // the questions with notes
    Search = 6,               // the keyword search, in batches
    TalkExam = 7,             // a computer-based paper drawn from the question bank
    VideoTalkExam = 8,        // a computer-based paper drawn from the video module's bank
    DoneList = 10,            // the questions answered (review list)
    QuickGroups = 12,         // the groups of one section (quick recitation, report review)
    ChapterPage = 13,         // one page of a section's questions
    ContinueLearning = 14,    // the recently practised chapters with their statistics
    ChapterTree = 15,         // the chapter tree of the simulated-exam set-up
    PaperQuestions = 16,      // a predicted or circled paper
    SecretPaperQuestions = 17,
    TagQuestions = 18,        // the questions of a test-site tag
    SimulatedExam = 19,       // a paper drawn from the simulated-exam choice
    ChapterChoice = 20,       // stores the simulated-exam chapter choice
    ClearRecords = 21,        // clears the records of a chapter
    MergeBanks = 22,          // the repair merge of two banks
    ChapterSections = 23,     // the sections of one chapter with their counts
};
} // namespace WorkerMode

// The kinds of exam the exam window runs; a learning record keeps the kind as its module code.
namespace ExamKind {
enum Kind : int {
    TalkExam = 0,       // computer-based exam of the question bank
    SimulatedRoom = 1,  // simulated exam room
    PredictedPaper = 2, // predicted paper
    SecretPaper = 3,    // secret paper
    VideoTalkExam = 4,  // computer-based exam of the video module
    TestSite = 5,       // key-point (test-site tag) questions
    CircledPaper = 6,   // circled paper
};
} // namespace ExamKind

// The kinds of row in the answer journal (tQueLog.type): stored as three-digit text.
enum class JournalKind { Answer = 1, Note = 4, Favourite = 5 };
// "001", "004", "005".
inline QString journalCode(JournalKind kind)
{
    return QStringLiteral("%1").arg(int(kind), 3, 10, QLatin1Char('0'));
}

// The record lists the data layer loads (wrong answers, done, favourites, notes).
enum class ListKind { Wrong, Done, Favourite, Noted };
