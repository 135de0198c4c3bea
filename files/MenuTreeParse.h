#pragma once

#include "catalog/Catalog.h"
#include "files/LineReader.h"
#include "text/Text.h"

#include <array>
#include <cstdint>
#include <vector>

// What a menu tree read back holds that a build will not write again, counted, never kept:
// a file of a million Ids the catalogs lack costs a few counters.
struct MenuTreeLosses
{
    int64_t GroupsLacking = 0;    // listed by the top section, not in KGroups.txt
    int64_t SectionsUnlisted = 0; // sections of no group the top section lists
    int64_t EntriesOfThose = 0;   // the entries of those two
    // Of each group row: the entries past its capacity, and the ";"-separated parts of a list
    // that can be split into Ids more than one way, which is therefore not read at all.
    std::array<int64_t, MaxGroups> PastFull{};
    std::array<int64_t, MaxGroups> AmbiguousParts{};
    bool TopAmbiguous = false; // the same for the top section's list of groups
    bool OrderDiffers = false; // the top section lists groups in another order than KGroups.txt
    int64_t SkippedLines = 0;  // lines of no section, neither a header nor a list
    int64_t NotAMenuTree = 0;  // the lines of a file that holds no section header at all
    // The window cannot show the top section's Id as it is, so a build would write another.
    bool TopIdChanged = false;
    // Not lost: a group that the top section lists without a section of its own is written
    // with an empty one.
    int64_t SectionsMissing = 0;

    // Whether a build would drop any of it.
    bool any() const;
    int64_t entriesPastFull() const;
    int64_t groupsAmbiguous() const;
};

// A menu tree's text as the groups and the pool take it: which group each section fills,
// the Ids of its entries as the pool holds them, and how much found no place.
struct ParsedMenuTree
{
    // The file holds a section header: the first one is the top section's.
    bool HasTop = false;
    Text TopId;

    // One entry of a group: the first pool row with its Id, or -1 and the Id itself.
    struct Entry
    {
        int32_t PoolRow = -1;
        Text Id;
    };
    struct Group
    {
        bool Listed = false;     // the top section lists it ...
        int64_t ListedAt = 0;    // ... as its ListedAt-th group that KGroups.txt has
        bool HasSection = false; // a section of its own follows
        std::vector<Entry> Entries;
    };
    std::array<Group, MaxGroups> Groups;

    MenuTreeLosses Lost;
    // The first line of no section, by its number and its beginning, and whether it is a list
    // (a list that follows no header). A message names the line by its first StrayLineShown
    // bytes; StrayLine keeps one more, which tells that there were more.
    static constexpr size_t StrayLineShown = 60;
    int64_t StrayLineNumber = 0;
    Text StrayLine;
    bool StrayLineIsList = false;
};

// Reads a menu tree, as WriteMenuTree writes it and as editors and other tools leave it: a
// UTF-8 byte-order mark, blanks at the ends of lines, blank lines and lines of no section
// (comments) are read past; ids are matched against the groups and the pool of catalog.
// Holds no more than the groups can take. A read that fails throws EFOpenError.
ParsedMenuTree ParseMenuTree(LineReader &reader, const Catalog &catalog);
