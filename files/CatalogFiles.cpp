#include "files/CatalogFiles.h"

#include "files/LineReader.h"
#include "files/SafeSave.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include <QScopeGuard>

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
// number. The file is read only as far as the table goes: the start of one line more than
// it holds tells that the file does not fit, and then tooMany is thrown, once rest (where
// given) tells where the records that were not loaded begin.
template <typename Row, size_t Capacity>
void loadRecords(std::array<Row, Capacity> &table, int32_t &count, const char *fileName,
                 std::u16string_view tooMany, UnloadedRecords *rest = nullptr)
{
    LineReader reader(fileName);
    Text head;
    for (size_t i = 0; i < Capacity; ++i) {
        // The Id and the separator; the Name is the rest of the line, however long.
        if (!reader.ReadLine(head, NameStart - 1))
            return;
        table[i].Id = SubText(head, 1, IdLength);
        reader.ReadRest(table[i].Name);
        startEmpty(table[i]);
        count = static_cast<int32_t>(i) + 1;
    }
    if (reader.AtEnd())
        return;
    if (rest)
        *rest = UnloadedRecords{true, reader.Stamp(), reader.NextLineOffset()};
    throw PartlyLoaded(toCp1251(tooMany));
}

} // namespace

void LoadGroups(Catalog &catalog)
{
    static_assert(MaxGroups == 10, "the message below names the capacity");
    loadRecords(catalog.GrpTable, catalog.GrpCount, GroupsFileName,
                u"В файле KGroups.txt больше 10 групп: загружены первые 10.");
}

void LoadApps(Catalog &catalog)
{
    static_assert(MaxPoolApps == 200, "the message below names the capacity");
    loadRecords(catalog.AppPool, catalog.PoolCount, AppsFileName,
                u"В файле KApps.txt больше 200 приложений: загружены первые 200.",
                &catalog.PoolRest);
}

void SaveApps(Catalog &catalog, LineList &workList, int32_t rows)
{
    workList.Clear();
    // The lines copy the pool: they are let go once written, or a pool of long names would
    // be held twice until the next file operation.
    const auto letGo = qScopeGuard([&workList] { workList.Clear(); });
    const int32_t count = std::clamp<int32_t>(rows, 0, catalog.PoolCount);
    for (int32_t i = 0; i < count; ++i)
        workList.Add(catalog.AppPool[i].Id + ';' + catalog.AppPool[i].Name);
    UnloadedRecords &rest = catalog.PoolRest;
    if (!rest.Present) {
        workList.SaveToFile(AppsFileName);
        return;
    }
    // The records the pool did not load follow its rows, streamed from the file as loaded.
    const std::string text = workList.GetText();
    const EarlierTail tail{rest.File, rest.From};
    rest.File = SafeSave(AppsFileName, text, &tail);
    rest.From = text.size();
}
