#pragma once
// How a question cell shows its question. Every cell takes one of these in its fill; the
// one-question viewer (ScrollAreaCellForm) takes it from its page and passes it on.

#include <QMetaType>

// Practice: chapter practice and the record lists (favourites, wrong answers, notes, review):
//   an answer is judged, recorded in the bank and shown with the analysis.
// Exam: the exam window: an answer is judged and reported only; nothing is shown or recorded
//   until the paper is handed in, which locks the cell.
// Search: the search page: as practice, with the keyword marked in the texts; the short-answer
//   cell records nothing there.
enum class CellMode { Practice, Exam, Search };
Q_DECLARE_METATYPE(CellMode)
