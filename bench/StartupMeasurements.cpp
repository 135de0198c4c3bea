// Start-up: whole processes of zarimbo_startup_bench in turn, timed from outside with the
// figures the kernel keeps of each.

#include "Inputs.h"
#include "Measurements.h"
#include "catalog/Catalog.h"
#include "files/CatalogFiles.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

namespace {

// One start's figures: wall time from just before fork to wait4's return, so fork and exec count;
// the child's own user plus system CPU time; and its peak resident set, which Linux reports in KiB
// and startOnce divides by 1024.
struct Start
{
    double wallMs;
    double cpuMs;
    double maxRssMiB;
};

// One start of the start-up program with the given arguments, in the working directory dir.
Start startOnce(const std::string &exe, const std::vector<std::string> &args, const fs::path &log,
                const fs::path &dir)
{
    // execv takes a null-terminated array of mutable char pointers; the strings stay owned by exe
    // and args, which outlive the call.
    std::vector<char *> argv{const_cast<char *>(exe.c_str())};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    const auto started = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    // In the child, output goes to the end of the shared log so a failing start can be read
    // afterwards; if the log cannot be opened it stays on the bench's own streams.
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        // A failed chdir or execv ends the child with 127, which the parent reports as a failure;
        // _exit skips the stdio buffers and exit handlers copied from the bench.
        if (::chdir(dir.c_str()) == 0)
            ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage
    {};
    // wait4 both reaps the child and gives that child's own resource use, unlike RUSAGE_CHILDREN,
    // which sums every child waited for.
    if (::wait4(pid, &status, 0, &usage) != pid)
        fail("wait4");
    const double wall = millisecondsSince(started);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // No system call failed here, so errno is cleared before the message; its first argument
        // names the kind of start that failed.
        errno = 0;
        fail(exe + ' ' + args.front() + " failed (status " + std::to_string(status) + "), see " +
             log.string());
    }
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {wall, ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss / 1024.0};
}

// The member pointer picks the figure, so one helper gives the median wall time, CPU time or peak
// memory of a kind.
double medianOf(const std::vector<Start> &starts, double Start::*field)
{
    std::vector<double> values;
    for (const Start &start : starts)
        values.push_back(start.*field);
    return median(values);
}

} // namespace

// The kinds interleaved in turn. The targets are against the same window over empty
// catalogs: what loading and listing the catalogs add, and what reading back a full menu
// tree adds to that. The bare windows show what Qt itself costs, to watch; the start with
// the one-window rule over Qt Network, where it was built, what leaving that out saved.
void measureStartup(const Options &options, const fs::path &dir, std::vector<Row> &rows)
{
    progress("start-up, " + std::to_string(options.startupRuns) + " runs of each kind");
    // Three working folders: dir with the full catalogs, emptyDir with empty catalog files, and
    // menuDir with the catalogs and a full menu tree.
    writeCatalogs(dir);
    const fs::path emptyDir = dir / "empty";
    fs::create_directories(emptyDir);
    writeFile(emptyDir / GroupsFileName, std::string());
    writeFile(emptyDir / AppsFileName, std::string());
    const fs::path menuDir = dir / "menu";
    fs::create_directories(menuDir);
    writeCatalogs(menuDir);
    writeFullMenuTree(menuDir);
    const fs::path log = dir / "startup.log";
    struct Kind
    {
        std::string exe;
        std::vector<std::string> args;
        fs::path dir;
    };
    // The order is relied on below: 0 is the measured window, 1 to 3 its baselines, 4 the window
    // over a full menu, and 5, only when a Qt Network build was given, its baseline.
    std::vector<Kind> kinds = {{options.startupExe, {"--window"}, dir},
                               {options.startupExe, {"--window-over-empty"}, emptyDir},
                               {options.startupExe, {"--empty"}, dir},
                               {options.startupExe, {"--label"}, dir},
                               {options.startupExe, {"--window-over-menu"}, menuDir}};
    const bool withNetwork = !options.startupNetworkExe.empty();
    if (withNetwork)
        kinds.push_back({options.startupNetworkExe, {"--window"}, dir});
    std::vector<std::vector<Start>> starts(kinds.size());
    // One unrecorded start of each kind first, so that no first start, which can find nothing
    // cached yet, enters a median.
    for (const Kind &kind : kinds)
        startOnce(kind.exe, kind.args, log, kind.dir);
    for (int r = 0; r < options.startupRuns; ++r)
        for (size_t k = 0; k < kinds.size(); ++k) {
            // Each run begins one kind later: with six kinds, run 0 goes 0 to 5 and run 1 goes 1,
            // 2, 3, 4, 5, 0, so no kind always runs first or always right after the same one.
            const size_t kind = (k + static_cast<size_t>(r)) % kinds.size();
            starts[kind].push_back(
                startOnce(kinds[kind].exe, kinds[kind].args, log, kinds[kind].dir));
        }
    // Each baseline's index into starts, with its legend name; the first pair is the one the
    // targets are judged against.
    std::vector<std::pair<size_t, Named>> against = {
        {1, {"empty-catalogs", "the same window over empty catalogs"}},
        {2, {"qwidget", "an empty QWidget"}},
        {3, {"qlabel", "a QWidget with one QLabel"}},
    };
    if (withNetwork)
        against.push_back(
            {5,
             {"qt-network", "the same start-up with the one-window rule over Qt "
                            "Network's QLocalServer, as the program kept it before"}});
    const auto startRows = [&](const Named &what, double Start::*field, const char *unit,
                               std::string_view target) {
        // Every row compares the same median of kind 0 with one baseline; only the row against
        // empty catalogs carries the target, the others are there to watch.
        const double window = medianOf(starts[0], field);
        for (size_t k = 0; k < against.size(); ++k)
            rows.push_back(makeRow(what, unit, 1, window, medianOf(starts[against[k].first], field),
                                   against[k].second, k == 0 ? target : std::string_view()));
    };
    startRows({"start-wall",
               "start-up to an exposed window over 10 groups and 200 applications, wall time"},
              &Start::wallMs, "ms", "startup-wall-time");
    // CPU time has no target, so none of its rows is judged.
    startRows({"start-cpu", "the same start-up, CPU time (user + system)"}, &Start::cpuMs, "ms",
              {});
    startRows({"start-rss", "the same start-up, peak memory (max RSS)"}, &Start::maxRssMiB, "MiB",
              "startup-peak-memory");
    const Named againstEmpty = against[0].second;
    // The full-menu start is compared with the window over empty catalogs, so its difference
    // covers loading the catalogs and reading the menu back together.
    rows.push_back(
        makeRow({"menu-wall", "start-up over a full UserMenuTree.txt (10 groups of 100 entries), "
                              "wall time"},
                "ms", 1, medianOf(starts[4], &Start::wallMs), medianOf(starts[1], &Start::wallMs),
                againstEmpty, "startup-menu-tree-wall-time"));
    rows.push_back(makeRow({"menu-rss", "the same start-up over a full menu tree, peak memory"},
                           "MiB", 1, medianOf(starts[4], &Start::maxRssMiB),
                           medianOf(starts[1], &Start::maxRssMiB), againstEmpty,
                           "startup-peak-memory"));
    // Only the folders made here are removed; the catalogs written to dir stay.
    fs::remove_all(emptyDir);
    fs::remove_all(menuDir);
}

// A pool file of a gigabyte against one of a kilobyte, whole processes in turn. Only the
// first 201 records of the large one are read: the 201st brings the notice that the pool is
// full, which the start-up program closes at once.
void measureStartupOverLargePool(const Options &options, const fs::path &dir,
                                 std::vector<Row> &rows)
{
    progress("start-up over a large KApps.txt");
    const fs::path small = dir / "small";
    const fs::path large = dir / "large";
    fs::create_directories(small);
    fs::create_directories(large);
    writeCatalogs(small);
    writeCatalogs(large);

    Random random(6);
    std::string kilobyte;
    int smallRecords = 0;
    // Records are added until the text reaches 1024 bytes, so the last may carry it a little past;
    // smallRecords ends as their count.
    for (; kilobyte.size() < 1024; ++smallRecords)
        kilobyte += guid(random) + ';' + appName(smallRecords) + "\r\n";
    writeFile(small / AppsFileName, kilobyte);
    // Cast before the shift so the MiB become bytes in size_t rather than in the option's own
    // type.
    const size_t largeSize = static_cast<size_t>(options.largeMiB) << 20;
    const int64_t largeRecords = writeManyRecords(large / AppsFileName, std::string(), largeSize);

    const fs::path log = dir / "startup.log";
    const std::vector<std::string> smallStart{"--window", "--apps", std::to_string(smallRecords)};
    const std::vector<std::string> largeStart{"--window", "--apps", std::to_string(MaxPoolApps)};
    std::vector<Start> smallStarts, largeStarts;
    // One unrecorded start of each, as in measureStartup.
    startOnce(options.startupExe, smallStart, log, small);
    startOnce(options.startupExe, largeStart, log, large);
    for (int r = 0; r < options.startupRuns; ++r) {
        // Even runs start over the small pool first and odd runs over the large one, so neither
        // always comes first.
        const bool smallFirst = r % 2 == 0;
        (smallFirst ? smallStarts : largeStarts)
            .push_back(startOnce(options.startupExe, smallFirst ? smallStart : largeStart, log,
                                 smallFirst ? small : large));
        (smallFirst ? largeStarts : smallStarts)
            .push_back(startOnce(options.startupExe, smallFirst ? largeStart : smallStart, log,
                                 smallFirst ? large : small));
    }
    // The size is taken from the file, since writeManyRecords writes at least largeSize bytes; the
    // row gives it with the record count writeManyRecords returned.
    const double largeMiB = static_cast<double>(fs::file_size(large / AppsFileName)) / MiB;
    const std::string what = format("start-up over a KApps.txt of %.0f MiB", largeMiB) + " (" +
                             std::to_string(largeRecords) + " records)";
    const Named against{"small-pool", "start-up over a KApps.txt of " +
                                          std::to_string(fs::file_size(small / AppsFileName)) +
                                          " bytes (" + std::to_string(smallRecords) + " records)"};
    rows.push_back(makeRow(
        {"big-pool-wall", what + ", wall time"}, "ms", 1, medianOf(largeStarts, &Start::wallMs),
        medianOf(smallStarts, &Start::wallMs), against, "startup-large-pool-wall-time"));
    rows.push_back(makeRow({"big-pool-rss", what + ", peak memory (max RSS)"}, "MiB", 1,
                           medianOf(largeStarts, &Start::maxRssMiB),
                           medianOf(smallStarts, &Start::maxRssMiB), against,
                           "startup-large-pool-peak-memory"));
    fs::remove_all(small);
    fs::remove_all(large);
}

} // namespace bench
