#pragma once

// How busy the machine was while a measurement ran: what the other programs took of its
// cores, from the kernel's count of every core's time less what the bench and its children
// took, and the load average before and after. A busy machine slows what a row measures
// unevenly, so its figures are marked.

#include <string>

namespace bench {

struct MachineLoad
{
    long cores;
    double othersCores; // the cores the other programs kept busy, on average
    std::string loadBefore, loadAfter;
    bool busy;
};

// Other programs that keep more than this share of the cores busy (and at least one core)
// make the machine a busy one.
constexpr double BusyShare = 0.25;

// Started before a measurement; load() after it.
class LoadWatch
{
public:
    LoadWatch();
    MachineLoad load() const;

private:
    double m_allBusy;
    double m_ours;
    double m_started;
    std::string m_loadBefore;
};

// The load in words: "other programs kept 0.4 of 15 cores busy (load average 1.02 before,
// 1.10 after)".
std::string inWords(const MachineLoad &load);

} // namespace bench
