#pragma once
// A file system that fills up, for tests: while a limit is set, the files below one folder may
// grow by only so many more bytes in all (removing, replacing or shortening a file gives its
// room back). A write that does not fit writes what fits and returns that shorter count with no
// error, as a real disk does when it fills up mid-write; a write of which nothing fits fails with
// ENOSPC; statvfs of the folder reports the room that is left. The program's own calls (write,
// pwrite, pwrite64 and statvfs, made by Qt, SQLite or our code) meet it unchanged: this file
// replaces those functions in the test program that links it.

#include <QString>

#include <functional>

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

// Calls observer after each write (write, pwrite) that wrote something to a file below folder,
// with the file's path, on the writing thread; writes the observer makes itself are not
// observed. Whether a limit is set or not. An empty observer stops it. For a test that acts
// between the writes of a copy (another program commits after its first chunk, say).
using WriteObserver = std::function<void(const QString &path)>;
void observeWrites(const QString &folder, WriteObserver observer);

// Lifts the limit when it goes out of scope.
struct Limit {
    Limit(const QString &folder, qint64 bytes) { limit(folder, bytes); }
    ~Limit() { lift(); }
    Limit(const Limit &) = delete;
    Limit &operator=(const Limit &) = delete;
};

} // namespace FullDisk
