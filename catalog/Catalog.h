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

constexpr int32_t MaxGroups = 10;
constexpr int32_t MaxPoolApps = 200;
constexpr int32_t MaxGroupApps = 100;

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
