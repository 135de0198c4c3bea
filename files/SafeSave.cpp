#include "files/SafeSave.h"

#include "text/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>

namespace {

// As many links as the system itself follows before it gives up on a name.
constexpr int MaxLinks = 40;

// The folder part of a path with its final "/", or nothing for a bare name.
std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links from path to the name that a save must replace, which need not
// exist yet. False when the links go round in a loop or cannot be read.
bool followLinks(std::string &path)
{
    for (int links = 0; links <= MaxLinks; ++links) {
        struct stat info
        {};
        if (::lstat(path.c_str(), &info) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(info.st_mode))
            return true;
        std::string target(static_cast<size_t>(std::max<off_t>(info.st_size, 255)) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) == target.size())
            return false;
        target.resize(static_cast<size_t>(length));
        path = !target.empty() && target.front() == '/' ? target : folderOf(path) + target;
    }
    return false;
}

// The target's folder, held open so that every step of a save works in the same folder: a
// link on the way there that changes meanwhile cannot send the new file elsewhere.
class Folder
{
public:
    explicit Folder(const std::string &path)
    {
        const char *const name = path.empty() ? "." : path.c_str();
        m_fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_mayFlush = m_fd >= 0;
        // A folder the user may write but not read is still a place to save, though not
        // one it may flush.
        if (m_fd < 0 && errno == EACCES)
            m_fd = ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Writes the folder's entries to the disk; true where the user may not.
    bool flush() const { return !m_mayFlush || ::fsync(m_fd) == 0; }

private:
    int m_fd = -1;
    bool m_mayFlush = false;
};

enum class Found { Nothing, RegularFile, Other };

Found whatStandsAt(const Folder &folder, const std::string &name, struct stat &info)
{
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Found::Nothing : Found::Other;
    return S_ISREG(info.st_mode) ? Found::RegularFile : Found::Other;
}

// A file of a fresh name beside another, removed again unless it is kept.
class FileBeside
{
public:
    FileBeside(const Folder &folder, const std::string &name, mode_t mode) : m_folder(folder)
    {
        static constexpr char Letters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        std::uniform_int_distribution<size_t> pick(0, sizeof Letters - 2);
        // The name of the other file, cut where the suffix would make it too long.
        const std::string stem = name.substr(0, 240) + '.';
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string ownName = stem;
            for (int i = 0; i < 6; ++i)
                ownName += Letters[pick(random)];
            m_fd = ::openat(folder.fd(), ownName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            mode);
            if (m_fd >= 0) {
                m_name = std::move(ownName);
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }
    ~FileBeside()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.empty())
            ::unlinkat(m_folder.fd(), m_name.c_str(), 0);
    }
    FileBeside(const FileBeside &) = delete;
    FileBeside &operator=(const FileBeside &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }
    // Gives the file the other name, replacing what stands there.
    bool renameTo(const std::string &name)
    {
        if (::renameat(m_folder.fd(), m_name.c_str(), m_folder.fd(), name.c_str()) != 0)
            return false;
        m_name.clear();
        return true;
    }

private:
    const Folder &m_folder;
    int m_fd = -1;
    std::string m_name;
};

bool writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written =
            ::write(fd, content.data(), std::min<size_t>(content.size(), size_t(1) << 30));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Gives the new file the earlier file's owner and group, which only root may; another user
// may still give it a group it belongs to. Gives false when the file stays the saving
// user's, as every file it creates.
bool keepOwner(int fd, const struct stat &earlier)
{
    return ::fchown(fd, earlier.st_uid, earlier.st_gid) == 0 ||
           ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) == 0;
}

} // namespace

void SafeSave(const std::string &fileName, std::string_view content)
{
    std::string target = fileName;
    if (!followLinks(target))
        throw EFCreateError(fileName);
    const std::string name = target.substr(target.rfind('/') + 1); // all of a bare name
    const Folder folder(folderOf(target));
    if (name.empty() || !folder.isOpen())
        throw EFCreateError(fileName);

    // Only a regular file is replaced: a directory, a FIFO or a device under the name belongs
    // to someone else and stays as it is. A file the user may not write stays too, though
    // its folder would let the user replace it.
    struct stat earlier
    {};
    const Found found = whatStandsAt(folder, name, earlier);
    if (found == Found::Other || (found == Found::RegularFile &&
                                  ::faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS) != 0))
        throw EFCreateError(fileName);

    // Until it has the earlier file's permission bits, the new file is the user's alone:
    // nobody may open it meanwhile and read along. A new file follows the umask.
    FileBeside file(folder, name, found == Found::RegularFile ? 0600 : 0666);
    if (!file.isOpen())
        throw EFCreateError(fileName);
    if (!writeAll(file.fd(), content))
        throw EWriteError();
    if (found == Found::RegularFile) {
        // Owner first: a change of owner clears the set-user-ID and set-group-ID bits. And
        // after the write, which clears them too for any user but root.
        keepOwner(file.fd(), earlier);
        if (::fchmod(file.fd(), earlier.st_mode & 07777) != 0)
            throw EFCreateError(fileName);
    }
    if (::fsync(file.fd()) != 0 || !file.close())
        throw EWriteError();
    if (!file.renameTo(name))
        throw EFCreateError(fileName);

    // The new name is an entry of the folder: the folder is flushed too, so that a crash
    // cannot bring the earlier file back.
    if (!folder.flush())
        throw EWriteError();
}
