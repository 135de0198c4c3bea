#pragma once

// What a program started by a test is doing, as the kernel tells it.

#include <QByteArrayList>
#include <QFile>
#include <QString>

#include <sys/syscall.h>

// Whether the main thread of the process sleeps in poll(), as an event loop does once it has
// handled every event it had and waits for the user.
inline bool waitsForEvents(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const long number = file.readAll().split(' ').value(0).toLong();
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll;
}
