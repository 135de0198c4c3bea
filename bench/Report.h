#pragma once

// The report: one row a figure, printed as a Markdown table of short names with a legend
// below it that says what each name stands for.
//
// A new row: rows.push_back(makeRow({"short-name", "what it measures"}, unit, decimals,
// ours, baseline, {"baseline-name", "what the baseline is"}, "target-name")). Rows that
// measure one thing against several baselines share the name; the legend lists each name
// once, in the order the rows first use it.

#include <string>
#include <string_view>
#include <vector>

namespace bench {

// A short name for the table and the words for the legend.
struct Named
{
    std::string name;
    std::string words;
};

struct Row
{
    Named what;
    std::string unit; // of Zarimbo's figure, the baseline's and their difference
    std::string ours;
    std::string baseline;   // or "—"
    Named against;          // the baseline; an empty name without one
    std::string ratio;      // Zarimbo's printed figure over the baseline's printed figure, or "—"
    std::string difference; // Zarimbo's printed figure less the baseline's, or "—"
    std::string target;     // what the target limits and whether it was met, or "—"
    bool busy = false;      // measured while other programs kept the machine busy
};

constexpr double NoBaseline = -1;

// A row of figures printed with the given number of decimals, or more where the smaller of
// the two would keep fewer than two significant digits. The ratio and the difference are
// those of the printed figures, so that a reader gets the same from the table, and so is
// the judgement against the target of that name in Targets (throws when there is none);
// an empty target names none.
Row makeRow(Named what, std::string unit, int decimals, double ours, double baseline, Named against,
            std::string_view target = {});

// The table, then the legend of its rows and of its baselines. A row measured on a busy
// machine says so beside its target.
void printTable(const std::vector<Row> &rows);

// text with a blank turned into a line break and indent wherever a line would grow past
// width: Markdown that reads as well in an editor as where it is rendered.
std::string wrapped(const std::string &text, size_t width = 92, const std::string &indent = {});

// After the prefix and ": ", the first line of path that begins with prefix; "unknown"
// without one.
std::string firstLineOf(const char *path, const char *prefix);

// The load average of the last minute.
std::string loadAverage();

} // namespace bench
