#include "files/NewFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <vector>

namespace {

constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t RandomLength = 6;

std::string randomLetters()
{
    static std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof Letters - 2);
    std::string letters;
    for (size_t i = 0; i < RandomLength; ++i)
        letters += Letters[pick(random)];
    return letters;
}

std::string selfLink(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Removes the file `name` of the folder when it is a regular file that no running save
// holds: one that a save cut short left behind.
void removeIfLeft(const Folder &folder, const std::string &name)
{
    const Fd fd = OpenAt(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat own
    {
    }, named{};
    if (!fd.isOpen() || ::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode) ||
        HeldByAnother(fd.get()))
        return;
    if (::fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(own, named)) {
        SaveStep();
        ::unlinkat(folder.fd(), name.c_str(), 0);
    }
}

} // namespace

bool WriteText(int fd, const NewText &text, bool cut, uint64_t *length)
{
    uint64_t end = 0;
    const bool written = ForEachPiece(text, [&](const char *bytes, size_t size, uint64_t at) {
        end = at;
        return WriteAllAt(fd, bytes, size, end, SaveStep);
    });
    if (length)
        *length = end;
    if (!written || !cut)
        return written;
    SaveStep();
    return Retried([&] { return ::ftruncate(fd, static_cast<off_t>(end)); }) == 0;
}

bool FlushFile(int fd)
{
    SaveStep();
    return Retried([&] { return ::fsync(fd); }) == 0;
}

std::string SaveTempPrefix(const std::string &name)
{
    // The name of the target, cut where the suffix would make it too long for a name.
    return name.substr(0, 230) + ".zarimbo-new-";
}

NewFile::NewFile(const Folder &folder, const std::string &target, mode_t mode)
    : m_folder(folder), m_prefix(SaveTempPrefix(target))
{
    SaveStep();
    if (!openUnnamed(mode))
        openNamed(mode);
}

NewFile::~NewFile()
{
    if (!m_name.empty())
        ::unlinkat(m_folder.fd(), m_name.c_str(), 0);
}

// An unnamed file (O_TMPFILE) where the file system has them: a crash before it is named
// leaves nothing. False where a named one must do instead.
bool NewFile::openUnnamed(mode_t mode)
{
    m_fd = OpenAt(m_folder.fd(), ".", O_TMPFILE | O_RDWR, mode);
    if (m_fd.isOpen()) {
        // Only root may name the file through its descriptor alone; any other user needs
        // the descriptor's link in /proc, which a system without /proc lacks.
        if ((::geteuid() == 0 || ::access(selfLink(m_fd.get()).c_str(), F_OK) == 0) &&
            Lock(m_fd.get(), LOCK_EX))
            return true;
        m_fd.reset();
        return false;
    }
    return !(errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
}

// A named file, whose name a later save recognises. It is locked at once, and then must
// still be the file of the name, or a save that cleared up meanwhile took it for one left.
void NewFile::openNamed(mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = m_prefix + randomLetters();
        Fd fd = OpenAt(m_folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (!fd.isOpen()) {
            if (errno == EEXIST)
                continue;
            return;
        }
        struct stat own
        {
        }, named{};
        if (!Lock(fd.get(), LOCK_EX) || ::fstat(fd.get(), &own) != 0) {
            const int error = errno;
            ::unlinkat(m_folder.fd(), name.c_str(), 0);
            errno = error;
            return;
        }
        if (::fstatat(m_folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(own, named))
            continue;
        m_fd = std::move(fd);
        m_name = std::move(name);
        return;
    }
}

bool NewFile::renameTo(const std::string &name, bool noReplace)
{
    if (m_name.empty() && !giveName())
        return false;
    SaveStep();
    const int folder = m_folder.fd();
    if (!noReplace) {
        if (::renameat(folder, m_name.c_str(), folder, name.c_str()) != 0)
            return false;
    } else if (::renameat2(folder, m_name.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system that cannot rename so: the new name is linked, which never replaces,
        // and the temporary one removed.
        if ((errno != EINVAL && errno != ENOSYS) ||
            ::linkat(folder, m_name.c_str(), folder, name.c_str(), 0) != 0)
            return false;
        ::unlinkat(folder, m_name.c_str(), 0);
    }
    m_name.clear();
    return true;
}

bool NewFile::giveName()
{
    const std::string self = selfLink(m_fd.get());
    const bool root = ::geteuid() == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = m_prefix + randomLetters();
        SaveStep();
        // Root without the capability to name files by descriptor (in a container) goes
        // through /proc too.
        const bool made =
            (root && ::linkat(m_fd.get(), "", m_folder.fd(), name.c_str(), AT_EMPTY_PATH) == 0) ||
            ((!root || errno != EEXIST) &&
             ::linkat(AT_FDCWD, self.c_str(), m_folder.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0);
        if (made) {
            m_name = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void ClearLeftovers(const Folder &folder, const std::string &target)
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
