#pragma once
// The named kinds the layers pass to each other. Their numbers are what a learning record
// stores as its module code and what the answer journal stores, so the values never change;
// callers use the names.

#include <QString>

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
