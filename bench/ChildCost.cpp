#include "ChildCost.h"

#include "Bench.h"
#include "ChildProcess.h"

#include <QByteArray>
#include <QList>

#include <malloc.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <string>

namespace bench {

namespace {

// Work over a file of a gigabyte takes seconds; a child that runs for minutes hangs.
constexpr int ChildTimeoutMs = 10 * 60 * 1000;

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in MiB. Whatever the reader itself
// first brings into the child's memory once it has read the figure before the work is
// charged to the work (a tenth of a MiB or two). The tests' stdio reader brings in other
// pages than this one does, so with it the small figures of the report would move.
double statusMiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) / 1024;
    fail(std::string("no ") + field + " in /proc/self/status");
}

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
                const double before = statusMiB("VmRSS:");
                const auto start = Clock::now();
                work();
                const double ms = millisecondsSince(start);
                const double peak = statusMiB("VmHWM:") - before;
                const double resident = statusMiB("VmRSS:") - before;
                return "ms=" + QByteArray::number(ms, 'g', 17) +
                       "\npeakMiB=" + QByteArray::number(peak, 'g', 17) +
                       "\nresidentMiB=" + QByteArray::number(resident, 'g', 17) + '\n';
            } catch (const std::exception &error) {
                return QByteArray("error=") + error.what();
            }
        },
        ChildTimeoutMs);
    const auto ms = field(report, "ms");
    const auto peakMiB = field(report, "peakMiB");
    const auto residentMiB = field(report, "residentMiB");
    if (!ms || !peakMiB || !residentMiB) {
        errno = 0;
        fail("a measurement in a child process failed: " + report.toStdString());
    }
    return {*ms, *peakMiB, *residentMiB};
}

} // namespace bench
