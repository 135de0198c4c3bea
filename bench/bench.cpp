// Measures Zarimbo against the cheapest program that does the same job, and prints the
// results as a Markdown table for the README. Every figure is the median of interleaved
// runs, so that a machine busy with something else slows both sides alike.

#include "catalog/Catalog.h"
#include "files/CatalogFiles.h"
#include "files/LineList.h"
#include "files/LineReader.h"
#include "files/MenuTree.h"
#include "files/Registry.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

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
    std::string only; // the measurements whose names contain this, or all
};

constexpr double MiB = 1024.0 * 1024.0;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

// --- Test data: deterministic, so that every run measures the same bytes -----------------

class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<uint32_t>(m_state >> 16);
    }
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint64_t m_state;
};

Text guid(Random &random)
{
    static const char hex[] = "0123456789abcdef";
    Text id;
    for (int i = 0; i < 36; ++i)
        id += (i == 8 || i == 13 || i == 18 || i == 23) ? '-' : hex[random.below(16)];
    return id;
}

const std::u16string_view Words[] = {u"Калькулятор", u"Заметки", u"Календарь", u"Почта",
                                     u"Проводник",   u"Словарь", u"Погода",    u"Часы",
                                     u"Карты",       u"Музыка",  u"Фото",      u"Контакты",
                                     u"Задачи",      u"Браузер", u"Игры",      u"Настройки"};

Text appName(int i)
{
    return toCp1251(Words[static_cast<size_t>(i) % std::size(Words)]) + ' ' + std::to_string(i + 1);
}

Text groupName(int g)
{
    return toCp1251(u"Группа ") + std::to_string(g + 1);
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush())
        fail("cannot write " + path.string());
}

// KGroups.txt with the 10 groups and KApps.txt with the 200 applications the tables hold.
void writeCatalogs(const fs::path &dir)
{
    Random random(1);
    std::string groups;
    for (int g = 0; g < MaxGroups; ++g)
        groups += guid(random) + ';' + groupName(g) + "\r\n";
    std::string apps;
    for (int i = 0; i < MaxPoolApps; ++i)
        apps += guid(random) + ';' + appName(i) + "\r\n";
    writeFile(dir / GroupsFileName, groups);
    writeFile(dir / AppsFileName, apps);
}

// Lines of 0 to 40 characters, Latin and Cyrillic, each followed by lineEnd, up to size
// bytes. The same seed gives the same lines whatever the line end.
std::string shortLines(size_t size, std::string_view lineEnd, int32_t &lines)
{
    static const std::string alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 =.\\_-" +
        toCp1251(u"абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    Random random(2);
    std::string text;
    text.reserve(size + 64);
    lines = 0;
    while (text.size() < size) {
        const uint32_t length = random.below(41);
        for (uint32_t i = 0; i < length; ++i)
            text += alphabet[random.below(static_cast<uint32_t>(alphabet.size()))];
        text += lineEnd;
        ++lines;
    }
    return text;
}

// count lines of the kinds a registry holds besides its sections, CR LF after each.
std::string otherRegistryLines(Random &random, int count)
{
    static const char *const keys[] = {"Version = 1.0",
                                       "Icon = \\Windows\\Icons\\app.ico",
                                       "Flags = 0x00000012",
                                       "Size = 1048576",
                                       "",
                                       "Path = \\Storage Card\\Programs\\app.exe",
                                       "Installed = 2008-11-17",
                                       "Vendor = Unknown"};
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(keys[random.below(std::size(keys))]) + "\r\n";
    return text;
}

std::string registrySection(Random &random, int s)
{
    return '[' + guid(random) + "]\r\nVersion = 2.1\r\nName = " + appName(s) +
           "\r\nPath = \\Storage Card\\Programs\\" + appName(s) + ".exe\r\n";
}

// A device registry: sections spread evenly among other lines, CR LF throughout.
std::string registry(int sections, int otherLines, int32_t &lines)
{
    Random random(3);
    std::string text = "[AutoRun]\r\nPath = \\Storage Card\\autorun.exe\r\n";
    const int gap = otherLines / sections;
    for (int s = 0; s < sections; ++s)
        text += otherRegistryLines(random, (s + 1) * gap - std::max(2, s * gap)) +
                registrySection(random, s);
    text += otherRegistryLines(random, otherLines - std::max(2, sections * gap));
    lines = otherLines + 4 * sections;
    return text;
}

// Writes blocks from makeBlock(i) to path until it holds at least size bytes; gives the
// number of blocks written.
int writeLarge(const fs::path &path, const std::string &head, size_t size,
               const std::function<std::string(int)> &makeBlock)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(head.data(), static_cast<std::streamsize>(head.size()));
    size_t written = head.size();
    int blocks = 0;
    while (written < size && file) {
        const std::string block = makeBlock(blocks++);
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
    }
    if (!file.flush())
        fail("cannot write " + path.string());
    return blocks;
}

// Pool records, size bytes of them at least: the catalogs of a user who never cleans up.
// Gives the number of records.
int64_t writeManyRecords(const fs::path &path, const std::string &head, size_t size)
{
    Random random(5);
    std::string block;
    const int perBlock = 10000;
    for (int i = 0; i < perBlock; ++i)
        block += guid(random) + ';' + appName(i) + "\r\n";
    return int64_t(writeLarge(path, head, size, [&](int) { return block; })) * perBlock +
           (head.empty() ? 0 : 1);
}

// A registry of size bytes at least: the 200 sections, one before each block of other
// lines, and then more blocks. Gives the number of lines.
int64_t writeLargeRegistry(const fs::path &path, size_t size, const std::string &block,
                           int blockLines)
{
    Random random(7);
    int64_t lines = 0;
    writeLarge(path, std::string(), size, [&](int b) {
        lines += blockLines;
        if (b >= MaxPoolApps)
            return block;
        lines += 4;
        return registrySection(random, b) + block;
    });
    return lines;
}

// count lines of length random bytes that no section uses, CR LF after each.
std::string junkLines(int count, size_t length)
{
    static const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789 =.\\_-";
    Random random(8);
    std::string text;
    for (int i = 0; i < count; ++i) {
        for (size_t j = 0; j < length; ++j)
            text += alphabet[random.below(static_cast<uint32_t>(alphabet.size()))];
        text += "\r\n";
    }
    return text;
}

// The catalog at its fullest: 200 applications, 10 groups of 100 entries.
void fillCatalog(Catalog &catalog)
{
    Random random(4);
    for (int i = 0; i < MaxPoolApps; ++i)
        catalog.AppPool[static_cast<size_t>(i)] = {guid(random), appName(i)};
    catalog.PoolCount = MaxPoolApps;
    for (int g = 0; g < MaxGroups; ++g) {
        GrpItem &group = catalog.GrpTable[static_cast<size_t>(g)];
        group.Id = guid(random);
        group.Name = groupName(g);
        for (int j = 0; j < MaxGroupApps; ++j)
            group.Apps[static_cast<size_t>(j)] =
                catalog.AppPool[static_cast<size_t>((g * 37 + j) % MaxPoolApps)];
        group.AppCount = MaxGroupApps;
    }
    catalog.GrpCount = MaxGroups;
}

// --- Baselines ------------------------------------------------------------------------

// What any program pays to read a file through: read() into one buffer of the size of the
// line reader's pieces, over and over.
size_t readInPieces(const fs::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open " + path.string());
    const std::unique_ptr<char[]> buffer(new char[LineReader::DefaultPieceSize]);
    size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), LineReader::DefaultPieceSize);
        if (got < 0)
            fail("cannot read " + path.string());
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    ::close(fd);
    return total;
}

// What any program pays to put bytes in a file: open, write, close.
void writePlain(const char *fileName, const std::string &bytes)
{
    const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail(std::string("cannot write ") + fileName);
    ::close(fd);
}

// Runs two timed steps the same number of times, alternating which goes first. Before
// each step the allocator hands its free memory back to the system, so that neither side
// finds pages the other has already touched: both pay for fresh memory, as a program that
// reads its first file does.
std::pair<double, double> interleaved(int runs, const std::function<double()> &first,
                                      const std::function<double()> &second)
{
    const auto fresh = [](const std::function<double()> &step) {
        ::malloc_trim(0);
        return step();
    };
    // One untimed round each brings the file into the page cache.
    fresh(first);
    fresh(second);
    std::vector<double> a, b;
    for (int r = 0; r < runs; ++r) {
        if (r % 2 == 0) {
            a.push_back(fresh(first));
            b.push_back(fresh(second));
        } else {
            b.push_back(fresh(second));
            a.push_back(fresh(first));
        }
    }
    return {median(a), median(b)};
}

// --- Memory -------------------------------------------------------------------------------

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in MiB.
double statusMiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) / 1024;
    fail(std::string("no ") + field + " in /proc/self/status");
}

struct ChildCost
{
    double ms;          // wall time of the work
    double peakMiB;     // the most the child held during the work, over what it held before
    double residentMiB; // what it held after the work, over what it held before
};

// Runs work in a child process, after setup, and measures it there from the child's own
// /proc: a fresh process for every measurement, whatever the others left behind.
ChildCost inChild(const std::function<void()> &setup, const std::function<void()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        fail("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        ::close(channel[0]);
        ChildCost cost{-1, 0, 0};
        try {
            setup();
            // Free memory that the allocator still holds would hide what the work costs.
            ::malloc_trim(0);
            // The peak so far is set back to what the process holds now.
            std::ofstream("/proc/self/clear_refs") << "5";
            const double before = statusMiB("VmRSS:");
            const auto start = Clock::now();
            work();
            cost = {millisecondsSince(start), statusMiB("VmHWM:") - before,
                    statusMiB("VmRSS:") - before};
        } catch (const std::exception &error) {
            std::fprintf(stderr, "bench: in a child: %s\n", error.what());
        }
        const bool sent = ::write(channel[1], &cost, sizeof cost) == sizeof cost;
        ::_exit(sent && cost.ms >= 0 ? 0 : 1);
    }
    ::close(channel[1]);
    ChildCost cost{};
    const bool received = ::read(channel[0], &cost, sizeof cost) == sizeof cost;
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !received || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        errno = 0;
        fail("a measurement in a child process failed");
    }
    return cost;
}

// --- Start-up ---------------------------------------------------------------------------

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
    std::vector<char *> argv{const_cast<char *>(exe.c_str())};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    const auto started = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        if (::chdir(dir.c_str()) == 0)
            ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage
    {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        fail("wait4");
    const double wall = millisecondsSince(started);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        errno = 0;
        fail(exe + ' ' + args.front() + " failed (status " + std::to_string(status) + "), see " +
             log.string());
    }
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {wall, ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss / 1024.0};
}

// --- Report -----------------------------------------------------------------------------

struct Row
{
    std::string what;
    std::string unit; // of Zarimbo's figure, the baseline's and their difference
    std::string ours;
    std::string baseline;   // or "—"
    std::string baselineIs; // what the baseline is
    std::string ratio;      // Zarimbo's figure over the baseline's, or "—"
    std::string difference; // Zarimbo's figure less the baseline's, or "—"
    std::string target;
};

std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// What a row's target limits: nothing (a figure to watch), the ratio, the difference, or
// Zarimbo's own figure.
enum class Goal { None, Ratio, Difference, Value };

constexpr double NoBaseline = -1;

Row makeRow(std::string what, std::string unit, int decimals, double ours, double baseline,
            std::string baselineIs, Goal goal = Goal::None, double limit = 0)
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
    const auto judged = [](bool met) { return met ? " (met)" : " (missed)"; };
    switch (goal) {
    case Goal::None:
        break;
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

void progress(const std::string &what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
}

// Start-up: whole processes, the four kinds interleaved in turn. The target is against the
// same window over empty catalogs: what loading and listing the catalogs add. The bare
// windows show what Qt itself costs, to watch.
void measureStartup(const Options &options, const fs::path &dir, std::vector<Row> &rows)
{
    progress("start-up, " + std::to_string(options.startupRuns) + " runs of each kind");
    writeCatalogs(dir);
    const fs::path emptyDir = dir / "empty";
    fs::create_directories(emptyDir);
    writeFile(emptyDir / GroupsFileName, std::string());
    writeFile(emptyDir / AppsFileName, std::string());
    const fs::path log = dir / "startup.log";
    const std::vector<std::string> kinds[] = {
        {"--window"}, {"--window-over-empty"}, {"--empty"}, {"--label"}};
    const fs::path kindDirs[] = {dir, emptyDir, dir, dir};
    std::vector<Start> starts[std::size(kinds)];
    for (size_t k = 0; k < std::size(kinds); ++k)
        startOnce(options.startupExe, kinds[k], log, kindDirs[k]);
    for (int r = 0; r < options.startupRuns; ++r)
        for (size_t k = 0; k < std::size(kinds); ++k) {
            const size_t kind = (k + static_cast<size_t>(r)) % std::size(kinds);
            starts[kind].push_back(startOnce(options.startupExe, kinds[kind], log, kindDirs[kind]));
        }
    const auto medianOf = [&](size_t kind, double Start::*field) {
        std::vector<double> values;
        for (const Start &start : starts[kind])
            values.push_back(start.*field);
        return median(values);
    };
    const auto startRows = [&](const std::string &what, double Start::*field, const char *unit,
                               double target) {
        const double window = medianOf(0, field);
        rows.push_back(makeRow(what, unit, 1, window, medianOf(1, field),
                               "the same window over empty catalogs",
                               target > 0 ? Goal::Ratio : Goal::None, target));
        rows.push_back(makeRow(what, unit, 1, window, medianOf(2, field), "an empty QWidget"));
        rows.push_back(
            makeRow(what, unit, 1, window, medianOf(3, field), "a QWidget with one QLabel"));
    };
    startRows("Start-up to an exposed window (10 groups, 200 applications), wall time",
              &Start::wallMs, "ms", 1.08);
    startRows("Start-up, CPU time (user + system)", &Start::cpuMs, "ms", 0);
    startRows("Start-up, peak memory (max RSS)", &Start::maxRssMiB, "MiB", 1.10);
    fs::remove_all(emptyDir);
}

// Start-up over a pool file of a gigabyte against one of a kilobyte, whole processes in
// turn. Only the first 201 records of the large one are read: the 201st brings the notice
// that the pool is full, which the start-up program closes at once.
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
    for (; kilobyte.size() < 1024; ++smallRecords)
        kilobyte += guid(random) + ';' + appName(smallRecords) + "\r\n";
    writeFile(small / AppsFileName, kilobyte);
    const size_t largeSize = static_cast<size_t>(options.largeMiB) << 20;
    const int64_t largeRecords = writeManyRecords(large / AppsFileName, std::string(), largeSize);

    const fs::path log = dir / "startup.log";
    const std::vector<std::string> smallStart{"--window", "--apps", std::to_string(smallRecords)};
    const std::vector<std::string> largeStart{"--window", "--apps", std::to_string(MaxPoolApps)};
    std::vector<Start> smallStarts, largeStarts;
    startOnce(options.startupExe, smallStart, log, small);
    startOnce(options.startupExe, largeStart, log, large);
    for (int r = 0; r < options.startupRuns; ++r) {
        const bool smallFirst = r % 2 == 0;
        (smallFirst ? smallStarts : largeStarts)
            .push_back(startOnce(options.startupExe, smallFirst ? smallStart : largeStart, log,
                                 smallFirst ? small : large));
        (smallFirst ? largeStarts : smallStarts)
            .push_back(startOnce(options.startupExe, smallFirst ? largeStart : smallStart, log,
                                 smallFirst ? large : small));
    }
    const auto medianOf = [](const std::vector<Start> &starts, double Start::*field) {
        std::vector<double> values;
        for (const Start &start : starts)
            values.push_back(start.*field);
        return median(values);
    };
    const double largeMiB = static_cast<double>(fs::file_size(large / AppsFileName)) / MiB;
    const std::string what = format("Start-up over a KApps.txt of %.0f MiB", largeMiB) + " (" +
                             std::to_string(largeRecords) + " records)";
    const std::string baselineIs = "start-up over a KApps.txt of " +
                                   std::to_string(fs::file_size(small / AppsFileName)) +
                                   " bytes (" + std::to_string(smallRecords) + " records)";
    rows.push_back(makeRow(what + ", wall time", "ms", 1, medianOf(largeStarts, &Start::wallMs),
                           medianOf(smallStarts, &Start::wallMs), baselineIs, Goal::Ratio, 1.2));
    rows.push_back(makeRow(
        what + ", peak memory (max RSS)", "MiB", 1, medianOf(largeStarts, &Start::maxRssMiB),
        medianOf(smallStarts, &Start::maxRssMiB), baselineIs, Goal::Difference, 5));
    fs::remove_all(small);
    fs::remove_all(large);
}

// Reading line by line: the line reader against read() through a buffer of its pieces'
// size.
void measureLoading(const Options &options, const fs::path &dir, std::vector<Row> &rows)
{
    const size_t loadSize = static_cast<size_t>(options.loadMiB) * 1024 * 1024;
    const fs::path linesPath = dir / "lines.txt";
    for (const auto &[name, lineEnd] :
         {std::pair<const char *, std::string_view>{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}}) {
        progress(std::string("reading lines, ") + name);
        int32_t lines = 0;
        writeFile(linesPath, shortLines(loadSize, lineEnd, lines));
        const double size = static_cast<double>(fs::file_size(linesPath));
        const std::string what = format("%.0f MiB of short lines, ", size / MiB) + name + " (" +
                                 std::to_string(lines) + " lines)";

        const auto timeReader = [&] {
            const auto start = Clock::now();
            LineReader reader(linesPath.string());
            Text line;
            int32_t count = 0;
            while (reader.ReadLine(line))
                ++count;
            const double ms = millisecondsSince(start);
            if (count != lines)
                throw std::runtime_error("LineReader gave a wrong number of lines");
            return ms;
        };
        const auto timePieces = [&] {
            const auto start = Clock::now();
            readInPieces(linesPath);
            return millisecondsSince(start);
        };
        const auto [readerMs, piecesMs] = interleaved(options.fileRuns, timeReader, timePieces);
        rows.push_back(makeRow("LineReader, every line whole, " + what, "ms", 1, readerMs, piecesMs,
                               "read() into a 64 KiB buffer"));
        fs::remove(linesPath);
    }
}

// Import: ImportRegistry against read() of the same registry through a buffer of the line
// reader's pieces' size. A figure to watch: at some 20 MiB the fixed costs weigh; the
// targets are on the registries of a gigabyte.
void measureImport(const Options &options, const fs::path &dir, std::vector<Row> &rows)
{
    progress("import");
    const int otherLines = 1000000;
    int32_t lines = 0;
    const fs::path registryPath = dir / "CardRegistry";
    writeFile(registryPath, registry(MaxPoolApps, otherLines, lines));
    const double size = static_cast<double>(fs::file_size(registryPath));
    const auto timeImport = [&] {
        const auto catalog = std::make_unique<Catalog>();
        const auto start = Clock::now();
        const bool imported = ImportRegistry(*catalog, registryPath.string());
        const double ms = millisecondsSince(start);
        if (!imported || catalog->PoolCount != MaxPoolApps)
            throw std::runtime_error("ImportRegistry did not import every section");
        return ms;
    };
    const auto timeRead = [&] {
        const auto start = Clock::now();
        readInPieces(registryPath);
        return millisecondsSince(start);
    };
    const auto [importMs, readMs] = interleaved(options.fileRuns, timeImport, timeRead);
    rows.push_back(makeRow("ImportRegistry, 200 sections among " + std::to_string(otherLines) +
                               format(" other lines (%.1f MiB)", size / MiB),
                           "ms", 1, importMs, readMs, "read() into a 64 KiB buffer"));
    fs::remove(registryPath);
}

// Import of a registry of a gigabyte: its time against read() through a buffer of the line
// reader's pieces' size, and its peak memory over what the process held before, each
// measured in a process of its own.
void measureLargeImport(const Options &options, const fs::path &dir, std::vector<Row> &rows,
                        const std::string &kind, const std::string &block, int blockLines,
                        bool memoryAfter)
{
    progress("import of a large registry of " + kind);
    const fs::path path = dir / "LargeRegistry";
    const int64_t lines =
        writeLargeRegistry(path, static_cast<size_t>(options.largeMiB) << 20, block, blockLines);
    const double size = static_cast<double>(fs::file_size(path));
    const auto import = [&] {
        const auto catalog = std::make_unique<Catalog>();
        if (!ImportRegistry(*catalog, path.string()) || catalog->PoolCount != MaxPoolApps)
            throw std::runtime_error("ImportRegistry did not import every section");
    };
    const auto timed = [](const std::function<void()> &step) {
        const auto start = Clock::now();
        step();
        return millisecondsSince(start);
    };
    const auto [importMs, readMs] = interleaved(
        options.largeRuns, [&] { return timed(import); },
        [&] { return timed([&] { readInPieces(path); }); });
    const std::string what = format("ImportRegistry, registry of %.0f MiB", size / MiB) + " of " +
                             kind + " (" + std::to_string(lines) + " lines, 200 sections)";
    const std::string readIs = "read() into a 64 KiB buffer";
    rows.push_back(
        makeRow(what + ", wall time", "ms", 0, importMs, readMs, readIs, Goal::Ratio, 1.5));

    const ChildCost imported = inChild([] {}, import);
    const ChildCost read = inChild([] {}, [&] { readInPieces(path); });
    rows.push_back(makeRow(what + ", peak memory over that before the import", "MiB", 1,
                           imported.peakMiB, read.peakMiB, readIs, Goal::Value, 16));
    if (memoryAfter)
        rows.push_back(makeRow(what + ", memory after the import over that before", "MiB", 1,
                               imported.residentMiB, read.residentMiB, readIs));
    fs::remove(path);
}

// A registry as a device writes it, only far larger: lines of some 20 bytes.
void measureLargeImportOfShortLines(const Options &options, const fs::path &dir,
                                    std::vector<Row> &rows)
{
    const size_t size = static_cast<size_t>(options.largeMiB) << 20;
    const int blockLines = std::max<int>(1, static_cast<int>(size / MaxPoolApps / 21));
    Random random(9);
    measureLargeImport(options, dir, rows, "short lines", otherRegistryLines(random, blockLines),
                       blockLines, true);
}

// The same size in lines of 4 KiB: what the import costs for each byte rather than for
// each line.
void measureLargeImportOfLongLines(const Options &options, const fs::path &dir,
                                   std::vector<Row> &rows)
{
    const size_t size = static_cast<size_t>(options.largeMiB) << 20;
    const int blockLines = std::max<int>(1, static_cast<int>(size / MaxPoolApps / 4096));
    measureLargeImport(options, dir, rows, "lines of 4 KiB", junkLines(blockLines, 4094),
                       blockLines, false);
}

// A name of a hundred megabytes first in a pool file of a gigabyte: the load keeps the name
// and nothing of the rest of the file, and a save lets go of what it built.
void measureLongName(const Options &options, const fs::path &dir, std::vector<Row> &rows)
{
    progress("a long name");
    const fs::path path = dir / AppsFileName;
    const size_t nameSize = static_cast<size_t>(options.nameMiB) << 20;
    const Text name(nameSize, 'n');
    writeManyRecords(path, "5b3e2c10-8f4a-4d6e-9c21-0a7b3d9e4f01;" + name + "\r\n",
                     static_cast<size_t>(options.largeMiB) << 20);
    const double fileMiB = static_cast<double>(fs::file_size(path)) / MiB;
    const double nameMiB = static_cast<double>(nameSize) / MiB;

    auto catalog = std::make_unique<Catalog>();
    const auto load = [&] {
        try {
            LoadApps(*catalog);
        } catch (const CapacityError &) {
        }
        if (catalog->PoolCount != MaxPoolApps || catalog->AppPool[0].Name != name)
            throw std::runtime_error("LoadApps did not keep the long name");
    };
    const ChildCost loaded = inChild([] {}, load);
    const std::string what = format("LoadApps, KApps.txt of %.0f MiB", fileMiB) +
                             format(" whose first name has %.0f MiB", nameMiB);
    rows.push_back(makeRow(what + ", peak memory over that before", "MiB", 1, loaded.peakMiB,
                           nameMiB, "the name", Goal::Ratio, 1.1));
    rows.push_back(makeRow(what + ", memory after the load over that before", "MiB", 1,
                           loaded.residentMiB, nameMiB, "the name", Goal::Ratio, 1.1));

    LineList workList;
    const ChildCost saved = inChild(load, [&] { SaveApps(*catalog, workList, MaxPoolApps); });
    rows.push_back(makeRow("SaveApps of that pool, memory after the save over that before", "MiB",
                           1, saved.residentMiB, NoBaseline, std::string()));
    fs::remove(path);
}

// Writing: both writers from full tables, against writing their bytes plainly.
void measureWriting(const Options &options, std::vector<Row> &rows)
{
    progress("writing");
    const auto catalog = std::make_unique<Catalog>();
    fillCatalog(*catalog);
    LineList list;
    const Text topId = "2a58c0d6-05c6-45aa-8938-63059d41a4e9";
    const auto timed = [](const std::function<void()> &step) {
        const auto start = Clock::now();
        step();
        return millisecondsSince(start);
    };
    WriteMenuTree(*catalog, list, topId);
    const std::string menuTree = list.GetText();
    std::string apps;
    for (int i = 0; i < MaxPoolApps; ++i)
        apps += catalog->AppPool[static_cast<size_t>(i)].Id + ';' +
                catalog->AppPool[static_cast<size_t>(i)].Name + "\r\n";

    const auto [treeMs, treePlainMs] = interleaved(
        options.writeRuns, [&] { return timed([&] { WriteMenuTree(*catalog, list, topId); }); },
        [&] { return timed([&] { writePlain("plain.txt", menuTree); }); });
    rows.push_back(makeRow("WriteMenuTree, 10 groups of 100 entries (" +
                               std::to_string(menuTree.size()) + " bytes)",
                           "ms", 2, treeMs, treePlainMs, "open, write, close"));
    const auto [appsMs, appsPlainMs] = interleaved(
        options.writeRuns, [&] { return timed([&] { SaveApps(*catalog, list, MaxPoolApps); }); },
        [&] { return timed([&] { writePlain("plain.txt", apps); }); });
    rows.push_back(makeRow("SaveApps, 200 applications (" + std::to_string(apps.size()) + " bytes)",
                           "ms", 2, appsMs, appsPlainMs, "open, write, close"));
}

void run(const Options &options, const fs::path &dir)
{
    std::vector<Row> rows;
    const std::string loadBefore = loadAverage();
    using Measurement = std::function<void()>;
    const std::pair<const char *, Measurement> measurements[] = {
        {"startup", [&] { measureStartup(options, dir, rows); }},
        {"startup-large-pool", [&] { measureStartupOverLargePool(options, dir, rows); }},
        {"reading-lines", [&] { measureLoading(options, dir, rows); }},
        {"import", [&] { measureImport(options, dir, rows); }},
        {"large-import-short-lines", [&] { measureLargeImportOfShortLines(options, dir, rows); }},
        {"large-import-long-lines", [&] { measureLargeImportOfLongLines(options, dir, rows); }},
        {"long-name", [&] { measureLongName(options, dir, rows); }},
        {"writing", [&] { measureWriting(options, rows); }},
    };
    for (const auto &[name, measure] : measurements)
        if (std::string_view(name).find(options.only) != std::string_view::npos)
            measure();
    printTable(rows);
    std::printf("\nMedians of %d interleaved start-ups of each kind (offscreen), %d runs of each "
                "file measurement, %d of each measurement over a large file and %d of each "
                "write; memory of a large file read in a process of its own. The writers write "
                "a new file, flush it to disk and rename it over the old one; the plain writes "
                "overwrite the file in place. %s, %ld cores, load average %s before and %s "
                "after.\n",
                options.startupRuns, options.fileRuns, options.largeRuns, options.writeRuns,
                firstLineOf("/proc/cpuinfo", "model name").c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                loadBefore.c_str(), loadAverage().c_str());
}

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
        if (options.startupExe.empty())
            options.startupExe =
                (fs::read_symlink("/proc/self/exe").parent_path() / "zarimbo_startup_bench")
                    .string();
        options.startupExe = fs::absolute(options.startupExe).string();

        // Both kinds of start-up run offscreen: no display is needed and none interferes.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

        std::string pattern = (fs::temp_directory_path() / "zarimbo-bench.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            fail("mkdtemp");
        const fs::path dir = pattern;
        // The writers write into the working directory, and the start-ups read from it.
        fs::current_path(dir);
        try {
            run(options, dir);
        } catch (...) {
            std::fprintf(stderr, "bench: the working directory %s is kept\n", dir.c_str());
            throw;
        }
        fs::current_path("/");
        fs::remove_all(dir);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "zarimbo_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
