#include "Report.h"

#include "Bench.h"
#include "Targets.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

const Target &targetNamed(std::string_view name)
{
    for (const Target &target : Targets)
        if (target.name == name)
            return target;
    throw std::runtime_error("no target named " + std::string(name));
}

} // namespace

Row makeRow(std::string what, std::string unit, int decimals, double ours, double baseline,
            std::string baselineIs, std::string_view target)
{
    const auto number = [decimals](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return std::string(text);
    };
    const bool hasBaseline = baseline != NoBaseline;
    Row row{std::move(what),
            unit,
            number(ours),
            hasBaseline ? number(baseline) : "—",
            hasBaseline ? std::move(baselineIs) : "—",
            hasBaseline && baseline > 0 ? format("%.2fx", ours / baseline) : "—",
            hasBaseline ? (ours >= baseline ? "+" : "") + number(ours - baseline) : "—",
            "—"};
    if (target.empty())
        return row;
    const auto judged = [](bool met) { return met ? " (met)" : " (missed)"; };
    const Target &chosen = targetNamed(target);
    const double limit = chosen.limit;
    switch (chosen.goal) {
    case Goal::Ratio:
        row.target = "ratio ≤ " + format("%.2fx", limit) + judged(ours / baseline <= limit);
        break;
    case Goal::Difference:
        row.target =
            "difference ≤ " + format("%g ", limit) + unit + judged(ours - baseline <= limit);
        break;
    case Goal::Value:
        row.target = "Zarimbo ≤ " + format("%g ", limit) + unit + judged(ours <= limit);
        break;
    }
    return row;
}

void printTable(const std::vector<Row> &rows)
{
    std::printf("| Measurement | Unit | Zarimbo | Baseline | Baseline is | Ratio | Difference | "
                "Target |\n");
    std::printf("|---|---|---:|---:|---|---:|---:|---|\n");
    for (const Row &row : rows)
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", row.what.c_str(),
                    row.unit.c_str(), row.ours.c_str(), row.baseline.c_str(),
                    row.baselineIs.c_str(), row.ratio.c_str(), row.difference.c_str(),
                    row.target.c_str());
}

std::string firstLineOf(const char *path, const char *prefix)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
        if (line.rfind(prefix, 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    file >> one;
    return one.empty() ? "unknown" : one;
}

} // namespace bench
