/*
 * Keeps the open-window flag in one file-local bool, false at start.
 */
#include "exam/ExamWindowFlag.h"

namespace {
bool g_open = false;
} // namespace

bool ExamWindowFlag::isOpen()
{
    return g_open;
}

void ExamWindowFlag::setOpen(bool open)
{
    g_open = open;
}
