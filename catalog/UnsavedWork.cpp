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

bool UnsavedWork::poolChanged(const Catalog &catalog) const
{
    return poolRows(catalog, catalog.PoolCount) != m_savedPool;
}

bool UnsavedWork::groupsChanged(const Catalog &catalog) const
{
    return entryIds(catalog) != m_builtGroups;
}
