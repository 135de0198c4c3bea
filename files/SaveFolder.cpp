/*
 * Holds what the save steps share. SaveStep calls the test hook, if one is set, before disk
 * changes. Folder keeps the path descriptor from SavePlace and, where the folder can be read, a
 * second one that fd() prefers and flush() fsyncs; without it, flush syncs the file's whole file
 * system.
 */
#include "files/SaveFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

void (*SafeSaveStepHook)() = nullptr;

void SaveStep()
{
    if (SafeSaveStepHook)
        SafeSaveStepHook();
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Folder::Folder(SavePlace &place) : m_path(std::move(place.folder))
{
    // A folder the user may write but not read is still a place to save: it is then neither
    // listed nor flushed itself, but its file system is.
    m_read = OpenAt(m_path.get(), ".", O_RDONLY | O_DIRECTORY);
}

bool Folder::flush(int file) const
{
    SaveStep();
    if (m_read.isOpen())
        return Retried([&] { return ::fsync(m_read.get()); }) == 0;
    return Retried([&] { return ::syncfs(file); }) == 0;
}

bool Folder::removed() const
{
    struct stat info
    {};
    // A link count of 0 on the still-open folder means it was unlinked while held.
    return ::fstat(fd(), &info) == 0 && info.st_nlink == 0;
}

bool Lock(int fd, int how)
{
    return Retried([&] { return ::flock(fd, how); }) == 0;
}

bool LockSoon(int fd, int how)
{
    for (int attempt = 0;; ++attempt) {
        if (Lock(fd, how | LOCK_NB))
            return true;
        // Up to 101 non-blocking tries, 10 ms apart: about a second in all. Any error but
        // EWOULDBLOCK fails at once.
        if (errno != EWOULDBLOCK || attempt == 100)
            return false;
        ::usleep(10000);
    }
}

bool HeldByAnother(int fd)
{
    return !Lock(fd, LOCK_SH | LOCK_NB) && errno == EWOULDBLOCK;
}

void KeepMode(int file, const struct stat &earlier)
{
    struct stat now
    {};
    if (::fstat(file, &now) == 0 && (now.st_mode & 07777) != (earlier.st_mode & 07777))
        ::fchmod(file, earlier.st_mode & 07777);
}
