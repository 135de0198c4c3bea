#pragma once

// The working folder held for one window: an advisory lock (flock) on the folder itself,
// taken through a descriptor of the folder, so that it needs no file in the folder (which
// may be the device's own stick) and every start on this machine meets it, whatever its
// user or runtime folder. The kernel lets it go when the process ends, however it ends: a
// crash leaves nothing behind that would keep the folder from the next window.
//
// Linux takes flock on a folder on every file system whose folders have no lock call of
// their own, which is all of them: ext4, tmpfs and FAT alike, and NFS, SMB and FUSE too,
// where the lock holds among the programs of this machine but not for another machine on
// the same share (the check before every save still sees that one's writes).
class FolderLock
{
public:
    enum class State {
        Held,          // this window has the folder
        HeldByAnother, // another process on this machine has it
        CannotTell,    // the folder could not be opened (no right to read it) or locked
    };

    // Tries the working folder, for up to waitMs while another process holds it.
    explicit FolderLock(int waitMs = 0);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    State state() const { return m_state; }

private:
    int m_fd = -1;
    State m_state = State::CannotTell;
};
