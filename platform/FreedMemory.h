#pragma once
// Memory the C library's heaps keep free once a large page has gone, given back to the system.
//
// The heaps keep what the program frees for its next allocations; after a large page (an exam,
// a practice page, a module) closes, tens of megabytes of it stay resident, most of them in
// whole free pages between blocks still in use. giveBackSoon() gives them back at a quiet
// moment: once no ask has come for a while (asks meanwhile are one), on a thread of Qt's pool.
// The C library walks each heap under that heap's lock: a thread that allocates from the heap
// being walked waits for it (the GUI thread some milliseconds; bench/day measures it).

namespace FreedMemory {

// Has the heaps give memory back as it is freed at their tops (above 1 MiB) and map blocks of
// 1 MiB or more one each, rather than follow the largest block freed (the C library then keeps
// up to 64 MiB free at the top of each heap, and the threads' heaps kept some 35 MB over a day's
// use that no give-back reaches). Before the application is made.
void giveBackAsFreed();

// Gives the heaps' free memory back once the program has been quiet for a moment. GUI thread.
void giveBackSoon();

// How many times memory was given back (for the benchmark and the tests to wait on).
int timesGivenBack();

} // namespace FreedMemory
