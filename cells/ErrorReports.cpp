/*
 * Keeps one process-wide opener, set by the program, and opens the report form through it, logging
 * and returning null while none is set.
 */
#include "cells/ErrorReports.h"

#include "cells/Logging.h"

namespace {
ErrorReports::Opener &opener()
{
    static ErrorReports::Opener o;
    return o;
}
} // namespace

namespace ErrorReports {

void setOpener(Opener o)
{
    opener() = std::move(o);
}

QWidget *open(const QuestionErrorReport &report)
{
    if (!opener()) {
        qCWarning(lcCells, "No error report form to open for question %d", report.questionId);
        return nullptr;
    }
    return opener()(report);
}

} // namespace ErrorReports
