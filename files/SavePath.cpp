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

} // namespace

bool LocateForSave(const std::string &path, SavePlace &place)
{
    std::deque<std::string> parts = partsOf(path);
    const auto restart = [&](bool fromRoot) {
        if (fromRoot)
            place.shown = "/";
        place.folder = OpenAt(AT_FDCWD, fromRoot ? "/" : ".", O_PATH | O_DIRECTORY);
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
        place.folder = OpenAt(place.folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
        if (!place.folder.isOpen())
            return false;
        place.shown += part + '/';
    }
    return false;
}
