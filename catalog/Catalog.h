#pragma once

#include "text/Text.h"

#include <array>
#include <cstdint>

// One application, in the pool or as an entry of a group. A group entry is a copy,
// never a reference: deleting the pool application leaves the entry as it was.
struct AppItem
{
    Text Id;
    Text Name;
};

// An Id takes any text, but the readers of the catalog files and of a registry keep at most
// this many characters of one: a GUID's.
constexpr int32_t IdLength = 36;

// The capacities of the tables, named here alone. A row that would go past one is refused
// through CheckGroupRoom and CheckPoolRoom below, whose messages name the number; the loads,
// the import and the read-back of the menu file say it in messages of their own, each beside
// a static_assert on the constant.
constexpr int32_t MaxGroups = 10;     // groups of KGroups.txt; records past them are not loaded
constexpr int32_t MaxPoolApps = 200;  // applications of the pool
constexpr int32_t MaxGroupApps = 100; // entries of one group

// Throw CapacityError when adding more rows to a group of entries, or to a pool of records,
// would take it past its capacity.
void CheckGroupRoom(int32_t entries, int32_t adding = 1);
void CheckPoolRoom(int32_t records, int32_t adding = 1);

struct GrpItem
{
    Text Id;
    Text Name;
    int32_t AppCount = 0;
    std::array<AppItem, MaxGroupApps> Apps;
};

// The whole catalog of a run: the groups, the pool, and the row last chosen in each of
// the window's three lists. The editing operations act on those remembered rows; a row
// that is -1 or past the rows in use counts as no choice, and the operation does nothing.
struct Catalog
{
    std::array<GrpItem, MaxGroups> GrpTable;
    int32_t GrpCount = 0;
    std::array<AppItem, MaxPoolApps> AppPool;
    int32_t PoolCount = 0;

    int32_t SelApp = 0;
    int32_t SelGrp = 0;
    int32_t SelGrpApp = 0;

    // Appends pool row SelApp to group SelGrp; SelGrpApp then names the new entry, the one
    // the user sees added. Throws CapacityError on a full group.
    void AddToGroup();
    // Removes entry SelGrpApp of group SelGrp; SelGrpApp stays, naming the entry after it.
    void RemoveFromGroup();
    // Swap entry SelGrpApp with its neighbour and carry SelGrpApp along; false when
    // nothing moved.
    bool MoveEntryUp();
    bool MoveEntryDown();
    // Deletes pool row SelApp; SelApp stays, naming the application after it.
    void DeleteFromPool();
    void ClearPool();

    // What SelApp, SelGrp and SelGrpApp name, or nullptr when they name no row in use.
    const AppItem *selectedApp() const;
    // Group row g, or nullptr when g names no group in use.
    const GrpItem *groupInUse(int32_t g) const;
    GrpItem *selectedGroup();
    const GrpItem *selectedGroup() const;
    const AppItem *selectedEntry() const;
};
