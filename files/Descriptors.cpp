#include "files/Descriptors.h"

#include <fcntl.h>
#include <unistd.h>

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
