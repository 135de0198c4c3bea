// Writing the menu tree and the pool from any catalog contents: the files hold exactly the
// bytes the formats give, whatever the texts hold.
#include "CatalogModel.h"
#include "FuzzSupport.h"
#include "files/CatalogFiles.h"
#include "files/MenuTree.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enterScratchDirectory();
    ByteReader in(data, size);
    auto catalog = std::make_unique<Catalog>();
    catalog->GrpCount = in.byte() % (MaxGroups + 1);
    for (int32_t g = 0; g < catalog->GrpCount; ++g) {
        GrpItem &group = catalog->GrpTable[g];
        group.Id = in.text();
        group.Name = in.text();
        group.AppCount = in.byte() % (MaxGroupApps + 1);
        for (int32_t j = 0; j < group.AppCount; ++j)
            group.Apps[j] = {in.text(), in.text()};
    }
    catalog->PoolCount = in.byte() % (MaxPoolApps + 1);
    for (int32_t i = 0; i < catalog->PoolCount; ++i)
        catalog->AppPool[i] = {in.text(), in.text()};
    const Text top = in.text();

    // The files as the reference model of the tests writes them.
    CatalogModel model;
    for (int32_t g = 0; g < catalog->GrpCount; ++g) {
        const GrpItem &group = catalog->GrpTable[g];
        model.groups.push_back({group.Id, group.Name, {}});
        for (int32_t j = 0; j < group.AppCount; ++j)
            model.groups.back().entries.push_back({group.Apps[j].Id, group.Apps[j].Name});
    }
    const int32_t rows = in.byte() % (MaxPoolApps + 2);
    for (int32_t i = 0; i < std::min(rows, catalog->PoolCount); ++i)
        model.pool.push_back({catalog->AppPool[i].Id, catalog->AppPool[i].Name});

    FileSession session;
    LineList workList;
    WriteMenuTree(*catalog, session, workList, top);
    FUZZ_CHECK(readFile(MenuTreeFileName) == model.menuTree(top));
    SaveApps(*catalog, session, workList, rows);
    FUZZ_CHECK(readFile(AppsFileName) == model.savedPool());
    return 0;
}
