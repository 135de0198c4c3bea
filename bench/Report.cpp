/*
 * Turns measured figures into table rows and prints them. makeRow rounds both figures to the
 * decimals it prints, derives the ratio and the difference from those rounded figures and judges
 * them against a Target found by name. printTable prints the Markdown table, then a legend of row
 * names and one of baselines, each entry wrapped by wrapped().
 */
#include "Report.h"

#include "Bench.h"
#include "Targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

const Target &targetNamed(std::string_view name)
{
    // An unknown name throws rather than leaving a row silently unjudged.
    for (const Target &target : Targets)
        if (target.name == name)
            return target;
    throw std::runtime_error("no target named " + std::string(name));
}

// Decimals enough for two significant digits of the smaller figure, at most three.
int decimalsFor(int decimals, double ours, double baseline)
{
    double smaller = std::fabs(ours);
    // NoBaseline is -1, so a row without a baseline takes its decimals from its own figure alone.
    if (baseline != NoBaseline && std::fabs(baseline) < smaller)
        smaller = std::fabs(baseline);
    // One decimal more while the figure is below 10^(1-decimals): 0.042 with 1 goes to 2 (below
    // 1), then 3 (below 0.1), printing 0.042; zero keeps the decimals given.
    while (smaller > 0 && decimals < 3 && smaller < std::pow(10.0, 1 - decimals))
        ++decimals;
    return decimals;
}

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

Row makeRow(Named what, std::string unit, int decimals, double ours, double baseline, Named against,
            std::string_view target)
{
    const bool hasBaseline = baseline != NoBaseline;
    decimals = decimalsFor(decimals, ours, baseline);
    const auto number = [decimals](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return std::string(text);
    };
    // What the reader sees, and so what the ratio and the difference are made from.
    ours = rounded(ours, decimals);
    baseline = rounded(baseline, decimals);
    // Only a baseline above zero gives a ratio. 12.36 against 10.04 at one decimal prints 12.4 and
    // 10.0, so the ratio is 1.24 and the difference +2.4, as a reader works them out from the
    // table, not 1.23 and 2.3.
    const double ratio = hasBaseline && baseline > 0 ? rounded(ours / baseline, 2) : 0;
    const double difference = rounded(ours - baseline, decimals);
    // The difference gets an explicit + when not negative; snprintf already prints the minus.
    Row row{std::move(what),
            unit,
            number(ours),
            hasBaseline ? number(baseline) : "—",
            hasBaseline ? std::move(against) : Named{},
            hasBaseline && baseline > 0 ? format("%.2fx", ratio) : "—",
            hasBaseline ? (difference >= 0 ? "+" : "") + number(difference) : "—",
            "—"};
    if (target.empty())
        return row;
    const auto judged = [](bool met) { return met ? ": met" : ": missed"; };
    const Target &chosen = targetNamed(target);
    const double limit = chosen.limit;
    // The limit is compared with the rounded ratio, the rounded difference in the row's unit, or
    // Zarimbo's rounded figure; a value equal to the limit is met.
    switch (chosen.goal) {
    case Goal::Ratio:
        row.target = "ratio ≤ " + format("%.2fx", limit) + judged(ratio <= limit);
        break;
    case Goal::Difference:
        row.target = "difference ≤ " + format("%g ", limit) + unit + judged(difference <= limit);
        break;
    case Goal::Value:
        row.target = "Zarimbo ≤ " + format("%g ", limit) + unit + judged(ours <= limit);
        break;
    }
    return row;
}

void printTable(const std::vector<Row> &rows)
{
    std::printf("| Row | Unit | Zarimbo | Baseline | Against | Ratio | Difference | Target |\n");
    std::printf("|---|---|---:|---:|---|---:|---:|---|\n");
    // The busy note follows the target text, so a row without a target shows "— (busy machine)".
    for (const Row &row : rows)
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", row.what.name.c_str(),
                    row.unit.c_str(), row.ours.c_str(), row.baseline.c_str(),
                    row.against.name.empty() ? "—" : row.against.name.c_str(), row.ratio.c_str(),
                    row.difference.c_str(),
                    (row.target + (row.busy ? " (busy machine)" : "")).c_str());

    // Each name once, in the order of its first row.
    const auto legend = [](const char *title, const std::vector<const Named *> &named) {
        std::printf("\n%s:\n\n", title);
        std::vector<std::string> seen;
        for (const Named *entry : named) {
            // Rows without a baseline have an empty against name and are skipped, as is any name
            // already listed.
            if (entry->name.empty() ||
                std::find(seen.begin(), seen.end(), entry->name) != seen.end())
                continue;
            seen.push_back(entry->name);
            // Continuation lines are indented two spaces so that Markdown keeps them in the same
            // list item.
            std::printf("%s\n",
                        wrapped("- `" + entry->name + "`: " + entry->words, 92, "  ").c_str());
        }
    };
    std::vector<const Named *> measured, against;
    for (const Row &row : rows) {
        measured.push_back(&row.what);
        against.push_back(&row.against);
    }
    legend("Rows", measured);
    legend("Baselines", against);
}

std::string wrapped(const std::string &text, size_t width, const std::string &indent)
{
    std::string result;
    size_t lineStart = 0;
    // Words are split at blanks; before each, if the line already holds more than the indent and
    // would reach width, it breaks. Width 10, "aaaa bbbb cc": "aaaa bbbb " is 10 long, adding "cc"
    // makes 12, so the result is "aaaa bbbb\ncc". A word longer than width still gets a line of
    // its own.
    for (size_t word = 0; word < text.size();) {
        size_t end = text.find(' ', word);
        if (end == std::string::npos)
            end = text.size();
        if (result.size() > lineStart + indent.size() &&
            result.size() - lineStart + (end - word) >= width) {
            // The break replaces the blank after the previous word, so no line ends in a space.
            result.back() = '\n';
            lineStart = result.size();
            result += indent;
        }
        result.append(text, word, end - word);
        if (end < text.size())
            result += ' ';
        word = end + 1;
    }
    return result;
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
    // An unreadable file leaves the string empty, reported as "unknown".
    return one.empty() ? "unknown" : one;
}

} // namespace bench
