#include "ui/FolderLock.h"

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// One try at the lock, without waiting; errno tells why it failed.
bool tryLock(int fd)
{
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0;
}

} // namespace

FolderLock::FolderLock(int waitMs)
{
    // Read-only, as reading a folder needs: the lock does not ask for more. The descriptor
    // stays with this process alone, and lives as long as the lock.
    do
        m_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        return;
    // A window that is ending lets the folder go a moment after its socket: tried again
    // every few milliseconds for as long as asked.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool locked = tryLock(m_fd);
    while (!locked && errno == EWOULDBLOCK && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        locked = tryLock(m_fd);
    }
    if (locked) {
        m_state = State::Held;
        return;
    }
    m_state = errno == EWOULDBLOCK ? State::HeldByAnother : State::CannotTell;
    ::close(m_fd);
    m_fd = -1;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
