// Reading a group or pool file of any bytes: the counts stay within the tables, and a pool
// saved and read back gives the same rows for every 36-character identifier, with the
// records that did not fit still behind them.
#include "FuzzSupport.h"
#include "files/CatalogFiles.h"
#include "text/Errors.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enterScratchDirectory();
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    writeFile(GroupsFileName, bytes);
    writeFile(AppsFileName, bytes);

    auto catalog = std::make_unique<Catalog>();
    FileSession session;
    LineList workList;
    try {
        LoadGroups(*catalog);
    } catch (const CapacityError &) {
        FUZZ_CHECK(catalog->GrpCount == MaxGroups);
    }
    bool appsDidNotFit = false;
    try {
        LoadApps(*catalog, session);
    } catch (const CapacityError &) {
        appsDidNotFit = true;
        FUZZ_CHECK(catalog->PoolCount == MaxPoolApps);
    }
    FUZZ_CHECK(catalog->GrpCount >= 0 && catalog->GrpCount <= MaxGroups);
    FUZZ_CHECK(catalog->PoolCount >= 0 && catalog->PoolCount <= MaxPoolApps);
    for (int32_t g = 0; g < catalog->GrpCount; ++g) {
        FUZZ_CHECK(catalog->GrpTable[g].AppCount == 0);
        FUZZ_CHECK(catalog->GrpTable[g].Id.size() <= 36);
    }

    SaveApps(*catalog, session, workList, catalog->PoolCount);
    auto reread = std::make_unique<Catalog>();
    FileSession rereadSession;
    bool stillDoNotFit = false;
    try {
        LoadApps(*reread, rereadSession);
    } catch (const CapacityError &) {
        stillDoNotFit = true;
    }
    FUZZ_CHECK(stillDoNotFit == appsDidNotFit);
    FUZZ_CHECK(reread->PoolCount == catalog->PoolCount);
    for (int32_t i = 0; i < catalog->PoolCount; ++i) {
        const AppItem &saved = catalog->AppPool[i];
        if (saved.Id.size() != 36)
            continue;
        FUZZ_CHECK(reread->AppPool[i].Id == saved.Id);
        FUZZ_CHECK(reread->AppPool[i].Name == saved.Name);
    }
    return 0;
}
