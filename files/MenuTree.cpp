#include "files/MenuTree.h"

#include "text/Errors.h"

namespace {

Text sectionHeader(const Text &id)
{
    return '[' + id + ']';
}

const char ItemsPrefix[] = "Items = ";

} // namespace

SaveCheck CheckMenuTreeSave(const Catalog &catalog)
{
    return CheckBeforeSave(MenuTreeFileName, catalog.MenuTreeFile);
}

void WriteMenuTree(Catalog &catalog, LineList &workList, const Text &topId, IfChanged ifChanged)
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
    const SaveCheck check = CheckMenuTreeSave(catalog);
    if (check.ask() && ifChanged == IfChanged::Refuse)
        throw EFCreateError(MenuTreeFileName);
    SaveChecked(MenuTreeFileName, workList.GetText(), check, catalog.MenuTreeFile);
}
