#pragma once
// Numbers the questions of an exam paper as their lists arrive, by the numbering rule of their
// type (core/QuestionTypes.h): questions of the ordinary types 1, 2, 3, …; each group of a
// group type takes the next whole number G and its sub-questions G.01, G.02, … G.10, … (the
// answer card shows G.1 … G.9, G.10). Numbering runs on across sections; no number is given
// twice.

#include <QList>
#include <QStringList>

#include "core/Records.h"

class ExamNumbering
{
public:
    // The number texts of one delivered list, in list order. For a group type the entries of
    // one group are consecutive and share their cateListId.
    QStringList number(int queTypeId, const QuestionRecords &list);
    QStringList number(int queTypeId, const QList<int> &cateListIds);

    void reset();

private:
    int m_whole = 0; // the last whole number given
    int m_sub = 0;   // the last sub-number within it (0 for an ordinary question)
};
