#include "files/SafeSave.h"

#include "files/Descriptors.h"
#include "files/FileProperties.h"
#include "files/SaveCauses.h"
#include "files/SavePath.h"
#include "text/Errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

// The save itself. The path walk with its rules for links is in SavePath, the copy of a
// file's owner, mode, ACL and attributes in FileProperties, and the EINTR-retried calls on
// descriptors in Descriptors.
//
// The new text goes into a file beside the target: an unnamed one (O_TMPFILE) where the file
// system has them, named only just before the rename, so that a crash leaves nothing; a
// "NAME.zarimbo-new-XXXXXX" one elsewhere. Every file a running save made is held with an
// exclusive flock for as long as the save runs, which tells a later save (or a start) that
// it is no leftover of a save cut short.

void (*SafeSaveStepHook)() = nullptr;

namespace {

// What a save copies at a time: memory stays the same whatever the size of the file.
constexpr size_t CopyPiece = size_t(64) << 10;

constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t RandomLength = 6;

void step()
{
    if (SafeSaveStepHook)
        SafeSaveStepHook();
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The target's folder, held open so that every step of a save works in the same folder.
class Folder
{
public:
    explicit Folder(SavePlace &place) : m_path(std::move(place.folder))
    {
        // A folder the user may write but not read is still a place to save: it is then
        // neither listed nor flushed itself, but its file system is.
        m_read = OpenAt(m_path.get(), ".", O_RDONLY | O_DIRECTORY);
    }

    int fd() const { return m_read.isOpen() ? m_read.get() : m_path.get(); }
    bool mayList() const { return m_read.isOpen(); }

    // Writes the folder's entries to the disk; file is any file open in it.
    bool flush(int file) const
    {
        step();
        if (m_read.isOpen())
            return Retried([&] { return ::fsync(m_read.get()); }) == 0;
        return Retried([&] { return ::syncfs(file); }) == 0;
    }

private:
    Fd m_path;
    Fd m_read;
};

std::string randomLetters()
{
    static std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof Letters - 2);
    std::string letters;
    for (size_t i = 0; i < RandomLength; ++i)
        letters += Letters[pick(random)];
    return letters;
}

// flock: every file a save made is held with LOCK_EX while the save runs. A file system
// over the network (NFS) emulates flock with fcntl byte-range locks, which take LOCK_EX only
// through a descriptor open for writing and LOCK_SH only through one open for reading: so a
// save opens what it locks exclusively for reading and writing, and whether another save
// holds a file is asked with LOCK_SH, which a reader may take anywhere and which fails while
// anyone holds LOCK_EX.
bool lock(int fd, int how)
{
    return Retried([&] { return ::flock(fd, how); }) == 0;
}

// Takes a lock on a file that others may hold for a moment: another save of this program
// holds the file it just put in place until its next call. A lock still held after a second
// is another program's.
bool lockSoon(int fd, int how)
{
    for (int attempt = 0;; ++attempt) {
        if (lock(fd, how | LOCK_NB))
            return true;
        if (errno != EWOULDBLOCK || attempt == 100)
            return false;
        ::usleep(10000);
    }
}

bool heldByAnother(int fd)
{
    return !lock(fd, LOCK_SH | LOCK_NB) && errno == EWOULDBLOCK;
}

// The recovery copies that saves of this run made and had to leave (a write in place that
// failed, whose earlier text could not be put back): only those may a later save of this run
// take over. Any other copy belongs to a save cut short, or to someone else, and stays.
std::vector<std::pair<dev_t, ino_t>> &ownCopies()
{
    static std::vector<std::pair<dev_t, ino_t>> copies;
    return copies;
}

bool isOwnCopy(const struct stat &info)
{
    const auto &copies = ownCopies();
    return std::find(copies.begin(), copies.end(), std::make_pair(info.st_dev, info.st_ino)) !=
           copies.end();
}

void forgetCopy(const struct stat &info)
{
    auto &copies = ownCopies();
    copies.erase(
        std::remove(copies.begin(), copies.end(), std::make_pair(info.st_dev, info.st_ino)),
        copies.end());
}

// A new file beside the target, held locked while it lives so that no other save takes it
// for one left behind. It has no name at first where the file system allows that (O_TMPFILE),
// and is given one only just before it takes the target's: a crash before then leaves
// nothing. Removed again unless it is given a lasting name.
class NewFile
{
public:
    NewFile(const Folder &folder, const std::string &target, mode_t mode)
        : m_folder(folder), m_prefix(SaveTempPrefix(target))
    {
        step();
        m_fd = OpenAt(folder.fd(), ".", O_TMPFILE | O_RDWR, mode);
        if (m_fd.isOpen()) {
            // Only root may name the file through its descriptor alone; any other user needs
            // the descriptor's link in /proc, which a system without /proc lacks.
            if ((::geteuid() == 0 || ::access(selfLink().c_str(), F_OK) == 0) &&
                lock(m_fd.get(), LOCK_EX))
                return;
            m_fd.reset();
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return;
        }
        // A file system without unnamed files: a named one, whose name a later save
        // recognises. It is locked at once, and then must still be the file of the name,
        // or a save that cleared up meanwhile took it for one left behind.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = m_prefix + randomLetters();
            Fd fd = OpenAt(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
            if (!fd.isOpen()) {
                if (errno == EEXIST)
                    continue;
                return;
            }
            struct stat own
            {
            }, named{};
            if (!lock(fd.get(), LOCK_EX) || ::fstat(fd.get(), &own) != 0) {
                const int error = errno;
                ::unlinkat(folder.fd(), name.c_str(), 0);
                errno = error;
                return;
            }
            if (::fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                !sameFile(own, named))
                continue;
            m_fd = std::move(fd);
            m_name = std::move(name);
            return;
        }
    }
    ~NewFile()
    {
        if (!m_name.empty())
            ::unlinkat(m_folder.fd(), m_name.c_str(), 0);
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool isOpen() const { return m_fd.isOpen(); }
    int fd() const { return m_fd.get(); }
    // The descriptor, still locked, once the file has its lasting name.
    Fd release() { return std::move(m_fd); }

    // Gives the file the name `name`, replacing what stands there, or with noReplace failing
    // (EEXIST) where something does. It then stays.
    bool renameTo(const std::string &name, bool noReplace = false)
    {
        if (m_name.empty() && !giveName())
            return false;
        step();
        if (noReplace) {
            if (::renameat2(m_folder.fd(), m_name.c_str(), m_folder.fd(), name.c_str(),
                            RENAME_NOREPLACE) == 0) {
                m_name.clear();
                return true;
            }
            // A file system that cannot rename so: the new name is linked, which never
            // replaces, and the temporary one removed.
            if (errno != EINVAL && errno != ENOSYS)
                return false;
            if (::linkat(m_folder.fd(), m_name.c_str(), m_folder.fd(), name.c_str(), 0) != 0)
                return false;
            ::unlinkat(m_folder.fd(), m_name.c_str(), 0);
            m_name.clear();
            return true;
        }
        if (::renameat(m_folder.fd(), m_name.c_str(), m_folder.fd(), name.c_str()) != 0)
            return false;
        m_name.clear();
        return true;
    }

private:
    std::string selfLink() const { return "/proc/self/fd/" + std::to_string(m_fd.get()); }

    bool giveName()
    {
        const std::string self = selfLink();
        const bool root = ::geteuid() == 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = m_prefix + randomLetters();
            step();
            // Root without the capability to name files by descriptor (in a container)
            // goes through /proc too.
            const bool made =
                (root &&
                 ::linkat(m_fd.get(), "", m_folder.fd(), name.c_str(), AT_EMPTY_PATH) == 0) ||
                ((!root || errno != EEXIST) && ::linkat(AT_FDCWD, self.c_str(), m_folder.fd(),
                                                        name.c_str(), AT_SYMLINK_FOLLOW) == 0);
            if (made) {
                m_name = std::move(name);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    const Folder &m_folder;
    std::string m_prefix;
    Fd m_fd;
    std::string m_name;
};

// Removes the file `name` of the folder when it is a regular file that no running save
// holds: one that a save cut short left behind.
void removeIfLeft(const Folder &folder, const std::string &name)
{
    const Fd fd = OpenAt(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat own
    {
    }, named{};
    if (!fd.isOpen() || ::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode) ||
        heldByAnother(fd.get()))
        return;
    if (::fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(own, named)) {
        step();
        ::unlinkat(folder.fd(), name.c_str(), 0);
    }
}

// The recovery copy beside a target, as a save finds it: none; one that a save of this run
// left, which this save takes over, locked; or one that refuses the save.
struct FoundCopy
{
    bool present = false;
    SaveCause refuses = SaveCause::Unknown;
    Fd fd;
    struct stat info
    {};
};

FoundCopy findCopy(const Folder &folder, const std::string &copyName)
{
    FoundCopy copy;
    if (::fstatat(folder.fd(), copyName.c_str(), &copy.info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            copy.refuses = CauseOfErrno(errno);
        return copy;
    }
    copy.present = true;
    copy.refuses = SaveCause::CopyLeft;
    if (!S_ISREG(copy.info.st_mode))
        return copy;
    copy.fd = OpenAt(folder.fd(), copyName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    if (!copy.fd.isOpen())
        copy.fd = OpenAt(folder.fd(), copyName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (copy.fd.isOpen() && heldByAnother(copy.fd.get()))
        copy.refuses = SaveCause::SavedElsewhere;
    else if (copy.info.st_uid != ::geteuid())
        copy.refuses = SaveCause::CopyOfOtherUser;
    else if (copy.fd.isOpen() && isOwnCopy(copy.info) && lock(copy.fd.get(), LOCK_EX | LOCK_NB))
        copy.refuses = SaveCause::Unknown;
    if (copy.refuses != SaveCause::Unknown)
        copy.fd.reset();
    return copy;
}

// Removes the new files that earlier saves of the target left behind when they were cut
// short. Only a folder the user may read can be searched for them.
void clearLeftovers(const Folder &folder, const std::string &target)
{
    if (!folder.mayList())
        return;
    const std::string prefix = SaveTempPrefix(target);
    std::vector<std::string> left;
    {
        Fd fd = OpenAt(folder.fd(), ".", O_RDONLY | O_DIRECTORY);
        if (!fd.isOpen())
            return;
        DIR *const entries = ::fdopendir(fd.get());
        if (!entries)
            return;
        fd.release(); // closedir closes it
        while (const dirent *entry = ::readdir(entries)) {
            const std::string_view name = entry->d_name;
            if (name.size() == prefix.size() + RandomLength &&
                name.substr(0, prefix.size()) == prefix &&
                name.find_first_not_of(Letters, prefix.size()) == std::string_view::npos)
                left.emplace_back(name);
        }
        ::closedir(entries);
    }
    for (const std::string &name : left)
        removeIfLeft(folder, name);
}

// Writes all of bytes at offset `at` of fd.
bool writeAt(int fd, std::string_view bytes, uint64_t &at)
{
    while (!bytes.empty()) {
        step();
        const ssize_t written =
            ::pwrite(fd, bytes.data(), std::min<size_t>(bytes.size(), size_t(1) << 30),
                     static_cast<off_t>(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
        at += static_cast<uint64_t>(written);
    }
    return true;
}

// Copies the bytes of `from` from offset `start` to its end to offset `at` of `to`.
bool copyRest(int from, uint64_t start, int to, uint64_t &at)
{
    const std::unique_ptr<char[]> buffer(new char[CopyPiece]);
    for (uint64_t offset = start;;) {
        const ssize_t got = ReadSomeAt(from, buffer.get(), CopyPiece, offset);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        offset += static_cast<uint64_t>(got);
        if (!writeAt(to, std::string_view(buffer.get(), static_cast<size_t>(got)), at))
            return false;
    }
}

// Writes content to fd, followed by the bytes of tailFd from tailFrom on. A file that held
// more before (written in place) is cut to that; a new file is not: it is empty already, and
// some file systems (FAT through FUSE) refuse to truncate a file just made.
bool fill(int fd, std::string_view content, int tailFd, uint64_t tailFrom, bool cut)
{
    uint64_t at = 0;
    if (!writeAt(fd, content, at) || (tailFd >= 0 && !copyRest(tailFd, tailFrom, fd, at)))
        return false;
    if (!cut)
        return true;
    step();
    return Retried([&] { return ::ftruncate(fd, static_cast<off_t>(at)); }) == 0;
}

bool flushFile(int fd)
{
    step();
    return Retried([&] { return ::fsync(fd); }) == 0;
}

// Makes `file` hold exactly the bytes of `copy`, on disk.
bool putBack(int copy, int file)
{
    uint64_t at = 0;
    return copyRest(copy, 0, file, at) &&
           Retried([&] { return ::ftruncate(file, static_cast<off_t>(at)); }) == 0 &&
           flushFile(file);
}

// A write by any user but root clears the set-user-ID and set-group-ID bits, and may not be
// stopped from doing so: they are set again afterwards where the user may.
void keepMode(int file, const struct stat &earlier)
{
    struct stat now
    {};
    if (::fstat(file, &now) == 0 && (now.st_mode & 07777) != (earlier.st_mode & 07777))
        ::fchmod(file, earlier.st_mode & 07777);
}

enum class Found { Nothing, RegularFile, Other, Unknown };

Found whatStandsAt(const Folder &folder, const std::string &name, struct stat &info)
{
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Found::Nothing : Found::Unknown;
    return S_ISREG(info.st_mode) ? Found::RegularFile : Found::Other;
}

FileStamp stampOfFd(int fd)
{
    struct stat info
    {};
    ::fstat(fd, &info);
    return stampOf(info);
}

// The kernel's rule for sticky folders that all may write (protected_regular, as /tmp): an
// existing regular file there is written only by its owner or by the folder's owner, so that
// a file another user planted under the name does not take this user's text. Applied here
// whatever the system is set to.
bool plantedInSharedFolder(const Folder &folder, const struct stat &file)
{
    struct stat info
    {};
    if (::fstat(folder.fd(), &info) != 0)
        return false;
    const bool shared = (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
    return shared && file.st_uid != ::geteuid() && file.st_uid != info.st_uid;
}

[[noreturn]] void refuse(const std::string &fileName, SaveCause cause)
{
    throw EFCreateError(fileName, CauseText(cause));
}

[[noreturn]] void refuseErrno(const std::string &fileName)
{
    throw EFCreateError(fileName, CauseText(CauseOfErrno(errno)));
}

// A new file that could not be made: a folder that was removed meanwhile (the working folder,
// for one) takes none, whatever the error says.
[[noreturn]] void refuseNewFile(const Folder &folder, const std::string &fileName)
{
    const int error = errno;
    struct stat info
    {};
    if (::fstat(folder.fd(), &info) == 0 && info.st_nlink == 0)
        refuse(fileName, SaveCause::MissingFolder);
    errno = error;
    refuseErrno(fileName);
}

[[noreturn]] void writeFailed()
{
    throw EWriteError(CauseText(CauseOfErrno(errno)));
}

// Writes the file in place, keeping a whole copy of the earlier text beside it until the
// new one is on disk. A copy that a failed save of this run left is the earlier text
// already: it is kept as it is, not made again from the file it failed to write.
FileStamp saveInPlace(const Folder &folder, const std::string &name, const std::string &fileName,
                      const std::string &shownFolder, int file, const struct stat &earlier,
                      std::string_view content, const EarlierTail *tail, FoundCopy &left,
                      AfterFailure *failure)
{
    const std::string copyName = RecoveryCopyName(name);
    // Two saves writing one file in place at once would mix their texts and copies: the file
    // is held while it is written, and a save that finds it held is refused, as where
    // another program holds the file.
    if (!lockSoon(file, LOCK_EX))
        refuseErrno(fileName);
    Fd copy = std::move(left.fd);
    struct stat copyInfo = left.info;
    if (!copy.isOpen()) {
        NewFile made(folder, name, 0600);
        if (!made.isOpen())
            refuseNewFile(folder, fileName);
        // The copy may be read as the file may, and no more widely.
        GiveCopyAccess(made.fd(), file, earlier);
        uint64_t copied = 0;
        if (!copyRest(file, 0, made.fd(), copied) || !flushFile(made.fd()))
            writeFailed();
        // Never over a copy that another save or start put there meanwhile.
        if (!made.renameTo(copyName, true))
            errno == EEXIST ? refuse(fileName, SaveCause::CopyLeft) : refuseErrno(fileName);
        copy = made.release();
        ::fstat(copy.get(), &copyInfo);
    }
    // From here on the copy has a name of its own and stays unless this save removes it.
    const auto removeCopy = [&] {
        step();
        ::unlinkat(folder.fd(), copyName.c_str(), 0);
        forgetCopy(copyInfo);
    };
    if (!folder.flush(copy.get())) {
        const int error = errno;
        if (!isOwnCopy(copyInfo))
            removeCopy();
        errno = error;
        writeFailed();
    }

    if (!fill(file, content, tail ? copy.get() : -1, tail ? tail->from : 0, true) ||
        !flushFile(file)) {
        const int error = errno;
        // The earlier text back from the copy; failing that, the copy stays and says so.
        const bool back = putBack(copy.get(), file);
        keepMode(file, earlier);
        if (failure)
            *failure = back ? AfterFailure{AfterFailure::Holds::EarlierText, stampOfFd(file)}
                            : AfterFailure{AfterFailure::Holds::Unknown, stampOfFd(file)};
        errno = error;
        if (!back) {
            ownCopies().emplace_back(copyInfo.st_dev, copyInfo.st_ino);
            throw EWriteCopyKeptError(shownFolder + copyName, CauseText(CauseOfErrno(error)));
        }
        removeCopy();
        errno = error;
        writeFailed();
    }
    keepMode(file, earlier);
    removeCopy();
    // The text is on disk already; the flush only keeps the copy from coming back after a
    // crash, so a failing one is no failure of the save.
    folder.flush(file);
    return stampOfFd(file);
}

} // namespace

std::string SaveTempPrefix(const std::string &name)
{
    // The name of the target, cut where the suffix would make it too long for a name.
    return name.substr(0, 230) + ".zarimbo-new-";
}

std::string RecoveryCopyName(const std::string &name)
{
    return name.substr(0, 230) + ".zarimbo-earlier";
}

FileStamp SafeSave(const std::string &fileName, std::string_view content, const EarlierTail *tail,
                   AfterFailure *failure)
{
    SavePlace place;
    if (!LocateForSave(fileName, place))
        refuse(fileName, place.refused);
    const std::string name = place.name;
    const Folder folder(place);

    // Only a regular file is replaced: a directory, a FIFO or a device under the name belongs
    // to someone else and stays as it is. A file the user may not write stays too, though
    // its folder would let the user replace it. The file is then read and written through
    // one descriptor, so that what is checked is what is saved; where another save put a
    // new file under the name meanwhile, that one is looked at afresh.
    struct stat earlier
    {};
    Found found = Found::Nothing;
    Fd file;
    for (int attempt = 0;; ++attempt) {
        file.reset();
        found = whatStandsAt(folder, name, earlier);
        if (found == Found::Unknown)
            refuseErrno(fileName);
        if (found == Found::Other)
            refuse(fileName, SaveCause::NotRegularFile);
        if (found == Found::RegularFile &&
            ::faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS) != 0)
            refuseErrno(fileName);
        if (found == Found::Nothing)
            break;
        file = OpenAt(folder.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
        struct stat opened
        {};
        if (file.isOpen() && ::fstat(file.get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            sameFile(opened, earlier)) {
            earlier = opened;
            break;
        }
        if (attempt == 10 || (!file.isOpen() && errno != ENOENT && errno != ELOOP))
            refuseErrno(fileName);
    }
    if (found == Found::RegularFile && plantedInSharedFolder(folder, earlier))
        refuse(fileName, SaveCause::OthersFileShared);
    // The tail comes from the very file that was read, unchanged since; a file that is gone
    // or changed has no tail this save could rightly write.
    if (tail && (found != Found::RegularFile || stampOf(earlier) != tail->file))
        refuse(fileName, SaveCause::ChangedSinceRead);
    // Another program that holds the file with flock is writing it: neither way of saving
    // goes on meanwhile. Replacing the name leaves the old file to those who read it, so a
    // shared hold is enough here; the write in place takes the file for itself below.
    if (file.isOpen() && !lockSoon(file.get(), LOCK_SH))
        refuseErrno(fileName);
    // A copy beside the file that no save of this run made holds the earlier text of a save
    // cut short, or belongs to another user: it stays, and so does the file.
    FoundCopy copy = findCopy(folder, RecoveryCopyName(name));
    if (copy.refuses != SaveCause::Unknown)
        refuse(fileName, copy.refuses);

    clearLeftovers(folder, name);

    // A new file can be all the earlier one is only where it has no other name and the user
    // may give it the earlier owner; whether its group, ACL and attributes take shows once
    // it is made. Until it has them, it is the user's alone: nobody may open it meanwhile
    // and read along. A new file follows the umask.
    const bool mayReplace =
        found == Found::Nothing ||
        (earlier.st_nlink == 1 && (::geteuid() == 0 || earlier.st_uid == ::geteuid()));
    if (mayReplace) {
        NewFile created(folder, name, found == Found::RegularFile ? 0600 : 0666);
        if (!created.isOpen())
            refuseNewFile(folder, fileName);
        if (!fill(created.fd(), content, tail ? file.get() : -1, tail ? tail->from : 0, false))
            writeFailed();
        const bool keepsAll =
            found == Found::Nothing || GiveProperties(created.fd(), file.get(), earlier);
        if (keepsAll) {
            if (!flushFile(created.fd()))
                writeFailed();
            if (!created.renameTo(name))
                refuseErrno(fileName);
            // It is the file now, no file of a save to keep others from: let go of it.
            lock(created.fd(), LOCK_UN);
            // The new name is an entry of the folder: the folder is flushed too, so that a
            // crash cannot bring the earlier file back.
            if (!folder.flush(created.fd())) {
                const int error = errno;
                if (failure)
                    *failure = {AfterFailure::Holds::NewText, stampOfFd(created.fd())};
                errno = error;
                writeFailed();
            }
            // The copy a failed save of this run left is of no more use.
            if (copy.present) {
                ::unlinkat(folder.fd(), RecoveryCopyName(name).c_str(), 0);
                forgetCopy(copy.info);
            }
            return stampOfFd(created.fd());
        }
    }
    return saveInPlace(folder, name, fileName, place.shown, file.get(), earlier, content, tail,
                       copy, failure);
}

Recovery RecoverCutShortSave(const std::string &fileName)
{
    Recovery recovery;
    SavePlace place;
    if (!LocateForSave(fileName, place))
        return recovery;
    const std::string name = place.name;
    const std::string copyName = RecoveryCopyName(name);
    recovery.copyName = place.shown + copyName;
    // Looked for before anything more is opened: a start usually finds none.
    struct stat copyInfo
    {};
    if (::fstatat(place.folder.get(), copyName.c_str(), &copyInfo, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(copyInfo.st_mode))
        return recovery;
    const Folder folder(place);
    // The copy is locked for the whole recovery: a second window starting at once leaves it.
    Fd copy = OpenAt(folder.fd(), copyName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    const bool mayLock = copy.isOpen();
    if (!mayLock)
        copy = OpenAt(folder.fd(), copyName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    const auto kept = [&](SaveCause cause) {
        recovery.outcome = Recovery::Kept;
        recovery.cause = cause;
        return recovery;
    };
    if (!copy.isOpen())
        return kept(CauseOfErrno(errno));
    if (heldByAnother(copy.get()) || (mayLock && !lock(copy.get(), LOCK_EX | LOCK_NB)))
        return recovery; // a save that runs now keeps it, and removes it when done
    struct stat opened
    {};
    if (::fstat(copy.get(), &opened) != 0 || !sameFile(opened, copyInfo))
        return recovery;

    Fd file = OpenAt(folder.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    struct stat earlier
    {};
    if (!file.isOpen() && errno == ENOENT && opened.st_uid == ::geteuid()) {
        // The file itself is gone: the copy, the user's own, takes its name.
        step();
        if (::renameat2(folder.fd(), copyName.c_str(), folder.fd(), name.c_str(),
                        RENAME_NOREPLACE) != 0)
            return kept(CauseOfErrno(errno));
        forgetCopy(opened);
        folder.flush(copy.get());
        recovery.outcome = Recovery::PutBack;
        return recovery;
    }
    if (!file.isOpen())
        return kept(errno == ELOOP ? SaveCause::NotRegularFile : CauseOfErrno(errno));
    if (::fstat(file.get(), &earlier) != 0 || !S_ISREG(earlier.st_mode))
        return kept(SaveCause::NotRegularFile);
    // Only the text of someone who may write the file anyway goes into it: a copy that
    // another user planted beside it stays where it is.
    if (opened.st_uid != ::geteuid() && opened.st_uid != earlier.st_uid)
        return kept(SaveCause::CopyOfOtherUser);
    if (!lock(file.get(), LOCK_EX | LOCK_NB))
        return kept(CauseOfErrno(errno));
    // In place, so that the file keeps its other names, owner and all it is.
    step();
    const bool back = putBack(copy.get(), file.get());
    const int error = errno;
    keepMode(file.get(), earlier);
    if (!back)
        return kept(CauseOfErrno(error));
    step();
    ::unlinkat(folder.fd(), copyName.c_str(), 0);
    forgetCopy(opened);
    folder.flush(file.get());
    recovery.outcome = Recovery::PutBack;
    return recovery;
}
