#include "files/FileProperties.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace {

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

} // namespace

bool GiveProperties(int fd, int earlierFd, const struct stat &earlier)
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

void GiveCopyAccess(int copyFd, int fileFd, const struct stat &file)
{
    // Read and write bits only: the copy is text to read back, never a program.
    mode_t mode = file.st_mode & 0666;
    if (::fchown(copyFd, static_cast<uid_t>(-1), file.st_gid) != 0) {
        // The group stays the saver's own: it gets nothing.
        mode &= ~mode_t(0070);
    } else {
        // The group bits of a file with an ACL are its mask: the ACL goes along, and with it
        // what each named user and group may do, and no more.
        std::vector<std::pair<std::string, std::string>> attributes;
        if (attributesOf(fileFd, attributes))
            for (const auto &[name, value] : attributes)
                if (name == "system.posix_acl_access" &&
                    ::fsetxattr(copyFd, name.c_str(), value.data(), value.size(), 0) != 0)
                    mode &= ~mode_t(0070);
    }
    // The saver writes and reads the copy through the descriptor it made it with, which
    // needs no bits; a start that puts it back is the file's writer, or root.
    ::fchmod(copyFd, mode);
}
