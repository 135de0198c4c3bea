#pragma once

#include <sys/stat.h>

#include <cstdint>

// Which file a name led to when it was read, so that a later save can tell whether it is
// still that file, unchanged.
struct FileStamp
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSec = 0;
    int64_t modifiedNsec = 0;

    bool operator==(const FileStamp &other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedSec == other.modifiedSec && modifiedNsec == other.modifiedNsec;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

inline FileStamp stampOf(const struct stat &info)
{
    return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                     static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                     static_cast<int64_t>(info.st_mtim.tv_nsec)};
}
