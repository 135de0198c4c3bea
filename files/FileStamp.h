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

// A digest of a file's first `length` bytes: where only the change time moved (a chmod, a
// second name, a rename), it tells whether the text is still the one seen. The bytes are
// taken 32 at a time, in four lanes of a 64-bit word each, each word multiplied and rotated
// into its lane (the round of xxHash64): as fast as the file comes from the page cache. A
// digest is only ever compared with another of this program's, so the lanes and the bytes
// not yet taken are compared as they stand, with no final mixing.
class TextDigest
{
public:
    // Takes count more bytes; pieces of any size give the digest of their bytes in a row.
    void add(const char *bytes, size_t count);
    uint64_t length() const { return m_length; }
    // The digest as one number, to be written down (a recovery copy's mark keeps it).
    uint64_t value() const;
    static uint64_t of(const char *bytes, size_t count);
    bool operator==(const TextDigest &other) const;
    bool operator!=(const TextDigest &other) const { return !(*this == other); }

private:
    static constexpr size_t Stripe = 32;
    void takeStripe(const char *stripe);

    uint64_t m_lanes[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0, 0x61C8864E7A143579ull};
    char m_held[Stripe] = {}; // the bytes of a stripe not yet whole
    size_t m_heldCount = 0;
    uint64_t m_length = 0;
};
