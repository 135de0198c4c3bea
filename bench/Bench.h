#pragma once

// What every measurement of zarimbo_bench shares: its options, how it fails, and how it
// times two steps against each other.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Options
{
    int startupRuns = 20;
    int fileRuns = 11;
    int largeRuns = 5;
    int writeRuns = 31;
    int loadMiB = 64;
    int largeMiB = 1024;
    int nameMiB = 100;
    std::string startupExe;
    // The same start-up with the one-window rule over Qt Network; empty where it was not built.
    std::string startupNetworkExe;
    std::string only; // the measurements whose names contain this, or all
};

using Clock = std::chrono::steady_clock;

constexpr double MiB = 1024.0 * 1024.0;

// Throws what failed, with the system's reason when errno holds one.
[[noreturn]] void fail(const std::string &what);

// Tells on standard error which measurement runs: standard output is the table's.
void progress(const std::string &what);

// value written with a printf pattern that takes one double.
std::string format(const char *pattern, double value);

double median(std::vector<double> values);

double millisecondsSince(Clock::time_point start);

// The wall time of one step, in milliseconds.
double timed(const std::function<void()> &step);

// Runs two timed steps the same number of times, alternating which goes first, and gives
// the median of each.
std::pair<double, double> interleaved(int runs, const std::function<double()> &first,
                                      const std::function<double()> &second);

} // namespace bench
