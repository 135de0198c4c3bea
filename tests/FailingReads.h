#pragma once

// A medium that fails part-way through a file, as a failing USB stick does: reads of one
// file deliver its bytes up to a given offset and then fail with EIO. This program's own
// read and pread stand in for the C library's, for the program's code and Qt's alike; they
// differ from them only while a test has made a file fail. Include this header in one
// source file of a test program only.
//
// A stick that fails one call: the next opens of a file fail with EIO. The test program's
// own stand-in for openat asks openFails (INTERPOSED_OPENAT), as its other faults need one
// of their own.

#include "InterposedCalls.h"

#include <QFile>
#include <QString>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace FailingReads {

inline dev_t device = 0;
inline ino_t inode = 0;
inline off_t failFrom = -1; // no file fails while it is negative
inline dev_t openDevice = 0;
inline ino_t openInode = 0;
inline int failingOpens = 0;

// Makes reads of the file at path fail from offset `from` on; false when it is not there.
inline bool failFile(const QString &path, off_t from)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = info.st_dev;
    inode = info.st_ino;
    failFrom = from;
    return true;
}

inline void heal()
{
    failFrom = -1;
    failingOpens = 0;
}

// Makes the next `count` opens of the file at path fail with EIO; false when it is not there.
inline bool failOpens(const QString &path, int count)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    openDevice = info.st_dev;
    openInode = info.st_ino;
    failingOpens = count;
    return true;
}

// Whether an open of name in folder fails now (errno EIO): one of those failOpens asked for.
inline bool openFails(int folder, const char *name)
{
    if (failingOpens <= 0)
        return false;
    const int saved = errno;
    struct stat info
    {};
    const bool failing = ::fstatat(folder, name, &info, 0) == 0 && info.st_dev == openDevice &&
                         info.st_ino == openInode;
    errno = saved;
    if (!failing)
        return false;
    --failingOpens;
    errno = EIO;
    return true;
}

// How many of count bytes at offset `at` of fd may be read: all of them, fewer that end
// where the medium fails, or -1 with EIO where the read starts there.
inline ssize_t readable(int fd, size_t count, off_t at)
{
    if (failFrom < 0)
        return ssize_t(count);
    const int saved = errno;
    struct stat info
    {};
    const bool failing = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                         info.st_dev == device && info.st_ino == inode;
    errno = saved;
    if (!failing || at + off_t(count) <= failFrom)
        return ssize_t(count);
    if (at >= failFrom) {
        errno = EIO;
        return -1;
    }
    return ssize_t(failFrom - at);
}

using Read = ssize_t (*)(int, void *, size_t);
using PRead = ssize_t (*)(int, void *, size_t, off_t);
// Looked up before the tests start: a forked child then never looks one up.
inline const Read nextRead = nextOf<Read>("read");
inline const PRead nextPRead = nextOf<PRead>("pread");
inline const PRead nextPRead64 = nextOf<PRead>("pread64");

} // namespace FailingReads

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    if (FailingReads::failFrom >= 0) {
        const ssize_t allowed = FailingReads::readable(fd, count, ::lseek(fd, 0, SEEK_CUR));
        if (allowed < 0)
            return -1;
        count = size_t(allowed);
    }
    return FailingReads::nextRead(fd, buffer, count);
}

extern "C" ssize_t pread(int fd, void *buffer, size_t count, off_t at)
{
    const ssize_t allowed = FailingReads::readable(fd, count, at);
    if (allowed < 0)
        return -1;
    return FailingReads::nextPRead(fd, buffer, size_t(allowed), at);
}

extern "C" ssize_t pread64(int fd, void *buffer, size_t count, off_t at)
{
    const ssize_t allowed = FailingReads::readable(fd, count, at);
    if (allowed < 0)
        return -1;
    return FailingReads::nextPRead64(fd, buffer, size_t(allowed), at);
}
