/*
 * Checks the tables' capacities and makes the catalog's direct edits on the rows remembered in
 * SelApp, SelGrp and SelGrpApp. Every lookup goes through inUse, so a remembered row of -1 or past
 * the count gives nullptr, and each edit returns unchanged when its row is not in use. Edits shift
 * rows within the fixed arrays and change only the counts, leaving the rows past a count as they
 * were.
 */
#include "catalog/Catalog.h"

#include "text/Cp1251.h"
#include "text/Errors.h"

#include <utility>

namespace {

bool inUse(int32_t row, int32_t count)
{
    return row >= 0 && row < count;
}

} // namespace

void CheckGroupRoom(int32_t entries, int32_t adding)
{
    static_assert(MaxGroupApps == 100, "the message below names the capacity");
    // With 99 entries and one more added, the total is 100 and passes; with 100 entries, adding
    // one throws.
    if (entries + adding > MaxGroupApps)
        throw CapacityError(toCp1251(u"В группе не может быть больше 100 приложений."));
}

void CheckPoolRoom(int32_t records, int32_t adding)
{
    static_assert(MaxPoolApps == 200, "the message below names the capacity");
    if (records + adding > MaxPoolApps)
        throw CapacityError(toCp1251(u"В списке не может быть больше 200 приложений."));
}

const AppItem *Catalog::selectedApp() const
{
    return inUse(SelApp, PoolCount) ? &AppPool[SelApp] : nullptr;
}

const GrpItem *Catalog::groupInUse(int32_t g) const
{
    return inUse(g, GrpCount) ? &GrpTable[g] : nullptr;
}

const GrpItem *Catalog::selectedGroup() const
{
    return groupInUse(SelGrp);
}

GrpItem *Catalog::selectedGroup()
{
    return const_cast<GrpItem *>(std::as_const(*this).selectedGroup());
}

const AppItem *Catalog::selectedEntry() const
{
    const GrpItem *group = selectedGroup();
    return group && inUse(SelGrpApp, group->AppCount) ? &group->Apps[SelGrpApp] : nullptr;
}

void Catalog::AddToGroup()
{
    GrpItem *group = selectedGroup();
    const AppItem *app = selectedApp();
    if (!group || !app)
        return;
    // An Add to a full group is refused and says so, changing nothing.
    CheckGroupRoom(group->AppCount);
    group->Apps[group->AppCount] = *app;
    SelGrpApp = group->AppCount;
    ++group->AppCount;
}

void Catalog::RemoveFromGroup()
{
    GrpItem *group = selectedGroup();
    // selectedEntry is non-null only when selectedGroup is, so group is valid from here on.
    if (!selectedEntry())
        return;
    // With 5 entries and SelGrpApp 1, rows 2 to 4 shift to 1 to 3 and the count drops to 4.
    for (int32_t i = SelGrpApp; i < group->AppCount - 1; ++i)
        group->Apps[i] = group->Apps[i + 1];
    --group->AppCount;
}

bool Catalog::MoveEntryUp()
{
    GrpItem *group = selectedGroup();
    if (!selectedEntry() || SelGrpApp == 0)
        return false;
    std::swap(group->Apps[SelGrpApp], group->Apps[SelGrpApp - 1]);
    --SelGrpApp;
    return true;
}

bool Catalog::MoveEntryDown()
{
    GrpItem *group = selectedGroup();
    // Passing AppCount - 1 as the count leaves out the last entry: with 3 entries, only SelGrpApp
    // 0 or 1 can move down.
    if (!group || !inUse(SelGrpApp, group->AppCount - 1))
        return false;
    std::swap(group->Apps[SelGrpApp], group->Apps[SelGrpApp + 1]);
    ++SelGrpApp;
    return true;
}

void Catalog::DeleteFromPool()
{
    if (!selectedApp())
        return;
    for (int32_t i = SelApp; i < PoolCount - 1; ++i)
        AppPool[i] = AppPool[i + 1];
    --PoolCount;
}

void Catalog::ClearPool()
{
    // Only the count is reset; the rows and SelApp stay as they were.
    PoolCount = 0;
}
