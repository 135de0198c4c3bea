#pragma once

// The files and tables the bench measures on: deterministic, so that every run measures the
// same bytes.

#include "text/Text.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct Catalog;

namespace bench {

namespace fs = std::filesystem;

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

Text guid(Random &random);
Text appName(int i);
Text groupName(int g);

void writeFile(const fs::path &path, const std::string &bytes);

// KGroups.txt with the 10 groups and KApps.txt with the 200 applications the tables hold.
void writeCatalogs(const fs::path &dir);

// UserMenuTree.txt as a build over those catalogs writes it with every group full: 10 groups
// of 100 entries, the pool's applications in turn.
void writeFullMenuTree(const fs::path &dir);

// Lines of 0 to 40 characters, Latin and Cyrillic, each followed by lineEnd, up to size
// bytes. The same seed gives the same lines whatever the line end.
std::string shortLines(size_t size, std::string_view lineEnd, int32_t &lines);

// count lines of the kinds a registry holds besides its sections, CR LF after each.
std::string otherRegistryLines(Random &random, int count);

std::string registrySection(Random &random, int s);

// A device registry: sections spread evenly among other lines, CR LF throughout.
std::string registry(int sections, int otherLines, int32_t &lines);

// Writes blocks from makeBlock(i) to path until it holds at least size bytes; gives the
// number of blocks written.
int writeLarge(const fs::path &path, const std::string &head, size_t size,
               const std::function<std::string(int)> &makeBlock);

// Pool records, size bytes of them at least: the catalogs of a user who never cleans up.
// Gives the number of records.
int64_t writeManyRecords(const fs::path &path, const std::string &head, size_t size);

// A registry of size bytes at least: the 200 sections, one before each block of other
// lines, and then more blocks. Gives the number of lines.
int64_t writeLargeRegistry(const fs::path &path, size_t size, const std::string &block,
                           int blockLines);

// count lines of length random bytes that no section uses, CR LF after each.
std::string junkLines(int count, size_t length);

// The catalog at its fullest: 200 applications, 10 groups of 100 entries.
void fillCatalog(Catalog &catalog);

} // namespace bench
