// Reading UserMenuTree.txt back into the groups at start: a full menu as a build writes it,
// and a menu another tool wrote that names a million groups the catalogs lack, each against
// read() of the same file.

#include "Baselines.h"
#include "ChildCost.h"
#include "Inputs.h"
#include "Measurements.h"
#include "catalog/Catalog.h"
#include "files/CatalogFiles.h"
#include "files/MenuTree.h"
#include "text/Errors.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

const Named ReadTheFile{"read-64k", "read() into a 64 KiB buffer"};

// A menu of the catalogs' 10 groups whose top section also lists `unknown` groups that
// KGroups.txt lacks, one Id of 36 characters each: a line of 37 bytes an Id.
void writeForeignMenuTree(const fs::path &dir, int unknown)
{
    writeFullMenuTree(dir);
    Random random(77);
    std::string extra;
    extra.reserve(size_t(unknown) * 37);
    for (int i = 0; i < unknown; ++i)
        extra += guid(random) + ';';
    // The extra Ids go at the end of the top section's list, its second line.
    std::ifstream in(dir / MenuTreeFileName, std::ios::binary);
    std::string tree((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tree.insert(tree.find("\r\n", tree.find("\r\n") + 2), extra);
    writeFile(dir / MenuTreeFileName, tree);
}

// ReadMenuTree over the catalogs of the working directory, with what found no place counted.
void readBack(Catalog &catalog, bool lossesExpected)
{
    MenuTreeReadBack found;
    FileSession session;
    try {
        ReadMenuTree(catalog, session, found);
    } catch (const NotPlacedError &) {
    }
    if (!found.Placed || found.Lost.any() != lossesExpected ||
        catalog.GrpTable[MaxGroups - 1].AppCount != MaxGroupApps)
        throw std::runtime_error("ReadMenuTree did not read the menu back");
}

void measureOne(const Options &options, const fs::path &dir, std::vector<Row> &rows,
                const std::string &name, const std::string &what, bool lossesExpected)
{
    const fs::path file = dir / MenuTreeFileName;
    const auto load = [](Catalog &catalog) {
        FileSession session;
        LoadGroups(catalog);
        LoadApps(catalog, session);
    };
    auto catalog = std::make_unique<Catalog>();
    load(*catalog);
    const auto [readBackMs, readMs] = interleaved(
        options.fileRuns, [&] { return timed([&] { readBack(*catalog, lossesExpected); }); },
        [&] { return timed([&] { readInPieces(file); }); });
    const double size = static_cast<double>(fs::file_size(file));
    const std::string words =
        "ReadMenuTree of " + what +
        (size < MiB ? format(" (%.0f KiB)", size / 1024) : format(" (%.1f MiB)", size / MiB));
    rows.push_back(
        makeRow({name + "-wall", words + ", wall time"}, "ms", 2, readBackMs, readMs, ReadTheFile));

    const ChildCost readBackCost =
        inChild([&] { load(*catalog); }, [&] { readBack(*catalog, lossesExpected); });
    const ChildCost readCost = inChild([] {}, [&] { readInPieces(file); });
    rows.push_back(makeRow({name + "-peak", words + ", peak memory over that before"}, "MiB", 2,
                           readBackCost.peakMiB, readCost.peakMiB, ReadTheFile,
                           name + "-peak-memory"));
}

} // namespace

void measureReadBack(const Options &options, const fs::path &dir, std::vector<Row> &rows)
{
    progress("reading the menu back");
    const fs::path menuDir = dir / "readback";
    fs::create_directories(menuDir);
    fs::current_path(menuDir);
    writeCatalogs(menuDir);
    writeFullMenuTree(menuDir);
    measureOne(options, menuDir, rows, "readback-full",
               "a full UserMenuTree.txt (10 groups of 100 entries)", false);
    constexpr int Unknown = 1000000;
    writeForeignMenuTree(menuDir, Unknown);
    measureOne(options, menuDir, rows, "readback-foreign",
               "that menu whose top section also lists " + std::to_string(Unknown) +
                   " groups KGroups.txt lacks",
               true);
    fs::current_path(dir);
    fs::remove_all(menuDir);
}

} // namespace bench
