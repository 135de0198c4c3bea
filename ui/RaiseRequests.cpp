#include "ui/RaiseRequests.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// What a later start sends, and what the first answers once its window is forward.
const QByteArray Request = QByteArrayLiteral("raise\n");
const QByteArray Done = QByteArrayLiteral("done\n");

// How long a later start waits for the first to accept and answer; a first start that is
// busy (a modal box, a long save) still answers within it.
constexpr int ConnectMs = 5000;
constexpr int AnswerMs = 10000;
// Requests waiting to be accepted; more wait in connect.
constexpr int Backlog = 16;

// The address of path; false for a name longer than a socket's name may be.
bool addressOf(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits up to ms for events on fd; false on a timeout or an error.
bool waitFor(int fd, short events, int ms)
{
    pollfd watched{fd, events, 0};
    int ready;
    do
        ready = ::poll(&watched, 1, ms);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Reads the answer, until "done\n" or the time is up (a window busy with a box or a save);
// false when the window closed the request first, without a word.
bool awaitAnswer(int fd)
{
    QByteArray answer;
    while (answer.size() < Done.size() && waitFor(fd, POLLIN, AnswerMs)) {
        char buffer[16];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return !answer.isEmpty();
        answer.append(buffer, got);
    }
    return true;
}

// A request being answered: its bytes come in pieces, as a stream gives them.
class Pending : public QObject
{
public:
    Pending(int fd, const std::function<void()> &raise, QObject *parent)
        : QObject(parent), m_fd(fd), m_raise(raise), m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { read(); });
    }
    ~Pending() override { ::close(m_fd); }

private:
    void read()
    {
        char buffer[16];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (got > 0)
            m_asked.append(buffer, got);
        if (got > 0 && m_asked.size() < Request.size())
            return;
        m_notifier.setEnabled(false);
        if (m_asked.startsWith(Request)) {
            m_raise();
            ::send(m_fd, Done.constData(), size_t(Done.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        deleteLater();
    }

    int m_fd;
    std::function<void()> m_raise;
    QSocketNotifier m_notifier;
    QByteArray m_asked;
};

} // namespace

RaiseAsked askToRaise(const QByteArray &path)
{
    sockaddr_un address;
    if (!addressOf(path, address))
        return RaiseAsked::Unreachable;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return RaiseAsked::Unreachable;
    // A window whose queue of requests is full makes connect wait: for this long at most.
    const timeval limit{ConnectMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int connected;
    do
        connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        const int error = errno;
        ::close(fd);
        if (error == ECONNREFUSED || error == ENOENT)
            return RaiseAsked::NoOneListens;
        // A window too busy to take the request in time is there all the same.
        return error == EAGAIN ? RaiseAsked::Answered : RaiseAsked::Unreachable;
    }
    const bool answered =
        ::send(fd, Request.constData(), size_t(Request.size()), MSG_NOSIGNAL) == Request.size() &&
        awaitAnswer(fd);
    ::close(fd);
    return answered ? RaiseAsked::Answered : RaiseAsked::Closing;
}

RaiseListener::RaiseListener(const QByteArray &path, std::function<void()> raise, QObject *parent)
    : QObject(parent), m_path(path), m_raise(std::move(raise))
{
    sockaddr_un address;
    if (!addressOf(path, address))
        return;
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    ::unlink(path.constData());
    struct stat bound;
    // The runtime folder is the user's alone, so the socket needs no mode of its own.
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_fd, Backlog) != 0 || ::lstat(path.constData(), &bound) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_dev = bound.st_dev;
    m_ino = bound.st_ino;
    auto *notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { acceptAll(); });
}

RaiseListener::~RaiseListener()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    // A later window may have taken the name over meanwhile: its socket stays.
    struct stat now;
    if (::lstat(m_path.constData(), &now) == 0 && now.st_dev == m_dev && now.st_ino == m_ino)
        ::unlink(m_path.constData());
}

void RaiseListener::acceptAll()
{
    for (;;) {
        const int request = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (request < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        new Pending(request, m_raise, this);
    }
}
