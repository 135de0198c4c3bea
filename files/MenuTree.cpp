#include "files/MenuTree.h"

namespace {

Text sectionHeader(const Text &id)
{
    return '[' + id + ']';
}

const char ItemsPrefix[] = "Items = ";

} // namespace

void WriteMenuTree(const Catalog &catalog, LineList &workList, const Text &topId)
{
    workList.Clear();
    workList.Add(sectionHeader(topId));
    Text groups = ItemsPrefix;
    for (int32_t g = 0; g < catalog.GrpCount; ++g)
        groups += catalog.GrpTable[g].Id + ';';
    workList.Add(std::move(groups));

    for (int32_t g = 0; g < catalog.GrpCount; ++g) {
        const GrpItem &group = catalog.GrpTable[g];
        workList.Add(sectionHeader(group.Id));
        Text entries = ItemsPrefix;
        for (int32_t j = 0; j < group.AppCount; ++j)
            entries += group.Apps[j].Id + ';';
        workList.Add(std::move(entries));
    }
    workList.SaveToFile(MenuTreeFileName);
}
