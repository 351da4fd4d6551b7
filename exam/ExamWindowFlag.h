#pragma once
// Whether an exam window is open: only one may be at a time. The exam window sets it while it
// stands; the pages that open one ask it first. GUI thread only.

namespace ExamWindowFlag {

bool isOpen();
void setOpen(bool open);

} // namespace ExamWindowFlag
