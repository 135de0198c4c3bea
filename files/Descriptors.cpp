#include "files/Descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

// What a copy moves at a time, and the most one write is asked to take.
constexpr uint64_t CopyPiece = uint64_t(64) << 10;
constexpr size_t MaxWrite = size_t(1) << 30;

// Calls call(done, left, offset) until it has moved all size bytes from offset `at` on, which
// moves on with them; false when a call moves nothing or fails.
template <typename Call> bool wholeRange(size_t size, uint64_t &at, Call call)
{
    for (size_t done = 0; done < size;) {
        const ssize_t moved = call(done, size - done, at);
        if (moved <= 0)
            return false;
        done += static_cast<size_t>(moved);
        at += static_cast<uint64_t>(moved);
    }
    return true;
}

} // namespace

bool CloseFd(int fd)
{
    // Linux frees the number before anything that can be broken off, so EINTR means closed.
    return ::close(fd) == 0 || errno == EINTR;
}

Fd OpenAt(int folder, const char *name, int flags, mode_t mode)
{
    return Fd(Retried([&] { return ::openat(folder, name, flags | O_CLOEXEC, mode); }));
}

ssize_t ReadSome(int fd, char *buffer, size_t size)
{
    return Retried([&] { return ::read(fd, buffer, size); });
}

ssize_t ReadSomeAt(int fd, char *buffer, size_t size, uint64_t offset)
{
    return Retried([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
}

bool WriteAllAt(int fd, const char *bytes, size_t size, uint64_t &at, BeforeWrite before)
{
    return wholeRange(size, at, [&](size_t done, size_t left, uint64_t offset) {
        if (before)
            before();
        return Retried(
            [&] { return ::pwrite(fd, bytes + done, std::min(left, MaxWrite), off_t(offset)); });
    });
}

bool CopyRange(int from, uint64_t start, uint64_t end, int to, uint64_t &at, BeforeWrite before)
{
    const std::unique_ptr<char[]> buffer(new char[CopyPiece]);
    for (uint64_t offset = start; offset < end;) {
        const ssize_t got =
            ReadSomeAt(from, buffer.get(),
                       static_cast<size_t>(std::min<uint64_t>(CopyPiece, end - offset)), offset);
        if (got <= 0)
            return got == 0;
        offset += static_cast<uint64_t>(got);
        if (!WriteAllAt(to, buffer.get(), static_cast<size_t>(got), at, before))
            return false;
    }
    return true;
}

bool ReadWholeAt(int fd, uint64_t at, char *bytes, size_t size)
{
    return wholeRange(size, at, [&](size_t done, size_t left, uint64_t offset) {
        return ReadSomeAt(fd, bytes + done, left, offset);
    });
}

bool SharedStickyFolder(const struct stat &folder)
{
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}
