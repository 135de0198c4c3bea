/*
 * Picks the name a save in place gives its recovery copy: the plain name, or a second one ending
 * in the effective uid. Copies this process made are kept by device and inode in one process-wide
 * list, which RememberOwnCopy and ForgetOwnCopy change and IsOwnCopy reads. FindCopy probes both
 * names. A refusal at either name stops it. Otherwise it takes over an own copy, then a free name,
 * and else reports why the plain name cannot hold a copy.
 */
#include "files/RecoveryCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

// Where a save in place puts its recovery copy, and which copies it may take over.

namespace {

// One list for the whole process, of (device, inode) pairs.
std::vector<std::pair<dev_t, ino_t>> &ownCopies()
{
    static std::vector<std::pair<dev_t, ino_t>> copies;
    return copies;
}

// What stands under one of the copy's names.
struct Probe
{
    enum Kind { Free, NoCopy, Refuses, Own } kind = Free;
    SaveCause cause = SaveCause::Unknown;
    Fd fd;
    struct stat info
    {};
};

SaveCause noCopyCause(const struct stat &info)
{
    if (S_ISLNK(info.st_mode))
        return SaveCause::CopyNameIsLink;
    if (S_ISFIFO(info.st_mode))
        return SaveCause::CopyNameIsFifo;
    if (S_ISDIR(info.st_mode))
        return SaveCause::CopyNameIsFolder;
    return SaveCause::CopyNameIsDevice;
}

Probe probe(const Folder &folder, const std::string &name, const struct stat *file)
{
    Probe found;
    // Fixes the verdict. It closes the descriptor for every kind but Own, so only an Own probe
    // keeps its file open, and with it the lock.
    const auto is = [&](Probe::Kind kind, SaveCause cause) {
        found.kind = kind;
        found.cause = cause;
        if (kind != Probe::Own)
            found.fd.reset();
        return std::move(found);
    };
    // A symlink is looked at as itself, not followed. A missing name is free; any other failure
    // refuses with the cause errno gives.
    if (::fstatat(folder.fd(), name.c_str(), &found.info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? is(Probe::Free, {}) : is(Probe::Refuses, CauseOfErrno(errno));
    if (!S_ISREG(found.info.st_mode))
        return is(Probe::NoCopy, noCopyCause(found.info));
    // Read-write is tried first and read-only after, so a file this user can only read is still
    // checked for a holder and a lock.
    found.fd = OpenAt(folder.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    if (!found.fd.isOpen())
        found.fd = OpenAt(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (found.fd.isOpen() && HeldByAnother(found.fd.get()))
        return is(Probe::Refuses, SaveCause::SavedElsewhere);
    // A file of another user can never be taken over. In a shared sticky folder it counts only as
    // a name that holds no copy; elsewhere it refuses the save.
    if (found.info.st_uid != ::geteuid())
        return PlantedCopy(folder.fd(), found.info, file)
                   ? is(Probe::NoCopy, SaveCause::CopyNamePlanted)
                   : is(Probe::Refuses, SaveCause::CopyOfOtherUser);
    // Taken over only when this process remembers the file and gets the exclusive lock at once;
    // anything else is a copy left behind.
    if (found.fd.isOpen() && IsOwnCopy(found.info) && Lock(found.fd.get(), LOCK_EX | LOCK_NB))
        return is(Probe::Own, {});
    return is(Probe::Refuses, SaveCause::CopyLeft);
}

} // namespace

std::string RecoveryCopyName(const std::string &name)
{
    // The name is cut to 230 bytes before the 16-byte suffix, so a 300-byte name gives a copy name
    // of 246 bytes.
    return name.substr(0, 230) + ".zarimbo-earlier";
}

std::string SecondCopyName(const std::string &name)
{
    // For euid 1000, "KApps.txt" gives "KApps.txt.zarimbo-earlier.1000".
    return RecoveryCopyName(name) + '.' + std::to_string(::geteuid());
}

bool IsOwnCopy(const struct stat &info)
{
    const auto &copies = ownCopies();
    return std::find(copies.begin(), copies.end(), std::make_pair(info.st_dev, info.st_ino)) !=
           copies.end();
}

void RememberOwnCopy(const struct stat &info)
{
    if (!IsOwnCopy(info))
        ownCopies().emplace_back(info.st_dev, info.st_ino);
}

void ForgetOwnCopy(const struct stat &info)
{
    auto &copies = ownCopies();
    copies.erase(
        std::remove(copies.begin(), copies.end(), std::make_pair(info.st_dev, info.st_ino)),
        copies.end());
}

bool PlantedCopy(int folder, const struct stat &copy, const struct stat *file)
{
    struct stat info
    {};
    // Planted means: a shared sticky folder, and a copy owned by neither this user, the folder's
    // owner, nor the file's owner when the file is given.
    return ::fstat(folder, &info) == 0 && SharedStickyFolder(info) && copy.st_uid != ::geteuid() &&
           copy.st_uid != info.st_uid && (!file || copy.st_uid != file->st_uid);
}

FoundCopy FindCopy(const Folder &folder, const std::string &target, const struct stat *file)
{
    FoundCopy copy;
    const std::string names[] = {RecoveryCopyName(target), SecondCopyName(target)};
    Probe probes[] = {probe(folder, names[0], file), probe(folder, names[1], file)};
    // The plain name is checked first, so its cause wins when both names refuse.
    for (const Probe &found : probes)
        if (found.kind == Probe::Refuses) {
            copy.refuses = found.cause;
            return copy;
        }
    for (size_t i = 0; i < 2; ++i)
        if (probes[i].kind == Probe::Own) {
            copy.present = true;
            copy.fd = std::move(probes[i].fd);
            copy.info = probes[i].info;
            copy.name = names[i];
            return copy;
        }
    for (size_t i = 0; i < 2; ++i)
        if (probes[i].kind == Probe::Free) {
            copy.name = names[i];
            return copy;
        }
    // Reached only when both names hold something that is no copy; the plain name's cause is
    // reported.
    copy.inPlaceRefused = probes[0].cause;
    return copy;
}
