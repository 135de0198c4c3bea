#pragma once

// The report: one row a figure, printed as a Markdown table.

#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct Row
{
    std::string what;
    std::string unit; // of Zarimbo's figure, the baseline's and their difference
    std::string ours;
    std::string baseline;   // or "—"
    std::string baselineIs; // what the baseline is
    std::string ratio;      // Zarimbo's figure over the baseline's, or "—"
    std::string difference; // Zarimbo's figure less the baseline's, or "—"
    std::string target;     // what the target limits and whether it was met, or "—"
};

constexpr double NoBaseline = -1;

// A row of figures with the given number of decimals, judged against the target of that
// name in Targets (throws when there is none), or against none when target is empty.
Row makeRow(std::string what, std::string unit, int decimals, double ours, double baseline,
            std::string baselineIs, std::string_view target = {});

void printTable(const std::vector<Row> &rows);

// After the prefix and ": ", the first line of path that begins with prefix; "unknown"
// without one.
std::string firstLineOf(const char *path, const char *prefix);

// The load average of the last minute.
std::string loadAverage();

} // namespace bench
