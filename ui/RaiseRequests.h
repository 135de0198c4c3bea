#pragma once

// The local socket (AF_UNIX, in the user's runtime folder) through which a later start asks
// the folder's window to come forward: it connects, sends "raise\n", and the window answers
// "done\n" once it is forward. Plain sockets and a QSocketNotifier: nothing here needs more.

#include <QByteArray>
#include <QObject>

#include <sys/types.h>

#include <functional>

// What asking found.
enum class RaiseAsked {
    Answered,     // a window listens there: it was asked (whether or not it answered in time)
    NoOneListens, // no socket, or one that a start left behind when it ended without closing it
    Closing,      // a window took the request and closed it unanswered: it is ending
    Unreachable,  // the socket could not be tried (a name too long, no right to it)
};

// Asks the window listening at path to come forward, and waits a while for its answer.
RaiseAsked askToRaise(const QByteArray &path);

// The listening side, in the folder's window: each request calls raise and is answered.
class RaiseListener : public QObject
{
public:
    // Listens at path, in place of whatever socket stands there; nothing when it could not.
    RaiseListener(const QByteArray &path, std::function<void()> raise, QObject *parent);
    // Closes the socket and removes its name, if the name is still this one's.
    ~RaiseListener() override;

    bool listening() const { return m_fd >= 0; }

private:
    void acceptAll();

    QByteArray m_path;
    std::function<void()> m_raise;
    int m_fd = -1;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};
