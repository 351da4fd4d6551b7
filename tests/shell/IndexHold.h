#pragma once
// Holds the bank writer at the first index of the bank's index build (core/IndexBuild.h) until
// released, so a test sees the window while the build runs, its strip shown.
//
//   IndexHold::arm();            // before the build starts
//   ... wait for IndexHold::isHolding() ...
//   IndexHold::release();        // the build goes on
//   IndexHold::disarm();         // after the writer has finished (BankWriter::finish)

namespace IndexHold {
// The writer stops at the next index it is to build, until release().
void arm();
// The writer waits at an index now.
bool isHolding();
// Lets it go on; later indexes are not held.
void release();
// Releases it and takes the hold off the writer.
void disarm();
} // namespace IndexHold
