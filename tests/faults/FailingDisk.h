#pragma once

// A disk that fails as a real one does, for tst_faults: a flush that fails, a file system
// without unnamed files or one that gives files no other owner, and signals breaking off
// calls, and a recovery copy that cannot be removed. This program's own fsync, fdatasync,
// syncfs, open, openat, close, fchown, flock and unlinkat
// stand in for the C library's. Include this header in one source file of a test program
// only.

#include "FailingReads.h"
#include "InterposedCalls.h"

#include <errno.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

// A disk that takes the data but fails to flush it (an I/O error, or a quota or network file
// system that refuses it only then). This program's own fsync and fdatasync stand in for the
// C library's, for the program's code and Qt's alike; they fail only while a row asks them to.
namespace {

enum class FailFlush { Never, OfFiles, OfFolders, OfFilesOfTwoNames };
FailFlush failFlush = FailFlush::Never;

// A file system without unnamed files, as some network and older ones.
bool refuseUnnamedFiles = false;
// A file system that gives files no other owner, even for root (as a network file system
// that maps root to nobody).
bool refuseOwners = false;

// A medium that fails as the recovery copy is removed, once the save is done (EIO).
bool failCopyRemoval = false;

// Signals arriving all the time: while a row asks, every other call of the functions below
// is broken off with EINTR before it does anything (close after it has closed, as on Linux).
bool interruptCalls = false;

bool interruptedNow()
{
    static bool last = false;
    if (!interruptCalls)
        return false;
    last = !last;
    if (last)
        errno = EINTR;
    return last;
}

int flushOrFail(int fd, int (*flush)(int))
{
    if (interruptedNow())
        return -1;
    struct stat info
    {};
    const bool fails =
        failFlush != FailFlush::Never && ::fstat(fd, &info) == 0 &&
        (failFlush == FailFlush::OfFiles             ? S_ISREG(info.st_mode)
         : failFlush == FailFlush::OfFilesOfTwoNames ? S_ISREG(info.st_mode) && info.st_nlink > 1
                                                     : S_ISDIR(info.st_mode));
    if (fails) {
        errno = EIO;
        return -1;
    }
    return flush(fd);
}

NEXT(fsync, int (*)(int))
NEXT(fdatasync, int (*)(int))
NEXT(syncfs, int (*)(int))
NEXT(open, int (*)(const char *, int, ...))
NEXT(open64, int (*)(const char *, int, ...))
NEXT(openat, int (*)(int, const char *, int, ...))
NEXT(openat64, int (*)(int, const char *, int, ...))
NEXT(close, int (*)(int))
NEXT(flock, int (*)(int, int))
NEXT(fchown, int (*)(int, uid_t, gid_t))
NEXT(unlinkat, int (*)(int, const char *, int))

} // namespace

extern "C" int unlinkat(int folder, const char *name, int flags)
{
    const size_t length = std::strlen(name);
    const char suffix[] = ".zarimbo-earlier";
    if (failCopyRemoval && length >= sizeof suffix - 1 &&
        std::strcmp(name + length - (sizeof suffix - 1), suffix) == 0) {
        errno = EIO;
        return -1;
    }
    return next_unlinkat()(folder, name, flags);
}

extern "C" int fsync(int fd)
{
    return flushOrFail(fd, next_fsync());
}

extern "C" int fdatasync(int fd)
{
    return flushOrFail(fd, next_fdatasync());
}

// Flushing a whole file system is what a save does for a folder it may not read.
extern "C" int syncfs(int fd)
{
    if (interruptedNow())
        return -1;
    if (failFlush == FailFlush::OfFolders) {
        errno = EIO;
        return -1;
    }
    return next_syncfs()(fd);
}

#define INTERRUPTED_OPEN(name)                                                                     \
    extern "C" int name(const char *path, int flags, ...)                                          \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        return interruptedNow() ? -1 : next_##name()(path, flags, mode);                           \
    }
INTERRUPTED_OPEN(open)
INTERRUPTED_OPEN(open64)
// An open is broken off, or fails as a failing medium's (FailingReads::failOpens).
#define OPEN_FAILS [&] { return interruptedNow() || FailingReads::openFails(folder, path); }
INTERPOSED_OPENAT(openat, refuseUnnamedFiles, OPEN_FAILS)
INTERPOSED_OPENAT(openat64, refuseUnnamedFiles, OPEN_FAILS)

extern "C" int close(int fd)
{
    const int result = next_close()(fd);
    return interruptedNow() ? -1 : result;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    if (refuseOwners) {
        errno = EPERM;
        return -1;
    }
    return next_fchown()(fd, owner, group);
}

extern "C" int flock(int fd, int operation)
{
    return interruptedNow() ? -1 : next_flock()(fd, operation);
}
