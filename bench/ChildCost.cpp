#include "ChildCost.h"

#include "Bench.h"
#include "ChildProcess.h"

#include <QByteArray>
#include <QList>

#include <malloc.h>

#include <cerrno>
#include <exception>
#include <fstream>
#include <optional>

namespace bench {

namespace {

// Work over a file of a gigabyte takes seconds; a child that runs for minutes hangs.
constexpr int ChildTimeoutMs = 10 * 60 * 1000;

// The figure of a "name=figure" line of a child's report, if the report holds one.
std::optional<double> field(const QByteArray &report, const QByteArray &name)
{
    for (const QByteArray &line : report.split('\n'))
        if (line.startsWith(name + '=')) {
            bool ok = false;
            const double figure = line.mid(name.size() + 1).toDouble(&ok);
            if (ok)
                return figure;
        }
    return std::nullopt;
}

} // namespace

ChildCost inChild(const std::function<void()> &setup, const std::function<void()> &work)
{
    const QByteArray report = reportFromChild(
        [&]() -> QByteArray {
            try {
                setup();
                // Free memory that the allocator still holds would hide what the work costs.
                ::malloc_trim(0);
                // The peak so far is set back to what the process holds now.
                std::ofstream("/proc/self/clear_refs") << "5";
                const long before = residentMemoryKiB();
                const auto start = Clock::now();
                work();
                const double ms = millisecondsSince(start);
                const long peak = peakMemoryKiB();
                const long resident = residentMemoryKiB();
                if (before < 0 || peak < 0 || resident < 0)
                    return "error=no memory figures in /proc/self/status";
                return "ms=" + QByteArray::number(ms, 'g', 17) +
                       "\npeakKiB=" + QByteArray::number(peak - before) +
                       "\nresidentKiB=" + QByteArray::number(resident - before) + '\n';
            } catch (const std::exception &error) {
                return QByteArray("error=") + error.what();
            }
        },
        ChildTimeoutMs);
    const auto ms = field(report, "ms");
    const auto peakKiB = field(report, "peakKiB");
    const auto residentKiB = field(report, "residentKiB");
    if (!ms || !peakKiB || !residentKiB) {
        errno = 0;
        fail("a measurement in a child process failed: " + report.toStdString());
    }
    return {*ms, *peakKiB / 1024, *residentKiB / 1024};
}

} // namespace bench
