// Reading any UserMenuTree.txt back: the groups take at most what they hold, and what was
// placed comes back the same once built and read again, with nothing left out the second
// time. The catalogs hold Ids with ";" whose parts are Ids too, so that lists split in
// several ways.
#include "FuzzSupport.h"
#include "files/FileSession.h"
#include "files/MenuTree.h"
#include "text/Errors.h"

#include <memory>
#include <string_view>
#include <vector>

namespace {

std::unique_ptr<Catalog> catalogWithSemicolons()
{
    auto catalog = std::make_unique<Catalog>();
    for (const char *id : {"g1;x", "g2", ""})
        catalog->GrpTable[size_t(catalog->GrpCount++)].Id = id;
    for (const char *id : {"a;b", "b", "c;c", "", "a;b;c"})
        catalog->AppPool[size_t(catalog->PoolCount++)] = {id, "app"};
    return catalog;
}

std::vector<std::vector<Text>> entriesOf(const Catalog &catalog)
{
    std::vector<std::vector<Text>> groups;
    for (int32_t g = 0; g < catalog.GrpCount; ++g) {
        const GrpItem &group = catalog.GrpTable[size_t(g)];
        FUZZ_CHECK(group.AppCount >= 0 && group.AppCount <= MaxGroupApps);
        groups.emplace_back();
        for (int32_t j = 0; j < group.AppCount; ++j)
            groups.back().push_back(group.Apps[size_t(j)].Id);
    }
    return groups;
}

void readBack(Catalog &catalog, FileSession &session, MenuTreeReadBack &found)
{
    try {
        ReadMenuTree(catalog, session, found);
    } catch (const NotPlacedError &) {
    } catch (const NotAMenuTreeError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enterScratchDirectory();
    writeFile(MenuTreeFileName, std::string_view(reinterpret_cast<const char *>(data), size));
    auto catalog = catalogWithSemicolons();
    FileSession session;
    MenuTreeReadBack first;
    readBack(*catalog, session, first);
    const auto placed = entriesOf(*catalog);
    if (!first.Placed)
        return 0;

    LineList workList;
    WriteMenuTree(*catalog, session, workList, first.TopId, IfChanged::Replace);
    auto again = catalogWithSemicolons();
    MenuTreeReadBack second;
    readBack(*again, session, second);
    FUZZ_CHECK(second.Placed && second.TopId == first.TopId);
    FUZZ_CHECK(!second.Lost.any());
    FUZZ_CHECK(entriesOf(*again) == placed);
    return 0;
}
