#pragma once
// A file system that fills up, for tests: while a limit is set, the files below one folder may
// grow by only so many more bytes in all (removing, replacing or shortening a file gives its
// room back). A write that does not fit writes what fits and returns that shorter count with no
// error, as a real disk does when it fills up mid-write; a write of which nothing fits fails with
// ENOSPC; statvfs of the folder reports the room that is left. The program's own calls (write,
// pwrite, pwrite64 and statvfs, made by Qt, SQLite or our code) meet it unchanged: this file
// replaces those functions in the test program that links it.

#include <QString>

namespace FullDisk {

// From now on, the files below folder (resolved through links) may take bytes more than now.
void limit(const QString &folder, qint64 bytes);
// Back to the real disk.
void lift();
// Bytes written below the folder since limit().
qint64 written();
// How a write of which nothing fits is refused until the next limit(): with errorNumber
// (ENOSPC unless set; some file systems say EIO), and, when once, only the first time: the room
// comes back right after that refusal (the limit is lifted, as when another program removes a
// file just then).
void refuseWith(int errorNumber, bool once = false);

// Lifts the limit when it goes out of scope.
struct Limit {
    Limit(const QString &folder, qint64 bytes) { limit(folder, bytes); }
    ~Limit() { lift(); }
    Limit(const Limit &) = delete;
    Limit &operator=(const Limit &) = delete;
};

} // namespace FullDisk
