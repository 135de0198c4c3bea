#include "Load.h"

#include "Bench.h"
#include "Report.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

// Seconds every core spent at work since boot: the first line of /proc/stat, without the
// idle and I/O wait columns.
double allBusySeconds()
{
    std::ifstream file("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    file >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    return (user + nice + system + irq + softirq + steal) / double(::sysconf(_SC_CLK_TCK));
}

// The CPU time of the bench and of the children it has waited for, in seconds.
double ourSeconds()
{
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        total += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    return total;
}

double nowSeconds()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

} // namespace

LoadWatch::LoadWatch()
    : m_allBusy(allBusySeconds()), m_ours(ourSeconds()), m_started(nowSeconds()),
      m_loadBefore(loadAverage())
{}

MachineLoad LoadWatch::load() const
{
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const double wall = std::max(nowSeconds() - m_started, 1e-3);
    const double others =
        std::max(0.0, (allBusySeconds() - m_allBusy) - (ourSeconds() - m_ours)) / wall;
    return {cores, others, m_loadBefore, loadAverage(),
            others > std::max(1.0, BusyShare * double(cores))};
}

std::string inWords(const MachineLoad &load)
{
    std::ostringstream words;
    words << "other programs kept " << format("%.1f", load.othersCores) << " of " << load.cores
          << " cores busy (load average " << load.loadBefore << " before, " << load.loadAfter
          << " after)";
    return words.str();
}

} // namespace bench
