#pragma once

// Running a piece of a test in a forked child process: a lesser user or a resource limit set
// there never reaches the test itself, and an operation that blocks fails the test instead
// of hanging it. The child reports back through a pipe, as text the test compares.

#include "Outcome.h"
#include "text/Errors.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

// The user that root becomes to meet the permission bits that stop nothing for root.
constexpr uid_t Nobody = 65534;

// Makes the process nobody for good, supplementary groups included; gives false when it
// could not. Only a child may do this: there is no way back.
inline bool dropToNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
}

// Runs work in a child process and gives what it reported. Instead of a report it gives
// "<still running>" when the child has not finished within timeoutMs (it is then killed),
// and "<child ended abnormally>" when it died or could not send its report whole. An
// exception that escapes work is reported as "uncaught ...".
inline QByteArray reportFromChild(const std::function<QByteArray()> &work, int timeoutMs = 30000)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return "<no fork>";
    }
    if (child == 0) {
        ::close(channel[0]);
        QByteArray report;
        try {
            report = work();
        } catch (const Error &error) {
            report =
                "uncaught " + kindOf(error) + ": " + QByteArray::fromStdString(error.message());
        } catch (...) {
            report = "uncaught exception";
        }
        qsizetype done = 0;
        while (done < report.size()) {
            const ssize_t put = ::write(channel[1], report.constData() + done,
                                        static_cast<size_t>(report.size() - done));
            if (put <= 0 && errno != EINTR)
                break;
            done += put > 0 ? put : 0;
        }
        // No destructors and no exit handlers: the working directory, the application
        // object and the test log belong to the parent.
        ::_exit(done == report.size() ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray report;
    bool finished = false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd wait{channel[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            finished = true;
            break;
        }
        report.append(buffer, got);
    }
    ::close(channel[0]);
    if (!finished)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished)
        return "<still running>";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child ended abnormally>";
    return report;
}

// AddressSanitizer holds freed memory back for a while to catch late uses of it: memory
// that is let go shows in the process's figures only in a build without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool FreedMemoryIsHeldBack = true;
#elif defined(__has_feature)
constexpr bool FreedMemoryIsHeldBack = __has_feature(address_sanitizer);
#else
constexpr bool FreedMemoryIsHeldBack = false;
#endif

// A figure of a /proc file of this process, as "field: figure" lines give it; -1 without it.
inline long long procFigure(const char *path, const char *field)
{
    std::FILE *file = std::fopen(path, "r");
    if (!file)
        return -1;
    const size_t length = std::strlen(field);
    long long figure = -1;
    char line[256];
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, field, length) == 0 &&
            std::sscanf(line + length, "%lld", &figure) == 1)
            break;
    std::fclose(file);
    return figure;
}

// A memory figure of /proc/self/status ("VmRSS:", "VmHWM:"), in KiB.
inline long memoryKiB(const char *field)
{
    return static_cast<long>(procFigure("/proc/self/status", field));
}

// How many bytes the process has read from files so far (rchar of /proc/self/io).
inline long long bytesReadSoFar()
{
    return procFigure("/proc/self/io", "rchar:");
}

// The most memory the process has held at once so far (VmHWM), in KiB. A forked child
// starts from what it holds at the fork, so in a child the growth of this figure is what
// the child's own work cost at its peak.
inline long peakMemoryKiB()
{
    return memoryKiB("VmHWM:");
}

// The memory the process holds now (VmRSS), in KiB.
inline long residentMemoryKiB()
{
    return memoryKiB("VmRSS:");
}
