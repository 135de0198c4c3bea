#include "files/Registry.h"

#include "files/Cp1251.h"
#include "files/Errors.h"

#include <sys/stat.h>

namespace {

bool existsAndIsNoDirectory(const std::string &fileName)
{
    struct stat info
    {};
    return ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool isSectionHeader(std::string_view line)
{
    return !line.empty() && line != "[AutoRun]" && CharAt(line, 1) == '[';
}

} // namespace

bool ImportRegistry(Catalog &catalog, LineList &workList, const std::string &fileName)
{
    workList.Clear();
    if (!existsAndIsNoDirectory(fileName))
        return false;
    workList.LoadFromFile(fileName);

    for (int32_t i = 0; i < workList.Count(); ++i) {
        const std::string_view header = workList.Get(i);
        if (!isSectionHeader(header))
            continue;
        if (catalog.PoolCount == MaxPoolApps)
            throw CapacityError(
                toCp1251(u"В списке не может быть больше 200 приложений: импорт остановлен."));

        // Everything up to the name line is passed over, other headers included. An empty
        // line there, or the end of the file, makes the registry unreadable.
        int32_t j = i;
        while (CharAt(workList.Get(j), 1) != 'N')
            ++j;
        const std::string_view nameLine = workList.Get(j);

        AppItem &app = catalog.AppPool[catalog.PoolCount];
        app.Id = SubText(header, 2, 36);
        app.Name = SubText(nameLine, 8, static_cast<int32_t>(nameLine.size()) - 7);
        ++catalog.PoolCount;
        i = j;
    }
    return true;
}
