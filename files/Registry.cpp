#include "files/Registry.h"

#include "files/LineList.h"
#include "files/LineReader.h"
#include "text/Cp1251.h"
#include "text/Errors.h"

#include <sys/stat.h>

namespace {

// The fields of a registry, by 1-based character position:
//   section header  "[" (1), the Id (IdStart, 2, to 37: IdLength characters), then "]" and
//                   whatever else, never read;
//   name line       "N" (1), as "Name = ", then the Name from character 8 to the line's end.
// Of every other line only the first character is looked at, and between a header and its
// name line the first 7.
constexpr int32_t IdStart = 2;
constexpr size_t HeaderLength = IdStart + IdLength - 1; // "[" and the Id
constexpr int32_t NameStart = 8;
constexpr size_t NameLinePrefix = NameStart - 1; // "Name = ", or any 7 characters

bool existsAndIsNoDirectory(const std::string &fileName)
{
    struct stat info
    {};
    return ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

bool ImportRegistry(Catalog &catalog, const std::string &fileName)
{
    if (!existsAndIsNoDirectory(fileName))
        return false;

    // The file is read front to back. Between sections only the lines that begin with "["
    // are looked at; of those only their first characters are kept, and of a name line the
    // Name.
    LineReader reader(fileName);
    Text line;
    while (reader.SkipToLineStartingWith('[')) {
        reader.ReadLine(line, HeaderLength);
        if (line == "[AutoRun]")
            continue;
        // The pool holds MaxPoolApps applications: an import that would add one more
        // stops there, keeping those it added before.
        static_assert(MaxPoolApps == 200, "the message below names the capacity");
        if (catalog.PoolCount == MaxPoolApps)
            throw CapacityError(
                toCp1251(u"В списке не может быть больше 200 приложений: импорт остановлен."));
        Text id = SubText(line, IdStart, IdLength);

        // Everything up to the name line is passed over, other headers included. An empty
        // line there, or the end of the file, makes the registry unreadable; the end of the
        // file is reported as the index of the line that is not there: the file's number of
        // lines, counted only then.
        do {
            if (!reader.ReadLine(line, NameLinePrefix))
                throw EStringListError(reader.CountLines());
        } while (CharAt(line, 1) != 'N'); // the name line; an empty line throws ERangeError

        AppItem &app = catalog.AppPool[catalog.PoolCount];
        app.Id = std::move(id);
        reader.ReadRest(app.Name);
        ++catalog.PoolCount;
    }
    return true;
}
