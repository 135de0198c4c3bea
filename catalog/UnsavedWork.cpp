/*
 * Records what the two catalog files hold and compares the live tables against that record.
 * poolSaved and groupsBuilt take the record after a load, save or build, and poolChanged and
 * groupsChanged later walk the tables against it, stopping at the first difference. The pool is
 * compared by Id and Name, the groups only by their entries' Ids.
 */
#include "catalog/UnsavedWork.h"

#include <algorithm>

namespace {

std::vector<std::vector<Text>> entryIds(const Catalog &catalog)
{
    std::vector<std::vector<Text>> groups(size_t(catalog.GrpCount));
    for (int32_t g = 0; g < catalog.GrpCount; ++g) {
        const GrpItem &group = catalog.GrpTable[g];
        for (int32_t j = 0; j < group.AppCount; ++j)
            groups[size_t(g)].push_back(group.Apps[j].Id);
    }
    return groups;
}

std::vector<std::pair<Text, Text>> poolRows(const Catalog &catalog, int32_t rows)
{
    std::vector<std::pair<Text, Text>> pool;
    // rows is clamped to 0..PoolCount, so a save of 250 rows from a pool of 200 records 200 rows,
    // and a negative rows records none.
    for (int32_t i = 0; i < std::clamp<int32_t>(rows, 0, catalog.PoolCount); ++i)
        pool.emplace_back(catalog.AppPool[i].Id, catalog.AppPool[i].Name);
    return pool;
}

} // namespace

void UnsavedWork::poolSaved(const Catalog &catalog, int32_t rows)
{
    m_savedPool = poolRows(catalog, rows);
}

void UnsavedWork::groupsBuilt(const Catalog &catalog, const Text &topId)
{
    m_builtGroups = entryIds(catalog);
    m_builtTopId = topId;
}

// Both compare the tables in place: they run after every edit and at start-up, and a copy
// of a full catalog to compare would cost more than the edit.
bool UnsavedWork::poolChanged(const Catalog &catalog) const
{
    // A negative PoolCount counts as an empty pool, so it matches an empty record.
    if (size_t(std::max<int32_t>(catalog.PoolCount, 0)) != m_savedPool.size())
        return true;
    for (size_t i = 0; i < m_savedPool.size(); ++i) {
        const AppItem &app = catalog.AppPool[i];
        if (app.Id != m_savedPool[i].first || app.Name != m_savedPool[i].second)
            return true;
    }
    return false;
}

bool UnsavedWork::groupsChanged(const Catalog &catalog) const
{
    if (size_t(std::max<int32_t>(catalog.GrpCount, 0)) != m_builtGroups.size())
        return true;
    for (size_t g = 0; g < m_builtGroups.size(); ++g) {
        const GrpItem &group = catalog.GrpTable[g];
        const std::vector<Text> &built = m_builtGroups[g];
        // The entry counts are compared first, so the Id loop below never reads past a group's
        // entries.
        if (size_t(std::max<int32_t>(group.AppCount, 0)) != built.size())
            return true;
        for (size_t j = 0; j < built.size(); ++j)
            if (group.Apps[j].Id != built[j])
                return true;
    }
    return false;
}
