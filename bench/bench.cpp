// Measures Zarimbo against the cheapest program that does the same job, and prints the
// results as a Markdown table for docs/performance.md. Every figure is the median of
// interleaved runs, so that a machine busy with something else slows both sides alike.

#include "Bench.h"
#include "Load.h"
#include "Measurements.h"
#include "Report.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

// Each measurement appends its rows to the one shared vector. The load watched around it marks
// only the rows it added, and the table and two notes are printed only after all selected
// measurements have run.
void run(const Options &options, const fs::path &dir)
{
    std::vector<Row> rows;
    // This is read before any measurement runs, and the note prints it beside a second reading
    // taken after the last one.
    const std::string loadBefore = loadAverage();
    using Measurement = std::function<void()>;
    // Measurements run in this order, and their rows appear in the table in the same order.
    const std::pair<const char *, Measurement> measurements[] = {
        {"startup", [&] { measureStartup(options, dir, rows); }},
        {"startup-large-pool", [&] { measureStartupOverLargePool(options, dir, rows); }},
        {"reading-lines", [&] { measureLoading(options, dir, rows); }},
        {"digest", [&] { measureDigest(options, dir, rows); }},
        {"import", [&] { measureImport(options, dir, rows); }},
        {"large-import-short-lines", [&] { measureLargeImportOfShortLines(options, dir, rows); }},
        {"large-import-long-lines", [&] { measureLargeImportOfLongLines(options, dir, rows); }},
        {"long-name", [&] { measureLongName(options, dir, rows); }},
        {"writing", [&] { measureWriting(options, rows); }},
        {"menu-read-back", [&] { measureReadBack(options, dir, rows); }},
    };
    // Each measurement with the load it ran under; the rows of one on a busy machine say so.
    std::string loads;
    bool anyBusy = false;
    for (const auto &[name, measure] : measurements) {
        // A measurement runs when --only is a substring of its name: "startup" runs both start-up
        // measurements, and "import" runs all three import measurements. An empty --only matches
        // every name, since find of an empty view returns 0.
        if (std::string_view(name).find(options.only) == std::string_view::npos)
            continue;
        // This is where this measurement's rows begin; rows before it belong to earlier
        // measurements, which have their own loads.
        const size_t first = rows.size();
        // The watch is created just before the measurement and read just after it, so the load
        // covers that measurement alone.
        const LoadWatch watch;
        measure();
        const MachineLoad load = watch.load();
        for (size_t row = first; row < rows.size(); ++row)
            rows[row].busy = load.busy;
        // anyBusy only decides which closing clause the load note ends with.
        anyBusy = anyBusy || load.busy;
        // Entries are joined by "; " with none before the first, for example "startup: …, quiet;
        // digest: …, BUSY".
        loads += std::string(loads.empty() ? "" : "; ") + name + ": " + inWords(load) +
                 (load.busy ? ", BUSY" : ", quiet");
    }
    printTable(rows);
    // snprintf cuts a note longer than the buffer at 1023 characters rather than writing past it.
    char note[1024];
    std::snprintf(note, sizeof note,
                  "Medians of %d interleaved start-ups of each kind (offscreen), %d runs of each "
                  "file measurement, %d of each measurement over a large file and %d of each "
                  "write; memory of a large file read in a process of its own. The writers "
                  "write a new file, flush it to disk and rename it over the old one; the plain "
                  "writes overwrite the file in place. %s, %ld cores, load average %s before "
                  "and %s after.",
                  options.startupRuns, options.fileRuns, options.largeRuns, options.writeRuns,
                  firstLineOf("/proc/cpuinfo", "model name").c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                  loadBefore.c_str(), loadAverage().c_str());
    std::printf("\n%s\n", wrapped(note, 92).c_str());
    // The share prints with no decimals, so a BusyShare of 0.25 reads "25%".
    const std::string busyRule = format("%.0f%%", BusyShare * 100) +
                                 " of the cores (at least one) busy make a measurement's "
                                 "machine a busy one";
    std::printf("\n%s\n",
                wrapped("Load during each measurement (other programs: every core's time "
                        "less the bench's and its children's): " +
                            loads + ". Other programs that keep more than " + busyRule +
                            (anyBusy ? "; the rows measured on one say \"busy machine\", and "
                                       "their times are no figure of the program's speed."
                                     : "; none was."),
                        92)
                    .c_str());
}

// atoi gives 0 for text with no leading digits, so "abc", "0" and "-3" are all refused. "12x"
// gives 12 and is accepted.
int positiveNumber(const char *text)
{
    const int value = std::atoi(text);
    if (value <= 0)
        throw std::runtime_error(std::string("not a positive number: ") + text);
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            // Every option takes a value. An option given last with nothing after it falls through
            // to the usage error instead of reading past argv.
            const bool hasValue = i + 1 < argc;
            if (arg == "--startup-runs" && hasValue)
                options.startupRuns = positiveNumber(argv[++i]);
            else if (arg == "--file-runs" && hasValue)
                options.fileRuns = positiveNumber(argv[++i]);
            else if (arg == "--write-runs" && hasValue)
                options.writeRuns = positiveNumber(argv[++i]);
            else if (arg == "--megabytes" && hasValue)
                options.loadMiB = positiveNumber(argv[++i]);
            else if (arg == "--large-runs" && hasValue)
                options.largeRuns = positiveNumber(argv[++i]);
            else if (arg == "--large-megabytes" && hasValue)
                options.largeMiB = positiveNumber(argv[++i]);
            else if (arg == "--name-megabytes" && hasValue)
                options.nameMiB = positiveNumber(argv[++i]);
            else if (arg == "--startup-exe" && hasValue)
                options.startupExe = argv[++i];
            else if (arg == "--only" && hasValue)
                options.only = argv[++i];
            else
                throw std::runtime_error(
                    "usage: zarimbo_bench [--startup-runs N] [--file-runs N] [--write-runs N] "
                    "[--megabytes N] [--large-runs N] [--large-megabytes N] [--name-megabytes N] "
                    "[--startup-exe PATH] [--only NAME]");
        }
        // By default the start-up program is zarimbo_startup_bench in the same directory as this
        // executable, found through the /proc/self/exe link.
        if (options.startupExe.empty())
            options.startupExe =
                (fs::read_symlink("/proc/self/exe").parent_path() / "zarimbo_startup_bench")
                    .string();
        // The path is made absolute now because the working directory changes to the temporary one
        // below, where a relative path would no longer resolve.
        options.startupExe = fs::absolute(options.startupExe).string();
        // The Qt Network baseline is measured only when its executable sits next to the start-up
        // program.
        if (fs::exists(options.startupExe + "_qtnetwork"))
            options.startupNetworkExe = options.startupExe + "_qtnetwork";

        // Both kinds of start-up run offscreen: no display is needed and none interferes.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

        std::string pattern = (fs::temp_directory_path() / "zarimbo-bench.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place, so pattern then holds the created
        // directory's name.
        if (!::mkdtemp(pattern.data()))
            fail("mkdtemp");
        const fs::path dir = pattern;
        // The writers write into the working directory, and the start-ups read from it.
        fs::current_path(dir);
        // When a measurement throws, the directory and its files are kept for inspection and its
        // path is printed. The outer handler then reports the error and returns 1.
        try {
            run(options, dir);
        } catch (...) {
            std::fprintf(stderr, "bench: the working directory %s is kept\n", dir.c_str());
            throw;
        }
        // The process leaves the directory before deleting it, because remove_all cannot take away
        // the working directory's own entry cleanly while it is in use.
        fs::current_path("/");
        fs::remove_all(dir);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "zarimbo_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
