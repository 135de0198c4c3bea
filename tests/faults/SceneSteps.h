#pragma once

// The steps that set up a fault in a tst_faults scene and lift it again: links, FIFOs,
// modes, mounts, a file-size limit that stands for a full disk, files that saves cut short
// left, second names, planted links, ACLs and attributes.
// Included by tst_faults alone, in one source file: its names are that file's own.

#include "TestSupport.h"
#include "faults/DiskContents.h"
#include "faults/OtherUsers.h"

#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>

// Sets an ACL or attributes, or skips the row on a file system that keeps none.
#define SET_OR_SKIP(done)                                                                          \
    do {                                                                                           \
        if (!(done)) {                                                                             \
            if (errno == ENOTSUP)                                                                  \
                QSKIP(qPrintable(QStringLiteral("the file system keeps no ") + missingFeature));   \
            QFAIL(#done);                                                                          \
        }                                                                                          \
    } while (false)

namespace {

// What a full disk still takes of a file: its first bytes.
constexpr rlim_t DiskRoom = 64;

bool removeFile(const QString &path)
{
    return ::unlink(encoded(path).constData()) == 0;
}

bool link(const QByteArray &target, const QString &path)
{
    return ::symlink(target.constData(), encoded(path).constData()) == 0;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(encoded(path).constData(), 0644) == 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(encoded(path).constData(), mode) == 0;
}

// A mount of the file on itself, as a container gets a file of the host: the name can no
// longer be renamed over.
bool bindOnItself(const QString &path)
{
    return ::mount(encoded(path).constData(), encoded(path).constData(), nullptr, MS_BIND,
                   nullptr) == 0;
}

// Gives the process a mount namespace of its own, so that its mounts vanish with it.
bool ownMounts()
{
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The test process itself. A resource limit must never reach it: a fault that sets one runs
// its session in a child, and a limit asked for here is refused.
const pid_t TestProcess = ::getpid();

bool limitFileSize(rlim_t size)
{
    if (::getpid() == TestProcess) {
        qWarning("a file-size limit was asked for in the test process itself");
        errno = EPERM;
        return false;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = std::min(size, limit.rlim_max);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// A file that a running save holds locked while it writes it.
int heldFile = -1;

// What saves cut short left beside the target (new files, which a save clears; a recovery
// copy is a case of its own), and one new file that another save, still running, holds.
bool leaveBehind(const QString &home, const QString &target)
{
    const QString prefix = home + QLatin1Char('/') + target;
    if (!writeBytes(prefix + QStringLiteral(".zarimbo-new-Stale1"), "cut short") ||
        !writeBytes(prefix + QStringLiteral(".zarimbo-new-Held01"), "being written"))
        return false;
    heldFile = ::open(encoded(prefix + QStringLiteral(".zarimbo-new-Held01")).constData(),
                      O_RDWR | O_CLOEXEC);
    return heldFile >= 0 && ::flock(heldFile, LOCK_EX) == 0;
}

void letGo()
{
    if (heldFile >= 0)
        ::close(heldFile);
    heldFile = -1;
}

// What a full disk takes of a file written in place: the copy of a small earlier file.
constexpr rlim_t InPlaceRoom = 1024;

bool secondName(const QString &path, const QString &home)
{
    return ::link(encoded(path).constData(),
                  encoded(home + QStringLiteral("/other.txt")).constData()) == 0;
}

// A link of the user Colleague, as another user plants it.
bool plant(const QByteArray &target, const QString &path)
{
    return removeFile(path) && link(target, path) &&
           ::lchown(encoded(path).constData(), Colleague, Colleague) == 0;
}

// What the file system lacked when setting an ACL or an attribute last failed with ENOTSUP,
// for the skip's reason: tmpfs, for one, keeps no trusted attributes without root, and some
// kernels no user attributes.
QString missingFeature;

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    if (::setxattr(encoded(path).constData(), name, value.constData(), size_t(value.size()), 0) ==
        0)
        return true;
    if (errno == ENOTSUP) {
        const QByteArray attribute(name);
        missingFeature = attribute.startsWith("system.posix_acl")
                             ? QStringLiteral("ACLs (%1)").arg(QLatin1String(name))
                             : QStringLiteral("extended attributes of the %1 namespace")
                                   .arg(QLatin1String(attribute.left(attribute.indexOf('.'))));
    }
    return false;
}

bool setAcl(const QString &path, const QList<std::array<quint32, 3>> &entries)
{
    return setAttribute(path, "system.posix_acl_access", aclValue(entries));
}

} // namespace
