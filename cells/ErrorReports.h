#pragma once
// The error report on a question that the error button of a cell asks for. The form that takes
// it (the feedback form of the data services, a layer above the cells) is set by the program at
// start; the cells and the pages that show them open it through here.

#include <QString>

#include "core/Kinds.h"

#include <functional>

class QWidget;

// An error report on a question, as the error button of a cell asks for it.
struct QuestionErrorReport {
    QuestionOrigin origin = QuestionOrigin::Other;
    int questionId = 0;
    QString questionText;
    // The widget whose window asked: the form opens centred over that window.
    QWidget *from = nullptr;
};

namespace ErrorReports {
// Opens the report form (a window of its own, shown) and returns it.
using Opener = std::function<QWidget *(const QuestionErrorReport &report)>;
// Set once by the program (and by tests); empty to stop.
void setOpener(Opener opener);
// The opened form; null, with a warning logged, when no opener is set.
QWidget *open(const QuestionErrorReport &report);
} // namespace ErrorReports
