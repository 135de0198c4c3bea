// The registry import on any bytes: it fails only with its own errors, never writes past
// the pool, and leaves the rows that were there before as they were.
#include "FuzzSupport.h"
#include "files/Registry.h"
#include "text/Errors.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enterScratchDirectory();
    if (size == 0)
        return 0;
    // The first byte says how full the pool is before the import.
    auto catalog = std::make_unique<Catalog>();
    const int32_t before = std::min<int32_t>(data[0], MaxPoolApps);
    for (int32_t i = 0; i < before; ++i)
        catalog->AppPool[i] = {"id" + std::to_string(i), "name"};
    catalog->PoolCount = before;
    writeFile("CardRegistry", std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));

    try {
        FUZZ_CHECK(ImportRegistry(*catalog, "CardRegistry"));
    } catch (const ERangeError &) {
    } catch (const EStringListError &) {
    } catch (const CapacityError &) {
        FUZZ_CHECK(catalog->PoolCount == MaxPoolApps);
    }
    FUZZ_CHECK(catalog->PoolCount >= before && catalog->PoolCount <= MaxPoolApps);
    for (int32_t i = 0; i < before; ++i)
        FUZZ_CHECK(catalog->AppPool[i].Id == "id" + std::to_string(i));
    for (int32_t i = before; i < catalog->PoolCount; ++i)
        FUZZ_CHECK(catalog->AppPool[i].Id.size() <= 36);
    FUZZ_CHECK(catalog->SelApp == 0 && catalog->SelGrp == 0 && catalog->SelGrpApp == 0);
    return 0;
}
