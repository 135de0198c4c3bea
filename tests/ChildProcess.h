#pragma once

// Running a piece of a test in a forked child process: a lesser user or a resource limit set
// there never reaches the test itself, and an operation that blocks fails the test instead
// of hanging it. The child reports back through a pipe: one text the test compares, or
// several results as a ChildReport, each read by its name.

#include "Outcome.h"
#include "text/Errors.h"

#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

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

// The results of a child, each under its name: a test reads a field by name, never by its
// place in a list, so a report that gained or lost a field cannot be misread. The fields
// cross the pipe as a QDataStream of the map.
class ChildReport
{
public:
    ChildReport() = default;

    // A child that could not do its work gives why instead of results.
    static ChildReport failed(const QByteArray &why)
    {
        ChildReport report;
        report.problem = why.isEmpty() ? QByteArray("<failed without a reason>") : why;
        return report;
    }

    ChildReport &set(const QString &name, const QVariant &value)
    {
        m_fields.insert(name, value);
        return *this;
    }

    bool has(const QString &name) const { return m_fields.contains(name); }
    // A field as bytes, as a list of texts, as a number. A missing field reads as
    // "<no field NAME>" (a list of that one text, or -1 for a number), which no comparison
    // takes for a result.
    QByteArray text(const QString &name) const
    {
        return has(name) ? m_fields.value(name).toByteArray() : absent(name).toUtf8();
    }
    QStringList list(const QString &name) const
    {
        return has(name) ? m_fields.value(name).toStringList() : QStringList{absent(name)};
    }
    long long number(const QString &name) const
    {
        bool ok = false;
        const long long value = m_fields.value(name).toLongLong(&ok);
        return ok ? value : -1;
    }
    QStringList names() const { return m_fields.keys(); }

    // Why there are no results: the child's own reason, or the harness's ("<still running>",
    // "<child ended abnormally>", "uncaught ..."); empty when the child reported.
    QByteArray problem;

    QByteArray encoded() const
    {
        if (!problem.isEmpty())
            return problem;
        QByteArray bytes = tag();
        QDataStream out(&bytes, QIODevice::Append);
        out << m_fields;
        return bytes;
    }

    static ChildReport decoded(const QByteArray &bytes)
    {
        if (!bytes.startsWith(tag()))
            return failed(bytes.left(300));
        ChildReport report;
        QDataStream in(bytes.mid(tag().size()));
        in >> report.m_fields;
        if (in.status() != QDataStream::Ok || !in.atEnd())
            return failed("<a report cut short>");
        return report;
    }

private:
    static QByteArray tag() { return QByteArrayLiteral("report:"); }
    static QString absent(const QString &name) { return QStringLiteral("<no field %1>").arg(name); }

    QVariantMap m_fields;
};

// Runs work in a child process, as reportFromChild does, and gives its named results, or a
// report whose problem says why there are none.
inline ChildReport fieldsFromChild(const std::function<ChildReport()> &work, int timeoutMs = 30000)
{
    return ChildReport::decoded(reportFromChild([&] { return work().encoded(); }, timeoutMs));
}
