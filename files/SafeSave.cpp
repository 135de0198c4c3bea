#include "files/SafeSave.h"

#include "text/Errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <utility>
#include <vector>

void (*SafeSaveStepHook)() = nullptr;

namespace {

// As many links as the system itself follows before it gives up on a name.
constexpr int MaxLinks = 40;
// What a save copies at a time: memory stays the same whatever the size of the file.
constexpr size_t CopyPiece = size_t(64) << 10;

constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t RandomLength = 6;

void step()
{
    if (SafeSaveStepHook)
        SafeSaveStepHook();
}

// A system call again while a signal breaks it off.
template <typename Call> auto retried(Call call)
{
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR))
            return result;
    }
}

// Closes a descriptor. A close that a signal breaks off has still closed it on this
// system, and must not be repeated: by then the number may name another file.
bool closeFd(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            closeFd(std::exchange(m_fd, -1));
    }

private:
    int m_fd = -1;
};

Fd openAt(int folder, const char *name, int flags, mode_t mode = 0)
{
    return Fd(retried([&] { return ::openat(folder, name, flags | O_CLOEXEC, mode); }));
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The system's rule for links that others may plant: in a sticky folder that all may write
// (as /tmp), a link is followed only when it is the user's own or the folder owner's.
// Applied here whatever the system is set to, since a save follows links itself.
bool mayFollow(int folder, const struct stat &link)
{
    struct stat info
    {};
    if (::fstat(folder, &info) != 0)
        return false;
    const bool open = (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
    return !open || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

std::deque<std::string> partsOf(const std::string &path)
{
    std::deque<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// The folder that holds the file a save must replace, opened, and the file's name in it,
// which need not exist yet. Links are followed one part of the path at a time, so that
// every one of them meets the rule above; shown is the folder as the user may read it.
struct Place
{
    Fd folder;
    std::string name;
    std::string shown;
};

bool locate(const std::string &path, Place &place)
{
    std::deque<std::string> parts = partsOf(path);
    const auto restart = [&](bool fromRoot) {
        if (fromRoot)
            place.shown = "/";
        place.folder = openAt(AT_FDCWD, fromRoot ? "/" : ".", O_PATH | O_DIRECTORY);
        return place.folder.isOpen();
    };
    if (!restart(!path.empty() && path.front() == '/'))
        return false;
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part.empty() || part == ".") {
            if (last)
                return false; // a folder is no file to save
            continue;
        }
        struct stat info
        {};
        if (part != "..") {
            if (::fstatat(place.folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT && last) {
                    place.name = part;
                    return true;
                }
                return false;
            }
            if (S_ISLNK(info.st_mode)) {
                if (++links > MaxLinks || !mayFollow(place.folder.get(), info))
                    return false;
                std::string target(static_cast<size_t>(std::max<off_t>(info.st_size, 255)) + 1,
                                   '\0');
                const ssize_t length =
                    ::readlinkat(place.folder.get(), part.c_str(), target.data(), target.size());
                if (length <= 0 || static_cast<size_t>(length) == target.size())
                    return false;
                target.resize(static_cast<size_t>(length));
                std::deque<std::string> more = partsOf(target);
                parts.insert(parts.begin(), more.begin(), more.end());
                if (target.front() == '/' && !restart(true))
                    return false;
                continue;
            }
            if (last) {
                place.name = part;
                return true;
            }
            if (!S_ISDIR(info.st_mode))
                return false;
        } else if (last) {
            return false;
        }
        place.folder = openAt(place.folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
        if (!place.folder.isOpen())
            return false;
        place.shown += part + '/';
    }
    return false;
}

// The target's folder, held open so that every step of a save works in the same folder.
class Folder
{
public:
    explicit Folder(Place &place) : m_path(std::move(place.folder))
    {
        // A folder the user may write but not read is still a place to save: it is then
        // neither listed nor flushed itself, but its file system is.
        m_read = openAt(m_path.get(), ".", O_RDONLY | O_DIRECTORY);
    }

    int fd() const { return m_read.isOpen() ? m_read.get() : m_path.get(); }
    bool mayList() const { return m_read.isOpen(); }

    // Writes the folder's entries to the disk; file is any file open in it.
    bool flush(int file) const
    {
        step();
        if (m_read.isOpen())
            return retried([&] { return ::fsync(m_read.get()); }) == 0;
        return retried([&] { return ::syncfs(file); }) == 0;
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

bool lock(int fd, int how)
{
    return retried([&] { return ::flock(fd, how); }) == 0;
}

// A new file beside the target, held locked while it lives so that no other save takes it
// for one left behind. It has no name at first where the file system allows that, and is
// given one only just before it takes the target's: a crash before then leaves nothing.
// Removed again unless it is given a lasting name.
class NewFile
{
public:
    NewFile(const Folder &folder, const std::string &target, mode_t mode)
        : m_folder(folder), m_prefix(SaveTempPrefix(target))
    {
        step();
        m_fd = openAt(folder.fd(), ".", O_TMPFILE | O_RDWR, mode);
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
            Fd fd = openAt(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
            if (!fd.isOpen()) {
                if (errno == EEXIST)
                    continue;
                return;
            }
            struct stat own
            {
            }, named{};
            if (!lock(fd.get(), LOCK_EX) || ::fstat(fd.get(), &own) != 0) {
                ::unlinkat(folder.fd(), name.c_str(), 0);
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

    // Gives the file the name `name`, replacing what stands there. It then stays.
    bool renameTo(const std::string &name)
    {
        if (m_name.empty() && !giveName())
            return false;
        step();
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
    const Fd fd = openAt(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat own
    {
    }, named{};
    if (!fd.isOpen() || ::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode) ||
        !lock(fd.get(), LOCK_EX | LOCK_NB))
        return;
    if (::fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(own, named)) {
        step();
        ::unlinkat(folder.fd(), name.c_str(), 0);
    }
}

// Whether a running save holds the file `name` of the folder.
bool heldBySave(const Folder &folder, const std::string &name)
{
    const Fd fd = openAt(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    return fd.isOpen() && !lock(fd.get(), LOCK_EX | LOCK_NB) && errno == EWOULDBLOCK;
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
        const int fd =
            retried([&] { return ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (fd < 0)
            return;
        DIR *const entries = ::fdopendir(fd);
        if (!entries) {
            closeFd(fd);
            return;
        }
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
        const ssize_t got = ::pread(from, buffer.get(), CopyPiece, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        offset += static_cast<uint64_t>(got);
        if (!writeAt(to, std::string_view(buffer.get(), static_cast<size_t>(got)), at))
            return false;
    }
}

// Makes fd hold exactly content, followed by the bytes of tailFd from tailFrom on.
bool fill(int fd, std::string_view content, int tailFd, uint64_t tailFrom)
{
    uint64_t at = 0;
    if (!writeAt(fd, content, at) || (tailFd >= 0 && !copyRest(tailFd, tailFrom, fd, at)))
        return false;
    step();
    return retried([&] { return ::ftruncate(fd, static_cast<off_t>(at)); }) == 0;
}

bool flushFile(int fd)
{
    step();
    return retried([&] { return ::fsync(fd); }) == 0;
}

// The extended attributes of a file, the ACL among them, as name and value.
bool attributesOf(int fd, std::vector<std::pair<std::string, std::string>> &attributes)
{
    std::string names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        names.resize(static_cast<size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    for (size_t start = 0; start < names.size();) {
        const std::string name = names.c_str() + start;
        start += name.size() + 1;
        std::string value;
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0)
                return false;
            value.resize(static_cast<size_t>(size));
            const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<size_t>(got));
                break;
            }
            if (errno != ERANGE)
                return false;
        }
        attributes.emplace_back(name, std::move(value));
    }
    return true;
}

// Gives the new file all that the earlier one had besides its text: owner and group,
// attributes and ACL, permission bits. False when any of it does not take.
bool giveProperties(int fd, int earlierFd, const struct stat &earlier)
{
    struct stat now
    {};
    if (::fstat(fd, &now) != 0)
        return false;
    // Owner first: a change of owner clears the set-user-ID and set-group-ID bits. And after
    // the write, which clears them too for any user but root.
    if ((now.st_uid != earlier.st_uid || now.st_gid != earlier.st_gid) &&
        ::fchown(fd, earlier.st_uid, earlier.st_gid) != 0)
        return false;
    std::vector<std::pair<std::string, std::string>> attributes, own;
    if (!attributesOf(earlierFd, attributes) || !attributesOf(fd, own))
        return false;
    // What the new file has of its own, as an ACL that the folder hands down, goes.
    for (const auto &[name, value] : own) {
        const auto same = [&name = name](const auto &other) { return other.first == name; };
        if (std::none_of(attributes.begin(), attributes.end(), same) &&
            ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    }
    for (const auto &[name, value] : attributes)
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    // The group bits of a file with an ACL are its mask, which the ACL set already.
    if (::fchmod(fd, earlier.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0)
        return false;
    return now.st_uid == earlier.st_uid && now.st_gid == earlier.st_gid &&
           (now.st_mode & 07777) == (earlier.st_mode & 07777);
}

enum class Found { Nothing, RegularFile, Other };

Found whatStandsAt(const Folder &folder, const std::string &name, struct stat &info)
{
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Found::Nothing : Found::Other;
    return S_ISREG(info.st_mode) ? Found::RegularFile : Found::Other;
}

FileStamp stampOfFd(int fd)
{
    struct stat info
    {};
    ::fstat(fd, &info);
    return stampOf(info);
}

// Writes the file in place, keeping a whole copy of the earlier text beside it until the
// new one is on disk.
FileStamp saveInPlace(const Folder &folder, const std::string &name, const std::string &fileName,
                      const std::string &shownFolder, int file, const struct stat &earlier,
                      std::string_view content, const EarlierTail *tail, AfterFailure *failure)
{
    const std::string copyName = RecoveryCopyName(name);
    // Two saves writing one file in place at once would mix their texts and copies: the file
    // is held while it is written, and a save that finds it held, or finds the copy of
    // another save in place, is refused, as where another program holds the file.
    if (!lock(file, LOCK_EX | LOCK_NB) || heldBySave(folder, copyName))
        throw EFCreateError(fileName);
    NewFile copy(folder, name, 0600);
    if (!copy.isOpen())
        throw EFCreateError(fileName);
    uint64_t copied = 0;
    if (!copyRest(file, 0, copy.fd(), copied) || !flushFile(copy.fd()))
        throw EWriteError();
    if (!copy.renameTo(copyName))
        throw EFCreateError(fileName);
    // From here on the copy has a name of its own and stays unless this save removes it.
    const auto removeCopy = [&] {
        step();
        ::unlinkat(folder.fd(), copyName.c_str(), 0);
    };
    if (!folder.flush(copy.fd())) {
        removeCopy();
        throw EWriteError();
    }

    // A write by any user but root clears the set-user-ID and set-group-ID bits, and may not
    // be stopped from doing so: they are set again afterwards where the user may.
    const auto keepMode = [&] {
        struct stat now
        {};
        if (::fstat(file, &now) == 0 && (now.st_mode & 07777) != (earlier.st_mode & 07777))
            ::fchmod(file, earlier.st_mode & 07777);
    };
    if (!fill(file, content, tail ? copy.fd() : -1, tail ? tail->from : 0) || !flushFile(file)) {
        // The earlier text back from the copy; failing that, the copy stays and says so.
        uint64_t at = 0;
        const bool back = copyRest(copy.fd(), 0, file, at) &&
                          retried([&] { return ::ftruncate(file, static_cast<off_t>(at)); }) == 0 &&
                          flushFile(file);
        keepMode();
        if (failure)
            *failure = back ? AfterFailure{AfterFailure::Holds::EarlierText, stampOfFd(file)}
                            : AfterFailure{AfterFailure::Holds::Unknown, {}};
        if (!back)
            throw EWriteCopyKeptError(shownFolder + copyName);
        removeCopy();
        throw EWriteError();
    }
    keepMode();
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
    Place place;
    if (!locate(fileName, place))
        throw EFCreateError(fileName);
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
        if (found == Found::Other ||
            (found == Found::RegularFile &&
             ::faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS) != 0))
            throw EFCreateError(fileName);
        if (found == Found::Nothing)
            break;
        file = openAt(folder.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
        struct stat opened
        {};
        if (file.isOpen() && ::fstat(file.get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            sameFile(opened, earlier)) {
            earlier = opened;
            break;
        }
        if (attempt == 10 || (!file.isOpen() && errno != ENOENT && errno != ELOOP))
            throw EFCreateError(fileName);
    }
    // The tail comes from the very file that was read, unchanged since; a file that is gone
    // or changed has no tail this save could rightly write.
    if (tail && (found != Found::RegularFile || stampOf(earlier) != tail->file))
        throw EFCreateError(fileName);

    clearLeftovers(folder, name);
    const auto clearCopy = [&] { removeIfLeft(folder, RecoveryCopyName(name)); };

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
            throw EFCreateError(fileName);
        if (!fill(created.fd(), content, tail ? file.get() : -1, tail ? tail->from : 0))
            throw EWriteError();
        const bool keepsAll =
            found == Found::Nothing || giveProperties(created.fd(), file.get(), earlier);
        if (keepsAll) {
            if (!flushFile(created.fd()))
                throw EWriteError();
            if (!created.renameTo(name))
                throw EFCreateError(fileName);
            // The new name is an entry of the folder: the folder is flushed too, so that a
            // crash cannot bring the earlier file back.
            if (!folder.flush(created.fd())) {
                if (failure)
                    *failure = {AfterFailure::Holds::NewText, stampOfFd(created.fd())};
                throw EWriteError();
            }
            clearCopy();
            return stampOfFd(created.fd());
        }
    }
    return saveInPlace(folder, name, fileName, place.shown, file.get(), earlier, content, tail,
                       failure);
}
