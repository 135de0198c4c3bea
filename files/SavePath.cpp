#include "files/SavePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

namespace {

// As many links as the system itself follows before it gives up on a name.
constexpr int MaxLinks = 40;

// The system's rule for links that others may plant: in a sticky folder that all may write
// (as /tmp), a link is followed only when it is the user's own or the folder owner's.
// Applied here whatever the system is set to, since a save follows links itself.
bool mayFollow(int folder, const struct stat &link)
{
    struct stat info
    {};
    if (::fstat(folder, &info) != 0)
        return false;
    return !SharedStickyFolder(info) || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

// The rule systemd applies to the paths it follows as root: passing from a folder or link
// of an ordinary user to something another user owns is unsafe, since that user could have
// put it there to make root write into someone else's files. Passing from root's own is
// always safe. Applied only when the saver is root: other users' rights guard the rest.
bool unsafeTransition(const struct stat &from, const struct stat &to)
{
    return ::geteuid() == 0 && from.st_uid != 0 && from.st_uid != to.st_uid;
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

} // namespace

bool LocateForSave(const std::string &path, SavePlace &place)
{
    const auto refuse = [&](SaveCause cause) {
        place.refused = cause;
        return false;
    };
    const auto refuseErrno = [&] { return refuse(CauseOfErrno(errno)); };
    std::deque<std::string> parts = partsOf(path);
    // What the walk last passed: the folder it stands in, or the link it follows.
    struct stat previous
    {};
    bool started = false;
    // Goes into the folder `name` of the folder fd; false when the rule above refuses that.
    const auto enter = [&](int fd, const char *name) {
        place.folder = OpenAt(fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
        struct stat info
        {};
        if (!place.folder.isOpen() || ::fstat(place.folder.get(), &info) != 0)
            return refuseErrno();
        if (started && unsafeTransition(previous, info))
            return refuse(SaveCause::UnsafeLinkAsRoot);
        previous = info;
        started = true;
        return true;
    };
    const auto restart = [&](bool fromRoot) {
        if (fromRoot)
            place.shown = "/";
        return enter(AT_FDCWD, fromRoot ? "/" : ".");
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
                return refuse(SaveCause::NotRegularFile); // a folder is no file to save
            continue;
        }
        if (part == "..") {
            if (last)
                return refuse(SaveCause::NotRegularFile);
            if (!enter(place.folder.get(), ".."))
                return false;
            place.shown += "../";
            continue;
        }
        struct stat info
        {};
        if (::fstatat(place.folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last) {
                place.name = part;
                return true;
            }
            return refuseErrno();
        }
        // Root's own file of one name, named in the folder itself, is root's to save in any
        // folder: a new file takes only the folder's entry. A second name may be a hard link
        // the folder's owner made to a file elsewhere, which a save in place would write into.
        const bool rootsOwnFile = last && links == 0 && S_ISREG(info.st_mode) &&
                                  info.st_nlink == 1 && info.st_uid == ::geteuid();
        if (unsafeTransition(previous, info) && !rootsOwnFile)
            return refuse(SaveCause::UnsafeLinkAsRoot);
        if (S_ISLNK(info.st_mode)) {
            if (++links > MaxLinks)
                return refuse(SaveCause::LinkLoop);
            if (!mayFollow(place.folder.get(), info))
                return refuse(SaveCause::LinkRefused);
            std::string target(static_cast<size_t>(std::max<off_t>(info.st_size, 255)) + 1, '\0');
            const ssize_t length =
                ::readlinkat(place.folder.get(), part.c_str(), target.data(), target.size());
            if (length <= 0 || static_cast<size_t>(length) == target.size())
                return refuseErrno();
            target.resize(static_cast<size_t>(length));
            previous = info;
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
            return refuse(SaveCause::MissingFolder);
        if (!enter(place.folder.get(), part.c_str()))
            return false;
        place.shown += part + '/';
    }
    return refuse(SaveCause::NotRegularFile);
}

Fd OpenToRead(const std::string &path, int flags)
{
    if (::geteuid() != 0)
        return OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | flags);
    SavePlace place;
    if (!LocateForSave(path, place)) {
        errno = place.refused == SaveCause::UnsafeLinkAsRoot ? EACCES : errno;
        return Fd();
    }
    return OpenAt(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | flags);
}
