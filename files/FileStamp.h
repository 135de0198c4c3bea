#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

// Which file a name led to when it was read, so that a later save can tell whether it is
// still that file, unchanged. The change time is in it because the modification time is
// not enough: `touch -d`, `cp -p` and `rsync -t` set that back after a rewrite, while the
// change time only the system sets.
struct FileStamp
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSec = 0;
    int64_t modifiedNsec = 0;
    int64_t changedSec = 0;
    int64_t changedNsec = 0;

    bool operator==(const FileStamp &other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedSec == other.modifiedSec && modifiedNsec == other.modifiedNsec &&
               changedSec == other.changedSec && changedNsec == other.changedNsec;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

inline FileStamp stampOf(const struct stat &info)
{
    return FileStamp{
        static_cast<uint64_t>(info.st_dev),         static_cast<uint64_t>(info.st_ino),
        static_cast<int64_t>(info.st_size),         static_cast<int64_t>(info.st_mtim.tv_sec),
        static_cast<int64_t>(info.st_mtim.tv_nsec), static_cast<int64_t>(info.st_ctim.tv_sec),
        static_cast<int64_t>(info.st_ctim.tv_nsec)};
}

// A digest (64-bit FNV-1a) of a file's first `length` bytes: where only the change time
// moved (a chmod, a second name, a rename), it tells whether the text is still the one seen.
struct TextDigest
{
    uint64_t value = 14695981039346656037ull;
    uint64_t length = 0;

    void add(const char *bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            value ^= static_cast<unsigned char>(bytes[i]);
            value *= 1099511628211ull;
        }
        length += count;
    }
    bool operator==(const TextDigest &other) const
    {
        return value == other.value && length == other.length;
    }
};
