#include "files/CatalogFiles.h"

#include "files/Cp1251.h"
#include "files/Errors.h"

#include <algorithm>

namespace {

constexpr int32_t IdLength = 36;
constexpr int32_t NameStart = IdLength + 2;

// A group read from the file starts without entries.
void startEmpty(GrpItem &group)
{
    group.AppCount = 0;
}
void startEmpty(AppItem &) {}

// Fills the first rows of table from the records of fileName, and count with their
// number. Lines past capacity are left out, and then tooMany is thrown.
template <typename Row, size_t Capacity>
void loadRecords(std::array<Row, Capacity> &table, int32_t &count, LineList &workList,
                 const char *fileName, std::u16string_view tooMany)
{
    workList.Clear();
    workList.LoadFromFile(fileName);
    const int32_t lines = workList.Count();
    const int32_t rows = std::min<int32_t>(lines, Capacity);
    for (int32_t i = 0; i < rows; ++i) {
        const std::string_view line = workList.Get(i);
        table[i].Id = SubText(line, 1, IdLength);
        table[i].Name = SubText(line, NameStart, static_cast<int32_t>(line.size()) - NameStart + 1);
        startEmpty(table[i]);
        count = i + 1;
    }
    if (lines > rows)
        throw CapacityError(toCp1251(tooMany));
}

} // namespace

void LoadGroups(Catalog &catalog, LineList &workList)
{
    loadRecords(catalog.GrpTable, catalog.GrpCount, workList, GroupsFileName,
                u"В файле KGroups.txt больше 10 групп: загружены первые 10.");
}

void LoadApps(Catalog &catalog, LineList &workList)
{
    loadRecords(catalog.AppPool, catalog.PoolCount, workList, AppsFileName,
                u"В файле KApps.txt больше 200 приложений: загружены первые 200.");
}

void SaveApps(const Catalog &catalog, LineList &workList, int32_t rows)
{
    workList.Clear();
    const int32_t count = std::clamp<int32_t>(rows, 0, catalog.PoolCount);
    for (int32_t i = 0; i < count; ++i)
        workList.Add(catalog.AppPool[i].Id + ';' + catalog.AppPool[i].Name);
    workList.SaveToFile(AppsFileName);
}
