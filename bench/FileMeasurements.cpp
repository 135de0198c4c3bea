// Reading, importing and writing the catalog files, each against the cheapest way to move
// the same bytes.

#include "Baselines.h"
#include "ChildCost.h"
#include "Inputs.h"
#include "Measurements.h"
#include "Messages.h"
#include "UnnamedFiles.h"
#include "catalog/Catalog.h"
#include "files/CatalogFiles.h"
#include "files/FileStamp.h"
#include "files/LineList.h"
#include "files/LineReader.h"
#include "files/MenuTree.h"
#include "files/Registry.h"
#include "text/Errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace bench {

namespace {

const Named ReadInPieces{"read-64k", "read() into a 64 KiB buffer"};
const Named WritePlain{"plain-write", "open, write, close"};

// Import of a registry of a gigabyte: its time against read() through a buffer of the line
// reader's pieces' size, and its peak memory over what the process held before, each
// measured in a process of its own.
void measureLargeImport(const Options &options, const fs::path &dir, std::vector<Row> &rows,
                        const std::string &name, const std::string &kind, const std::string &block,
                        int blockLines, bool memoryAfter)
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
    const auto [importMs, readMs] = interleaved(
        options.largeRuns, [&] { return timed(import); },
        [&] { return timed([&] { readInPieces(path); }); });
    const std::string what = format("ImportRegistry of a registry of %.0f MiB", size / MiB) +
                             " of " + kind + " (" + std::to_string(lines) + " lines, 200 sections)";
    rows.push_back(makeRow({name + "-wall", what + ", wall time"}, "ms", 0, importMs, readMs,
                           ReadInPieces, "large-import-wall-time"));

    const ChildCost imported = inChild([] {}, import);
    const ChildCost read = inChild([] {}, [&] { readInPieces(path); });
    rows.push_back(makeRow({name + "-peak", what + ", peak memory over that before the import"},
                           "MiB", 1, imported.peakMiB, read.peakMiB, ReadInPieces,
                           "large-import-peak-memory"));
    if (memoryAfter)
        rows.push_back(
            makeRow({name + "-after", what + ", memory after the import over that before"}, "MiB",
                    1, imported.residentMiB, read.residentMiB, ReadInPieces));
    fs::remove(path);
}

} // namespace

// The line reader against read() through a buffer of its pieces' size.
void measureLoading(const Options &options, const fs::path &dir, std::vector<Row> &rows)
{
    const size_t loadSize = static_cast<size_t>(options.loadMiB) * 1024 * 1024;
    const fs::path linesPath = dir / "lines.txt";
    struct LineEnd
    {
        const char *name;
        const char *words;
        std::string_view bytes;
    };
    for (const auto &[name, words, lineEnd] :
         {LineEnd{"lines-crlf", "CR LF", "\r\n"}, LineEnd{"lines-lf", "LF", "\n"},
          LineEnd{"lines-cr", "CR", "\r"}}) {
        progress(std::string("reading lines, ") + words);
        int32_t lines = 0;
        writeFile(linesPath, shortLines(loadSize, lineEnd, lines));
        const double size = static_cast<double>(fs::file_size(linesPath));
        const std::string what = format("%.0f MiB of short lines ending in ", size / MiB) + words +
                                 " (" + std::to_string(lines) + " lines)";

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
        const auto timePieces = [&] { return timed([&] { readInPieces(linesPath); }); };
        const auto [readerMs, piecesMs] = interleaved(options.fileRuns, timeReader, timePieces);
        rows.push_back(makeRow({name, "LineReader, every line whole, of " + what}, "ms", 1,
                               readerMs, piecesMs, ReadInPieces));
        fs::remove(linesPath);
    }
}

// The digest that a load keeps of the bytes it reads, and that the check before a save
// computes again where only the change time moved: read() through the pieces with the digest,
// against read() alone and against the byte-at-a-time digest it replaced.
void measureDigest(const Options &options, const fs::path &dir, std::vector<Row> &rows)
{
    progress("digest");
    const fs::path path = dir / "digested.txt";
    int32_t lines = 0;
    writeFile(path, shortLines(static_cast<size_t>(options.loadMiB) << 20, "\r\n", lines));
    const double size = static_cast<double>(fs::file_size(path));
    const std::string what = format("the digest of %.0f MiB read in pieces of 64 KiB", size / MiB);
    TextDigest kept;
    const auto timeDigest = [&] {
        return timed([&] {
            TextDigest digest;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const std::unique_ptr<char[]> buffer(new char[LineReader::DefaultPieceSize]);
            for (ssize_t got; (got = ::read(fd, buffer.get(), LineReader::DefaultPieceSize)) > 0;)
                digest.add(buffer.get(), static_cast<size_t>(got));
            ::close(fd);
            kept = digest;
        });
    };
    uint64_t byteWise = 0;
    const auto timeByteWise = [&] {
        return timed([&] { byteWise = readInPiecesByteWiseDigest(path); });
    };
    const auto [digestMs, readMs] = interleaved(options.fileRuns, timeDigest,
                                                [&] { return timed([&] { readInPieces(path); }); });
    const auto [againMs, byteWiseMs] = interleaved(options.fileRuns, timeDigest, timeByteWise);
    if (kept.length() != static_cast<uint64_t>(size) || byteWise == 0)
        throw std::runtime_error("the digest did not take the whole file");
    rows.push_back(makeRow({"digest", what}, "ms", 1, digestMs, readMs, ReadInPieces));
    rows.push_back(
        makeRow({"digest", what}, "ms", 1, againMs, byteWiseMs,
                {"byte-wise-digest", "read() into a 64 KiB buffer with the byte-at-a-time "
                                     "FNV-1a digest of the earlier version"}));
    fs::remove(path);
}

// ImportRegistry against read() of the same registry through a buffer of the line reader's
// pieces' size. A figure to watch: at some 20 MiB the fixed costs weigh; the targets are on
// the registries of a gigabyte.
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
    const auto timeRead = [&] { return timed([&] { readInPieces(registryPath); }); };
    const auto [importMs, readMs] = interleaved(options.fileRuns, timeImport, timeRead);
    rows.push_back(
        makeRow({"import", "ImportRegistry, 200 sections among " + std::to_string(otherLines) +
                               format(" other lines (%.1f MiB)", size / MiB)},
                "ms", 1, importMs, readMs, ReadInPieces));
    fs::remove(registryPath);
}

// A registry as a device writes it, only far larger: lines of some 20 bytes.
void measureLargeImportOfShortLines(const Options &options, const fs::path &dir,
                                    std::vector<Row> &rows)
{
    const size_t size = static_cast<size_t>(options.largeMiB) << 20;
    const int blockLines = std::max<int>(1, static_cast<int>(size / MaxPoolApps / 21));
    Random random(9);
    measureLargeImport(options, dir, rows, "big-import-short", "short lines",
                       otherRegistryLines(random, blockLines), blockLines, true);
}

// The same size in lines of 4 KiB: what the import costs for each byte rather than for
// each line.
void measureLargeImportOfLongLines(const Options &options, const fs::path &dir,
                                   std::vector<Row> &rows)
{
    const size_t size = static_cast<size_t>(options.largeMiB) << 20;
    const int blockLines = std::max<int>(1, static_cast<int>(size / MaxPoolApps / 4096));
    measureLargeImport(options, dir, rows, "big-import-long", "lines of 4 KiB",
                       junkLines(blockLines, 4094), blockLines, false);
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
    FileSession session;
    const auto load = [&] {
        try {
            LoadApps(*catalog, session);
        } catch (const CapacityError &) {
        }
        if (catalog->PoolCount != MaxPoolApps || catalog->AppPool[0].Name != name)
            throw std::runtime_error("LoadApps did not keep the long name");
    };
    const ChildCost loaded = inChild([] {}, load);
    const std::string what = format("LoadApps of a KApps.txt of %.0f MiB", fileMiB) +
                             format(" whose first name has %.0f MiB", nameMiB);
    const Named theName{"the-name", "the size of the long name"};
    rows.push_back(makeRow({"long-name-peak", what + ", peak memory over that before"}, "MiB", 1,
                           loaded.peakMiB, nameMiB, theName, "long-name-peak-memory"));
    rows.push_back(makeRow({"long-name-after", what + ", memory after the load over that before"},
                           "MiB", 1, loaded.residentMiB, nameMiB, theName,
                           "long-name-memory-after"));

    LineList workList;
    const ChildCost saved =
        inChild(load, [&] { SaveApps(*catalog, session, workList, MaxPoolApps); });
    rows.push_back(makeRow({"long-name-save", "SaveApps of that pool of the long name, memory "
                                              "after the save over that before"},
                           "MiB", 1, saved.residentMiB, NoBaseline, {}));
    // The save's own peak: the new file written and the records past the pool copied from the
    // earlier file behind it; then the same file with a second name, written in place after
    // a copy of its earlier text.
    rows.push_back(makeRow({"long-name-save-peak", "the same save, peak memory over that before"},
                           "MiB", 1, saved.peakMiB, nameMiB, theName, "long-name-save-peak"));
    const fs::path second = dir / "second-name.txt";
    fs::create_hard_link(path, second);
    const ChildCost inPlace =
        inChild(load, [&] { SaveApps(*catalog, session, workList, MaxPoolApps); });
    rows.push_back(makeRow({"long-name-save-in-place-peak",
                            "the same save of the file with a second name, written in place, "
                            "peak memory over that before"},
                           "MiB", 1, inPlace.peakMiB, nameMiB, theName,
                           "long-name-save-in-place-peak"));
    fs::remove(second);
    fs::remove(path);
}

// Both writers from full tables, against writing their bytes plainly.
void measureWriting(const Options &options, std::vector<Row> &rows)
{
    progress("writing");
    const auto catalog = std::make_unique<Catalog>();
    fillCatalog(*catalog);
    FileSession session;
    LineList list;
    const Text topId = DefaultTopId;
    WriteMenuTree(*catalog, session, list, topId);
    const std::string menuTree = list.GetText();
    std::string apps;
    for (int i = 0; i < MaxPoolApps; ++i)
        apps += catalog->AppPool[static_cast<size_t>(i)].Id + ';' +
                catalog->AppPool[static_cast<size_t>(i)].Name + "\r\n";

    const auto [treeMs, treePlainMs] = interleaved(
        options.writeRuns,
        [&] { return timed([&] { WriteMenuTree(*catalog, session, list, topId); }); },
        [&] { return timed([&] { writePlain("plain.txt", menuTree); }); });
    rows.push_back(makeRow({"write-tree", "WriteMenuTree, 10 groups of 100 entries (" +
                                              std::to_string(menuTree.size()) + " bytes)"},
                           "ms", 2, treeMs, treePlainMs, WritePlain));
    const auto [appsMs, appsPlainMs] = interleaved(
        options.writeRuns,
        [&] { return timed([&] { SaveApps(*catalog, session, list, MaxPoolApps); }); },
        [&] { return timed([&] { writePlain("plain.txt", apps); }); });
    rows.push_back(makeRow(
        {"write-apps", "SaveApps, 200 applications (" + std::to_string(apps.size()) + " bytes)"},
        "ms", 2, appsMs, appsPlainMs, WritePlain));

    // The new file unnamed until it takes the name (O_TMPFILE), against one of a name of its
    // own from the start, as where the file system has no unnamed files.
    const auto saveApps = [&](bool unnamed) {
        refuseUnnamedFiles = !unnamed;
        const double ms = timed([&] { SaveApps(*catalog, session, list, MaxPoolApps); });
        refuseUnnamedFiles = false;
        return ms;
    };
    const auto [unnamedMs, namedMs] = interleaved(
        options.writeRuns, [&] { return saveApps(true); }, [&] { return saveApps(false); });
    rows.push_back(makeRow({"write-apps-unnamed", "the same save, its new file unnamed (O_TMPFILE) "
                                                  "until it takes the name"},
                           "ms", 2, unnamedMs, namedMs,
                           {"named-new-file", "the same save, its new file named from the start"}));
}

} // namespace bench
