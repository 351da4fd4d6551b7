#pragma once
// One section of an exam paper: what to draw for one question type, and what was drawn.

#include <QString>

#include "core/Records.h"

class ExamSectionData
{
public:
    ExamSectionData() = default;

    int count = 0;          // questions (single types) or groups (group types) to draw
    bool subjective = false; // a type the simulated exam cannot draw (its count stays 0)
    QString caption;        // the section's title (the type's name)
    int queTypeId = 0;      // the question type of the section
    QString description;    // the type's description (memo)
    QuestionRecords questions; // what was drawn, collected by the exam window
};
