// The process's resident memory by what holds it, from /proc/self/smaps.
//
// Anonymous memory is the program's own: the C library's heaps (the main heap, [heap], and the
// heaps of other threads, mapped 64 MiB apart), the threads' stacks (the mapping each thread's
// stack pointer lies in, as /proc/self/task/*/syscall reports it, and the main [stack]) and the
// rest (blocks mapped one each by malloc, Qt's and the libraries' own mappings). File-backed
// memory is pages of files: the bank (if SQLite maps it), fonts, libraries, other files; the
// system takes those back when it needs them and reads them again.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdint>

struct MemoryMap {
    // Resident KiB.
    double heaps = 0, stacks = 0, otherAnon = 0;
    double bank = 0, fonts = 0, libraries = 0, otherFiles = 0;
    double anonymous() const { return heaps + stacks + otherAnon; }
    double fileBacked() const { return bank + fonts + libraries + otherFiles; }

    // bankName: part of the bank file's name (its pages, if mapped, are counted apart).
    static MemoryMap read(const QByteArray &bankName)
    {
        MemoryMap map;
        const QSet<quint64> stackPointers = threadStackPointers();
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        if (!smaps.open(QIODevice::ReadOnly))
            return map;
        // Each mapping: its header line (start-end perms offset dev inode [path]), then fields.
        double *into = nullptr;
        bool counted = false;
        const QList<QByteArray> lines = smaps.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            const int colon = line.indexOf(':');
            const int space = line.indexOf(' ');
            const bool header = colon < 0 || (space >= 0 && space < colon);
            if (header) {
                into = map.classify(line, bankName, stackPointers);
                counted = false;
                continue;
            }
            if (!counted && line.startsWith("Rss:")) {
                *into += line.mid(4).simplified().split(' ').value(0).toDouble();
                counted = true;
            }
        }
        return map;
    }

private:
    double *classify(const QByteArray &header, const QByteArray &bankName, const QSet<quint64> &stackPointers)
    {
        const QList<QByteArray> parts = header.simplified().split(' ');
        const QByteArray range = parts.value(0);
        const int dash = range.indexOf('-');
        const quint64 start = range.left(dash).toULongLong(nullptr, 16);
        const quint64 end = range.mid(dash + 1).toULongLong(nullptr, 16);
        const QByteArray inode = parts.value(4);
        const QByteArray path = parts.size() > 5 ? parts.mid(5).join(' ') : QByteArray();
        if (inode != "0" && !path.isEmpty() && path.startsWith('/')) {
            if (!bankName.isEmpty() && path.contains(bankName))
                return &bank;
            const QByteArray lower = path.toLower();
            if (lower.contains("/fonts/") || lower.endsWith(".ttf") || lower.endsWith(".otf") ||
                lower.endsWith(".ttc") || lower.endsWith(".pfb"))
                return &fonts;
            if (lower.contains(".so"))
                return &libraries;
            return &otherFiles;
        }
        if (path == "[heap]")
            return &heaps;
        if (path == "[stack]")
            return &stacks;
        for (quint64 sp : stackPointers)
            if (sp >= start && sp < end)
                return &stacks;
        const quint64 heapAlign = 64ull * 1024 * 1024; // the C library's heaps of other threads
        if (path.isEmpty() && start % heapAlign == 0)
            return &heaps;
        return &otherAnon;
    }

    // The stack pointer of each thread waiting in a system call (the GUI thread, running this,
    // has the main [stack]).
    static QSet<quint64> threadStackPointers()
    {
        QSet<quint64> pointers;
        const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &task : tasks) {
            QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(task));
            if (!call.open(QIODevice::ReadOnly))
                continue;
            // "nr arg1 … arg6 sp pc" while in a system call; "running" or "-1 sp pc" otherwise.
            const QList<QByteArray> fields = call.readAll().simplified().split(' ');
            if (fields.size() >= 3)
                pointers.insert(fields.at(fields.size() - 2).toULongLong(nullptr, 16));
        }
        return pointers;
    }
};
