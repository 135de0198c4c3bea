// Writing the menu tree and the pool from any catalog contents: the files hold exactly the
// bytes the formats give, whatever the texts hold.
#include "FuzzSupport.h"
#include "files/CatalogFiles.h"
#include "files/MenuTree.h"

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

    LineList workList;
    WriteMenuTree(*catalog, workList, top);
    std::string expected = "[" + top + "]\r\nItems = ";
    for (int32_t g = 0; g < catalog->GrpCount; ++g)
        expected += catalog->GrpTable[g].Id + ";";
    expected += "\r\n";
    for (int32_t g = 0; g < catalog->GrpCount; ++g) {
        const GrpItem &group = catalog->GrpTable[g];
        expected += "[" + group.Id + "]\r\nItems = ";
        for (int32_t j = 0; j < group.AppCount; ++j)
            expected += group.Apps[j].Id + ";";
        expected += "\r\n";
    }
    FUZZ_CHECK(readFile(MenuTreeFileName) == expected);

    const int32_t rows = in.byte() % (MaxPoolApps + 2);
    SaveApps(*catalog, workList, rows);
    expected.clear();
    for (int32_t i = 0; i < std::min(rows, catalog->PoolCount); ++i)
        expected += catalog->AppPool[i].Id + ";" + catalog->AppPool[i].Name + "\r\n";
    FUZZ_CHECK(readFile(AppsFileName) == expected);
    return 0;
}
