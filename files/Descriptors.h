#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

// The system calls on file descriptors that the readers and the saves share.
//
// A signal that arrives while a call waits (a disk that is slow, a file system over the
// network) breaks the call off with EINTR before it did anything; such a call is simply made
// again. close is the exception: see CloseFd.

// Calls `call` again for as long as it fails with EINTR, and gives its last result.
template <typename Call> auto Retried(Call call)
{
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR))
            return result;
    }
}

// Closes a descriptor. A close that a signal breaks off has still closed it on this system
// and must not be repeated: by then the number may name a file another thread opened.
bool CloseFd(int fd);

// A descriptor that is closed when it goes.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Gives the descriptor up to whoever closes it next (as closedir after fdopendir).
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            CloseFd(std::exchange(m_fd, -1));
    }

private:
    int m_fd = -1;
};

// openat with O_CLOEXEC, retried on EINTR (an open may wait, on a FIFO or over the network).
// folder is AT_FDCWD for a name relative to the working directory.
Fd OpenAt(int folder, const char *name, int flags, mode_t mode = 0);

// read and pread retried on EINTR: the bytes read, 0 at the end of the file, -1 on an error.
ssize_t ReadSome(int fd, char *buffer, size_t size);
ssize_t ReadSomeAt(int fd, char *buffer, size_t size, uint64_t offset);

// Called before every write of the helpers below, so that a save's test may stop it there;
// null for none.
using BeforeWrite = void (*)();

// Writes all of bytes at offset `at` of fd, which moves on by what was written.
bool WriteAllAt(int fd, const char *bytes, size_t size, uint64_t &at, BeforeWrite before = nullptr);

// Copies the bytes of `from` from offset `start` up to `end` (or its end, whichever comes
// first) to offset `at` of `to`, a piece at a time: memory stays the same whatever the size.
bool CopyRange(int from, uint64_t start, uint64_t end, int to, uint64_t &at,
               BeforeWrite before = nullptr);

// Reads size bytes of fd from offset `at` into bytes; false when the file has fewer or a
// read fails.
bool ReadWholeAt(int fd, uint64_t at, char *bytes, size_t size);

// A sticky folder that all may write (as /tmp), where the system protects the links and
// files of one user from another.
bool SharedStickyFolder(const struct stat &folder);
