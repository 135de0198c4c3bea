#pragma once

// Helpers for the tests of the installed program: running the tools that check an
// installation, and starting the program the way a desktop does, with its arguments as
// bytes, then reading from /proc where it runs and with what.

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

// What a tool printed and how it ended: status is its exit code, -1 when it did not start,
// crashed or ran past its time.
struct Ran
{
    int status = -1;
    QByteArray out;
    QByteArray err;

    bool ok() const { return status == 0; }
    // Both outputs, for a failure message.
    QByteArray all() const { return out + err; }
};

inline Ran run(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
               const QString &workDir = QString(), int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForStarted(120000)) {
        ran.err = process.errorString().toLocal8Bit();
        return ran;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ran.err = "<still running after " + QByteArray::number(timeoutMs) + " ms>";
        return ran;
    }
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        ran.status = process.exitCode();
    return ran;
}

// Where a symbolic link points, as bytes; empty when it cannot be read.
inline QByteArray linkTarget(const QByteArray &path)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.constData(), target, sizeof target);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

// The path without links, as the kernel reports a working directory.
inline QByteArray realPath(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    const QByteArray result = resolved ? QByteArray(resolved) : QByteArray();
    std::free(resolved);
    return result;
}

// Removes a tree whatever bytes its names hold, which QDir cannot when they are not UTF-8.
inline bool removeTree(const QByteArray &path)
{
    const auto removeOne = [](const char *entry, const struct stat *, int, struct FTW *) {
        return ::remove(entry);
    };
    return ::nftw(path.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// True once the process runs exe and its arguments are in place: for a moment after a
// program replaces a process, the kernel already names the new program but shows no
// arguments yet.
inline bool runsProgram(pid_t pid, const QByteArray &exe)
{
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    if (linkTarget(proc + "/exe") != exe)
        return false;
    QFile cmdline(QString::fromLatin1(proc + "/cmdline"));
    return cmdline.open(QIODevice::ReadOnly) && !cmdline.read(1).isEmpty();
}

// The processes that run the program file exe.
inline QList<pid_t> processesRunning(const QByteArray &exe)
{
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && runsProgram(pid, exe))
            found.append(pid);
    }
    return found;
}

// How long a test waits for a program to start or end at most: long enough for a machine
// whose cores are all busy, as the wait ends as soon as the program gets there.
constexpr int ProcessTimeoutMs = 120000;

// Waits until a process runs exe, in the folder workDir when one is given; 0 if none does
// within timeoutMs.
inline pid_t waitForProcessRunning(const QByteArray &exe, const QByteArray &workDir = QByteArray(),
                                   int timeoutMs = ProcessTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    do {
        const QList<pid_t> found = processesRunning(exe);
        for (const pid_t pid : found)
            if (workDir.isEmpty() ||
                linkTarget("/proc/" + QByteArray::number(pid) + "/cwd") == workDir)
                return pid;
        QThread::msleep(10);
    } while (timer.elapsed() < timeoutMs);
    return 0;
}

// Kills a process that is not a child of ours and waits until it has gone.
inline void killAndWait(pid_t pid, int timeoutMs = ProcessTimeoutMs)
{
    ::kill(pid, SIGKILL);
    const QByteArray exe = "/proc/" + QByteArray::number(pid) + "/exe";
    QElapsedTimer timer;
    timer.start();
    while (!linkTarget(exe).isEmpty() && timer.elapsed() < timeoutMs)
        QThread::msleep(10);
}

// The environment as "NAME=value" lines for execve.
inline QByteArrayList environmentLines(const QProcessEnvironment &environment)
{
    QByteArrayList lines;
    const QStringList keys = environment.keys();
    for (const QString &key : keys)
        lines << key.toLocal8Bit() + '=' + environment.value(key).toLocal8Bit();
    return lines;
}

// A program started with exact bytes for its arguments, in a working directory, with no
// shell in between; killed when the object goes, if it still runs.
class Launched
{
public:
    Launched(const QByteArray &path, const QByteArrayList &arguments,
             const QProcessEnvironment &environment, const QByteArray &workDir,
             const QByteArray &errorLog = QByteArray())
    {
        // Everything the child needs is made before the fork: after it, only calls that
        // are safe in a child of a threaded process.
        QByteArrayList environ = environmentLines(environment);
        std::vector<char *> argv, envp;
        QByteArrayList args = arguments;
        for (QByteArray &argument : args)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (QByteArray &line : environ)
            envp.push_back(line.data());
        envp.push_back(nullptr);
        const int errorFd = errorLog.isEmpty()
                                ? -1
                                : ::open(errorLog.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        m_pid = ::fork();
        if (m_pid == 0) {
            if (errorFd >= 0)
                ::dup2(errorFd, STDERR_FILENO);
            if (::chdir(workDir.constData()) == 0)
                ::execve(path.constData(), argv.data(), envp.data());
            ::_exit(127);
        }
        if (errorFd >= 0)
            ::close(errorFd);
    }
    ~Launched() { stop(); }
    Launched(const Launched &) = delete;
    Launched &operator=(const Launched &) = delete;

    pid_t pid() const { return m_pid; }

    // Waits until the process runs exe, having replaced whatever started it; false when it
    // ends first or does not get there within timeoutMs.
    bool waitForProgram(const QByteArray &exe, int timeoutMs = ProcessTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            if (reaped())
                return false;
            if (runsProgram(m_pid, exe))
                return true;
            QThread::msleep(10);
        } while (timer.elapsed() < timeoutMs);
        return false;
    }

    // Waits for the process to end: its exit code, or -1 when it was killed or still runs.
    int waitForExit(int timeoutMs = ProcessTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!reaped() && timer.elapsed() < timeoutMs)
            QThread::msleep(10);
        return m_ended && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    QByteArray workingDirectory() const { return linkTarget(procPath("cwd")); }

    // The arguments the running program was given, its name first.
    QByteArrayList commandLine() const
    {
        QFile file(QString::fromLocal8Bit(procPath("cmdline")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray all = file.readAll();
        if (all.endsWith('\0'))
            all.chop(1);
        return all.split('\0');
    }

    void stop()
    {
        if (m_pid <= 0 || reaped())
            return;
        ::kill(m_pid, SIGKILL);
        while (!m_ended && ::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_ended = true;
    }

private:
    QByteArray procPath(const char *what) const
    {
        return "/proc/" + QByteArray::number(m_pid) + '/' + what;
    }

    bool reaped()
    {
        if (!m_ended && m_pid > 0 && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended || m_pid <= 0;
    }

    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
};
