#pragma once

#include "files/Descriptors.h"
#include "files/SavePath.h"

#include <sys/stat.h>

// What every room of a save shares: the folder it works in, the locks that tell one save
// from another, and the hook a test stops a save with.
//
// Invariants: every file a running save made is held with LOCK_EX for as long as the save
// runs, which tells a later save (or a start) that it is no leftover of a save cut short;
// SaveStep() comes before every call that changes what is on disk.

// For tests only, null in the program (declared for callers in SafeSave.h): called before
// every step of a save that changes what is on disk.
extern void (*SafeSaveStepHook)();
// Calls SafeSaveStepHook where a test set one.
void SaveStep();

bool SameFile(const struct stat &a, const struct stat &b);

// The target's folder, held open so that every step of a save works in the same folder.
class Folder
{
public:
    explicit Folder(SavePlace &place);

    int fd() const { return m_read.isOpen() ? m_read.get() : m_path.get(); }
    bool mayList() const { return m_read.isOpen(); }
    // Writes the folder's entries to the disk; file is any file open in it.
    bool flush(int file) const;
    // The folder was removed meanwhile (the working folder, for one): it takes no new file.
    bool removed() const;

private:
    Fd m_path;
    Fd m_read;
};

// flock retried on EINTR. A file system over the network (NFS) emulates flock with fcntl
// byte-range locks, which take LOCK_EX only through a descriptor open for writing and
// LOCK_SH only through one open for reading: so a save opens what it locks exclusively for
// reading and writing, and whether another save holds a file is asked with LOCK_SH, which a
// reader may take anywhere and which fails while anyone holds LOCK_EX.
bool Lock(int fd, int how);
// Takes a lock that others may hold for a moment: another save of this program holds the
// file it just put in place until its next call. A lock still held after a second is
// another program's.
bool LockSoon(int fd, int how);
bool HeldByAnother(int fd);

// A write by any user but root clears the set-user-ID and set-group-ID bits, and may not be
// stopped from doing so: they are set again afterwards where the user may.
void KeepMode(int file, const struct stat &earlier);
