#include "files/Target.h"

#include <fcntl.h>
#include <unistd.h>

bool Target::open(const Folder &folder, const std::string &name, SaveCause &refused)
{
    const auto refuse = [&](SaveCause cause) {
        refused = cause;
        return false;
    };
    // Only a regular file is replaced: a directory, a FIFO or a device under the name belongs
    // to someone else and stays as it is. A file the user may not write stays too, though
    // its folder would let the user replace it. Where another save put a new file under the
    // name meanwhile, that one is looked at afresh.
    for (int attempt = 0;; ++attempt) {
        file.reset();
        if (::fstatat(folder.fd(), name.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return refuse(CauseOfErrno(errno));
            exists = false;
            return true;
        }
        if (!S_ISREG(earlier.st_mode))
            return refuse(SaveCause::NotRegularFile);
        if (::faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS) != 0)
            return refuse(CauseOfErrno(errno));
        file = OpenAt(folder.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
        struct stat opened
        {};
        if (file.isOpen() && ::fstat(file.get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            SameFile(opened, earlier)) {
            earlier = opened;
            exists = true;
            break;
        }
        if (attempt == 10 || (!file.isOpen() && errno != ENOENT && errno != ELOOP))
            return refuse(CauseOfErrno(errno));
    }
    if (PlantedInSharedFolder(folder.fd(), earlier))
        return refuse(SaveCause::OthersFileShared);
    return true;
}

bool Target::mayReplace() const
{
    return !exists ||
           (earlier.st_nlink == 1 && (::geteuid() == 0 || earlier.st_uid == ::geteuid()));
}

bool PlantedInSharedFolder(int folder, const struct stat &file)
{
    struct stat info
    {};
    if (::fstat(folder, &info) != 0)
        return false;
    return SharedStickyFolder(info) && file.st_uid != ::geteuid() && file.st_uid != info.st_uid;
}
