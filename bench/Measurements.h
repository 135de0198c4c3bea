#pragma once

// The measurements of zarimbo_bench, each adding its rows to the report. dir is the working
// directory, which the bench made for the run and removes afterwards.

#include "Bench.h"
#include "Report.h"

#include <filesystem>
#include <vector>

namespace bench {

// Start-up: whole processes of zarimbo_startup_bench, timed from outside.
void measureStartup(const Options &options, const std::filesystem::path &dir,
                    std::vector<Row> &rows);
void measureStartupOverLargePool(const Options &options, const std::filesystem::path &dir,
                                 std::vector<Row> &rows);

// Files: reading, importing and writing, in this process or in a child of its own.
void measureLoading(const Options &options, const std::filesystem::path &dir,
                    std::vector<Row> &rows);
void measureDigest(const Options &options, const std::filesystem::path &dir,
                   std::vector<Row> &rows);
void measureImport(const Options &options, const std::filesystem::path &dir,
                   std::vector<Row> &rows);
void measureLargeImportOfShortLines(const Options &options, const std::filesystem::path &dir,
                                    std::vector<Row> &rows);
void measureLargeImportOfLongLines(const Options &options, const std::filesystem::path &dir,
                                   std::vector<Row> &rows);
void measureLongName(const Options &options, const std::filesystem::path &dir,
                     std::vector<Row> &rows);
void measureWriting(const Options &options, std::vector<Row> &rows);
// UserMenuTree.txt read back into the groups, in a folder of its own under dir.
void measureReadBack(const Options &options, const std::filesystem::path &dir,
                     std::vector<Row> &rows);

} // namespace bench
