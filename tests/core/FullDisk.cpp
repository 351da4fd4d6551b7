#include "FullDisk.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

// The model: the files below the folder may hold `capacity` bytes in all (their sizes summed
// at each write, so removing, replacing or shortening a file gives its room back). A write that
// makes a file longer takes room; what does not fit is not written.

namespace {
std::atomic<bool> g_on{false};
std::recursive_mutex g_lock;
std::string g_folder; // canonical, with a trailing '/'
long long g_capacity = 0;
long long g_written = 0;
int g_refusal = ENOSPC;
bool g_refuseOnce = false;

// The sizes of the files below folder, summed (links not followed).
long long usage(const std::string &folder)
{
    long long total = 0;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    while (dirent *e = ::readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            total += usage(folder + e->d_name + '/');
        else if (S_ISREG(st.st_mode))
            total += st.st_size;
    }
    ::closedir(dir);
    return total;
}

bool belowFolder(const char *path)
{
    return std::strncmp(path, g_folder.c_str(), g_folder.size()) == 0;
}

// The descriptor's file lies below the folder.
bool below(int fd)
{
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    return belowFolder(path);
}

// How much of a write of count bytes at offset (-1: the descriptor's position) may go to fd:
// count outside the folder, what fits inside it, -1 with ENOSPC when nothing does.
ssize_t allowed(int fd, size_t count, long long offset)
{
    if (!g_on.load(std::memory_order_acquire) || count == 0 || !below(fd))
        return ssize_t(count);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return ssize_t(count);
    if (offset < 0)
        offset = (::fcntl(fd, F_GETFL) & O_APPEND) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
    const long long growth = std::max(0LL, offset + (long long)count - (long long)st.st_size);
    // A file without a name (made with O_TMPFILE, as Qt's QSaveFile does, or removed while
    // open) takes room too.
    const long long unnamed = st.st_nlink == 0 ? (long long)st.st_size : 0;
    const long long room = std::max(0LL, g_capacity - usage(g_folder) - unnamed);
    if (growth <= room)
        return ssize_t(count);
    const long long fits = (long long)count - (growth - room);
    if (fits <= 0) {
        if (g_refuseOnce)
            g_on.store(false, std::memory_order_release);
        errno = g_refusal;
        return -1;
    }
    return ssize_t(fits);
}

// The observer of writes, and the folder it watches (canonical, with a trailing '/').
std::atomic<bool> g_observing{false};
std::mutex g_observerLock;
std::string g_observedFolder;
FullDisk::WriteObserver g_observer;
thread_local bool t_inObserver = false;

void observe(int fd)
{
    if (!g_observing.load(std::memory_order_acquire) || t_inObserver)
        return;
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return;
    path[n] = '\0';
    FullDisk::WriteObserver observer;
    {
        std::lock_guard<std::mutex> lock(g_observerLock);
        if (std::strncmp(path, g_observedFolder.c_str(), g_observedFolder.size()) != 0)
            return;
        observer = g_observer;
    }
    if (!observer)
        return;
    t_inObserver = true;
    observer(QString::fromLocal8Bit(path));
    t_inObserver = false;
}

template <typename Call>
ssize_t limited(int fd, size_t count, long long offset, Call call)
{
    std::unique_lock<std::recursive_mutex> lock(g_lock, std::defer_lock);
    if (g_on.load(std::memory_order_acquire))
        lock.lock();
    const ssize_t n = allowed(fd, count, offset);
    if (n < 0)
        return -1;
    const ssize_t done = call(size_t(n));
    if (done > 0 && lock.owns_lock() && below(fd))
        g_written += done;
    if (done > 0) {
        const int saved = errno;
        if (lock.owns_lock())
            lock.unlock();
        observe(fd);
        errno = saved;
    }
    return done;
}

template <typename Real>
Real next(const char *name)
{
    return reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
}

void reportRoom(const char *file, struct statvfs *buf)
{
    if (!g_on.load(std::memory_order_acquire) || !file)
        return;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    char path[PATH_MAX];
    if (!::realpath(file, path))
        return;
    if (!belowFolder((std::string(path) + '/').c_str()))
        return;
    const unsigned long block = buf->f_frsize ? buf->f_frsize : 4096;
    const fsblkcnt_t room = fsblkcnt_t(std::max(0LL, g_capacity - usage(g_folder)) / (long long)block);
    buf->f_bavail = std::min(buf->f_bavail, room);
    buf->f_bfree = std::min(buf->f_bfree, room);
}
} // namespace

namespace FullDisk {

void limit(const QString &folder, qint64 bytes)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    g_folder = QFile::encodeName(canonical.isEmpty() ? folder : canonical).toStdString() + '/';
    g_capacity = usage(g_folder) + bytes;
    g_written = 0;
    g_refusal = ENOSPC;
    g_refuseOnce = false;
    g_on.store(true, std::memory_order_release);
}

void refuseWith(int errorNumber, bool once)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_refusal = errorNumber;
    g_refuseOnce = once;
}

void lift()
{
    g_on.store(false, std::memory_order_release);
}

void observeWrites(const QString &folder, WriteObserver observer)
{
    std::lock_guard<std::mutex> lock(g_observerLock);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    g_observedFolder = QFile::encodeName(canonical.isEmpty() ? folder : canonical).toStdString() + '/';
    g_observer = std::move(observer);
    g_observing.store(bool(g_observer), std::memory_order_release);
}

qint64 written()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_written;
}

} // namespace FullDisk

// The replacements: the real calls are made as system calls, past every other wrapper.
extern "C" {

__attribute__((visibility("default"))) ssize_t write(int fd, const void *data, size_t count)
{
    return limited(fd, count, -1, [&](size_t n) { return ssize_t(::syscall(SYS_write, fd, data, n)); });
}

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void *data, size_t count, off64_t offset)
{
    return limited(fd, count, offset, [&](size_t n) { return ssize_t(::syscall(SYS_pwrite64, fd, data, n, offset)); });
}

__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void *data, size_t count, off_t offset)
{
    return pwrite64(fd, data, count, offset);
}

__attribute__((visibility("default"))) int statvfs(const char *file, struct statvfs *buf)
{
    using Real = int (*)(const char *, struct statvfs *);
    static const Real real = next<Real>("statvfs");
    const int rc = real(file, buf);
    if (rc == 0)
        reportRoom(file, buf);
    return rc;
}

__attribute__((visibility("default"))) int statvfs64(const char *file, struct statvfs64 *buf)
{
    using Real = int (*)(const char *, struct statvfs64 *);
    static const Real real = next<Real>("statvfs64");
    const int rc = real(file, buf);
    if (rc == 0)
        reportRoom(file, reinterpret_cast<struct statvfs *>(buf));
    return rc;
}

} // extern "C"
